/*
 * Reads window pixels from the X server over SDL's own X connection, found through the SDL
 * window's X11 properties. available requires both the display and the window id. The constructor
 * refuses windows without them. pixel fetches a 1x1 image and scales each channel to 8 bits, and
 * waitFor polls pixel.
 */
#include "support/window_readback.hpp"

#include <SDL3/SDL_properties.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace vastrel::test {
namespace {

// Null when the window has no X11 display property, as under another video driver.
Display* displayOf(SDL_Window* window) {
  return static_cast<Display*>(SDL_GetPointerProperty(
      SDL_GetWindowProperties(window), SDL_PROP_WINDOW_X11_DISPLAY_POINTER, nullptr));
}

Window windowOf(SDL_Window* window) {
  return static_cast<Window>(
      SDL_GetNumberProperty(SDL_GetWindowProperties(window), SDL_PROP_WINDOW_X11_WINDOW_NUMBER, 0));
}

// One channel of a pixel value, by its mask, scaled to 8 bits.
int channel(unsigned long pixel, unsigned long mask) {
  // With mask 0xF800 the shift is 11 and the maximum is 31, so field value 16 gives 16 * 255 / 31
  // = 131. A zero mask returns 0 here, before the shift and the division.
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const unsigned long maximum = mask >> shift;
  return static_cast<int>(((pixel & mask) >> shift) * 255 / maximum);
}

}  // namespace

bool WindowReadback::available(SDL_Window* window) {
  return window != nullptr && displayOf(window) != nullptr && windowOf(window) != 0;
}

WindowReadback::WindowReadback(SDL_Window* window) {
  if (!available(window)) {
    throw std::runtime_error("WindowReadback: the window is not an X11 window");
  }
  display_ = displayOf(window);
  window_ = windowOf(window);
}

WindowColour WindowReadback::pixel(int x, int y) const {
  auto* display = static_cast<Display*>(display_);
  XImage* image = XGetImage(display, window_, x, y, 1, 1, AllPlanes, ZPixmap);
  if (image == nullptr) {
    throw std::runtime_error("WindowReadback: XGetImage returned no image of the window");
  }
  const unsigned long value = XGetPixel(image, 0, 0);
  const WindowColour colour{channel(value, image->red_mask), channel(value, image->green_mask),
                            channel(value, image->blue_mask), 255};
  XDestroyImage(image);
  return colour;
}

bool WindowReadback::waitFor(int x, int y, const WindowColour& colour) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // The whole array is compared, alpha included, so the expected colour needs alpha 255 to match.
  while (pixel(x, y) != colour) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace vastrel::test
