#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/platform.hpp"
#include "engine/render/geometry.hpp"
#include "engine/render/region.hpp"
#include "engine/render/sprite_instance.hpp"  // PixelRect

namespace travune {

// The most polygon vertices and curve segments a region pass carries.
inline constexpr std::size_t kRegionMaxPoints = 64;
inline constexpr std::size_t kRegionMaxSegments = 32;
// Vertices a cubic boundary is sampled to.
inline constexpr std::size_t kCurveSamples = 64;

// The uniform block of the polygon region passes (RegionUniforms of the
// select pass, StencilUniforms of the stencil pass): 592 bytes.
struct PolygonRegionUniforms {
  std::array<float, 2 * kRegionMaxPoints> points{};  // x, y of each vertex
  std::array<float, 4> invRow0{};                    // inverse transform row 0; w: 1 when inverted
  std::array<float, 4> invRow1{};                    // row 1; w: outline width
  std::array<float, 4> invRow2{};                    // row 2; w: mix amount (select), 0 (stencil)
  std::array<float, 4> misc{};                       // 1/W, 1/H, vertex count, grow
  // Select: blend mode, snap. Stencil: stencil mode, feather width, snap.
  std::array<float, 4> mode{};
};
static_assert(sizeof(PolygonRegionUniforms) == 592);

// The uniform block of the curve region passes (CurveRegionUniforms,
// CurveStencilUniforms): 1104 bytes. Segment i takes two float4: (start,
// control), then (end, kind, 0).
struct CurveRegionUniforms {
  std::array<float, 8 * kRegionMaxSegments> segments{};
  std::array<float, 4> invRow0{};
  std::array<float, 4> invRow1{};
  std::array<float, 4> invRow2{};
  std::array<float, 4> misc{};  // 1/W, 1/H, segment count, grow
  std::array<float, 4> mode{};
};
static_assert(sizeof(CurveRegionUniforms) == 1104);

// Where a baked curve mask lies in region space.
struct CurveMaskBounds {
  Vec2 origin{};
  Vec2 size{};
};

// The uniform block of the masked-curve passes (CurveMaskUniforms,
// CurveMaskStencilUniforms): 96 bytes.
struct CurveMaskRegionUniforms {
  std::array<float, 4> invRow0{};
  std::array<float, 4> invRow1{};
  std::array<float, 4> invRow2{};
  std::array<float, 4> misc{};  // 1/W, 1/H, grow, blend mode (select) or stencil mode
  std::array<float, 4> bake{};  // mask origin x, y, 1/width, 1/height
  std::array<float, 4> tail{};  // select: snap; stencil: feather width, snap
};
static_assert(sizeof(CurveMaskRegionUniforms) == 96);

// How a region's boundary is drawn.
enum class RegionForm {
  polygon,       // its points
  curve,         // linear and quadratic segments, exactly
  maskedCurve,   // a cubic boundary read from a baked mask
  sampledCurve,  // a cubic boundary sampled to a polygon
};

// The form of a shape, given how many baked masks the renderer holds; a mask
// handle beyond them samples the curve.
RegionForm regionForm(const RegionShape& shape, std::size_t maskCount);

// Packing for the select pass (blend mode and amount) and the stencil pass
// (stencil mode and feather); W x H is the logical target size. Polygons
// beyond 64 vertices and curves beyond 32 segments are cut, with a warning.
PolygonRegionUniforms packRegionPolygon(const RegionShape& shape, IntSize logical,
                                        std::uint8_t blendMode, float amount, float snap);
PolygonRegionUniforms packStencilPolygon(const RegionShape& shape, std::uint8_t stencilMode,
                                         IntSize logical, float feather, float snap);
CurveRegionUniforms packRegionCurve(const RegionShape& shape, IntSize logical,
                                    std::uint8_t blendMode, float amount, float snap);
CurveRegionUniforms packStencilCurve(const RegionShape& shape, std::uint8_t stencilMode,
                                     IntSize logical, float feather, float snap);
CurveMaskRegionUniforms packRegionCurveMask(const RegionShape& shape, const CurveMaskBounds& mask,
                                            IntSize logical, std::uint8_t blendMode, float amount,
                                            float snap);
CurveMaskRegionUniforms packStencilCurveMask(const RegionShape& shape, const CurveMaskBounds& mask,
                                             IntSize logical, std::uint8_t stencilMode,
                                             float feather, float snap);

// The point of a segment list at t in 0..1, the segments taking equal shares.
Vec2 evalCurve(std::span<const CurveSegment> segments, float t);

// The shape with its curve boundary sampled to a 64-vertex polygon. The
// first call in the process says so in the log.
RegionShape sampleCurveRegion(const RegionShape& shape);

// The output pixels a pass confined to the shape must cover: the bounding
// box of an untransformed, uninverted polygon with a pixel to spare, else the
// whole target.
PixelRect regionScissor(const RegionShape& shape, std::int32_t outputScale,
                        std::int32_t targetWidth, std::int32_t targetHeight);

}  // namespace travune
