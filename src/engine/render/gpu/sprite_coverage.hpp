#pragma once

#include <cstdint>

#include "engine/render/frame.hpp"
#include "engine/render/region.hpp"
#include "engine/render/silhouette.hpp"

namespace travune {

// Which pixels of a sprite's frame are opaque, read from the renderer's CPU
// copies of the uploaded sheets: the sprite's width x height pixels from the
// origin of its cell (8 x 8 cells, row by row across the sheet; a sprite
// larger than a cell reads on into the neighbouring cells). Needs a
// renderer: throws std::logic_error when none exists.
CoverageMask spriteCoverageMask(const Sprite& sprite);

// The outline of the sprite's opaque pixels as a region shape: traced with
// at most `maxPoints` vertices, placed through the sprite's turns and flips
// and, when `projectToLayer` is 1, its placement in the layer.
RegionShape spriteSilhouette(const Sprite& sprite, std::int32_t maxPoints,
                             std::uint8_t projectToLayer, std::uint8_t simplifyMode);

}  // namespace travune
