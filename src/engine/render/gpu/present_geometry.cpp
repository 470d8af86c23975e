/*
 * Pure integer geometry for presenting the fixed logical picture: a whole output scale for a
 * window, and the centred rectangle and clipped scissor for copying the composed picture into the
 * swapchain.
 */
#include "engine/render/gpu/present_geometry.hpp"

#include <algorithm>

namespace travune {

std::int32_t outputScaleForWindow(std::int32_t pixelWidth, std::int32_t pixelHeight,
                                  std::int32_t logicalWidth, std::int32_t logicalHeight) {
  if (pixelWidth <= 0 || pixelHeight <= 0 || logicalWidth <= 0 || logicalHeight <= 0) return 1;
  // Integer division floors, so 1920x1080 over a 640x360 picture gives 3.
  const std::int32_t fit = std::min(pixelWidth / logicalWidth, pixelHeight / logicalHeight);
  return std::clamp(fit, 1, 16);
}

BlitRect letterboxRect(std::int32_t swapWidth, std::int32_t swapHeight, std::int32_t composedWidth,
                       std::int32_t composedHeight) {
  if (swapWidth <= 0 || swapHeight <= 0 || composedWidth <= 0 || composedHeight <= 0) return {};
  const std::int32_t m = std::min(swapHeight / composedHeight, swapWidth / composedWidth);
  // A factor of 0 or 1 keeps the picture's size; a 600-wide swapchain showing a 640-wide picture
  // gives x = -20.
  const std::int32_t width = m > 1 ? composedWidth * m : composedWidth;
  const std::int32_t height = m > 1 ? composedHeight * m : composedHeight;
  return {(swapWidth - width) / 2, (swapHeight - height) / 2, width, height};
}

BlitRect letterboxScissor(const BlitRect& rect, std::int32_t swapWidth, std::int32_t swapHeight) {
  const std::int32_t left = std::max(rect.x, 0);
  const std::int32_t top = std::max(rect.y, 0);
  return {left, top, std::max(std::min(rect.x + rect.width, swapWidth) - left, 0),
          std::max(std::min(rect.y + rect.height, swapHeight) - top, 0)};
}

}  // namespace travune
