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

// The transform that applies `first`, then `second`: second x first.
constexpr Mat3 mulMat3(const Mat3& first, const Mat3& second) {
  Mat3 product{};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      product[r * 3 + c] = second[r * 3 + 0] * first[0 * 3 + c] +
                           second[r * 3 + 1] * first[1 * 3 + c] +
                           second[r * 3 + 2] * first[2 * 3 + c];
    }
  }
  return product;
}

// The inverse through the adjugate; a determinant of exactly 0 gives the
// identity, so a degenerate transform never produces infinities.
constexpr Mat3 invertMat3(const Mat3& m) {
  // Cofactors C[r][c] of m.
  const float c00 = m[4] * m[8] - m[5] * m[7];
  const float c01 = m[5] * m[6] - m[3] * m[8];
  const float c02 = m[3] * m[7] - m[4] * m[6];
  const float c10 = m[2] * m[7] - m[1] * m[8];
  const float c11 = m[0] * m[8] - m[2] * m[6];
  const float c12 = m[1] * m[6] - m[0] * m[7];
  const float c20 = m[1] * m[5] - m[2] * m[4];
  const float c21 = m[2] * m[3] - m[0] * m[5];
  const float c22 = m[0] * m[4] - m[1] * m[3];
  const float det = m[0] * c00 + m[1] * c01 + m[2] * c02;
  if (det == 0.0f) return kIdentityMat3;
  // Row r of the inverse is column r of the cofactors, over the determinant.
  return Mat3{c00 / det, c10 / det, c20 / det, c01 / det, c11 / det,
              c21 / det, c02 / det, c12 / det, c22 / det};
}

// Maps a point projectively (dividing by the third row).
constexpr Vec2 transformPoint(const Mat3& m, Vec2 p) {
  const float w = m[6] * p.x + m[7] * p.y + m[8];
  return Vec2{(m[0] * p.x + m[1] * p.y + m[2]) / w, (m[3] * p.x + m[4] * p.y + m[5]) / w};
}

constexpr Mat3 translationMat3(float x, float y) {
  return Mat3{1.0f, 0.0f, x, 0.0f, 1.0f, y, 0.0f, 0.0f, 1.0f};
}

}  // namespace travune
