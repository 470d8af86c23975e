/*
 * Reads which pixels of a sprite are opaque from the renderer's per-sheet pixel data into a
 * coverage mask. The silhouette is then traced from that mask and placed as a region shape.
 */
#include "engine/render/gpu/sprite_coverage.hpp"

#include <algorithm>

#include "engine/render/gpu/renderer.hpp"

namespace travune {

CoverageMask spriteCoverageMask(const Sprite& sprite) {
  const Renderer& renderer = Renderer::instance();
  const std::int32_t sheetWidth = renderer.atlasSheetWidth(sprite.sheet);
  std::int32_t originX = 0;
  std::int32_t originY = 0;
  // A sheet narrower than one 8-pixel cell, or of width 0, reads from the sheet's origin, which
  // also avoids dividing by zero columns.
  if (sheetWidth >= 8) {
    const std::int32_t columns = sheetWidth / 8;
    // Cells are numbered row by row: a 32-wide sheet has 4 columns, so tile 6 starts at x 16, y 8.
    originX = (sprite.tile % columns) * 8;
    originY = (sprite.tile / columns) * 8;
  }
  CoverageMask mask;
  // A negative width or height gives an empty mask with no pixels.
  mask.width = std::max(sprite.width, 0);
  mask.height = std::max(sprite.height, 0);
  mask.pixels.resize(static_cast<std::size_t>(mask.width) * static_cast<std::size_t>(mask.height));
  for (std::int32_t i = 0; i < mask.height; ++i) {
    for (std::int32_t j = 0; j < mask.width; ++j) {
      mask.pixels[static_cast<std::size_t>(i) * static_cast<std::size_t>(mask.width) +
                  static_cast<std::size_t>(j)] =
          renderer.isAtlasPixelOpaque(sprite.sheet, originX + j, originY + i) ? 1 : 0;
    }
  }
  return mask;
}

RegionShape spriteSilhouette(const Sprite& sprite, std::int32_t maxPoints,
                             std::uint8_t projectToLayer, std::uint8_t simplifyMode) {
  const std::vector<Vec2> outline =
      traceSilhouette(spriteCoverageMask(sprite), maxPoints, simplifyMode);
  return silhouetteShape(sprite, outline, projectToLayer);
}

}  // namespace travune
