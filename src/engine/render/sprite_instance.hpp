#pragma once

#include <array>
#include <cstdint>

#include "engine/render/frame.hpp"
#include "engine/render/geometry.hpp"  // mulMat3

namespace travune {

// The GPU record of one sprite, 128 bytes, read by the sprite vertex shader
// as one instance of a screen quad (instance i starts at byte 128 i).
struct SpriteInstance {
  std::array<float, 4> clipRowX{};  // x row of quad-to-clip; fourth: the sprite's alpha
  std::array<float, 4> clipRowY{};  // y row of quad-to-clip; fourth 0
  std::array<float, 4> clipRowW{};  // w row of quad-to-clip; fourth 0
  std::array<float, 4> inv0{};      // rows of the inverse quad-to-pixel matrix, fourth 0
  std::array<float, 4> inv1{};
  std::array<float, 4> inv2{};
  std::uint32_t tile = 0;
  std::uint32_t atlasPalette = 0;  // palette << 16 | sheet
  std::uint32_t flags = 0;         // see the kSpriteFlag constants
  std::uint32_t packedSize = 0;    // width << 16 | height
  std::uint32_t fxOffset = 0;      // first sprite-fx row, set by frame compilation
  std::uint32_t fxCount = 0;
  std::array<std::uint32_t, 2> reserved{};
};
static_assert(sizeof(SpriteInstance) == 128);

inline constexpr std::uint32_t kSpriteFlagFlipX = 1u << 0;
inline constexpr std::uint32_t kSpriteFlagFlipY = 1u << 1;
inline constexpr std::uint32_t kSpriteFlagQuarterTurnShift = 2;  // bits 2-3
inline constexpr std::uint32_t kSpriteFlagGrown = 1u << 4;
inline constexpr std::uint32_t kSpriteFlagDisplacing = 1u << 5;

// A rectangle of whole target pixels.
struct PixelRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;

  bool operator==(const PixelRect&) const = default;
};

// Turns a sprite into its instance record for a target of width x height
// logical pixels (both positive). `layerTransform` is the layer's transform;
// (spriteX, spriteY) and (layerX, layerY) are the sprite's and the layer's
// positions (interpolated ones when motion is smoothed). `smoothTransforms` 0
// snaps fragment positions to pixel centres, which needs a margin around
// transformed quads; any other value does not snap.
SpriteInstance buildSpriteInstance(const Sprite& sprite, std::int32_t width, std::int32_t height,
                                   const Mat3& layerTransform, float spriteX, float spriteY,
                                   float layerX, float layerY, std::int32_t smoothTransforms);

// How much the layer and sprite transforms scale areas, as a length factor:
// sqrt(|C00 C11 - C01 C10|) of C = layer x sprite transform.
float spriteAreaScale(const Sprite& sprite, const Mat3& layerTransform);

// The target pixels an instance's quad covers, not clipped to the target;
// empty when the size is not positive or a corner lies behind the eye.
PixelRect instancePixelBounds(const SpriteInstance& instance, std::int32_t width,
                              std::int32_t height);

// A copy of the instance drawn into a newWidth x newHeight target with every
// pixel moved by (offsetX, offsetY); unchanged when any size is not positive.
SpriteInstance rebaseInstance(const SpriteInstance& instance, std::int32_t width,
                              std::int32_t height, std::int32_t newWidth, std::int32_t newHeight,
                              float offsetX, float offsetY);

}  // namespace travune
