#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/render/frame.hpp"
#include "engine/render/geometry.hpp"
#include "engine/render/region.hpp"

namespace travune {

// Which pixels of a sprite's frame are opaque: width x height bytes,
// row-major, 1 opaque and 0 not. Bytes the vector lacks count as 0.
struct CoverageMask {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> pixels;
};

// `traceSilhouette` simplification modes; any value but nearest encloses.
inline constexpr std::uint8_t kSimplifyEnclosing = 0;
inline constexpr std::uint8_t kSimplifyNearest = 1;

// The outline polygon of a mask's opaque pixels, on the pixel lattice (pixel
// (x, y) has the corners (x, y) and (x + 1, y + 1)), of at most `maxPoints`
// vertices where simplification can reach that. One outer contour keeps its
// shape without collinear points; several give their convex hull; holes drop
// out. Enclosing simplification only ever grows the polygon, nearest removes
// the least significant vertices. Empty when nothing is opaque. Throws
// std::invalid_argument when `maxPoints` is below 3.
std::vector<Vec2> traceSilhouette(const CoverageMask& mask, std::int32_t maxPoints,
                                  std::uint8_t simplifyMode);

// The sprite's own placement in its layer's pixels:
// T(position + pivot - anchor) x transform x T(-pivot).
Mat3 spriteToLayerMatrix(const Sprite& sprite);

// Places an outline traced from a sprite's unturned artwork: through the
// sprite's quarter turns and flips within its width x height box, then, when
// `projectToLayer` is 1, through `spriteToLayerMatrix`. The result has these
// points and every other field value-initialised.
RegionShape silhouetteShape(const Sprite& sprite, std::span<const Vec2> outline,
                            std::uint8_t projectToLayer);

}  // namespace travune
