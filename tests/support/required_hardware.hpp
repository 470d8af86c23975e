#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace vastrel::test {

// Tests that need a display, a GPU device or a virtual pad skip with a message when they are
// run by hand where there is none. The test script sets VASTREL_REQUIRE_DISPLAY=1: there the
// same absence fails the test, so a machine without them cannot pass the suite by skipping.
inline bool hardwareRequired() {
  const char* value = std::getenv("VASTREL_REQUIRE_DISPLAY");
  return value != nullptr && *value != '\0' && std::string_view(value) != "0";
}

}  // namespace vastrel::test

// Skips the test with `message`, or fails it with the same message where the test script
// requires the hardware. Like GTEST_SKIP, it returns from the enclosing void function.
#define SKIP_OR_FAIL_WITHOUT_HARDWARE(message)                                         \
  do {                                                                                 \
    if (::vastrel::test::hardwareRequired()) {                                         \
      GTEST_FAIL() << (message) << " (required here: VASTREL_REQUIRE_DISPLAY is set)"; \
    }                                                                                  \
    GTEST_SKIP() << (message);                                                         \
  } while (false)
