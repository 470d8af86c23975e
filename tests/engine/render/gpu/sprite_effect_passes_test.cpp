/*
 * Tests the renderer's sprite passes by drawing sprites on a 32 x 24 logical screen, reading the
 * target back and comparing each pixel with a colour computed on the CPU. The shared fixture
 * uploads, once per suite, an atlas of five 8 x 8 cells and a 64-entry palette. Both come from
 * cellIndex and paletteEntry, which also give the expected colours, so uploads and expectations
 * always agree. Light tests rebuild the emission blur from blurKernel's weights and sum a
 * separable blur of the emitting coverage. Other tests count captured log messages, traced pass
 * names or the probe's emissionFields, which are read right after a draw.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "effect_test_support.hpp"
#include "engine/render/effect_params.hpp"
#include "engine/render/gpu/renderer_probe.hpp"
#include "engine/render/sprite_instance.hpp"
#include "support/sdl_log_capture.hpp"

namespace travune {
namespace {

using test::Colour;
using test::Rgba;
using vastrel::test::SdlLogCapture;

// Logical screen size, handed to the shared renderer as logical_ before it is set up; every
// expectation is written in these logical pixels.
constexpr std::int32_t kW = 32;
constexpr std::int32_t kH = 24;
// The cleared target as read back; expectations return it wherever no sprite, light or picture
// below reaches.
constexpr Rgba kBlack{0, 0, 0, 255};

// Tolerances, in 8-bit steps: the targets hold half floats, so colours the
// shaders compute come back within one step; light passes through a few
// more half-float textures (sheet, blur, atlas) and comes within two.
constexpr int kColourTolerance = 1;
constexpr int kLightTolerance = 2;

// The sheet's cells: a pattern of 60 opaque colours, solid white, solid
// white at alpha 128, a cell whose left half is transparent (index 0) and
// solid grey.
enum Tile : std::uint16_t { kPattern, kWhite, kHalfWhite, kHalfCell, kGrey };
// Indices 61 to 63 lie above the pattern's range of 1 to 60, so pattern cells never produce them;
// 63 is the last entry of the 64-entry palette.
constexpr std::uint8_t kWhiteIndex = 61;
constexpr std::uint8_t kHalfWhiteIndex = 62;
constexpr std::uint8_t kGreyIndex = 63;
// The 8-bit level of grey cells; the bloom test also uses it as the brightness 100/255 that grey
// emits.
constexpr std::uint8_t kGreyLevel = 100;

// Palette index of pixel (x, y) inside a cell of `tile`. The pattern gives 1 + (x + 8y) mod 60, so
// it never yields 0 (transparent): for x = 3, y = 2 it is 1 + 19 = 20.
std::uint8_t cellIndex(std::uint16_t tile, std::int32_t x, std::int32_t y) {
  switch (tile) {
    case kPattern:
      return static_cast<std::uint8_t>(1 + (x + 8 * y) % 60);
    case kWhite:
      return kWhiteIndex;
    case kHalfWhite:
      return kHalfWhiteIndex;
    case kGrey:
      return kGreyIndex;
    default:
      // Reached by kHalfCell and by any other tile value: columns 0 to 3 get index 0, the
      // transparent left half.
      return x < 4 ? 0 : kWhiteIndex;
  }
}

// Colour of each index. Pattern indices take a formula whose channels stay in range for 1 to 60:
// index 20 gives (80, 190, 740 mod 256 = 228, 255).
Rgba8 paletteEntry(std::int32_t index) {
  if (index == 0) return {0, 0, 0, 0};
  if (index == kWhiteIndex) return {255, 255, 255, 255};
  if (index == kHalfWhiteIndex) return {255, 255, 255, 128};
  if (index == kGreyIndex) return {kGreyLevel, kGreyLevel, kGreyLevel, 255};
  return {static_cast<std::uint8_t>(index * 4), static_cast<std::uint8_t>(250 - index * 3),
          static_cast<std::uint8_t>((index * 37) % 256), 255};
}

// The expected opaque-over-black colour of a sprite pixel at cell position (x, y), copied from the
// palette entry into the test's Rgba.
Rgba artColour(std::uint16_t tile, std::int32_t x, std::int32_t y) {
  const Rgba8 c = paletteEntry(cellIndex(tile, x, y));
  return {c.r, c.g, c.b, c.a};
}

// The weights of the emission blur of a band of radius `radius`, taps -n..n.
std::vector<double> blurWeights(float radius) {
  // The kernel gives taps and the Gaussian's factors, and the weight of tap i is exp(-i^2 *
  // inv2Sigma2) * invNorm. The result holds 2 * taps + 1 weights, centred at index taps.
  const BlurKernel kernel = blurKernel(EffectKind::Bloom, 255, radius);
  std::vector<double> weights;
  for (std::int32_t i = -kernel.taps; i <= kernel.taps; ++i) {
    weights.push_back(std::exp(-double(i * i) * kernel.inv2Sigma2) * kernel.invNorm);
  }
  return weights;
}

// A separable blur of `value` (0 outside what it covers) at (x, y).
double blurred(const std::vector<double>& weights,
               const std::function<double(std::int32_t, std::int32_t)>& value, std::int32_t x,
               std::int32_t y) {
  // The vector has an odd length of 2 * taps + 1, so integer division recovers taps.
  const auto taps = static_cast<std::int32_t>(weights.size() / 2);
  double sum = 0.0;
  for (std::int32_t j = -taps; j <= taps; ++j) {
    for (std::int32_t i = -taps; i <= taps; ++i) {
      // Multiplying the horizontal weight by the vertical one equals a horizontal pass followed by
      // a vertical pass. `value` is also queried off screen, where the coverage lambdas return 0.
      sum += weights[static_cast<std::size_t>(i + taps)] *
             weights[static_cast<std::size_t>(j + taps)] * value(x + i, y + j);
    }
  }
  return sum;
}

// Only kind and scope are set; every other field keeps its default. kBelowScope makes the sprite a
// lens over what lies beneath it.
Effect effectOf(std::uint8_t kind, std::uint8_t scope = kLayerScope) {
  Effect effect;
  effect.kind = kind;
  effect.scope = scope;
  return effect;
}

// A Glow at full intensity 255, with the given reach and tint.
Effect glow(float radius, Rgba8 tint) {
  Effect effect = effectOf(EffectKind::Glow);
  effect.radius = radius;
  effect.color = tint;
  effect.intensity = 255;
  return effect;
}

// The text of every captured entry, in logging order, so tests can compare whole lists or count
// exact lines.
std::vector<std::string> messages(const SdlLogCapture& log) {
  std::vector<std::string> result;
  for (const SdlLogCapture::Entry& entry : log.entries()) result.push_back(entry.message);
  return result;
}

// Counts exact matches only; a line that merely contains `text` is not counted.
std::size_t countOf(const std::vector<std::string>& list, const std::string& text) {
  return static_cast<std::size_t>(std::count(list.begin(), list.end(), text));
}

// Sprites with effects, lenses and sprite light drawn on a 32 x 24 screen
// and read back.
class SpritePassTest : public test::SharedRendererTest {
 protected:
  // logical_ has to be set before the base creates the shared renderer. When no renderer exists,
  // the uploads are skipped.
  static void SetUpTestSuite() {
    logical_ = {kW, kH};
    SharedRendererTest::SetUpTestSuite();
    if (!renderer_) return;
    // A 40 x 8 atlas of five 8 x 8 cells side by side in Tile order: x / 8 picks the tile and x %
    // 8 the column. For example, x = 19, y = 3 is column 3 of kHalfWhite.
    std::vector<std::uint8_t> indices(40 * 8);
    for (std::int32_t y = 0; y < 8; ++y) {
      for (std::int32_t x = 0; x < 40; ++x) {
        indices[static_cast<std::size_t>(y * 40 + x)] =
            cellIndex(static_cast<std::uint16_t>(x / 8), x % 8, y);
      }
    }
    renderer_->uploadAtlas(indices, 40, 8, {8, 8}, 1, {}, 0, 1, 0);
    std::vector<Rgba8> colours;
    // One entry for each index from 0 to 63, so every index cellIndex yields has a colour.
    for (std::int32_t i = 0; i < 64; ++i) colours.push_back(paletteEntry(i));
    // Stored in a static member so that sprite() can stamp the suite's palette on every sprite.
    palette_ = renderer_->uploadPalette(colours);
  }

  // An 8 x 8 sprite whose top-left corner is at logical (x, y), showing cell `tile` through the
  // suite palette.
  static Sprite sprite(std::string key, std::uint16_t tile, std::int32_t x, std::int32_t y,
                       std::vector<Effect> effects = {}) {
    Sprite s;
    s.key = std::move(key);
    s.x = x;
    s.y = y;
    s.width = 8;
    s.height = 8;
    s.tile = tile;
    s.palette = palette_;
    s.effects = std::move(effects);
    return s;
  }

  // A layer holding the given sprites at depth z.
  static Layer spriteLayer(std::string key, std::int32_t z, const std::vector<Sprite>& sprites) {
    Layer layer;
    layer.key = std::move(key);
    layer.z = z;
    layer.content = SpriteSpan{sprites};
    return layer;
  }

  // The sprites alone over the cleared scene, or over `below` when given.
  static Frame frameOf(const std::vector<Sprite>& sprites, const test::Picture* below = nullptr) {
    Frame frame;
    // The picture goes in at z 0, under the sprite layer at z 1.
    if (below != nullptr) frame.layers.push_back(test::pictureLayer(*below, "below", 0));
    frame.layers.push_back(spriteLayer("sprites", 1, sprites));
    return frame;
  }

  // Tracing is switched on only around one draw at scale 1 and then switched off, so later draws
  // on the shared renderer record no trace. Each probe is a temporary, because the setting lives
  // in the renderer.
  static std::vector<std::string> traceOf(const Frame& frame) {
    RendererProbe(*renderer_).setPassTrace(true);
    draw(frame, 1);
    std::vector<std::string> trace = RendererProbe(*renderer_).passTrace();
    RendererProbe(*renderer_).setPassTrace(false);
    return trace;
  }

  // Shared by every test in the suite; it stays 0 when setup found no renderer.
  static inline PaletteId palette_ = 0;
  // A gradient built per test, used as the scene beneath stencils and lenses.
  const test::Picture scene_ = test::gradientPicture(kW, kH);
};

// A sprite with no effects, and one whose only record has kind 0, must both draw nothing but their
// art, at scale 1 and 3 alike.
TEST_F(SpritePassTest, ASpriteWithoutRecordsDrawsExactlyItsArt) {
  const std::vector<Sprite> sprites{sprite("plain", kPattern, 5, 6),
                                    sprite("off", kHalfCell, 20, 10, {effectOf(0)})};
  for (const std::int32_t scale : {1, 3}) {
    SCOPED_TRACE(testing::Message() << "scale " << scale);
    expectPixels(draw(frameOf(sprites), scale), scale, [](std::int32_t x, std::int32_t y) {
      if (x >= 5 && x < 13 && y >= 6 && y < 14) return artColour(kPattern, x - 5, y - 6);
      // The half cell sits at x 20, but its columns 20 to 23 are transparent and show black, so
      // its art starts at x 24.
      if (x >= 24 && x < 28 && y >= 10 && y < 18) return artColour(kHalfCell, x - 20, y - 10);
      return kBlack;
    });
  }
}

// Each row of the art shifts sideways by the rounded wave amplitude * sin(2π(row centre / 8 +
// phase)). With edgeClamp 0, reads past the art are blank; with 1, they repeat the edge column.
TEST_F(SpritePassTest, ADisplaceMovesWholeRowsAndPastTheEdgeReadsBlankOrTheEdge) {
  for (const std::uint8_t clamp : {0, 1}) {
    Effect displace = effectOf(EffectKind::displace);
    displace.amplitude = 4.0f;
    displace.frequency = 1.0f;
    displace.phase = 0.25f;
    displace.edgeClamp = clamp;
    const std::vector<Sprite> sprites{sprite("wave", kPattern, 12, 8, {displace})};
    for (const std::int32_t scale : {1, 3}) {
      SCOPED_TRACE(testing::Message() << "edge clamp " << int{clamp} << ", scale " << scale);
      expectPixels(draw(frameOf(sprites), scale), scale, [&](std::int32_t x, std::int32_t y) {
        const std::int32_t row = y - 8;
        // The quad reaches 4 pixels past the art on either side.
        if (row < 0 || row >= 8 || x < 8 || x >= 24) return kBlack;
        // Worked rows: for row 0, c = 0.0625 and 4 * sin(2π * 0.3125) ≈ 3.70, which rounds to 4,
        // so screen x 8 reads column 0. For row 3, c = 0.4375 and the sine term ≈ -3.70, which
        // rounds to -4.
        const double c = (row + 0.5) / 8.0;
        const auto shift = static_cast<std::int32_t>(
            std::floor(4.0 * std::sin(2.0 * std::numbers::pi * (c + 0.25)) + 0.5));
        std::int32_t column = x - 12 + shift;
        if (column < 0 || column >= 8) {
          if (clamp == 0) return kBlack;
          // Clamping keeps the column in 0 to 7, so a read past the right edge shows column 7.
          column = std::clamp(column, 0, 7);
        }
        return artColour(kPattern, column, row);
      });
    }
  }
}

TEST_F(SpritePassTest, AConfinedColourFillMixesByItsAmountAndBlendMode) {
  // White at alpha 128, filled black inside the left half: mode 0 lays the
  // amount over the alpha (0.5 + 0.502 x 0.5 = 0.751), mode 3 keeps it.
  struct Case {
    std::uint8_t mode;
    double alpha;
  };
  // The two alphas are 0.5 + 0.502 * 0.5 ≈ 0.751 for mode 0 and 128/255 ≈ 0.502 for mode 3.
  for (const Case& c : {Case{0, 0.5 + 128.0 / 255.0 * 0.5}, Case{3, 128.0 / 255.0}}) {
    Effect fill = effectOf(EffectKind::colorFill);
    fill.color = {0, 0, 0, 255};
    Region left;
    left.name = "left";
    // Region points are in the sprite's own pixels: this square covers columns 0 to 3 over all 8
    // rows.
    left.shape.points = {{0.0f, 0.0f}, {4.0f, 0.0f}, {4.0f, 8.0f}, {0.0f, 8.0f}};
    left.effects = {fill};
    left.amount = 0.5f;
    left.blendMode = c.mode;
    Sprite s = sprite("half", kHalfWhite, 4, 4);
    s.regions = {left};
    const std::vector<Sprite> sprites{s};
    for (const std::int32_t scale : {1, 3}) {
      SCOPED_TRACE(testing::Message() << "blend mode " << int{c.mode} << ", scale " << scale);
      // Over black the picture shows the colour times the alpha.
      const auto shade = [](double v) { return static_cast<int>(std::lround(v * 255.0)); };
      // Black filled at amount 0.5 halves white to 0.5, and over black that is scaled by alpha:
      // 0.5 * 0.751 * 255 ≈ 96 for mode 0, and 0.5 * 0.502 * 255 = 64 for mode 3.
      const Rgba inside{shade(0.5 * c.alpha), shade(0.5 * c.alpha), shade(0.5 * c.alpha), 255};
      expectPixels(draw(frameOf(sprites), scale), scale, [&](std::int32_t x, std::int32_t y) {
        if (y < 4 || y >= 12 || x < 4 || x >= 12) return kBlack;
        // The right half keeps plain white at alpha 128, which over black reads 128.
        return x < 8 ? inside : Rgba{128, 128, 128, 255};
      });
    }
  }
}

// Mode 0 removes the whole sprite and leaves the scene untouched; mode 1 leaves the art drawn as
// usual.
TEST_F(SpritePassTest, AnUnconfinedStencilOfModeZeroHidesTheSprite) {
  for (const std::uint8_t mode : {0, 1}) {
    Effect stencil = effectOf(EffectKind::stencil);
    stencil.stencilMode = mode;
    const std::vector<Sprite> sprites{sprite("cut", kPattern, 10, 6, {stencil})};
    SCOPED_TRACE(testing::Message() << "stencil mode " << int{mode});
    expectPixels(draw(frameOf(sprites, &scene_), 1), 1, [&](std::int32_t x, std::int32_t y) {
      if (mode != 0 && x >= 10 && x < 18 && y >= 6 && y < 14) {
        return artColour(kPattern, x - 10, y - 6);
      }
      return scene_.at(x, y);
    });
  }
}

TEST_F(SpritePassTest, AStencilInItsRegionCutsTheRegionOutAndAnInvertedRegionIsItsOutside) {
  for (const std::uint8_t invert : {0, 1}) {
    Effect stencil = effectOf(EffectKind::stencil);
    stencil.stencilMode = 0;
    Region left;
    left.name = "left";
    left.shape.points = {{0.0f, 0.0f}, {4.0f, 0.0f}, {4.0f, 8.0f}, {0.0f, 8.0f}};
    left.shape.invert = invert;
    left.effects = {stencil};
    Sprite cut = sprite("cut", kPattern, 10, 6);
    cut.regions = {left};
    const std::vector<Sprite> sprites{cut};
    SCOPED_TRACE(testing::Message() << "invert " << int{invert});
    expectPixels(draw(frameOf(sprites, &scene_), 1), 1, [&](std::int32_t x, std::int32_t y) {
      const bool onSprite = x >= 10 && x < 18 && y >= 6 && y < 14;
      // The region is screen x 10 to 13, the sprite's left four columns; invert flips which side
      // counts as inside. The stencil shows the scene there and the art elsewhere.
      const bool inRegion = (x < 14) != (invert != 0);
      if (onSprite && !inRegion) return artColour(kPattern, x - 10, y - 6);
      return scene_.at(x, y);
    });
  }
}

// Under a Below-scope lens, saturation 0 replaces the scene with its Rec. 601 luma only where the
// lens's art is opaque. The lens's own colours are not drawn, and the plain sprite beside it stays
// unchanged.
TEST_F(SpritePassTest, ALensWithSaturationZeroGreysTheSceneUnderItsArtOnly) {
  Effect grey = effectOf(EffectKind::saturation, kBelowScope);
  grey.saturation = 0;
  // The lens's art is transparent in its left half.
  const std::vector<Sprite> sprites{sprite("lens", kHalfCell, 9, 7, {grey}),
                                    sprite("art", kPattern, 22, 2)};
  for (const std::int32_t scale : {1, 3}) {
    SCOPED_TRACE(testing::Message() << "scale " << scale);
    expectPixels(draw(frameOf(sprites, &scene_), scale), scale,
                 [&](std::int32_t x, std::int32_t y) {
                   if (x >= 22 && x < 30 && y >= 2 && y < 10) {
                     return artColour(kPattern, x - 22, y - 2);
                   }
                   const Colour c = scene_.colour(x, y);
                   // The opaque right half of the half cell placed at x 9 spans screen x 13 to 16.
                   if (x >= 13 && x < 17 && y >= 7 && y < 15) {
                     const double luma = 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
                     return test::toRgba({luma, luma, luma, 1.0});
                   }
                   return scene_.at(x, y);
                 });
  }
}

// A Below-scope Custom effect with no scene-read variant is skipped. The scene shows through
// unchanged, and exactly this one message is logged during the draw.
TEST_F(SpritePassTest, ALensWhoseOnlyEffectIsCustomDrawsNothing) {
  const std::vector<Sprite> sprites{
      sprite("lens", kWhite, 9, 7, {effectOf(EffectKind::Custom, kBelowScope)})};
  // Constructed before the draw so the draw's messages are captured. Comparing the whole list also
  // proves nothing else was logged.
  SdlLogCapture log;
  expectPixels(draw(frameOf(sprites, &scene_), 1), 1,
               [&](std::int32_t x, std::int32_t y) { return scene_.at(x, y); });
  EXPECT_EQ(messages(log),
            (std::vector<std::string>{
                "travune: sprite 'lens' carries a Below-scope Custom effect with no scene-read "
                "variant (the shader is // @travune:no-sprite or carries an int / uint param) — "
                "the effect is skipped"}));
}

TEST_F(SpritePassTest, AGlowLightsThePixelsAroundItsSpriteByTheKernelTinted) {
  // A radius of 3 reaches 4: its band blurs with the kernel of radius 4.
  const Rgba8 tint{255, 128, 0, 255};
  const std::vector<Sprite> sprites{sprite("glow", kWhite, 12, 8, {glow(3.0f, tint)})};
  // A radius of 3 reaches 4, so the kernel of radius 4 is used.
  const std::vector<double> weights = blurWeights(4.0f);
  const auto covered = [](std::int32_t x, std::int32_t y) {
    return x >= 12 && x < 20 && y >= 8 && y < 16 ? 1.0 : 0.0;
  };
  for (const std::int32_t scale : {1, 3}) {
    SCOPED_TRACE(testing::Message() << "scale " << scale);
    const test::TargetPixels pixels = draw(frameOf(sprites), scale);
    // A single glowing sprite needs exactly one emission field.
    EXPECT_EQ(RendererProbe(*renderer_).stats().emissionFields, 1u);
    expectPixels(
        pixels, scale,
        [&](std::int32_t x, std::int32_t y) -> std::optional<Rgba> {
          // The art and its own light exceed white, so covered pixels are left unchecked.
          if (covered(x, y) != 0.0) return std::nullopt;  // white and more
          const double light = blurred(weights, covered, x, y);
          // The light is the blurred coverage times the tint. The tint's blue is 0, so blue stays
          // 0.
          return test::toRgba({light * tint.r / 255.0, light * tint.g / 255.0, 0.0, 1.0});
        },
        kLightTolerance);
    // The light reaches its fourth pixel out, and no further.
    EXPECT_GT(pixels.at(static_cast<std::uint32_t>(23 * scale),
                        static_cast<std::uint32_t>(11 * scale))[0],
              0);
    // pixels.at takes target pixels, hence the multiplication by scale.
    EXPECT_EQ(
        pixels.at(static_cast<std::uint32_t>(24 * scale), static_cast<std::uint32_t>(11 * scale)),
        kBlack);
  }
}

TEST_F(SpritePassTest, AGlowOfRadiusEightBlursAtAQuarterOfTheSize) {
  // Radius 8 reaches 12: the field is the sprite's bounds grown by 12, one
  // margin of 14 into the sheet's first slot. The sheet is shrunk to a
  // quarter (each texel the mean of 4 x 4), blurred there with taps 4 texels
  // apart, and enlarged back bilinearly.
  const std::vector<Sprite> sprites{
      sprite("glow", kWhite, 12, 8, {glow(8.0f, {255, 255, 255, 255})})};
  // The sprite's pixel bounds, built with the identity transform at (12, 8) just as the renderer
  // places it.
  const PixelRect bounds = instancePixelBounds(
      buildSpriteInstance(sprites[0], kW, kH, kIdentityMat3, 12.0f, 8.0f, 0.0f, 0.0f, 0), kW, kH);
  // Adding shiftX maps a screen x to its sheet x: the field starts at bounds.x - 12, and that
  // start lands 14 texels into the sheet. If bounds.x is 12, screen x 12 lands at sheet x 26.
  const std::int32_t shiftX = 14 - (bounds.x - 12);
  const std::int32_t shiftY = 14 - (bounds.y - 12);
  const auto covered = [](std::int32_t x, std::int32_t y) {
    return x >= 12 && x < 20 && y >= 8 && y < 16 ? 1.0 : 0.0;
  };
  // Quarter texel (qx, qy) averages sheet texels 4qx to 4qx + 3 and 4qy to 4qy + 3. Each sheet
  // texel is mapped back to screen coverage through the shifts.
  const auto quarter = [&](std::int32_t qx, std::int32_t qy) {
    double sum = 0.0;
    for (std::int32_t j = 0; j < 4; ++j) {
      for (std::int32_t i = 0; i < 4; ++i) sum += covered(4 * qx + i - shiftX, 4 * qy + j - shiftY);
    }
    return sum / 16.0;
  };
  // The reach of 12 blurs with the kernel of radius 12. One quarter texel is 4 sheet texels, so
  // its taps land 4 sheet texels apart.
  const std::vector<double> weights = blurWeights(12.0f);
  const auto enlarged = [&](std::int32_t sx, std::int32_t sy) {
    // Bilinear enlarging puts quarter-texel centres at (q + 0.5) * 4 sheet texels. For example, sx
    // = 26 gives u = 6.125, so 7/8 of texel 6 is mixed with 1/8 of texel 7.
    const double u = (sx + 0.5) / 4.0 - 0.5;
    const double v = (sy + 0.5) / 4.0 - 0.5;
    const auto qx = static_cast<std::int32_t>(std::floor(u));
    const auto qy = static_cast<std::int32_t>(std::floor(v));
    const double fu = u - qx;
    const double fv = v - qy;
    const auto at = [&](std::int32_t x, std::int32_t y) { return blurred(weights, quarter, x, y); };
    return (at(qx, qy) * (1 - fu) + at(qx + 1, qy) * fu) * (1 - fv) +
           (at(qx, qy + 1) * (1 - fu) + at(qx + 1, qy + 1) * fu) * fv;
  };
  const test::TargetPixels pixels = draw(frameOf(sprites), 1);
  expectPixels(
      pixels, 1,
      [&](std::int32_t x, std::int32_t y) -> std::optional<Rgba> {
        if (covered(x, y) != 0.0) return std::nullopt;
        const double light = enlarged(x + shiftX, y + shiftY);
        return test::toRgba({light, light, light, 1.0});
      },
      kLightTolerance);
  // x 4 lies eight pixels left of the sprite's left edge at 12, well inside the reach of 12.
  EXPECT_GT(pixels.at(4, 11)[0], 0);  // eight pixels out
}

// Two radius-4 glows are drawn 12 or 16 pixels apart; the probe reports one shared field for the
// gap of 12 and two for the gap of 16. In both cases the expected light is one blur of both
// sprites' coverage.
TEST_F(SpritePassTest, TwoGlowsTwelvePixelsApartShareOneField) {
  const Rgba8 tint{0, 200, 255, 255};
  const std::vector<double> weights = blurWeights(5.0f);  // radius 4 reaches 5
  for (const std::int32_t gap : {12, 16}) {
    SCOPED_TRACE(testing::Message() << "gap " << gap);
    // The first sprite spans x 2 to 9, so the second starts at 22 or 26.
    const std::int32_t second = 2 + 8 + gap;
    const std::vector<Sprite> sprites{sprite("a", kWhite, 2, 8, {glow(4.0f, tint)}),
                                      sprite("b", kWhite, second, 8, {glow(4.0f, tint)})};
    const test::TargetPixels pixels = draw(frameOf(sprites), 1);
    EXPECT_EQ(RendererProbe(*renderer_).stats().emissionFields, gap == 12 ? 1u : 2u);
    const auto covered = [&](std::int32_t x, std::int32_t y) {
      const bool inY = y >= 8 && y < 16;
      return inY && ((x >= 2 && x < 10) || (x >= second && x < second + 8)) ? 1.0 : 0.0;
    };
    expectPixels(
        pixels, 1,
        [&](std::int32_t x, std::int32_t y) -> std::optional<Rgba> {
          if (covered(x, y) != 0.0) return std::nullopt;
          const double light = blurred(weights, covered, x, y);
          // The tint's red is 0, so only green and blue carry light.
          return test::toRgba({0.0, light * tint.g / 255.0, light * tint.b / 255.0, 1.0});
        },
        kLightTolerance);
  }
}

TEST_F(SpritePassTest, ALensBloomOrGlowAddsTheLightOfTheSceneBeneathIt) {
  const test::Picture grey = test::makePicture(kW, kH, [](std::int32_t, std::int32_t) {
    return Rgba{128, 128, 128, 255};
  });
  // The scene's grey as a fraction, about 0.502.
  const double g = 128.0 / 255.0;
  const Rgba8 tint{100, 0, 50, 255};
  const auto inLens = [](std::int32_t x, std::int32_t y) {
    return x >= 10 && x < 18 && y >= 6 && y < 14;
  };
  for (const std::uint8_t kind : {EffectKind::Bloom, EffectKind::Glow}) {
    Effect light = effectOf(kind, kBelowScope);
    light.radius = 1.0f;
    light.intensity = 255;
    light.color = tint;
    const std::vector<Sprite> sprites{sprite("lens", kWhite, 10, 6, {light})};
    // The light is what the lens's field (its pixel bounds, which rounding
    // may widen by a pixel) reads of the scene, blurred with the kernel of
    // radius 2: a Bloom's is grey times its brightness, added as it is; a
    // Glow's is the scene's coverage, added in the tint.
    const PixelRect field = instancePixelBounds(
        buildSpriteInstance(sprites[0], kW, kH, kIdentityMat3, 10.0f, 6.0f, 0.0f, 0.0f, 0), kW, kH);
    const std::vector<double> weights = blurWeights(2.0f);
    // A Bloom emits grey times its own brightness, 0.502 * 0.502 ≈ 0.252; a Glow emits full
    // coverage, 1.0.
    const double emitted = kind == EffectKind::Bloom ? g * g : 1.0;
    const auto inField = [&](std::int32_t x, std::int32_t y) {
      return x >= field.x && x < field.x + field.width && y >= field.y &&
             y < field.y + field.height;
    };
    for (const std::int32_t scale : {1, 3}) {
      SCOPED_TRACE(testing::Message() << "kind " << int{kind} << ", scale " << scale);
      expectPixels(
          draw(frameOf(sprites, &grey), scale), scale,
          [&](std::int32_t x, std::int32_t y) {
            // The light is added only under the lens's opaque art; the grey scene elsewhere is
            // unchanged.
            if (!inLens(x, y)) return Rgba{128, 128, 128, 255};
            const double l = blurred(
                weights,
                [&](std::int32_t u, std::int32_t v) { return inField(u, v) ? emitted : 0.0; }, x,
                y);
            if (kind == EffectKind::Bloom) return test::toRgba({g + l, g + l, g + l, 1.0});
            // The tint's green is 0, so green stays at the scene's grey.
            return test::toRgba({g + l * tint.r / 255.0, g, g + l * tint.b / 255.0, 1.0});
          },
          kLightTolerance);
    }
  }
}

TEST_F(SpritePassTest, ABloomConfinedToARegionLightsTheSpriteInsideIt) {
  // Grey at 100 sends out its colour times its brightness; the light,
  // blurred with the kernel of radius 2 (the reach of radius 1), is added
  // inside the region, the sprite's upper half.
  Effect bloom = effectOf(EffectKind::Bloom);
  bloom.radius = 1.0f;
  bloom.intensity = 255;
  Region upper;
  upper.name = "upper";
  upper.shape.points = {{0.0f, 0.0f}, {8.0f, 0.0f}, {8.0f, 4.0f}, {0.0f, 4.0f}};
  upper.effects = {bloom};
  upper.amount = 1.0f;
  Sprite s = sprite("lamp", kGrey, 12, 8);
  s.regions = {upper};
  const std::vector<Sprite> sprites{s};
  const std::vector<double> weights = blurWeights(2.0f);
  // 100/255 ≈ 0.392; the sprite emits 0.392 * 0.392 ≈ 0.154 from all of its pixels.
  const double grey = kGreyLevel / 255.0;
  const auto onSprite = [](std::int32_t x, std::int32_t y) {
    return x >= 12 && x < 20 && y >= 8 && y < 16;
  };
  for (const std::int32_t scale : {1, 3}) {
    SCOPED_TRACE(testing::Message() << "scale " << scale);
    const test::TargetPixels pixels = draw(frameOf(sprites), scale);
    EXPECT_EQ(RendererProbe(*renderer_).stats().emissionFields, 1u);
    expectPixels(
        pixels, scale,
        [&](std::int32_t x, std::int32_t y) {
          if (!onSprite(x, y)) return kBlack;
          // The lower half lies outside the region and keeps its plain grey, though its pixels
          // still emit into the blur.
          if (y >= 12) return Rgba{kGreyLevel, kGreyLevel, kGreyLevel, 255};
          const double light = blurred(
              weights,
              [&](std::int32_t u, std::int32_t v) { return onSprite(u, v) ? grey * grey : 0.0; }, x,
              y);
          return test::toRgba({grey + light, grey + light, grey + light, 1.0});
        },
        kLightTolerance);
  }
}

TEST_F(SpritePassTest, OverlappingHalosAddTheirLightOneAfterTheOther) {
  // Glows of radius 2 and 3 make two fields whose halos overlap between the
  // sprites; the second halo reads the picture the first one left.
  const Rgba8 red{255, 0, 0, 255};
  const Rgba8 blue{0, 0, 255, 255};
  const std::vector<Sprite> sprites{sprite("a", kWhite, 4, 8, {glow(2.0f, red)}),
                                    sprite("b", kWhite, 14, 8, {glow(3.0f, blue)})};
  // Reaches 3 and 4 for the glows of radius 2 and 3.
  const std::vector<double> near = blurWeights(3.0f);
  const std::vector<double> far = blurWeights(4.0f);
  const auto onA = [](std::int32_t x, std::int32_t y) {
    return x >= 4 && x < 12 && y >= 8 && y < 16 ? 1.0 : 0.0;
  };
  const auto onB = [](std::int32_t x, std::int32_t y) {
    return x >= 14 && x < 22 && y >= 8 && y < 16 ? 1.0 : 0.0;
  };
  const test::TargetPixels pixels = draw(frameOf(sprites), 1);
  EXPECT_EQ(RendererProbe(*renderer_).stats().emissionFields, 2u);
  expectPixels(
      pixels, 1,
      [&](std::int32_t x, std::int32_t y) -> std::optional<Rgba> {
        if (onA(x, y) != 0.0 || onB(x, y) != 0.0) return std::nullopt;
        // Red comes only from sprite a and blue only from sprite b, so each channel is checked
        // against its own blur.
        return test::toRgba({blurred(near, onA, x, y), 0.0, blurred(far, onB, x, y), 1.0});
      },
      kLightTolerance);
  // Between the sprites both lights arrive.
  EXPECT_GT(pixels.at(12, 11)[0], 0);
  EXPECT_GT(pixels.at(12, 11)[2], 0);
}

// The unlit layer's only glow has intensity 0, so the layer must add no light. The trace of that
// frame holds exactly one halo composite and one sprite emission pass, both for the lit layer.
TEST_F(SpritePassTest, ALayerWithoutASheetPassAddsNoLight) {
  Effect dark = glow(3.0f, {255, 255, 255, 255});
  dark.intensity = 0;
  const std::vector<Sprite> lit{sprite("lit", kWhite, 2, 2, {glow(2.0f, {255, 0, 0, 255})})};
  const std::vector<Sprite> unlit{sprite("dark", kPattern, 20, 12, {dark}),
                                  sprite("plain", kPattern, 4, 14)};
  Frame frame;
  frame.layers.push_back(spriteLayer("lit", 0, lit));
  frame.layers.push_back(spriteLayer("unlit", 1, unlit));
  expectPixels(draw(frame, 1), 1, [&](std::int32_t x, std::int32_t y) -> std::optional<Rgba> {
    if (x >= 20 && x < 28 && y >= 12 && y < 20) return artColour(kPattern, x - 20, y - 12);
    if (x >= 4 && x < 12 && y >= 14 && y < 22) return artColour(kPattern, x - 4, y - 14);
    // The red light of the sprite at 2 to 9 (radius 2, reach 3) stays inside x < 14 and y < 14,
    // which is left unchecked.
    if (x >= 14 || y >= 14) return kBlack;  // beyond the red light of the first layer
    return std::nullopt;
  });
  const std::vector<std::string> trace = traceOf(frame);
  EXPECT_EQ(std::count_if(trace.begin(), trace.end(),
                          [](const std::string& pass) {
                            return pass.find("haloComposite") != std::string::npos;
                          }),
            1);
  EXPECT_EQ(std::count_if(trace.begin(), trace.end(),
                          [](const std::string& pass) {
                            return pass.find("sprite emission") != std::string::npos;
                          }),
            1);
}

// Five different warnings, each triggered by a different record, must each appear exactly twice
// over two draws of the same frame: once per compiled frame. Other lines in the log are not
// checked.
TEST_F(SpritePassTest, WarningsAreLoggedForEveryCompiledFrame) {
  Region curve;
  curve.name = "arc";
  CurveSegment segment;
  segment.p1 = {8.0f, 8.0f};
  // A region bounded by a curve segment rather than points is skipped, as the first message
  // states.
  segment.kind = CurveKind::linear;
  curve.shape.segments = {segment};
  curve.effects = {effectOf(EffectKind::gleam)};
  Region refused;
  refused.name = "wing";
  // Glow and swirl together in one region produce both the Glow warning and the displacing-effect
  // warning.
  refused.effects = {effectOf(EffectKind::Glow), effectOf(EffectKind::swirl)};
  Sprite curved = sprite("curved", kPattern, 0, 0);
  curved.regions = {curve, refused};
  const std::vector<Sprite> sprites{
      curved,
      sprite("lens", kWhite, 10, 0,
             {effectOf(EffectKind::gleam, kBelowScope), effectOf(EffectKind::colorFill)}),
      sprite("custom", kWhite, 20, 0, {effectOf(EffectKind::Custom)})};
  SdlLogCapture log;
  draw(frameOf(sprites), 1);
  draw(frameOf(sprites), 1);
  const std::vector<std::string> logged = messages(log);
  for (const std::string& text :
       {std::string("travune: sprite 'curved' region 'arc' has a curve boundary; sprite-region "
                    "curve shapes are not supported inline — the region is skipped"),
        std::string("travune: sprite 'curved' region 'wing' carries a Glow effect; a glow's tint "
                    "needs the record lanes a region's shape occupies, so a sprite Glow runs "
                    "whole-silhouette only — skipped"),
        std::string("travune: sprite 'curved' region 'wing' carries a displacing effect; a "
                    "displacing kind re-reads the whole silhouette, not a confined region — "
                    "skipped"),
        std::string("travune: sprite 'lens' is a Below-scope lens (its art is the coverage mask, "
                    "not drawn); its Layer-scope effects are ignored — use a separate sprite for "
                    "art"),
        std::string("travune: sprite 'custom' carries a Custom effect it can't run inline (a "
                    "second distinct custom shader, or one with no sprite variant) — the effect is "
                    "skipped")}) {
    EXPECT_EQ(countOf(logged, text), 2u) << text;
  }
}

TEST_F(SpritePassTest, OversizedFieldsAreReportedOnceWhenARecordHasOneAndEveryFrameOtherwise) {
  // 8000 pixels wide: no sheet takes the field.
  const auto wide = [](Sprite s) {
    // The first entry of 1000 stretches the 8-pixel sprite to 8000 pixels wide, as the comment
    // above says, which no sheet can take.
    s.transform = {1000.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    return s;
  };
  Effect bloom = effectOf(EffectKind::Bloom, kBelowScope);
  bloom.radius = 2.0f;
  bloom.intensity = 255;
  // A frame whose every field finds a sheet forgets what was reported.
  const auto forgetReports = [&] {
    const std::vector<Sprite> small{sprite("lens", kWhite, 0, 0, {bloom})};
    draw(frameOf(small), 1);
  };
  // Both cases draw through frameOf, so the layer is named 'sprites' in each message.
  const std::string lensText =
      "travune: layer 'sprites' has 1 emission field(s) larger than a 4096-square sheet on their "
      "own; they add no light";
  {
    const std::vector<Sprite> sprites{wide(sprite("lens", kWhite, 0, 0, {bloom}))};
    forgetReports();
    SdlLogCapture log;
    for (int frame = 0; frame < 3; ++frame) draw(frameOf(sprites), 1);
    // The wide Bloom lens is reported once over three frames.
    EXPECT_EQ(countOf(messages(log), lensText), 1u);
  }
  {
    const std::vector<Sprite> sprites{wide(sprite("glow", kWhite, 0, 0, {glow(2.0f, {})}))};
    forgetReports();
    SdlLogCapture log;
    for (int frame = 0; frame < 3; ++frame) draw(frameOf(sprites), 1);
    // The wide Glow is reported on each of the three frames.
    EXPECT_EQ(countOf(messages(log), lensText), 3u);
  }
}

}  // namespace
}  // namespace travune
