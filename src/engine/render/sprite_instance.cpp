/*
 * Builds each sprite's 128-byte GPU record and adjusts it afterwards. buildSpriteInstance chains
 * the unit quad, the sprite's transform, its placement relative to the layer and the layer's
 * transform into P. It keeps P's inverse so the shader can map layer pixels back to quad
 * coordinates. It also widens the drawn quad for displacing effects and for pixel snapping before
 * turning it into clip-space rows. instancePixelBounds reads those rows back into target pixels,
 * and rebaseInstance rewrites them for another target size and offset.
 */
#include "engine/render/sprite_instance.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace travune {
namespace {

struct Reach {
  float x = 0.0f;
  float y = 0.0f;
};

// How far the sprite's displacing effects move pixels, in pixels per axis.
Reach effectReach(const Sprite& sprite) {
  Reach reach;
  for (const Effect& effect : sprite.effects) {
    switch (effect.kind) {
      case EffectKind::displace:
        if (effect.axis == 0) {
          reach.x = std::max(reach.x, std::fabs(effect.amplitude));
        } else {
          reach.y = std::max(reach.y, std::fabs(effect.amplitude));
        }
        break;
      case EffectKind::ripple:
        reach.x = std::max(reach.x, std::fabs(effect.amplitude));
        reach.y = std::max(reach.y, std::fabs(effect.amplitude));
        break;
      case EffectKind::swirl: {
        // The swirl angle is amplitude plus phase in degrees, capped at 2 radians, times a radius
        // of at least 0: amplitude 90, phase 0 and radius 10 give about 1.571 x 10 = 15.7 pixels,
        // while amplitude 180 gives π, capped to 2, so 20.
        const float twist =
            std::fabs(effect.amplitude + effect.phase) * std::numbers::pi_v<float> / 180.0f;
        const float r = std::min(twist, 2.0f) * std::max(effect.radius, 0.0f);
        reach.x = std::max(reach.x, r);
        reach.y = std::max(reach.y, r);
        break;
      }
      default:
        break;
    }
  }
  return reach;
}

struct Column {
  float x, y, w;
};

Column column(const Mat3& m, int c) {
  return Column{m[c], m[3 + c], m[6 + c]};
}

void setColumn(Mat3& m, int c, Column v) {
  m[c] = v.x;
  m[3 + c] = v.y;
  m[6 + c] = v.w;
}

// (x, y, w) of the quad point (u, v) under P.
Column mapQuad(const Mat3& p, float u, float v) {
  return Column{p[0] * u + p[1] * v + p[2], p[3] * u + p[4] * v + p[5], p[6] * u + p[7] * v + p[8]};
}

// ok false means no margin exists; the caller then does not grow the quad at all.
struct Margin {
  bool ok = false;
  float u = 0.0f;
  float v = 0.0f;
};

// The quad distance of one pixel step at the worst corner, so that snapped
// fragment positions near the edge still fall inside the drawn quad.
Margin snappingMargin(const Mat3& p) {
  // At each corner the quotient rule gives the Jacobian of the pixel (x/w, y/w) in (u, v); with
  // |dx| and |dy| at most 1, a step in u is at most (|dxdv| + |dydv|) / det. For an unturned 32 x
  // 32 quad with w 1, det is 1024 and the margin is 32 / 1024, one pixel's worth.
  constexpr float corners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  Margin margin{true, 0.0f, 0.0f};
  for (const auto& corner : corners) {
    const Column at = mapQuad(p, corner[0], corner[1]);
    if (at.w <= 0.0f) return {};
    const float w2 = at.w * at.w;
    const float dxdu = (p[0] * at.w - at.x * p[6]) / w2;
    const float dxdv = (p[1] * at.w - at.x * p[7]) / w2;
    const float dydu = (p[3] * at.w - at.y * p[6]) / w2;
    const float dydv = (p[4] * at.w - at.y * p[7]) / w2;
    const float det = std::fabs(dxdu * dydv - dxdv * dydu);
    if (det < 1e-12f) return {};
    margin.u = std::max(margin.u, (std::fabs(dxdv) + std::fabs(dydv)) / det);
    margin.v = std::max(margin.v, (std::fabs(dxdu) + std::fabs(dydu)) / det);
  }
  const float grown[4][2] = {{-margin.u, -margin.v},
                             {1.0f + margin.u, -margin.v},
                             {-margin.u, 1.0f + margin.v},
                             {1.0f + margin.u, 1.0f + margin.v}};
  // The grown corners must stay in front too, or the widened quad would wrap through infinity.
  for (const auto& corner : grown) {
    if (mapQuad(p, corner[0], corner[1]).w <= 0.0f) return {};
  }
  return margin;
}

std::array<float, 4> row(const Mat3& m, int r, float fourth = 0.0f) {
  return {m[r * 3], m[r * 3 + 1], m[r * 3 + 2], fourth};
}

// Clamping before the cast keeps out-of-range values, infinities included, from an undefined
// conversion; they saturate at the int32 limits.
std::int32_t toPixel(double value) {
  return static_cast<std::int32_t>(std::clamp(value,
                                              double{std::numeric_limits<std::int32_t>::min()},
                                              double{std::numeric_limits<std::int32_t>::max()}));
}

}  // namespace

SpriteInstance buildSpriteInstance(const Sprite& sprite, std::int32_t width, std::int32_t height,
                                   const Mat3& layerTransform, float spriteX, float spriteY,
                                   float layerX, float layerY, std::int32_t smoothTransforms) {
  const float w = static_cast<float>(sprite.width);
  const float h = static_cast<float>(sprite.height);
  // Maps the unit square to sprite pixels around the pivot: width 16 and pivot x 8 send u 0 to -8
  // and u 1 to 8.
  const Mat3 quad{w, 0.0f, -sprite.pivot.x, 0.0f, h, -sprite.pivot.y, 0.0f, 0.0f, 1.0f};
  // The sprite's position is taken relative to the layer's, with pivot and anchor folded into the
  // same translation.
  const Mat3 placement = translationMat3(spriteX - layerX + sprite.pivot.x - sprite.anchor.x,
                                         spriteY - layerY + sprite.pivot.y - sprite.anchor.y);
  // P = L x T(t) x M x Q: quad corners to layer pixels.
  const Mat3 p = mulMat3(mulMat3(mulMat3(quad, sprite.transform), placement), layerTransform);
  // The inverse is of the ungrown P, so fragments of a widened quad still map to the sprite's own
  // quad coordinates, outside 0..1 in the margin.
  const Mat3 inverse = invertMat3(p);

  const Reach reach = effectReach(sprite);
  // Reach as a fraction of the sprite: 4 pixels on a width of 16 give 0.25; sprites under one
  // pixel get none, which avoids a division by zero.
  float fx = w >= 1.0f ? reach.x / w : 0.0f;
  float fy = h >= 1.0f ? reach.y / h : 0.0f;
  const bool displacing = reach.x > 0.0f || reach.y > 0.0f;

  const bool snapping = smoothTransforms == 0;
  const bool transformed = layerTransform != kIdentityMat3 || sprite.transform != kIdentityMat3;
  bool grow = fx > 0.0f || fy > 0.0f || (snapping && transformed);
  if (grow && snapping && transformed) {
    const Margin margin = snappingMargin(p);
    if (margin.ok) {
      fx += margin.u;
      fy += margin.v;
    } else {
      // Without a margin no growth happens at all, not even for the effects' reach.
      grow = false;
    }
  }

  Mat3 drawn = p;
  // The drawn quad spans quad coordinates -fx..1+fx: the origin moves to (-fx, -fy) and each axis
  // grows by 1 + 2f, so fx 0.25 covers -0.25..1.25. This is linear in homogeneous coordinates, so
  // it holds under perspective too.
  if (grow) {
    const Column u = column(p, 0);
    const Column v = column(p, 1);
    setColumn(drawn, 2, mapQuad(p, -fx, -fy));
    setColumn(drawn, 0, Column{u.x * (1 + 2 * fx), u.y * (1 + 2 * fx), u.w * (1 + 2 * fx)});
    setColumn(drawn, 1, Column{v.x * (1 + 2 * fy), v.y * (1 + 2 * fy), v.w * (1 + 2 * fy)});
  }

  SpriteInstance instance;
  const float targetW = static_cast<float>(width);
  const float targetH = static_cast<float>(height);
  for (int c = 0; c < 3; ++c) {
    const Column col = column(drawn, c);
    // Division by w then yields 2x/W - 1 and 1 - 2y/H, so pixel 0 is clip -1 on x and +1 on y; on
    // a 320-wide target, x 160 lands at 0.
    instance.clipRowX[c] = 2.0f * col.x / targetW - col.w;
    instance.clipRowY[c] = -2.0f * col.y / targetH + col.w;
    instance.clipRowW[c] = col.w;
  }
  instance.clipRowX[3] = sprite.alpha;
  instance.inv0 = row(inverse, 0);
  instance.inv1 = row(inverse, 1);
  instance.inv2 = row(inverse, 2);
  instance.tile = sprite.tile;
  instance.atlasPalette = std::uint32_t{sprite.palette} << 16 | sprite.sheet;
  // Quarter turns are taken modulo 4 by the mask, so 5 turns are stored as 1.
  instance.flags = (sprite.flipX != 0 ? kSpriteFlagFlipX : 0u) |
                   (sprite.flipY != 0 ? kSpriteFlagFlipY : 0u) |
                   (std::uint32_t{sprite.quarterTurns} & 3u) << kSpriteFlagQuarterTurnShift |
                   (grow ? kSpriteFlagGrown : 0u) | (displacing ? kSpriteFlagDisplacing : 0u);
  // Each size keeps its low 16 bits: 16 x 24 packs to 0x00100018.
  instance.packedSize = (static_cast<std::uint32_t>(sprite.width) & 0xFFFFu) << 16 |
                        (static_cast<std::uint32_t>(sprite.height) & 0xFFFFu);
  return instance;
}

float spriteAreaScale(const Sprite& sprite, const Mat3& layerTransform) {
  // The upper-left 2 x 2 determinant is the area factor; translation and the perspective row are
  // ignored. Scales of 2 and 3 give sqrt 6, about 2.45.
  const Mat3 c = mulMat3(sprite.transform, layerTransform);
  return std::sqrt(std::fabs(c[0] * c[4] - c[1] * c[3]));
}

PixelRect instancePixelBounds(const SpriteInstance& instance, std::int32_t width,
                              std::int32_t height) {
  if (width <= 0 || height <= 0) return {};
  constexpr float corners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  auto dot = [](const std::array<float, 4>& r, float u, float v) {
    return r[0] * u + r[1] * v + r[2];
  };
  double minX = std::numeric_limits<double>::infinity();
  double minY = minX;
  double maxX = -minX;
  double maxY = -minX;
  for (const auto& corner : corners) {
    const float cw = dot(instance.clipRowW, corner[0], corner[1]);
    if (cw <= 0.0f) return {};
    const float px = (dot(instance.clipRowX, corner[0], corner[1]) / cw + 1.0f) *
                     static_cast<float>(width) / 2.0f;
    const float py = (1.0f - dot(instance.clipRowY, corner[0], corner[1]) / cw) *
                     static_cast<float>(height) / 2.0f;
    minX = std::min(minX, double{px});
    maxX = std::max(maxX, double{px});
    minY = std::min(minY, double{py});
    maxY = std::max(maxY, double{py});
  }
  PixelRect rect;
  // Floor and ceiling take in every pixel touched: x from 3.2 to 10.5 gives x 3 and width 8.
  rect.x = toPixel(std::floor(minX));
  rect.y = toPixel(std::floor(minY));
  rect.width = toPixel(std::ceil(maxX) - rect.x);
  rect.height = toPixel(std::ceil(maxY) - rect.y);
  return rect;
}

SpriteInstance rebaseInstance(const SpriteInstance& instance, std::int32_t width,
                              std::int32_t height, std::int32_t newWidth, std::int32_t newHeight,
                              float offsetX, float offsetY) {
  SpriteInstance moved = instance;
  if (width <= 0 || height <= 0 || newWidth <= 0 || newHeight <= 0) return moved;
  const float w = static_cast<float>(width);
  const float h = static_cast<float>(height);
  const float w2 = static_cast<float>(newWidth);
  const float h2 = static_cast<float>(newHeight);
  for (int c = 0; c < 3; ++c) {
    const float x = instance.clipRowX[c];
    const float y = instance.clipRowY[c];
    const float wr = instance.clipRowW[c];
    // Back to homogeneous pixel rows, moved, then into the new target's clip space.
    const float px = (w / 2.0f) * (x + wr);
    const float py = (h / 2.0f) * (wr - y);
    moved.clipRowX[c] = (2.0f / w2) * (px + offsetX * wr) - wr;
    moved.clipRowY[c] = -(2.0f / h2) * (py + offsetY * wr) + wr;
  }
  // A pixel moved by the offset must map back to the same quad point, so each inverse row's
  // constant absorbs minus the offset dotted with its first two entries; clipRowW and the alpha
  // stay as they were.
  for (std::array<float, 4>* r : {&moved.inv0, &moved.inv1, &moved.inv2}) {
    (*r)[2] = (*r)[2] - offsetX * (*r)[0] - offsetY * (*r)[1];
  }
  return moved;
}

}  // namespace travune
