#pragma once

#include <array>

namespace travune {

// A point or vector in logical pixels (or in a record's own space).
struct Vec2 {
  float x = 0.0f;
  float y = 0.0f;
};

// A 3 x 3 transform, row-major. A point (x, y) maps projectively to
// ((m00 x + m01 y + m02) / w, (m10 x + m11 y + m12) / w), w = m20 x + m21 y + m22.
// Applying A and then B is the product B x A.
using Mat3 = std::array<float, 9>;

inline constexpr Mat3 kIdentityMat3{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};

}  // namespace travune
