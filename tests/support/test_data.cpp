/*
 * Resolves test paths: a non-empty VASTREL_TESTDATA environment variable overrides the build-time
 * VASTREL_TESTDATA_DIR, and an empty one falls back to it.
 */
#include "support/test_data.hpp"

#include <cstdlib>

namespace vastrel::test {

std::filesystem::path testDataDirectory() {
  if (const char* overridden = std::getenv("VASTREL_TESTDATA"); overridden && *overridden) {
    return overridden;
  }
  return VASTREL_TESTDATA_DIR;
}

std::filesystem::path sourceDirectory() {
  return VASTREL_SOURCE_DIR;
}

}  // namespace vastrel::test
