#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace travune {

// The values of `Effect::kind`. A plain byte rather than an enum class: kinds
// outside this list reach the renderer too and each consumer decides what
// they mean, so the field must be able to hold them.
struct EffectKind {
  static constexpr std::uint8_t none = 0;
  static constexpr std::uint8_t displace = 1;
  static constexpr std::uint8_t ripple = 2;
  static constexpr std::uint8_t Custom = 3;
  static constexpr std::uint8_t stencil = 4;
  static constexpr std::uint8_t colorFill = 5;
  static constexpr std::uint8_t gleam = 6;
  static constexpr std::uint8_t saturation = 7;
  static constexpr std::uint8_t Bloom = 8;
  static constexpr std::uint8_t Glow = 9;
  static constexpr std::uint8_t swirl = 10;
};

// `Effect::scope` values; anything but belowScope counts as layer scope.
inline constexpr std::uint8_t kLayerScope = 0;
inline constexpr std::uint8_t kBelowScope = 1;

// One RGBA 32-bit float texel of the renderer's row-data store, handed to a
// custom shader as it stands.
struct CustomParam {
  std::array<float, 4> value{};
};
static_assert(sizeof(CustomParam) == 16);

// A colour of four bytes; red, green and blue are drawn, alpha only hashed.
struct Rgba8 {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 0;
};

// A slanted band of light.
struct Gleam {
  float sweep = 0.0f;
  float width = 0.1f;
  float gain = 0.0f;
  float slant = 0.35f;
};

// One image effect. A single record serves every kind; each kind reads only
// its own fields and the rest keep their defaults.
struct Effect {
  std::uint8_t kind = EffectKind::none;  // 0: skipped everywhere
  std::uint32_t shader = 0;              // Custom: custom shader handle
  float amplitude = 0.0f;                // displace, ripple: pixels; swirl: degrees
  float frequency = 0.0f;                // displace: cycles across; ripple: waves per height
  float phase = 0.0f;                    // displace, ripple: cycles; swirl: extra degrees
  std::uint8_t axis = 0;                 // displace: 0 horizontal shift, else vertical
  std::uint8_t edgeClamp = 0;            // 1: samples beyond the edge read the edge
  std::uint8_t scope = kLayerScope;      // 1: Below-scope, else Layer-scope
  float centerX = 0.0f;                  // ripple, swirl: centre in target pixels
  float centerY = 0.0f;
  float decay = 0.0f;            // ripple: exponential fall-off per target height
  std::uint8_t stencilMode = 0;  // stencil: 0 cuts the region out, else keeps only it
  float feather = 0.0f;          // stencil: soft edge width in pixels
  Rgba8 color{};                 // colorFill, Glow
  float strength = 1.0f;         // colorFill, Glow: colour scale
  Gleam gleam{};
  std::uint8_t saturation = 255;          // colour kept, value / 255
  float radius = 0.0f;                    // Bloom, Glow: blur radius; swirl: disc radius
  std::uint8_t threshold = 0;             // Bloom, Glow: brightness that emits, value / 255
  std::uint8_t intensity = 0;             // Bloom, Glow: emitted brightness, value / 255
  std::span<const CustomParam> params{};  // Custom: not owned, kept alive by the builder
};

}  // namespace travune
