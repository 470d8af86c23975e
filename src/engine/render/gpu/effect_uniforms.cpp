/*
 * Builds the fixed-layout uniform blocks that the effect, emission and blend shaders read from an
 * Effect's parameters, with one builder per shader kind. Sizes become reciprocals and 0..255 bytes
 * become 0..1 floats, so the shaders never divide by a size. Every builder is a pure function of
 * its arguments, and every padding field is set to zero.
 */
#include "engine/render/gpu/effect_uniforms.hpp"

#include <numbers>

namespace travune {
namespace {

// Shaders multiply by this to turn pixel offsets into 0..1 texture coordinates: 320 gives
// 0.003125. A size below 1 gives 0 instead of dividing by zero.
float inverseOf(std::int32_t size) {
  return size >= 1 ? 1.0f / static_cast<float>(size) : 0.0f;
}

// Scales a colour byte to 0..1, then by strength: 255 at strength 0.5 gives 0.5, and 128 at
// strength 1 gives about 0.502.
float channel(std::uint8_t value, float strength) {
  return static_cast<float>(value) / 255.0f * strength;
}

}  // namespace

DisplaceUniforms displaceUniforms(const Effect& effect, IntSize logical,
                                  std::uint8_t blankIsTransparent, float snap) {
  // Only an edge clamp of exactly 1 reads the edge; any other value is blank.
  return {effect.amplitude,
          effect.frequency,
          effect.phase,
          effect.axis,
          inverseOf(logical.width),
          inverseOf(logical.height),
          effect.edgeClamp == 1 ? 1u : 0u,
          blankIsTransparent,
          snap,
          {}};
}

RippleUniforms rippleUniforms(const Effect& effect, IntSize logical, float snap) {
  const float invW = inverseOf(logical.width);
  const float invH = inverseOf(logical.height);
  // The ripple centre goes from logical pixels to 0..1 of the target: centerX 160 on width 320
  // gives 0.5. A zero width makes the centre 0.
  return {effect.centerX * invW,
          effect.centerY * invH,
          effect.amplitude,
          effect.frequency,
          effect.phase,
          invW,
          invH,
          effect.decay,
          snap,
          {}};
}

SwirlUniforms swirlUniforms(const Effect& effect, IntSize logical, float snap) {
  // Unlike the ripple, the swirl centre stays in logical pixels. The twist is amplitude plus phase
  // in degrees, negated and turned into radians: 90 and 0 give about -1.571. A negative radius is
  // clamped to 0.
  return {effect.centerX,
          effect.centerY,
          -(effect.amplitude + effect.phase) * std::numbers::pi_v<float> / 180.0f,
          effect.radius > 0.0f ? effect.radius : 0.0f,
          inverseOf(logical.width),
          inverseOf(logical.height),
          snap,
          0.0f};
}

GleamUniforms gleamUniforms(const Effect& effect) {
  return {effect.gleam.sweep, effect.gleam.width, effect.gleam.gain, effect.gleam.slant};
}

SaturationUniforms saturationUniforms(const Effect& effect) {
  // The byte runs from 0 to 1 with no strength factor, so 255 gives 1.0.
  return {static_cast<float>(effect.saturation) / 255.0f, {}};
}

ColorFillUniforms colorFillUniforms(const Effect& effect) {
  return {{channel(effect.color.r, effect.strength), channel(effect.color.g, effect.strength),
           channel(effect.color.b, effect.strength)},
          0.0f};
}

EmissionExtractUniforms emissionExtractUniforms(const Effect& effect) {
  // Glow is 1 only for the Glow kind. Threshold and intensity are plain 0..1 values, while the
  // tint is also scaled by strength.
  return {effect.kind == EffectKind::Glow ? 1.0f : 0.0f,
          static_cast<float>(effect.threshold) / 255.0f,
          static_cast<float>(effect.intensity) / 255.0f,
          0.0f,
          {channel(effect.color.r, effect.strength), channel(effect.color.g, effect.strength),
           channel(effect.color.b, effect.strength)},
          0.0f};
}

EmissionCompositeUniforms emissionCompositeUniforms(const Effect& effect) {
  return {effect.kind == EffectKind::Glow ? 1.0f : 0.0f, {}};
}

EmissionBlurUniforms emissionBlurUniforms(const BlurKernel& kernel, IntSize size, bool vertical,
                                          float snap) {
  EmissionBlurUniforms uniforms{};
  // Only the blurred axis gets a step, and the other step stays 0. For example, a kernel step of
  // 1.5 on height 180 gives stepV of about 0.00833.
  if (vertical) {
    uniforms.stepV = size.height > 0 ? kernel.step / static_cast<float>(size.height) : 0.0f;
  } else {
    uniforms.stepU = size.width > 0 ? kernel.step / static_cast<float>(size.width) : 0.0f;
  }
  uniforms.taps = kernel.taps;
  uniforms.invNorm = kernel.invNorm;
  uniforms.inv2Sigma2 = kernel.inv2Sigma2;
  // The snap sizes stay 0, meaning no snapping, unless snap is on and the kernel is not coarse.
  if (snap != 0.0f && kernel.coarse == 0) {
    uniforms.snapW = static_cast<float>(size.width);
    uniforms.snapH = static_cast<float>(size.height);
  }
  return uniforms;
}

}  // namespace travune
