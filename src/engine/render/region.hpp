#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/effect.hpp"
#include "engine/render/geometry.hpp"

namespace travune {

// `CurveSegment::kind` values; no other value is valid.
struct CurveKind {
  static constexpr std::uint8_t linear = 1;
  static constexpr std::uint8_t quadratic = 2;
  static constexpr std::uint8_t cubic = 3;
};

// One piece of a curve boundary. Segments follow one another and the boundary
// closes from the end of the last back to the start of the first.
struct CurveSegment {
  Vec2 p0{};  // start point
  Vec2 p1{};  // linear: end point; quadratic, cubic: first control point
  Vec2 p2{};  // quadratic: end point; cubic: second control point
  Vec2 p3{};  // cubic: end point
  std::uint8_t kind = 0;
};

// The boundary of a region, in region space.
struct RegionShape {
  std::vector<Vec2> points;            // polygon, closed from last to first; none covers everything
  float grow = 0.0f;                   // moves the boundary outward (negative: inward)
  Mat3 transform = kIdentityMat3;      // region space to target pixels, projectively
  std::vector<CurveSegment> segments;  // when non-empty, the boundary instead of points
  std::uint8_t invert = 0;             // 1: inside and outside swap
  float outlineWidth = 0.0f;           // above 0: the band of this width centred on the boundary
  std::uint32_t maskHandle = 0;        // 1-based baked curve mask; 0 none
};

// Effects confined to an area, and how their result is mixed over the source.
struct Region {
  std::string name;  // quoted in warnings
  RegionShape shape;
  std::vector<Effect> effects;
  float amount = 1.0f;         // 0 keeps the source, 1 takes the effected image
  std::uint8_t blendMode = 0;  // 0: effected pixel taken unchanged
};

}  // namespace travune
