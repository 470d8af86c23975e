#pragma once

#include <cstdint>

namespace travune {

// The largest whole output scale at which the logical picture fits a window
// of the given pixel size, from 1 to 16; 1 when either size is not positive.
std::int32_t outputScaleForWindow(std::int32_t pixelWidth, std::int32_t pixelHeight,
                                  std::int32_t logicalWidth, std::int32_t logicalHeight);

struct BlitRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;

  bool operator==(const BlitRect&) const = default;
};

// Where the composed picture lands in a swapchain texture: enlarged by the
// largest whole factor above 1 that fits, else one to one, and centred (the
// offsets are negative when the window is smaller than the picture).
// All zero when any size is not positive.
BlitRect letterboxRect(std::int32_t swapWidth, std::int32_t swapHeight, std::int32_t composedWidth,
                       std::int32_t composedHeight);

// The part of a letterbox rectangle inside the swapchain texture.
BlitRect letterboxScissor(const BlitRect& rect, std::int32_t swapWidth, std::int32_t swapHeight);

}  // namespace travune
