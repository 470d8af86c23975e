#pragma once

#include <array>
#include <cstdint>

#include "engine/render/effect.hpp"
#include "engine/render/region.hpp"

namespace travune {

// One sprite effect as the sprite fragment shaders read it: ten lanes of four
// 32-bit values, 160 bytes. Lane 0 holds integers, every other lane floats.
struct EffectParams {
  // Lane 0.
  std::uint32_t kind = 0;
  std::uint32_t flags = 0;       // see the kEffectFlag constants
  std::uint32_t blendMode = 0;   // of the confining region; 0 when not confined
  std::uint32_t pointCount = 0;  // boundary points that follow, 0 to 8
  // Lane 1: amount, then per kind (the region's grow and outline width when confined).
  std::array<float, 4> lane1{};
  // Lane 2: per kind.
  std::array<float, 4> lane2{};
  // Lanes 3 to 5: rows of the inverse region transform, fourth lane 0.
  std::array<float, 4> inverseRow0{};
  std::array<float, 4> inverseRow1{};
  std::array<float, 4> inverseRow2{};
  // Lanes 6 to 9: up to eight boundary points, x then y, zero past the count.
  std::array<float, 16> points{};
};
static_assert(sizeof(EffectParams) == 160);

inline constexpr std::uint32_t kEffectFlagConfined = 1u << 0;
inline constexpr std::uint32_t kEffectFlagInverted = 1u << 1;
inline constexpr std::uint32_t kEffectFlagEdgeClamp = 1u << 2;

// Boundary points a parameter record carries; further points are dropped.
inline constexpr std::size_t kEffectParamsMaxPoints = 8;

// Converts an effect into shader units (degrees to radians, bytes to 0..1,
// colour times strength) with Bloom and Glow's Gaussian normalisation. When
// `confined`, the region's shape, blend mode and amount go along; otherwise
// they are not read. Only polygon points travel: curves and masks do not.
EffectParams packEffectParams(const Effect& effect, bool confined, const RegionShape& shape,
                              std::uint8_t blendMode, float amount);

// The record as a row of forty floats for the sprite-fx store: lane 0's
// integers become the floats of the same value, the rest is copied.
std::array<float, 40> effectParamsRow(const EffectParams& params);

// The separable Gaussian blur of a Bloom or Glow.
struct BlurKernel {
  std::uint8_t active = 0;  // 0: skip the blur and the halo
  std::uint8_t coarse = 0;  // 1: radius 8 or more, taps 4 texels apart
  std::int32_t taps = 0;    // taps on each side of the centre
  float invNorm = 1.0f;     // 1 / sum of the weights
  float inv2Sigma2 = 0.0f;  // 1 / (2 sigma^2), tap index as unit
  float step = 1.0f;        // texels between neighbouring taps
};

// The blur of a Bloom (kind 8) or Glow (kind 9) of the given intensity byte
// and radius in pixels of the target being blurred.
BlurKernel blurKernel(std::uint8_t kind, std::uint8_t intensity, float radius);

}  // namespace travune
