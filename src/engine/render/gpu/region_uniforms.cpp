/*
 * Turns a RegionShape into the constant-buffer structs the region shaders read, and chooses which
 * shader form a shape takes. Polygons, and curves without cubic segments, are packed directly, up
 * to fixed caps on points and segments. A cubic curve uses a baked mask when its handle names one;
 * otherwise evalCurve and sampleCurveRegion turn it into a polygon. Select and stencil variants
 * share the packing helpers and differ only in their mode lanes. regionScissor narrows a polygon
 * pass to its bounding box in target pixels when the transform is a pure translation.
 */
#include "engine/render/gpu/region_uniforms.hpp"

#include <SDL3/SDL_log.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace travune {
namespace {

float inverseOf(std::int32_t size) {
  // Returns zero for a non-positive size instead of dividing by zero; 320 gives 0.003125.
  return size > 0 ? 1.0f / static_cast<float>(size) : 0.0f;
}

// The rows of the inverse region transform with their fourth lanes: invert,
// outline width and `lastLane` (the mix amount of a select pass).
void packRows(const RegionShape& shape, float lastLane, std::array<float, 4>& row0,
              std::array<float, 4>& row1, std::array<float, 4>& row2) {
  // Mat3 is read row by row with the translation at indices 2 and 5, as regionScissor reads it, so
  // row i holds inverse[3i] to inverse[3i + 2].
  const Mat3 inverse = invertMat3(shape.transform);
  row0 = {inverse[0], inverse[1], inverse[2], shape.invert != 0 ? 1.0f : 0.0f};
  row1 = {inverse[3], inverse[4], inverse[5], shape.outlineWidth};
  row2 = {inverse[6], inverse[7], inverse[8], lastLane};
}

PolygonRegionUniforms packPolygon(const RegionShape& shape, IntSize logical, float amount,
                                  const char* warning) {
  PolygonRegionUniforms uniforms;
  // Points past kRegionMaxPoints are dropped, and a warning giving the real size and the cap is
  // logged on every call that truncates.
  const std::size_t count = std::min(shape.points.size(), kRegionMaxPoints);
  if (shape.points.size() > kRegionMaxPoints) {
    SDL_Log(warning, shape.points.size(), static_cast<int>(kRegionMaxPoints));
  }
  for (std::size_t i = 0; i < count; ++i) {
    // Points are interleaved as x, y pairs.
    uniforms.points[2 * i] = shape.points[i].x;
    uniforms.points[2 * i + 1] = shape.points[i].y;
  }
  packRows(shape, amount, uniforms.invRow0, uniforms.invRow1, uniforms.invRow2);
  // Lanes hold the reciprocal logical width and height, the packed point count as a float, and the
  // grow distance.
  uniforms.misc = {inverseOf(logical.width), inverseOf(logical.height), static_cast<float>(count),
                   shape.grow};
  return uniforms;
}

CurveRegionUniforms packCurve(const RegionShape& shape, IntSize logical, float amount,
                              const char* warning) {
  CurveRegionUniforms uniforms;
  const std::size_t count = std::min(shape.segments.size(), kRegionMaxSegments);
  if (shape.segments.size() > kRegionMaxSegments) {
    SDL_Log(warning, shape.segments.size(), static_cast<int>(kRegionMaxSegments));
  }
  for (std::size_t i = 0; i < count; ++i) {
    const CurveSegment& segment = shape.segments[i];
    // A line is a quadratic whose control point is its start.
    const bool linear = segment.kind == CurveKind::linear;
    const Vec2 control = linear ? segment.p0 : segment.p1;
    const Vec2 end = linear ? segment.p1 : segment.p2;
    float* lanes = uniforms.segments.data() + 8 * i;
    lanes[0] = segment.p0.x;
    lanes[1] = segment.p0.y;
    lanes[2] = control.x;
    lanes[3] = control.y;
    lanes[4] = end.x;
    lanes[5] = end.y;
    // Lane 6 tags the segment, 1 for a line and 2 for a quadratic; lane 7 is not written.
    lanes[6] = linear ? 1.0f : 2.0f;
  }
  packRows(shape, amount, uniforms.invRow0, uniforms.invRow1, uniforms.invRow2);
  uniforms.misc = {inverseOf(logical.width), inverseOf(logical.height), static_cast<float>(count),
                   shape.grow};
  return uniforms;
}

CurveMaskRegionUniforms packCurveMask(const RegionShape& shape, const CurveMaskBounds& mask,
                                      IntSize logical, float amount, float mode) {
  CurveMaskRegionUniforms uniforms;
  packRows(shape, amount, uniforms.invRow0, uniforms.invRow1, uniforms.invRow2);
  // Unlike the polygon and curve packs, the third lane here holds grow and the fourth holds the
  // mode, since there is no count.
  uniforms.misc = {inverseOf(logical.width), inverseOf(logical.height), shape.grow, mode};
  // The mask origin and reciprocal size map a point into the mask texture; a non-positive size
  // gives 0 for that axis.
  uniforms.bake = {mask.origin.x, mask.origin.y, mask.size.x > 0.0f ? 1.0f / mask.size.x : 0.0f,
                   mask.size.y > 0.0f ? 1.0f / mask.size.y : 0.0f};
  return uniforms;
}

}  // namespace

RegionForm regionForm(const RegionShape& shape, std::size_t maskCount) {
  // No segments means a plain polygon, whatever maskHandle holds.
  if (shape.segments.empty()) return RegionForm::polygon;
  const bool cubic = std::any_of(shape.segments.begin(), shape.segments.end(),
                                 [](const CurveSegment& s) { return s.kind == CurveKind::cubic; });
  if (!cubic) return RegionForm::curve;
  // Handle 0 means no mask, and a handle past the loaded masks also falls back: handle 3 with 2
  // masks gives sampledCurve.
  if (shape.maskHandle != 0 && shape.maskHandle <= maskCount) return RegionForm::maskedCurve;
  return RegionForm::sampledCurve;
}

PolygonRegionUniforms packRegionPolygon(const RegionShape& shape, IntSize logical,
                                        std::uint8_t blendMode, float amount, float snap) {
  PolygonRegionUniforms uniforms =
      packPolygon(shape, logical, amount,
                  "travune: region polygon has %zu vertices; truncated to %d (cbuffer cap)");
  // Select mode lanes hold the blend mode, then snap.
  uniforms.mode = {static_cast<float>(blendMode), snap, 0.0f, 0.0f};
  return uniforms;
}

PolygonRegionUniforms packStencilPolygon(const RegionShape& shape, std::uint8_t stencilMode,
                                         IntSize logical, float feather, float snap) {
  // A stencil pass has no mix amount, so the fourth lane of the last row is 0.
  PolygonRegionUniforms uniforms = packPolygon(
      shape, logical, 0.0f,
      "travune: stencil region polygon has %zu vertices; truncated to %d (cbuffer cap)");
  // Stencil mode lanes put feather before snap, so snap sits in a different lane than in a select
  // pass.
  uniforms.mode = {static_cast<float>(stencilMode), feather, snap, 0.0f};
  return uniforms;
}

CurveRegionUniforms packRegionCurve(const RegionShape& shape, IntSize logical,
                                    std::uint8_t blendMode, float amount, float snap) {
  CurveRegionUniforms uniforms =
      packCurve(shape, logical, amount,
                "travune: curve region has %zu segments; truncated to %d (cbuffer cap)");
  uniforms.mode = {static_cast<float>(blendMode), snap, 0.0f, 0.0f};
  return uniforms;
}

CurveRegionUniforms packStencilCurve(const RegionShape& shape, std::uint8_t stencilMode,
                                     IntSize logical, float feather, float snap) {
  CurveRegionUniforms uniforms =
      packCurve(shape, logical, 0.0f,
                "travune: stencil curve region has %zu segments; truncated to %d (cbuffer cap)");
  uniforms.mode = {static_cast<float>(stencilMode), feather, snap, 0.0f};
  return uniforms;
}

CurveMaskRegionUniforms packRegionCurveMask(const RegionShape& shape, const CurveMaskBounds& mask,
                                            IntSize logical, std::uint8_t blendMode, float amount,
                                            float snap) {
  CurveMaskRegionUniforms uniforms =
      packCurveMask(shape, mask, logical, amount, static_cast<float>(blendMode));
  // The mode already sits in misc, so tail carries only snap here, and feather then snap for a
  // stencil pass.
  uniforms.tail = {snap, 0.0f, 0.0f, 0.0f};
  return uniforms;
}

CurveMaskRegionUniforms packStencilCurveMask(const RegionShape& shape, const CurveMaskBounds& mask,
                                             IntSize logical, std::uint8_t stencilMode,
                                             float feather, float snap) {
  CurveMaskRegionUniforms uniforms =
      packCurveMask(shape, mask, logical, 0.0f, static_cast<float>(stencilMode));
  uniforms.tail = {feather, snap, 0.0f, 0.0f};
  return uniforms;
}

Vec2 evalCurve(std::span<const CurveSegment> segments, float t) {
  // An empty chain gives the origin.
  if (segments.empty()) return {};
  const auto n = static_cast<float>(segments.size());
  // The chain shares t evenly across its segments: with 4 segments, t = 0.6 gives e = 2.4, segment
  // 2 and local s = 0.4.
  const float e = n * std::clamp(t, 0.0f, 1.0f);
  // At t = 1, e equals the segment count, so i is clamped to the last segment and s becomes 1,
  // which is that segment's end point.
  const std::size_t i = std::min(static_cast<std::size_t>(e), segments.size() - 1);
  const float s = std::clamp(e - static_cast<float>(i), 0.0f, 1.0f);
  const float r = 1.0f - s;
  const CurveSegment& g = segments[i];
  const auto mix = [](std::initializer_list<std::pair<float, Vec2>> terms) {
    Vec2 point{};
    for (const auto& [weight, p] : terms) {
      point.x += weight * p.x;
      point.y += weight * p.y;
    }
    return point;
  };
  switch (g.kind) {
    case CurveKind::linear:
      return mix({{r, g.p0}, {s, g.p1}});
    case CurveKind::quadratic:
      return mix({{r * r, g.p0}, {2.0f * s * r, g.p1}, {s * s, g.p2}});
    // Cubic, and any other kind, uses the four-point Bernstein weights.
    default:
      return mix({{r * r * r, g.p0},
                  {3.0f * s * r * r, g.p1},
                  {3.0f * s * s * r, g.p2},
                  {s * s * s, g.p3}});
  }
}

RegionShape sampleCurveRegion(const RegionShape& shape) {
  static std::atomic<bool> reported{false};
  // exchange makes the notice log only once per process, even across threads.
  if (!reported.exchange(true)) {
    SDL_Log(
        "travune: curve region contains a cubic segment; sampling to a faceted polygon (linear + "
        "quadratic boundaries are exact)");
  }
  // Segments and maskHandle are not copied, so the result has no segments and regionForm treats it
  // as a polygon.
  RegionShape sampled;
  sampled.grow = shape.grow;
  sampled.transform = shape.transform;
  sampled.invert = shape.invert;
  sampled.outlineWidth = shape.outlineWidth;
  sampled.points.reserve(kCurveSamples);
  for (std::size_t i = 0; i < kCurveSamples; ++i) {
    // Samples are taken at t = i / kCurveSamples, so t = 1 itself is never sampled.
    sampled.points.push_back(
        evalCurve(shape.segments, static_cast<float>(i) / static_cast<float>(kCurveSamples)));
  }
  return sampled;
}

PixelRect regionScissor(const RegionShape& shape, std::int32_t outputScale,
                        std::int32_t targetWidth, std::int32_t targetHeight) {
  const PixelRect whole{0, 0, targetWidth, targetHeight};
  // A pure translation moves the box as it stands (the ghost of a falling
  // block is one); any other transform gets the whole target.
  const Mat3& m = shape.transform;
  const bool translation = m[0] == 1.0f && m[1] == 0.0f && m[3] == 0.0f && m[4] == 1.0f &&
                           m[6] == 0.0f && m[7] == 0.0f && m[8] == 1.0f;
  // Empty, inverted and curved shapes also get the whole target.
  if (shape.points.empty() || shape.invert != 0 || !shape.segments.empty() || !translation) {
    return whole;
  }
  float minX = shape.points[0].x;
  float maxX = minX;
  float minY = shape.points[0].y;
  float maxY = minY;
  for (const Vec2& p : shape.points) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  minX += m[2];
  maxX += m[2];
  minY += m[5];
  maxY += m[5];
  // An outline width of 0 or less draws no band, so it widens nothing.
  const float widen = shape.grow + std::max(shape.outlineWidth, 0.0f) / 2.0f;
  const auto edge = [outputScale](float value, std::int32_t limit) {
    // Clamping in double before the cast keeps far-off coordinates inside int32 range.
    const double scaled = static_cast<double>(value) * outputScale;
    return static_cast<std::int32_t>(std::clamp(scaled, 0.0, static_cast<double>(limit)));
  };
  // Rounding outward adds one logical pixel of slack on each side. For example, x from 10 to 20
  // with translation 5, grow 0, outline 2 and scale 3 gives x0 = 39 and x1 = 81.
  const std::int32_t x0 = edge(std::floor(minX - widen) - 1.0f, targetWidth);
  const std::int32_t y0 = edge(std::floor(minY - widen) - 1.0f, targetHeight);
  const std::int32_t x1 = edge(std::ceil(maxX + widen) + 1.0f, targetWidth);
  const std::int32_t y1 = edge(std::ceil(maxY + widen) + 1.0f, targetHeight);
  if (x1 > x0 && y1 > y0) return {x0, y0, x1 - x0, y1 - y0};
  // A box wholly off the target collapses to a 1x1 rectangle at its clamped corner, kept inside
  // the target, or at 0 on a side that is 1 pixel or less.
  return {targetWidth - 1 > 0 ? std::min(x0, targetWidth - 1) : 0,
          targetHeight - 1 > 0 ? std::min(y0, targetHeight - 1) : 0, 1, 1};
}

}  // namespace travune
