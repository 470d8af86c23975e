/*
 * Tests GPU effect passes by drawing a flat blue base layer under a gradient picture, with one
 * effect placed in the picture's chain, as its Below-scope entry or frame-wide, at output scales 1
 * and 3. Each read-back pixel is compared with a colour modelled on the CPU. For the chain place,
 * the model's premultiplied result is composited over the base, source-over. Models return nothing
 * where a shift or texel position lies within 1e-3 of a rounding edge, so only pixels whose
 * nearest-sampled texel is certain are checked. EmissionStepTest swaps in a single white spot to
 * check that bloom and glow spread light by the blur kernel's weights.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "effect_test_support.hpp"
#include "engine/render/effect_params.hpp"

namespace travune {
namespace {

using test::Colour;
using test::Rgba;

// Logical size of the frame in pixels; the output target is this times the scale.
constexpr std::int32_t kW = 32;
constexpr std::int32_t kH = 24;
// A full turn in radians, so a wave with frequency f and phase p completes f cycles per unit of
// its 0..1 coordinate.
constexpr double kTau = 2.0 * std::numbers::pi;

// Uses the BT.601 luma weights, applied to the premultiplied channels of Colour.
double luma(const Colour& c) {
  return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
}

// Where an effect runs: as the only step of a layer's chain (the Blend twin
// over the layer below, blanks transparent), as a Below-scope effect of the
// layer (over the scene, plain) or frame-wide (plain); the last two leave
// blanks opaque black.
enum class Place { chain, below, frame };

// Label for SCOPED_TRACE messages, so a failure names where the effect ran.
const char* name(Place place) {
  switch (place) {
    case Place::chain:
      return "layer chain";
    case Place::below:
      return "Below-scope entry";
    default:
      return "frame stage";
  }
}

// An effect worked out on the CPU at one output pixel: the colour, or none
// where rounding on the GPU could fall either way.
using Model = std::function<std::optional<Colour>(std::int32_t x, std::int32_t y,
                                                  std::int32_t scale, bool blankIsTransparent)>;

// Fixture whose renderer is shared across the suite; pictures are fields, so a subclass may
// replace picture_ before drawing.
class EffectPassTest : public test::SharedRendererTest {
 protected:
  static void SetUpTestSuite() {
    // Must come before the base SetUpTestSuite, which creates the renderer at logical_.
    logical_ = {kW, kH};
    SharedRendererTest::SetUpTestSuite();
  }

  // Base at z 0 and picture at z 1. The effect is copied, so setting its scope never changes the
  // caller's effect. Frame-wide effects keep whatever scope they had.
  Frame frameWith(const Effect& effect, Place place) const {
    Frame frame;
    frame.layers.push_back(test::pictureLayer(base_, "base", 0));
    frame.layers.push_back(test::pictureLayer(picture_, "picture", 1));
    Effect placed = effect;
    if (place == Place::frame) {
      frame.effects.push_back(placed);
    } else {
      placed.scope = place == Place::below ? kBelowScope : kLayerScope;
      frame.layers[1].effects.push_back(placed);
    }
    return frame;
  }

  // The source at the texel the nearest sampler picks for a point in 0..1
  // of the target (edges clamped).
  Colour sample(double u, double v, std::int32_t scale) const {
    // Maps a 0..1 coordinate to a picture pixel. At scale 3 the source holds each picture pixel
    // three times, so the target texel divided by scale picks it. For example, t 0.5, size 32:
    // floor(48) is 48, clamped to 0..95, then 48 / 3 gives 16.
    const auto texel = [scale](double t, std::int32_t size) {
      const auto i = static_cast<std::int32_t>(std::floor(t * size * scale));
      return std::clamp(i, 0, size * scale - 1) / scale;
    };
    return picture_.colour(texel(u, kW), texel(v, kH));
  }

  // Snaps t to the centre of its logical pixel. For example, t 0.51 with size 24 gives (12 + 0.5)
  // / 24. Waves are thus evaluated once per logical pixel.
  static double centre(double t, std::int32_t size) { return (std::floor(t * size) + 0.5) / size; }

  // Whole pixels of a shift, unless it lies too near a rounding edge to call.
  static std::optional<double> wholeShift(double value) {
    // f is the fractional part of value + 0.5, which is near 0 or 1 only when value is near a
    // half. For example, 2.3 gives f 0.8 and a shift of 2, while 2.4996 gives f 0.9996 and no
    // call.
    const double f = value + 0.5 - std::floor(value + 0.5);
    if (f < 1e-3 || f > 1.0 - 1e-3) return std::nullopt;
    return std::floor(value + 0.5);
  }

  // Runs the effect in all three places at both scales. Only the chain place gets
  // blankIsTransparent, matching the Place rules above.
  void expectEffect(const Effect& effect, const Model& model, const char* kind) {
    for (const Place place : {Place::chain, Place::below, Place::frame}) {
      for (const std::int32_t scale : {1, 3}) {
        SCOPED_TRACE(testing::Message()
                     << kind << " in the " << name(place) << " at scale " << scale);
        const test::TargetPixels pixels = draw(frameWith(effect, place), scale);
        expectEachPixel(pixels, [&](std::int32_t x, std::int32_t y) -> std::optional<Rgba> {
          const std::optional<Colour> c = model(x, y, scale, place == Place::chain);
          if (!c) return std::nullopt;
          if (place != Place::chain) return test::toRgba(*c);
          // The Blend twin draws the result over the layer below.
          const Colour b = base_.colour(x / scale, y / scale);
          // Premultiplied source-over: each channel plus the base times 1 minus the result's
          // alpha.
          return test::toRgba({c->r + b.r * (1 - c->a), c->g + b.g * (1 - c->a),
                               c->b + b.b * (1 - c->a), c->a + b.a * (1 - c->a)});
        });
      }
    }
  }

  // Normalised centre of output pixel x. For example, x 0 at scale 3 gives 0.5 / 96.
  static double u(std::int32_t x, std::int32_t scale) { return (x + 0.5) / (kW * scale); }
  static double v(std::int32_t y, std::int32_t scale) { return (y + 0.5) / (kH * scale); }

  // Opaque and uniform, so only the chain place shows it through blanks or partial alpha.
  test::Picture base_ = test::makePicture(kW, kH, [](std::int32_t, std::int32_t) {
    return Rgba{30, 60, 200, 255};
  });
  // No two neighbours alike, so a shift of one whole pixel changes the expected colour.
  test::Picture picture_ = test::gradientPicture(kW, kH);
};

// Other fields keep their defaults.
Effect effectOf(std::uint8_t kind) {
  Effect effect;
  effect.kind = kind;
  return effect;
}

TEST_F(EffectPassTest, DisplaceShiftsWholePixelsAlongEitherAxis) {
  struct Case {
    const char* name;
    std::uint8_t kind, axis, edgeClamp;
    float amplitude, frequency, phase;
  };
  const Case cases[] = {
      {"displace across", EffectKind::displace, 0, 0, 4.0f, 1.0f, 0.25f},
      {"displace down", EffectKind::displace, 1, 0, 3.0f, 1.5f, 0.1f},
      {"displace with its edge clamped", EffectKind::displace, 0, 1, 5.0f, 0.5f, 0.0f},
      {"an edge clamp of 2 leaves blanks", EffectKind::displace, 1, 2, 3.0f, 1.0f, 0.3f},
      {"a kind above 10 runs as displace", 11, 0, 0, 4.0f, 1.0f, 0.25f},
  };
  for (const Case& c : cases) {
    Effect effect = effectOf(c.kind);
    effect.axis = c.axis;
    effect.edgeClamp = c.edgeClamp;
    effect.amplitude = c.amplitude;
    effect.frequency = c.frequency;
    effect.phase = c.phase;
    expectEffect(
        effect,
        [&](std::int32_t x, std::int32_t y, std::int32_t scale,
            bool transparent) -> std::optional<Colour> {
          double su = u(x, scale);
          double sv = v(y, scale);
          // Axis 0 shifts u, with the wave running down v; any other axis shifts v, with the wave
          // running across u.
          const bool across = c.axis == 0;
          const double wave = across ? centre(sv, kH) : centre(su, kW);
          const std::optional<double> shift =
              wholeShift(c.amplitude * std::sin(kTau * (c.frequency * wave + c.phase)));
          if (!shift) return std::nullopt;
          if (across) {
            su += *shift / kW;
          } else {
            sv += *shift / kH;
          }
          // Only edgeClamp 1 lets the sampler clamp. Both 0 and 2 leave blanks outside 0..1:
          // transparent in the chain, opaque black elsewhere.
          if (c.edgeClamp != 1 && (su < 0 || su > 1 || sv < 0 || sv > 1)) {
            return transparent ? Colour{} : Colour{0, 0, 0, 1};
          }
          return sample(su, sv, scale);
        },
        c.name);
  }
}

TEST_F(EffectPassTest, RippleMovesPixelsRadiallyButNotItsCentre) {
  Effect effect = effectOf(EffectKind::ripple);
  effect.amplitude = 2.5f;
  effect.frequency = 3.0f;
  effect.phase = 0.1f;
  effect.decay = 1.5f;
  effect.centerX = 12.5f;
  effect.centerY = 9.5f;
  expectEffect(
      effect,
      [&](std::int32_t x, std::int32_t y, std::int32_t scale, bool) -> std::optional<Colour> {
        const double dx = centre(u(x, scale), kW) - 12.5 / kW;
        const double dy = centre(v(y, scale), kH) - 9.5 / kH;
        // Distance in units of the frame height: dx is rescaled from width units, so the ripple is
        // round rather than stretched with the aspect.
        const double r = std::hypot(dx * kW / kH, dy);
        // The wave's offset decays as exp(-1.5 r) away from the centre.
        const double o = 2.5 * std::sin(kTau * (3.0 * r - 0.1)) * std::exp(-1.5 * r);
        // At the centre there is no direction to move along, so the pixel is copied.
        if (r <= 1e-5) return sample(u(x, scale), v(y, scale), scale);
        // The offset is split along dx / r and dy / r; either component near a half pixel makes
        // the pixel uncallable.
        const std::optional<double> sx = wholeShift(dx / r * o);
        const std::optional<double> sy = wholeShift(dy / r * o);
        if (!sx || !sy) return std::nullopt;
        return sample(u(x, scale) + *sx / kW, v(y, scale) + *sy / kH, scale);
      },
      "ripple");
  // At scale 3, output pixels 36..38 by 27..29 all cover logical pixel (12, 9). Its centre is
  // exactly the ripple centre, so r is 0 and it must copy picture pixel (12, 9).
  const test::TargetPixels pixels = draw(frameWith(effect, Place::frame), 3);
  for (std::uint32_t y = 27; y < 30; ++y) {
    for (std::uint32_t x = 36; x < 39; ++x) EXPECT_EQ(pixels.at(x, y), picture_.at(12, 9));
  }
}

TEST_F(EffectPassTest, SwirlTwistsInsideItsDiscAndARadiusOfZeroCopies) {
  Effect effect = effectOf(EffectKind::swirl);
  effect.amplitude = 120.0f;
  effect.phase = 30.0f;
  effect.centerX = 16.0f;
  effect.centerY = 12.0f;
  effect.radius = 9.0f;
  // Full twist of amplitude plus phase degrees, 120 + 30 = 150, made negative and turned into
  // radians.
  const double twist = -(150.0) * std::numbers::pi / 180.0;
  expectEffect(
      effect,
      [&](std::int32_t x, std::int32_t y, std::int32_t scale, bool) -> std::optional<Colour> {
        // Offset from the swirl centre in logical pixels, taken at the logical pixel's centre.
        const double px = centre(u(x, scale), kW) * kW - 16.0;
        const double py = centre(v(y, scale), kH) * kH - 12.0;
        const double l = std::hypot(px, py);
        if (std::abs(l - 9.0) < 1e-3) return std::nullopt;
        // Outside the disc the picture is copied.
        if (l >= 9.0) return sample(u(x, scale), v(y, scale), scale);
        const double t = l / 9.0;
        // The angle falls from the full twist at the centre to 0 at the rim, as (1 - t²)². For
        // example, t 0.5 gives 0.5625 × -150°, about -84°.
        const double a = twist * (1 - t * t) * (1 - t * t);
        // Rotated point back in output pixels, for the edge test below.
        const double tx = (16.0 + std::cos(a) * px - std::sin(a) * py) * scale;
        const double ty = (12.0 + std::sin(a) * px + std::cos(a) * py) * scale;
        // Too near a texel edge to call.
        if (std::abs(tx - std::round(tx)) < 1e-3 || std::abs(ty - std::round(ty)) < 1e-3) {
          return std::nullopt;
        }
        return sample(tx / (kW * scale), ty / (kH * scale), scale);
      },
      "swirl");

  const auto copy = [&](std::int32_t x, std::int32_t y, std::int32_t scale, bool) {
    return std::optional(sample(u(x, scale), v(y, scale), scale));
  };
  // A radius of zero must copy everywhere.
  effect.radius = 0.0f;
  expectEffect(effect, copy, "swirl of radius 0");
  effect.radius = 9.0f;
  // Amplitude 90 plus phase -90 makes the twist zero, so it also copies.
  effect.amplitude = 90.0f;
  effect.phase = -90.0f;
  expectEffect(effect, copy, "swirl without a twist");
}

TEST_F(EffectPassTest, ColourFillGleamAndSaturation) {
  Effect fill = effectOf(EffectKind::colorFill);
  fill.color = {255, 102, 0, 17};
  fill.strength = 0.8f;
  expectEffect(
      fill,
      [](std::int32_t, std::int32_t, std::int32_t, bool) {
        // The fill ignores the picture and is opaque. Channels are colour times strength: 255 →
        // 0.8, 102 / 255 = 0.4 → 0.32. Alpha 17 does not enter the result.
        return std::optional(test::opaque(0.8, 0.4 * 0.8, 0.0));
      },
      "colour fill");

  Effect gleam = effectOf(EffectKind::gleam);
  gleam.gleam = {0.6f, 0.3f, 1.5f, 0.35f};
  expectEffect(
      gleam,
      [&](std::int32_t x, std::int32_t y, std::int32_t scale, bool) {
        const Colour c = sample(u(x, scale), v(y, scale), scale);
        const double k =
            std::clamp(1.0 - std::abs(u(x, scale) + v(y, scale) * 0.35 - 0.6) / 0.3, 0.0, 1.0);
        const double g = 1.5 * k * k;
        // Each channel is scaled by 1 + g and lifted by luma × g × 0.6; alpha is kept.
        const double lift = luma(c) * g * 0.6;
        return std::optional(
            Colour{c.r * (1 + g) + lift, c.g * (1 + g) + lift, c.b * (1 + g) + lift, c.a});
      },
      "gleam");

  for (const std::uint8_t kept : {255, 0, 100}) {
    Effect saturation = effectOf(EffectKind::saturation);
    saturation.saturation = kept;
    expectEffect(
        saturation,
        [&](std::int32_t x, std::int32_t y, std::int32_t scale, bool) {
          const Colour c = sample(u(x, scale), v(y, scale), scale);
          // Mixes each channel between grey and itself: 255 keeps the colour, 0 gives grey, 100
          // keeps about 39 percent.
          const double keep = kept / 255.0;
          const double grey = luma(c);
          return std::optional(Colour{grey + (c.r - grey) * keep, grey + (c.g - grey) * keep,
                                      grey + (c.b - grey) * keep, c.a});
        },
        kept == 255 ? "saturation 255"
        : kept == 0 ? "saturation 0"
                    : "saturation 100");
  }
}

// Light around one white pixel of a black picture, or of a transparent one
// for a Glow, spread by the blur kernel's weights.
class EmissionStepTest : public EffectPassTest {
 protected:
  // The only lit pixel; every other pixel is black, or transparent for a glow.
  static constexpr std::int32_t kSpotX = 10;
  static constexpr std::int32_t kSpotY = 8;

  // frameWith builds its layers from picture_ on each draw, so replacing it here takes effect.
  void usePicture(bool transparentAround) {
    picture_ = test::makePicture(kW, kH, [&](std::int32_t x, std::int32_t y) {
      if (x == kSpotX && y == kSpotY) return Rgba{255, 255, 255, 255};
      return transparentAround ? Rgba{0, 0, 0, 0} : Rgba{0, 0, 0, 255};
    });
  }

  // The blur's weight of a tap i pixels away, normalised.
  static double weight(const BlurKernel& kernel, std::int32_t i) {
    // Taps beyond the kernel's reach add nothing.
    if (std::abs(i) > kernel.taps) return 0.0;
    // Gaussian weight exp(-i² × inv2Sigma2) × invNorm. The blur is separable, so a 2D weight is
    // the product of two of these.
    return std::exp(-i * i * static_cast<double>(kernel.inv2Sigma2)) * kernel.invNorm;
  }
};

TEST_F(EmissionStepTest, ABloomSpreadsABrightPixelByTheKernelsWeights) {
  usePicture(false);
  Effect bloom = effectOf(EffectKind::Bloom);
  bloom.radius = 2.5f;
  bloom.intensity = 204;
  bloom.threshold = 51;
  const BlurKernel kernel = blurKernel(EffectKind::Bloom, 204, 2.5f);
  // Coarse 0 means this blur runs at full size, unlike the wide bloom below.
  ASSERT_EQ(kernel.coarse, 0);
  for (const Place place : {Place::chain, Place::frame}) {
    for (const std::int32_t scale : {1, 3}) {
      SCOPED_TRACE(testing::Message() << name(place) << " at scale " << scale);
      expectPixels(
          draw(frameWith(bloom, place), scale), scale, [&](std::int32_t x, std::int32_t y) {
            // White is fully above the threshold: its light is itself x 0.8.
            const double light = 0.8 * weight(kernel, x - kSpotX) * weight(kernel, y - kSpotY);
            // The spot itself stays, with its light added on top.
            const double self = x == kSpotX && y == kSpotY ? 1.0 : 0.0;
            return std::optional(
                test::toRgba(test::opaque(self + light, self + light, self + light)));
          });
    }
  }
}

TEST_F(EmissionStepTest, AGlowTintsTheCoverageAndIntensityZeroCopies) {
  usePicture(true);
  Effect glow = effectOf(EffectKind::Glow);
  glow.radius = 3.0f;
  glow.intensity = 255;
  glow.color = {255, 128, 0, 0};
  glow.strength = 1.0f;
  const BlurKernel kernel = blurKernel(EffectKind::Glow, 255, 3.0f);
  // Colour 255, 128, 0 as 0..1; the glow light is this tint times the coverage k.
  const Colour tint{1.0, 128.0 / 255.0, 0.0, 1.0};
  for (const std::int32_t scale : {1, 3}) {
    SCOPED_TRACE(testing::Message() << "scale " << scale);
    expectPixels(
        draw(frameWith(glow, Place::chain), scale), scale, [&](std::int32_t x, std::int32_t y) {
          // Coverage spread from the spot's alpha by the kernel.
          const double k = weight(kernel, x - kSpotX) * weight(kernel, y - kSpotY);
          const Colour s = picture_.colour(x, y);
          const Colour glowed{s.r + tint.r * k, s.g + tint.g * k, s.b + tint.b * k,
                              std::min(s.a + k, 1.0)};
          // Chain place, so the glowed picture is drawn over the base.
          const Colour b = base_.colour(x, y);
          return std::optional(
              test::toRgba({glowed.r + b.r * (1 - glowed.a), glowed.g + b.g * (1 - glowed.a),
                            glowed.b + b.b * (1 - glowed.a), 1.0}));
        });
  }

  // No intensity, or a Glow without a radius: the picture passes unchanged.
  for (const auto& [intensity, radius] : {std::pair{0, 3.0f}, std::pair{255, 0.0f}}) {
    Effect dark = glow;
    dark.intensity = static_cast<std::uint8_t>(intensity);
    dark.radius = radius;
    Effect bloom = dark;
    bloom.kind = EffectKind::Bloom;
    for (const Effect& effect : {dark, bloom}) {
      // A Bloom with radius 0 is not expected to copy, so that pair is skipped.
      if (effect.kind == EffectKind::Bloom && radius == 0.0f) continue;  // a Bloom still glows
      expectPixels(
          draw(frameWith(effect, Place::frame), 3), 3, [&](std::int32_t x, std::int32_t y) {
            const Colour s = picture_.colour(x, y);
            const Colour b = base_.colour(x, y);
            return std::optional(test::toRgba(
                {s.r + b.r * (1 - s.a), s.g + b.g * (1 - s.a), s.b + b.b * (1 - s.a), 1.0}));
          });
    }
  }
}

TEST_F(EmissionStepTest, AWideBloomBlursAtAQuarterOfTheSize) {
  usePicture(false);
  Effect bloom = effectOf(EffectKind::Bloom);
  bloom.radius = 10.0f;
  bloom.intensity = 255;
  const BlurKernel kernel = blurKernel(EffectKind::Bloom, 255, 10.0f);
  // This wide radius must select the coarse blur.
  ASSERT_EQ(kernel.coarse, 1);
  for (const std::int32_t scale : {1, 3}) {
    SCOPED_TRACE(testing::Message() << "scale " << scale);
    const test::TargetPixels pixels = draw(frameWith(bloom, Place::chain), scale);
    // Reads the middle output pixel of a logical pixel.
    const auto at = [&](std::int32_t x, std::int32_t y) {
      return pixels.at(static_cast<std::uint32_t>(x * scale + scale / 2),
                       static_cast<std::uint32_t>(y * scale + scale / 2));
    };
    // Light reaches well beyond a fine blur's taps, fading with distance, and
    // the picture stays opaque. (Above scale 1 the taps, 4 logical pixels
    // apart, skip texels of the quarter-size texture, so the light there is
    // a sparse lattice; only the far corner is checked.)
    if (scale == 1) {
      // Six pixels away there is still light, and no more than at two pixels away.
      EXPECT_GT(at(kSpotX + 6, kSpotY)[0], 0);
      EXPECT_GE(at(kSpotX + 2, kSpotY)[0], at(kSpotX + 6, kSpotY)[0]);
    }
    // The far corner gets no light and stays opaque black.
    EXPECT_EQ(at(kW - 1, kH - 1), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(at(kSpotX + 6, kSpotY)[3], 255);
  }
}

}  // namespace
}  // namespace travune
