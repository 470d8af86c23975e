/*
 * Creates a uniquely named directory under the system temporary directory with mkdtemp, and
 * deletes it recursively on destruction.
 */
#include "support/temp_directory.hpp"

#include <stdlib.h>

#include <stdexcept>
#include <string>
#include <system_error>

namespace vastrel::test {

TempDirectory::TempDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vastrel-test-XXXXXX").string();
  // mkdtemp fills in the six X's in place, so pattern ends up as the new directory's name.
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("TempDirectory: mkdtemp failed for " + pattern);
  }
  path_ = pattern;
}

TempDirectory::~TempDirectory() {
  std::error_code ignored;
  // The error_code overload keeps removal failures from throwing out of the destructor.
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace vastrel::test
