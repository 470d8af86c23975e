#pragma once

#include <SDL3/SDL_video.h>

#include <array>

namespace vastrel::test {

// An 8-bit RGBA colour as the window shows it (alpha is always 255).
using WindowColour = std::array<int, 4>;

// Reads what the X server shows in a window, so that a test can tell a frame that really
// reached the window (a swapchain image acquired, drawn and presented) from one that was only
// drawn off-screen. Works on SDL's X11 video driver only, as under the test script's Xvfb.
class WindowReadback {
 public:
  // Throws std::runtime_error when the window is not an X11 window.
  explicit WindowReadback(SDL_Window* window);

  // Whether `window` is an X11 window that a readback can read.
  static bool available(SDL_Window* window);

  // The colour shown at (x, y), in window pixels. Throws std::runtime_error when the X server
  // returns no image.
  WindowColour pixel(int x, int y) const;

  // Waits until (x, y) shows `colour`: presenting may finish on another thread of the Vulkan
  // driver, in its own time. Whether it showed; it gives up only after a time that a hang
  // alone reaches, however loaded the machine.
  bool waitFor(int x, int y, const WindowColour& colour) const;

 private:
  void* display_ = nullptr;  // the X11 Display of SDL's connection
  unsigned long window_ = 0;
};

}  // namespace vastrel::test
