#pragma once

#include "support/required_hardware.hpp"
#include "support/virtual_pad.hpp"

// Skips a test that opens the game's window when there is no display, or
// fails it where the test script requires one.
#define REQUIRE_DISPLAY()                                                \
  do {                                                                   \
    if (!::vastrel::test::displayAvailable()) {                          \
      SKIP_OR_FAIL_WITHOUT_HARDWARE(::vastrel::test::kNoDisplayMessage); \
    }                                                                    \
  } while (false)
