/*
 * Tests for building a sprite's instance data for a 160 x 144 target. This covers clip-space rows,
 * inverse rows back to quad coordinates, packed fields and flags, and the pixel bounds recovered
 * from an instance. It also covers moving an instance to another target, the sprite's area scale
 * and the order of Mat3 products. build passes the sprite's own x and y as its position, plus an
 * optional layer transform, a layer x offset and the snapping choice. expectCovers lets bounds
 * widen by up to one pixel on each side but never shrink.
 */
#include "engine/render/sprite_instance.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace travune {
namespace {

constexpr std::int32_t kW = 160;
constexpr std::int32_t kH = 144;
constexpr std::int32_t kSnap = 0;    // smoothTransforms 0: snapping on
constexpr std::int32_t kSmooth = 1;  // snapping off

Sprite cellSprite(std::int32_t x, std::int32_t y) {
  Sprite sprite;
  sprite.key = "cell";
  sprite.x = x;
  sprite.y = y;
  sprite.width = 8;
  sprite.height = 8;
  return sprite;
}

// Layer y is fixed at 0, and snapping is on unless kSmooth is passed.
SpriteInstance build(const Sprite& sprite, std::int32_t smooth = kSnap,
                     const Mat3& layer = kIdentityMat3, float layerX = 0.0f) {
  return buildSpriteInstance(sprite, kW, kH, layer, static_cast<float>(sprite.x),
                             static_cast<float>(sprite.y), layerX, 0.0f, smooth);
}

// Within a pixel of the expected rectangle on each side, widened only.
void expectCovers(const PixelRect& got, const PixelRect& want) {
  EXPECT_GE(got.x, want.x - 1);
  EXPECT_LE(got.x, want.x);
  EXPECT_GE(got.y, want.y - 1);
  EXPECT_LE(got.y, want.y);
  EXPECT_GE(got.x + got.width, want.x + want.width);
  EXPECT_LE(got.x + got.width, want.x + want.width + 1);
  EXPECT_GE(got.y + got.height, want.y + want.height);
  EXPECT_LE(got.y + got.height, want.y + want.height + 1);
}

TEST(SpriteInstanceTest, AnUntransformedCellMapsToItsClipRows) {
  Sprite sprite = cellSprite(16, 24);
  sprite.alpha = 0.75f;
  const SpriteInstance instance = build(sprite);
  // The x clip row is 2·8/160 = 0.1 per quad unit with an offset of 2·16/160 − 1 = −0.8, and its
  // last lane carries the alpha. For y, −2·8/144 = −1/9 and 1 − 2·24/144 = 2/3, with y flipped for
  // clip space.
  EXPECT_FLOAT_EQ(instance.clipRowX[0], 0.1f);
  EXPECT_FLOAT_EQ(instance.clipRowX[1], 0.0f);
  EXPECT_FLOAT_EQ(instance.clipRowX[2], -0.8f);
  EXPECT_FLOAT_EQ(instance.clipRowX[3], 0.75f);
  EXPECT_FLOAT_EQ(instance.clipRowY[0], 0.0f);
  EXPECT_FLOAT_EQ(instance.clipRowY[1], -1.0f / 9.0f);
  EXPECT_FLOAT_EQ(instance.clipRowY[2], 2.0f / 3.0f);
  // A w row of (0, 0, 1, 0) means w is 1 everywhere, which is no perspective.
  EXPECT_EQ(instance.clipRowW, (std::array<float, 4>{0.0f, 0.0f, 1.0f, 0.0f}));
  EXPECT_EQ(instance.flags & kSpriteFlagGrown, 0u);
  expectCovers(instancePixelBounds(instance, kW, kH), {16, 24, 8, 8});
}

TEST(SpriteInstanceTest, InverseRowsTakePixelsBackToQuadCoordinates) {
  const SpriteInstance instance = build(cellSprite(16, 24));
  auto apply = [](const std::array<float, 4>& r, float x, float y) {
    return r[0] * x + r[1] * y + r[2];
  };
  // Pixel (16,24) maps back to quad (0,0), and (24,32) maps to (1,1) with w 1.
  EXPECT_FLOAT_EQ(apply(instance.inv0, 16, 24), 0.0f);
  EXPECT_FLOAT_EQ(apply(instance.inv1, 16, 24), 0.0f);
  EXPECT_FLOAT_EQ(apply(instance.inv0, 24, 32), 1.0f);
  EXPECT_FLOAT_EQ(apply(instance.inv1, 24, 32), 1.0f);
  EXPECT_FLOAT_EQ(apply(instance.inv2, 24, 32), 1.0f);
}

TEST(SpriteInstanceTest, TheLayerPositionIsSubtracted) {
  const PixelRect rect =
      instancePixelBounds(build(cellSprite(16, 24), kSnap, kIdentityMat3, 4.0f), kW, kH);
  // Layer x 4 moves the left edge from 16 to 12.
  expectCovers(rect, {12, 24, 8, 8});
}

TEST(SpriteInstanceTest, PivotAndAnchorPlaceTheSprite) {
  Sprite sprite = cellSprite(16, 24);
  sprite.anchor = {4.0f, 4.0f};  // (x, y) places the sprite's centre
  sprite.pivot = {4.0f, 4.0f};   // and the half turn is about the centre
  sprite.transform = {-1, 0, 0, 0, -1, 0, 0, 0, 1};
  // The centre is anchored at (16,24) and the half turn is about the centre, so the box stays 8 x
  // 8 at (12,20).
  expectCovers(instancePixelBounds(build(sprite, kSmooth), kW, kH), {12, 20, 8, 8});
}

TEST(SpriteInstanceTest, PacksTileSheetPaletteSizeAndFlags) {
  Sprite sprite = cellSprite(0, 0);
  sprite.tile = 0x1234;
  sprite.sheet = 3;
  sprite.palette = 81;
  sprite.width = 0x10008;  // kept to 16 bits
  sprite.height = 6;
  sprite.flipX = 7;  // any non-zero byte mirrors
  sprite.flipY = 1;
  sprite.quarterTurns = 3;
  const SpriteInstance instance = build(sprite);
  EXPECT_EQ(instance.tile, 0x1234u);
  // The palette goes in the upper 16 bits and the sheet in the lower 16.
  EXPECT_EQ(instance.atlasPalette, (81u << 16) | 3u);
  // 0x10008 keeps its low 16 bits, 8.
  EXPECT_EQ(instance.packedSize, (8u << 16) | 6u);
  // The expected flag word for both flips with three quarter turns.
  EXPECT_EQ(instance.flags, 0b01111u);
  EXPECT_EQ(instance.fxOffset, 0u);
  EXPECT_EQ(instance.fxCount, 0u);
}

TEST(SpriteInstanceTest, AZeroDeterminantGivesIdentityInverseRows) {
  Sprite sprite = cellSprite(16, 24);
  // A zero first column makes the determinant zero, so the inverse rows fall back to identity.
  sprite.transform = {0, 0, 0, 0, 1, 0, 0, 0, 1};
  const SpriteInstance instance = build(sprite, kSmooth);
  EXPECT_EQ(instance.inv0, (std::array<float, 4>{1, 0, 0, 0}));
  EXPECT_EQ(instance.inv1, (std::array<float, 4>{0, 1, 0, 0}));
  EXPECT_EQ(instance.inv2, (std::array<float, 4>{0, 0, 1, 0}));
}

TEST(SpriteInstanceTest, RotatedSpritesGrowOnlyWhenSnapping) {
  Sprite sprite = cellSprite(40, 40);
  // A 0.5-radian rotation leaves pixel edges off the grid, so snapping grows the quad.
  const float c = std::cos(0.5f);
  const float s = std::sin(0.5f);
  sprite.transform = {c, -s, 0, s, c, 0, 0, 0, 1};
  EXPECT_NE(build(sprite, kSnap).flags & kSpriteFlagGrown, 0u);
  EXPECT_EQ(build(sprite, kSmooth).flags & kSpriteFlagGrown, 0u);
  // A layer transform alone counts too.
  EXPECT_NE(build(cellSprite(40, 40), kSnap, sprite.transform).flags & kSpriteFlagGrown, 0u);
}

struct ReachCase {
  const char* name;
  Effect effect;
  PixelRect bounds;  // of an 8 x 8 sprite at (40, 40), snapping off
  bool displacing;
};

Effect effectOf(std::uint8_t kind, float amplitude, float phase, float radius, std::uint8_t axis) {
  Effect effect;
  effect.kind = kind;
  effect.amplitude = amplitude;
  effect.phase = phase;
  effect.radius = radius;
  effect.axis = axis;
  return effect;
}

class EffectReachTest : public testing::TestWithParam<ReachCase> {};

TEST_P(EffectReachTest, DisplacingEffectsGrowTheQuadByTheirReach) {
  const ReachCase& c = GetParam();
  Sprite sprite = cellSprite(40, 40);
  sprite.effects = {c.effect};
  const SpriteInstance instance = build(sprite, kSmooth);
  EXPECT_EQ((instance.flags & kSpriteFlagDisplacing) != 0, c.displacing);
  EXPECT_EQ((instance.flags & kSpriteFlagGrown) != 0, c.displacing);
  expectCovers(instancePixelBounds(instance, kW, kH), c.bounds);
  // The inverse rows still describe the sprite itself.
  EXPECT_FLOAT_EQ(instance.inv0[0] * 48 + instance.inv0[2], 1.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EffectReachTest,
    testing::Values(
        ReachCase{
            "RippleBothAxes", effectOf(EffectKind::ripple, -3, 0, 0, 0), {37, 37, 14, 14}, true},
        ReachCase{
            "DisplaceAlongX", effectOf(EffectKind::displace, 2, 0, 0, 0), {38, 40, 12, 8}, true},
        ReachCase{
            "DisplaceAlongY", effectOf(EffectKind::displace, 2, 0, 0, 1), {40, 38, 8, 12}, true},
        // 720 degrees is far beyond the cap of 2 radians: 2 x radius 10.
        ReachCase{
            "SwirlCapped", effectOf(EffectKind::swirl, 700, 20, 10, 0), {20, 20, 48, 48}, true},
        ReachCase{
            "SwirlWithNoTwist", effectOf(EffectKind::swirl, 90, -90, 10, 0), {40, 40, 8, 8}, false},
        ReachCase{"NonDisplacingKind",
                  effectOf(EffectKind::colorFill, 9, 0, 9, 0),
                  {40, 40, 8, 8},
                  false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SpriteInstanceTest, ACornerBehindTheEyeLeavesTheQuadUngrownAndBoundsEmpty) {
  Sprite sprite = cellSprite(16, 24);
  // w is 0 at x = 5 and −0.6 at the right edge x = 8.
  sprite.transform = {1, 0, 0, 0, 1, 0, -0.2f, 0, 1};  // w = 1 - 0.2 x: negative at x = 8
  sprite.effects = {effectOf(EffectKind::ripple, 3, 0, 0, 0)};
  const SpriteInstance instance = build(sprite, kSnap);
  EXPECT_EQ(instance.flags & kSpriteFlagGrown, 0u);
  EXPECT_NE(instance.flags & kSpriteFlagDisplacing, 0u);
  // The effect still marks the instance as displacing, but the quad is not grown and its bounds
  // are empty.
  EXPECT_EQ(instancePixelBounds(instance, kW, kH), PixelRect{});
}

TEST(SpriteInstanceTest, BoundsOfANonPositiveTargetAreEmpty) {
  const SpriteInstance instance = build(cellSprite(16, 24));
  // A zero-width or negative-height target gives an empty rectangle.
  EXPECT_EQ(instancePixelBounds(instance, 0, kH), PixelRect{});
  EXPECT_EQ(instancePixelBounds(instance, kW, -1), PixelRect{});
}

TEST(SpriteInstanceTest, RebasingMovesThePixelRectangleIntoTheNewTarget) {
  const SpriteInstance instance = build(cellSprite(16, 24));
  const SpriteInstance moved = rebaseInstance(instance, kW, kH, 64, 32, 5.0f, 7.0f);
  // The rect keeps its 8 x 8 size in the 64 x 32 target and moves by the (5,7) offset, from
  // (16,24) to (21,31).
  expectCovers(instancePixelBounds(moved, 64, 32), {21, 31, 8, 8});
  // The inverse rows follow the move: pixel (21, 31) is the quad origin.
  EXPECT_NEAR(moved.inv0[0] * 21 + moved.inv0[1] * 31 + moved.inv0[2], 0.0f, 1e-5f);
  EXPECT_NEAR(moved.inv1[0] * 21 + moved.inv1[1] * 31 + moved.inv1[2], 0.0f, 1e-5f);
  EXPECT_EQ(moved.clipRowX[3], instance.clipRowX[3]);
  EXPECT_EQ(moved.flags, instance.flags);

  // With a new target width of 0, rebasing returns the rows unchanged.
  const SpriteInstance same = rebaseInstance(instance, kW, kH, 0, 32, 5.0f, 7.0f);
  EXPECT_EQ(same.clipRowX, instance.clipRowX);
  EXPECT_EQ(same.clipRowY, instance.clipRowY);
  EXPECT_EQ(same.inv0, instance.inv0);
}

TEST(SpriteInstanceTest, AreaScaleCombinesLayerAndSpriteTransforms) {
  Sprite sprite = cellSprite(0, 0);
  sprite.transform = {3, 0, 5, 0, 3, 0, 0, 0, 1};
  const Mat3 layer{2, 0, 0, 0, 2, 0, 0, 0, 1};
  // The sprite's linear scale 3 times the layer's 2 gives 6, which is the square root of their
  // determinants' product, 9 · 4. The translation 5 has no effect on it.
  EXPECT_FLOAT_EQ(spriteAreaScale(sprite, layer), 6.0f);
  sprite.transform = {0, 0, 0, 0, 1, 0, 0, 0, 1};
  EXPECT_FLOAT_EQ(spriteAreaScale(sprite, layer), 0.0f);
}

TEST(Mat3Test, ProductAppliesTheFirstTransformThenTheSecond) {
  // The translation is applied before the doubling: (0,1) becomes (1,1) and then (2,2). The
  // reverse order would give (1,2).
  const Mat3 both = mulMat3(translationMat3(1.0f, 0.0f), Mat3{2, 0, 0, 0, 2, 0, 0, 0, 1});
  const Vec2 p = transformPoint(both, {0.0f, 1.0f});
  EXPECT_FLOAT_EQ(p.x, 2.0f);
  EXPECT_FLOAT_EQ(p.y, 2.0f);
}

}  // namespace
}  // namespace travune
