/*
 * Checks that throwSdlError throws a std::runtime_error whose text is the given message, a colon
 * and a space, then SDL's current error string.
 */
#include "engine/sdl_error.hpp"

#include <SDL3/SDL_error.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace travune {
namespace {

TEST(ThrowSdlErrorTest, JoinsTheMessageAndSdlsErrorText) {
  SDL_SetError("the device is gone");
  try {
    throwSdlError("SDL_OpenAudioDeviceStream failed");
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "SDL_OpenAudioDeviceStream failed: the device is gone");
    return;
  }
  FAIL() << "nothing was thrown";
}

}  // namespace
}  // namespace travune
