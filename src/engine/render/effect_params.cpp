/*
 * Turns an Effect into the 160-byte record the sprite shaders read, flattens that record into
 * forty floats, and derives the Gaussian blur of Bloom and Glow. packEffectParams fills the record
 * and effectParamsRow serialises it. blurKernel uses the same tap count and weight normalisation
 * as the Bloom and Glow lanes, so both work from a Gaussian of sigma max(0.5, r) / 2.
 */
#include "engine/render/effect_params.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <numbers>

#include "engine/render/geometry.hpp"

namespace travune {
namespace {

constexpr std::int32_t kMaxTaps = 32;

float unit(std::uint8_t byte) {
  return static_cast<float>(byte) / 255.0f;
}

// Taps on each side for a blur of radius r (not negative): ceil(r), at most 32.
std::int32_t tapCount(float r) {
  // A radius of 2.3 gives 3 taps per side, and a radius of 40 would need 40 but is held at 32.
  return static_cast<std::int32_t>(std::min(std::ceil(r), static_cast<float>(kMaxTaps)));
}

// 1 / sum of exp(-i^2 / (2 s^2)) for i = -n..n, s = max(0.5, r) / 2; 1 when
// the sum is not positive.
float gaussianNormalisation(float r, std::int32_t n) {
  const float s = std::max(0.5f, r) / 2.0f;
  float sum = 0.0f;
  for (std::int32_t i = -n; i <= n; ++i) {
    sum += std::exp(-static_cast<float>(i * i) / (2.0f * s * s));
  }
  return sum > 0.0f ? 1.0f / sum : 1.0f;
}

// A radius below 0 counts as 0, and so does one that is not a number.
float clampedRadius(float radius) {
  return radius > 0.0f ? radius : 0.0f;
}

float emissionNormalisation(float radius) {
  const float r = clampedRadius(radius);
  return gaussianNormalisation(r, tapCount(r));
}

float laneAsFloat(std::uint32_t value) {
  // Rebuilds the value from its low and high 16-bit halves. Every value below 2^24 comes out
  // exact, so kind, flags, blend mode and point count survive as floats.
  return static_cast<float>(value & 0xFFFFu) + static_cast<float>(value >> 16) * 65536.0f;
}

}  // namespace

EffectParams packEffectParams(const Effect& effect, bool confined, const RegionShape& shape,
                              std::uint8_t blendMode, float amount) {
  EffectParams params;
  params.kind = effect.kind;
  params.flags = confined ? kEffectFlagConfined : 0u;
  params.blendMode = confined ? blendMode : 0u;
  // An unconfined effect always gets amount 1 in lane 1 slot 0, and its flags and blend mode stay
  // 0 apart from a possible edge clamp.
  params.lane1[0] = confined ? amount : 1.0f;

  auto& l1 = params.lane1;
  auto& l2 = params.lane2;
  switch (effect.kind) {
    case EffectKind::displace:
      l2 = {effect.amplitude, effect.frequency, effect.phase, static_cast<float>(effect.axis)};
      break;
    case EffectKind::ripple:
      l1[1] = effect.centerX;
      l1[2] = effect.centerY;
      l1[3] = effect.decay;
      l2 = {effect.amplitude, effect.frequency, effect.phase, 0.0f};
      break;
    case EffectKind::stencil:
      l2 = {static_cast<float>(effect.stencilMode), effect.feather, 0.0f, 0.0f};
      break;
    case EffectKind::colorFill:
      l2 = {unit(effect.color.r) * effect.strength, unit(effect.color.g) * effect.strength,
            unit(effect.color.b) * effect.strength, 0.0f};
      break;
    case EffectKind::gleam:
      l2 = {effect.gleam.sweep, effect.gleam.width, effect.gleam.gain, effect.gleam.slant};
      break;
    case EffectKind::saturation:
      l2[0] = unit(effect.saturation);
      break;
    case EffectKind::Bloom:
      l2 = {clampedRadius(effect.radius), unit(effect.threshold), unit(effect.intensity),
            emissionNormalisation(effect.radius)};
      break;
    case EffectKind::Glow:
      l1[1] = unit(effect.color.r) * effect.strength;
      l1[2] = unit(effect.color.g) * effect.strength;
      l1[3] = unit(effect.color.b) * effect.strength;
      l2 = {clampedRadius(effect.radius), unit(effect.threshold), unit(effect.intensity),
            emissionNormalisation(effect.radius)};
      break;
    // With an amplitude of 90 and a phase of 0 degrees, the angle packs as about -1.5708. A radius
    // that is not positive, or is not a number, packs as 0.
    case EffectKind::swirl:
      l1[1] = effect.centerX;
      l1[2] = effect.centerY;
      // Radians with the sign flipped: the shader turns the sample, not the pixel.
      l2[0] = -(effect.amplitude + effect.phase) * std::numbers::pi_v<float> / 180.0f;
      l2[1] = effect.radius > 0.0f ? effect.radius : 0.0f;
      break;
    default:
      // Custom lanes are filled where a lens runs the shader; other kinds
      // carry nothing of their own.
      break;
  }
  const bool clamps = effect.kind == EffectKind::displace || effect.kind == EffectKind::ripple ||
                      effect.kind == EffectKind::Custom;
  // Only displace, ripple and Custom honour edge clamping, and only when the edgeClamp byte is
  // exactly 1; any other byte leaves the flag clear.
  if (clamps && effect.edgeClamp == 1) params.flags |= kEffectFlagEdgeClamp;

  params.inverseRow0 = {1.0f, 0.0f, 0.0f, 0.0f};
  params.inverseRow1 = {0.0f, 1.0f, 0.0f, 0.0f};
  params.inverseRow2 = {0.0f, 0.0f, 1.0f, 0.0f};
  if (!confined) return params;

  if (shape.invert != 0) params.flags += kEffectFlagInverted;
  // These overwrite lane 1 slots 1 and 2 whatever the kind put there, such as a ripple's or
  // swirl's centre or a Glow's red and green.
  l1[1] = shape.grow;
  l1[2] = shape.outlineWidth;
  const Mat3 inverse = invertMat3(shape.transform);
  params.inverseRow0 = {inverse[0], inverse[1], inverse[2], 0.0f};
  params.inverseRow1 = {inverse[3], inverse[4], inverse[5], 0.0f};
  params.inverseRow2 = {inverse[6], inverse[7], inverse[8], 0.0f};

  const std::size_t count = std::min(shape.points.size(), kEffectParamsMaxPoints);
  params.pointCount = static_cast<std::uint32_t>(count);
  for (std::size_t i = 0; i < count; ++i) {
    params.points[2 * i] = shape.points[i].x;
    params.points[2 * i + 1] = shape.points[i].y;
  }
  return params;
}

std::array<float, 40> effectParamsRow(const EffectParams& params) {
  std::array<float, 40> row{};
  row[0] = laneAsFloat(params.kind);
  row[1] = laneAsFloat(params.flags);
  row[2] = laneAsFloat(params.blendMode);
  row[3] = laneAsFloat(params.pointCount);
  static_assert(offsetof(EffectParams, lane1) == 16);
  // Lanes 1 to 9, 144 bytes, fill row[4] to row[39] as they lie in memory. The assert pins lane 1
  // directly after lane 0's four integers.
  std::memcpy(row.data() + 4, &params.lane1, sizeof(EffectParams) - 16);
  return row;
}

BlurKernel blurKernel(std::uint8_t kind, std::uint8_t intensity, float radius) {
  BlurKernel kernel;
  if (intensity == 0) return kernel;
  // Zero intensity leaves either kind inactive. A Glow also needs a positive radius, while a Bloom
  // with radius 0 stays active with a single centre tap whose invNorm is 1.
  if (kind == EffectKind::Glow && !(radius > 0.0f)) return kernel;

  kernel.active = 1;
  float r = 0.0f;
  if (radius >= 0.0f) {  // a negative radius, or one that is not a number, blurs nothing
    kernel.coarse = radius >= 8.0f ? 1 : 0;
    // From radius 8 up, the blur runs on a quarter of the radius with taps 4 texels apart. For
    // example, radius 12 gives r 3, 3 taps a side and step 4.
    r = kernel.coarse ? radius / 4.0f : radius;
    kernel.step = kernel.coarse ? 4.0f : 1.0f;
  }
  const std::int32_t n = tapCount(r);
  kernel.taps = n;
  kernel.invNorm = gaussianNormalisation(r, n);
  // 8 is the value 1 / (2 s^2) takes at sigma's floor of 0.25, the same floor
  // gaussianNormalisation uses. An r of 3 gives 1 / (2 x 1.5^2), about 0.222.
  kernel.inv2Sigma2 = r < 0.5f ? 8.0f : 1.0f / (2.0f * (r / 2.0f) * (r / 2.0f));
  return kernel;
}

}  // namespace travune
