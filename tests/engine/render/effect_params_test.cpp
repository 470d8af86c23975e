/*
 * Checks how an Effect is packed into an EffectParams record, how that record is flattened by
 * effectParamsRow, and how blurKernel derives bloom and glow kernels. packEffectParams fills lane2
 * by kind, and also lane1 for ripple and swirl. It sets flag bits for confinement (1), region
 * inversion (2) and edge clamping (4). A confined record also gets the inverse of its region
 * transform and up to eight points. Kernel weights are checked against expectedNormalisation,
 * computed here from the Gaussian definition.
 */
#include "engine/render/effect_params.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace travune {
namespace {

const RegionShape kNoShape{};

// Bloom and Glow normalisation, by the definition: taps one texel apart.
float expectedNormalisation(float r) {
  const int n = static_cast<int>(std::min(std::ceil(r), 32.0f));
  const double s = std::max(0.5, double{r}) / 2.0;
  double sum = 0.0;
  for (int i = -n; i <= n; ++i) sum += std::exp(-double(i * i) / (2.0 * s * s));
  return static_cast<float>(1.0 / sum);
}

struct KindCase {
  const char* name;
  Effect effect;
  std::array<float, 4> lane1;
  std::array<float, 4> lane2;
  std::uint32_t flags;
};

// Every field gets a distinct value, so each case shows which fields its kind packs.
Effect makeEffect(std::uint8_t kind) {
  Effect effect;
  effect.kind = kind;
  effect.amplitude = 3.0f;
  effect.frequency = 2.0f;
  effect.phase = 0.25f;
  effect.axis = 1;
  effect.centerX = 40.0f;
  effect.centerY = 50.0f;
  effect.decay = 1.5f;
  effect.stencilMode = 1;
  effect.feather = 2.5f;
  effect.color = {255, 128, 0, 7};
  effect.strength = 2.0f;
  effect.gleam = {0.5f, 0.2f, 1.5f, 0.3f};
  effect.saturation = 51;
  effect.radius = 3.0f;
  effect.threshold = 102;
  effect.intensity = 255;
  return effect;
}

Effect withClamp(Effect effect, std::uint8_t clamp) {
  effect.edgeClamp = clamp;
  return effect;
}

class PackEffectKindTest : public testing::TestWithParam<KindCase> {};

TEST_P(PackEffectKindTest, FillsThePerKindLanesOfAnUnconfinedRecord) {
  const KindCase& c = GetParam();
  // Unconfined, the blend mode 9 and the factor 0.3 passed here go unused. blendMode stays 0,
  // lane1.x stays 1 and the inverse rows stay identity.
  const EffectParams params = packEffectParams(c.effect, false, kNoShape, 9, 0.3f);
  EXPECT_EQ(params.kind, c.effect.kind);
  EXPECT_EQ(params.flags, c.flags);
  EXPECT_EQ(params.blendMode, 0u);
  EXPECT_EQ(params.pointCount, 0u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(params.lane1[i], c.lane1[i]) << "lane 1."
                                                 << "xyzw"[i];
    EXPECT_FLOAT_EQ(params.lane2[i], c.lane2[i]) << "lane 2."
                                                 << "xyzw"[i];
  }
  EXPECT_EQ(params.inverseRow0, (std::array<float, 4>{1, 0, 0, 0}));
  EXPECT_EQ(params.inverseRow1, (std::array<float, 4>{0, 1, 0, 0}));
  EXPECT_EQ(params.inverseRow2, (std::array<float, 4>{0, 0, 1, 0}));
  EXPECT_EQ(params.points, (std::array<float, 16>{}));
}

const float k3Norm = expectedNormalisation(3.0f);

// Displace packs amplitude, frequency, phase and axis, and ripple adds centre and decay to lane1.
// Stencil packs mode and feather, and colorFill packs red, green and blue over 255 times strength.
// Saturation, threshold and intensity bytes are divided by 255 (51 → 0.2, 102 → 0.4). The clamp
// flag appears only when edgeClamp is exactly 1, and never for stencil. A kind with no case of its
// own packs zeros.
INSTANTIATE_TEST_SUITE_P(
    Cases, PackEffectKindTest,
    testing::Values(
        KindCase{"None", makeEffect(0), {1, 0, 0, 0}, {0, 0, 0, 0}, 0},
        KindCase{"Displace", makeEffect(EffectKind::displace), {1, 0, 0, 0}, {3, 2, 0.25f, 1}, 0},
        KindCase{"DisplaceClamped",
                 withClamp(makeEffect(EffectKind::displace), 1),
                 {1, 0, 0, 0},
                 {3, 2, 0.25f, 1},
                 4},
        // Only exactly 1 clamps.
        KindCase{"DisplaceClampTwo",
                 withClamp(makeEffect(EffectKind::displace), 2),
                 {1, 0, 0, 0},
                 {3, 2, 0.25f, 1},
                 0},
        KindCase{"Ripple",
                 withClamp(makeEffect(EffectKind::ripple), 1),
                 {1, 40, 50, 1.5f},
                 {3, 2, 0.25f, 0},
                 4},
        KindCase{"CustomClamped",
                 withClamp(makeEffect(EffectKind::Custom), 1),
                 {1, 0, 0, 0},
                 {0, 0, 0, 0},
                 4},
        KindCase{"StencilIgnoresClamp",
                 withClamp(makeEffect(EffectKind::stencil), 1),
                 {1, 0, 0, 0},
                 {1, 2.5f, 0, 0},
                 0},
        KindCase{"ColorFill",
                 makeEffect(EffectKind::colorFill),
                 {1, 0, 0, 0},
                 {2.0f, 128.0f / 255.0f * 2.0f, 0, 0},
                 0},
        KindCase{"Gleam", makeEffect(EffectKind::gleam), {1, 0, 0, 0}, {0.5f, 0.2f, 1.5f, 0.3f}, 0},
        KindCase{
            "Saturation", makeEffect(EffectKind::saturation), {1, 0, 0, 0}, {0.2f, 0, 0, 0}, 0},
        KindCase{"Bloom", makeEffect(EffectKind::Bloom), {1, 0, 0, 0}, {3, 0.4f, 1, k3Norm}, 0},
        KindCase{"Glow",
                 makeEffect(EffectKind::Glow),
                 {1, 2.0f, 1.0039216f, 0},
                 {3, 0.4f, 1, k3Norm},
                 0},
        KindCase{"Swirl",
                 makeEffect(EffectKind::swirl),
                 {1, 40, 50, 0},
                 {-3.25f * 3.14159265f / 180.0f, 3, 0, 0},
                 0},
        KindCase{"UnknownKind", makeEffect(11), {1, 0, 0, 0}, {0, 0, 0, 0}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The twist is -(amplitude + phase) degrees in radians, so -(30 + 15) degrees gives -π/4. The
// earlier case gives -3.25 degrees the same way.
TEST(PackEffectParamsTest, SwirlTwistIsNegatedRadiansAndItsRadiusNeverNegative) {
  Effect swirl;
  swirl.kind = EffectKind::swirl;
  swirl.amplitude = 30.0f;
  swirl.phase = 15.0f;
  swirl.radius = -5.0f;
  const EffectParams params = packEffectParams(swirl, false, kNoShape, 0, 1.0f);
  EXPECT_FLOAT_EQ(params.lane2[0], -0.7853982f);
  EXPECT_EQ(params.lane2[1], 0.0f);
}

TEST(PackEffectParamsTest, NegativeEmissionRadiusIsPackedAsZero) {
  Effect bloom;
  bloom.kind = EffectKind::Bloom;
  bloom.radius = -2.0f;
  // A radius of -2 is packed as 0, leaving a kernel with only its centre tap.
  const EffectParams params = packEffectParams(bloom, false, kNoShape, 0, 1.0f);
  EXPECT_EQ(params.lane2[0], 0.0f);
  EXPECT_FLOAT_EQ(params.lane2[3], 1.0f);  // one tap of weight 1
}

TEST(PackEffectParamsTest, AConfinedRecordCarriesTheRegion) {
  RegionShape shape;
  shape.invert = 1;
  shape.grow = 2.0f;
  shape.outlineWidth = 4.0f;
  // The transform maps x to 2x + 10 and y to 4y + 20. Its inverse, x = 0.5x' - 5 and y = 0.25y' -
  // 5, appears as rows 0 and 1 below.
  shape.transform = {2, 0, 10, 0, 4, 20, 0, 0, 1};
  // Eleven points are given, but only the first eight fit in the sixteen floats, so points[14] and
  // points[15] hold point 7.
  for (int i = 0; i < 11; ++i) shape.points.push_back({float(i), float(100 + i)});
  Effect effect = makeEffect(EffectKind::ripple);
  effect.edgeClamp = 1;
  const EffectParams params = packEffectParams(effect, true, shape, 6, 1.7f);
  // The record is confined, inverted and clamped, so the flag bits 1, 2 and 4 are all set.
  EXPECT_EQ(params.flags, 1u + 2u + 4u);
  EXPECT_EQ(params.blendMode, 6u);
  EXPECT_FLOAT_EQ(params.lane1[0], 1.7f);  // not clamped here
  EXPECT_FLOAT_EQ(params.lane1[1], 2.0f);  // grow replaces the ripple centre
  EXPECT_FLOAT_EQ(params.lane1[2], 4.0f);
  EXPECT_FLOAT_EQ(params.lane1[3], 1.5f);
  EXPECT_EQ(params.inverseRow0, (std::array<float, 4>{0.5f, 0, -5, 0}));
  EXPECT_EQ(params.inverseRow1, (std::array<float, 4>{0, 0.25f, -5, 0}));
  EXPECT_EQ(params.inverseRow2, (std::array<float, 4>{0, 0, 1, 0}));
  EXPECT_EQ(params.pointCount, 8u);
  EXPECT_EQ(params.points[0], 0.0f);
  EXPECT_EQ(params.points[1], 100.0f);
  EXPECT_EQ(params.points[14], 7.0f);
  EXPECT_EQ(params.points[15], 107.0f);
}

TEST(PackEffectParamsTest, AConfinedRegionWithFewPointsZeroesTheRest) {
  RegionShape shape;
  shape.points = {{1, 2}, {3, 4}, {5, 6}};
  const EffectParams params =
      packEffectParams(makeEffect(EffectKind::colorFill), true, shape, 0, 0.4f);
  EXPECT_EQ(params.flags, 1u);
  EXPECT_EQ(params.pointCount, 3u);
  EXPECT_EQ(params.points, (std::array<float, 16>{1, 2, 3, 4, 5, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(PackEffectParamsTest, ASingularRegionTransformLeavesIdentityRows) {
  RegionShape shape;
  // A transform with zero scale has no inverse, so the identity rows are kept.
  shape.transform = {0, 0, 5, 0, 0, 5, 0, 0, 1};
  const EffectParams params = packEffectParams(makeEffect(EffectKind::gleam), true, shape, 0, 1);
  EXPECT_EQ(params.inverseRow0, (std::array<float, 4>{1, 0, 0, 0}));
  EXPECT_EQ(params.inverseRow1, (std::array<float, 4>{0, 1, 0, 0}));
  EXPECT_EQ(params.inverseRow2, (std::array<float, 4>{0, 0, 1, 0}));
}

TEST(EffectParamsRowTest, LaneZeroIntegersBecomeFloatsOfTheSameValue) {
  EffectParams params;
  params.kind = 0x00030005;  // 5 + 3 x 65536
  params.flags = 5;
  params.lane1 = {0.5f, 1, 2, 3};
  params.points[15] = 9.0f;
  // Integer fields such as kind and flags become floats of the same value (196613.0f), not their
  // bit patterns. lane1 sits at 4 to 7, and the last point float is at 39.
  const auto row = effectParamsRow(params);
  EXPECT_EQ(row[0], 196613.0f);
  EXPECT_EQ(row[1], 5.0f);
  EXPECT_EQ(row[4], 0.5f);
  EXPECT_EQ(row[7], 3.0f);
  EXPECT_EQ(row[39], 9.0f);
}

struct KernelCase {
  const char* name;
  std::uint8_t kind;
  std::uint8_t intensity;
  float radius;
  BlurKernel kernel;
};

class BlurKernelTest : public testing::TestWithParam<KernelCase> {};

TEST_P(BlurKernelTest, DerivesTapsSpacingAndWeights) {
  const KernelCase& c = GetParam();
  const BlurKernel got = blurKernel(c.kind, c.intensity, c.radius);
  EXPECT_EQ(got.active, c.kernel.active);
  EXPECT_EQ(got.coarse, c.kernel.coarse);
  EXPECT_EQ(got.taps, c.kernel.taps);
  EXPECT_FLOAT_EQ(got.invNorm, c.kernel.invNorm);
  EXPECT_FLOAT_EQ(got.inv2Sigma2, c.kernel.inv2Sigma2);
  EXPECT_EQ(got.step, c.kernel.step);
}

// Coarse kernels step 4 texels and work from radius / 4. Radius 10 gives 2.5, hence 3 taps, sigma
// 1.25 and 1 / (2 * 1.5625) = 0.32. Radius 200 gives 50, with taps capped at 32, sigma 25 and 1 /
// 1250. Radius 0.4 keeps sigma at 0.25, giving 8. A zero radius or zero intensity makes the kernel
// inactive. A negative or NaN radius stays active with no taps and a norm of 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, BlurKernelTest,
    testing::Values(
        KernelCase{"BloomRadius3", 8, 255, 3.0f, {1, 0, 3, expectedNormalisation(3), 1 / 4.5f, 1}},
        KernelCase{
            "BloomRadius10", 8, 255, 10.0f, {1, 1, 3, expectedNormalisation(2.5f), 0.32f, 4}},
        KernelCase{"BloomRadius200",
                   8,
                   255,
                   200.0f,
                   {1, 1, 32, expectedNormalisation(50), 1 / 1250.0f, 4}},
        KernelCase{"RadiusEightIsCoarse", 9, 1, 8.0f, {1, 1, 2, expectedNormalisation(2), 0.5f, 4}},
        KernelCase{"SmallRadius", 8, 255, 0.4f, {1, 0, 1, expectedNormalisation(0.4f), 8, 1}},
        KernelCase{"GlowRadiusZero", 9, 255, 0.0f, {0, 0, 0, 1, 0, 1}},
        KernelCase{"BloomIntensityZero", 8, 0, 5.0f, {0, 0, 0, 1, 0, 1}},
        KernelCase{"BloomNegativeRadius", 8, 255, -1.0f, {1, 0, 0, 1, 8, 1}},
        KernelCase{"BloomRadiusNaN", 8, 255, std::nanf(""), {1, 0, 0, 1, 8, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace travune
