/*
 * Tests for compiling a sprite's own effects and its region effects into EffectParams records, and
 * for the SDL log warnings issued when an effect or region is refused. Helpers build effects
 * (Layer scope by default), a 4 x 4 square region with amount 0.5 and blend mode 3, a region
 * bounded by a single quadratic curve, and an 8 x 8 sprite keyed "hero". The warnings are compared
 * as exact strings and in order. The Layer-scope tests cover record order, amount clamping, the
 * point limit and which kinds a region accepts. The Below-scope tests cover lens sprites, whose
 * Layer-scope effects are ignored.
 */
#include "engine/render/sprite_effects.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/sdl_log_capture.hpp"

namespace travune {
namespace {

using vastrel::test::SdlLogCapture;

Effect effectOf(std::uint8_t kind, std::uint8_t scope = kLayerScope) {
  Effect effect;
  effect.kind = kind;
  effect.scope = scope;
  return effect;
}

Region squareRegion(std::string name, std::vector<Effect> effects) {
  Region region;
  region.name = std::move(name);
  // The four corners, listed clockwise on screen.
  region.shape.points = {{0.0f, 0.0f}, {4.0f, 0.0f}, {4.0f, 4.0f}, {0.0f, 4.0f}};
  region.effects = std::move(effects);
  region.amount = 0.5f;
  region.blendMode = 3;
  return region;
}

Region curveRegion(std::string name, std::vector<Effect> effects) {
  Region region = squareRegion(std::move(name), std::move(effects));
  // The points are cleared so that the region's boundary is the curve segment alone.
  region.shape.points.clear();
  CurveSegment segment;
  segment.p0 = {0.0f, 0.0f};
  segment.p1 = {4.0f, 4.0f};
  segment.p2 = {0.0f, 8.0f};
  segment.kind = CurveKind::quadratic;
  region.shape.segments = {segment};
  return region;
}

Sprite spriteWith(std::vector<Effect> effects, std::vector<Region> regions = {}) {
  Sprite sprite;
  sprite.key = "hero";
  sprite.width = 8;
  sprite.height = 8;
  sprite.effects = std::move(effects);
  sprite.regions = std::move(regions);
  return sprite;
}

std::vector<std::uint32_t> kinds(const std::vector<EffectParams>& records) {
  std::vector<std::uint32_t> result;
  for (const EffectParams& record : records) result.push_back(record.kind);
  return result;
}

// Every captured entry must be at application category and info priority. The messages are
// collected in the order they were logged.
std::vector<std::string> messages(const SdlLogCapture& log) {
  std::vector<std::string> result;
  for (const SdlLogCapture::Entry& entry : log.entries()) {
    EXPECT_EQ(entry.category, SDL_LOG_CATEGORY_APPLICATION);
    EXPECT_EQ(entry.priority, SDL_LOG_PRIORITY_INFO);
    result.push_back(entry.message);
  }
  return result;
}

// The expected warnings are matched word for word, so any change to the engine's wording breaks
// these tests.
const std::string kCurve =
    "travune: sprite 'hero' region 'wing' has a curve boundary; sprite-region curve shapes are not "
    "supported inline — the region is skipped";
const std::string kRegionCustom =
    "travune: sprite 'hero' region 'wing' carries a Custom effect; a custom shader runs "
    "whole-silhouette on a sprite, not confined to a region — skipped";
const std::string kRegionGlow =
    "travune: sprite 'hero' region 'wing' carries a Glow effect; a glow's tint needs the record "
    "lanes a region's shape occupies, so a sprite Glow runs whole-silhouette only — skipped";
const std::string kRegionDisplacing =
    "travune: sprite 'hero' region 'wing' carries a displacing effect; a displacing kind re-reads "
    "the whole silhouette, not a confined region — skipped";
const std::string kInlineCustom =
    "travune: sprite 'hero' carries a Custom effect it can't run inline (a second distinct custom "
    "shader, or one with no sprite variant) — the effect is skipped";
const std::string kBelowCurve =
    "travune: sprite 'hero' Below region 'wing' has a curve boundary; region curve shapes are not "
    "supported — the region is skipped";
const std::string kBelowRefused =
    "travune: sprite 'hero' Below region 'wing' carries a displacing, custom, or glow effect; "
    "those run whole-silhouette, not confined to a region — skipped";
const std::string kLensArt =
    "travune: sprite 'hero' is a Below-scope lens (its art is the coverage mask, not drawn); its "
    "Layer-scope effects are ignored — use a separate sprite for art";
const std::string kBelowCustom =
    "travune: sprite 'hero' carries a Below-scope Custom effect with no scene-read variant (the "
    "shader is // @travune:no-sprite or carries an int / uint param) — the effect is skipped";

TEST(SpriteEffectsTest, OwnEffectsComeFirstThenRegionEffectsWithTheAmountClamped) {
  Region region = squareRegion("wing", {effectOf(EffectKind::colorFill)});
  region.amount = 1.7f;
  const Sprite sprite = spriteWith({effectOf(EffectKind::saturation)}, {region});
  const std::vector<EffectParams> records = spriteLayerEffects(sprite);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].kind, EffectKind::saturation);
  // The sprite's own effect carries no flags and a full 1.0 in lane1[0]. The region's effect
  // instead carries the confined flag, its blend mode and its point count.
  EXPECT_EQ(records[0].flags, 0u);
  EXPECT_EQ(records[0].lane1[0], 1.0f);
  EXPECT_EQ(records[1].kind, EffectKind::colorFill);
  EXPECT_EQ(records[1].flags, kEffectFlagConfined);
  // The region amount 1.7 is clamped to 1.0.
  EXPECT_EQ(records[1].lane1[0], 1.0f);
  EXPECT_EQ(records[1].blendMode, 3u);
  EXPECT_EQ(records[1].pointCount, 4u);

  region.amount = -0.5f;
  // A negative amount clamps to 0.
  EXPECT_EQ(spriteLayerEffects(spriteWith({}, {region}))[0].lane1[0], 0.0f);
}

TEST(SpriteEffectsTest, ARegionKeepsItsFirstEightPoints) {
  Region region = squareRegion("wing", {effectOf(EffectKind::gleam)});
  region.shape.points.clear();
  // Ten points (i, i²), two more than a region keeps.
  for (int i = 0; i < 10; ++i) region.shape.points.push_back({float(i), float(i * i)});
  const std::vector<EffectParams> records = spriteLayerEffects(spriteWith({}, {region}));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].pointCount, 8u);
  // Points are stored as interleaved x,y pairs, so indices 14 and 15 hold the eighth point, (7,
  // 49). Points after it are dropped.
  EXPECT_EQ(records[0].points[14], 7.0f);
  EXPECT_EQ(records[0].points[15], 49.0f);
}

TEST(SpriteEffectsTest, OwnEffectsOfEveryKindRunOnTheWholeSprite) {
  const std::vector<std::uint8_t> all{EffectKind::displace, EffectKind::ripple,
                                      EffectKind::stencil,  EffectKind::colorFill,
                                      EffectKind::gleam,    EffectKind::saturation,
                                      EffectKind::Bloom,    EffectKind::Glow,
                                      EffectKind::swirl,    12};
  // The none effect at the front gives no record, which is why the expected list is exactly `all`,
  // raw kind 12 included, with no warnings.
  std::vector<Effect> effects{effectOf(EffectKind::none)};
  for (const std::uint8_t kind : all) effects.push_back(effectOf(kind));
  SdlLogCapture log;
  const SpriteEffectList list = compileSpriteEffects(spriteWith(effects));
  EXPECT_FALSE(list.lens);
  EXPECT_EQ(kinds(list.records), std::vector<std::uint32_t>(all.begin(), all.end()));
  EXPECT_TRUE(messages(log).empty());
}

TEST(SpriteEffectsTest, RegionsTakeOnlyTheKindsThatRunConfinedAndSayWhyTheOthersAreSkipped) {
  const Region region =
      squareRegion("wing", {effectOf(EffectKind::displace), effectOf(EffectKind::Custom),
                            effectOf(EffectKind::stencil), effectOf(EffectKind::Glow),
                            effectOf(EffectKind::ripple), effectOf(EffectKind::Bloom),
                            effectOf(EffectKind::swirl), effectOf(11), effectOf(EffectKind::none)});
  SdlLogCapture log;
  const SpriteEffectList list = compileSpriteEffects(spriteWith({}, {region}));
  // Of the nine region effects, only stencil, Bloom and raw kind 11 give records, and none is
  // dropped without a warning. The five warnings follow the order of the effects: displace,
  // Custom, Glow, ripple, swirl.
  EXPECT_EQ(kinds(list.records),
            (std::vector<std::uint32_t>{EffectKind::stencil, EffectKind::Bloom, 11}));
  EXPECT_EQ(messages(log), (std::vector<std::string>{kRegionDisplacing, kRegionCustom, kRegionGlow,
                                                     kRegionDisplacing, kRegionDisplacing}));
}

TEST(SpriteEffectsTest, ACurveRegionGivesNoRecordAndItsWarningEveryTime) {
  const Sprite sprite = spriteWith({}, {curveRegion("wing", {effectOf(EffectKind::colorFill)})});
  SdlLogCapture log;
  // Compiling twice logs the curve warning twice, so the warning is not limited to once per
  // sprite.
  for (int frame = 0; frame < 2; ++frame) {
    EXPECT_TRUE(compileSpriteEffects(sprite).records.empty());
  }
  EXPECT_EQ(messages(log), (std::vector<std::string>{kCurve, kCurve}));
}

TEST(SpriteEffectsTest, PlainArtIsNotWarnedAbout) {
  // A curve region without effects leaves the sprite plain art.
  const Sprite sprite =
      spriteWith({effectOf(EffectKind::none)}, {curveRegion("wing", {effectOf(0, kBelowScope)})});
  SdlLogCapture log;
  const SpriteEffectList list = compileSpriteEffects(sprite);
  EXPECT_FALSE(list.lens);
  EXPECT_TRUE(list.records.empty());
  EXPECT_TRUE(messages(log).empty());
}

TEST(SpriteEffectsTest, OwnCustomEffectsAreSwitchedOffWithAWarning) {
  Effect custom = effectOf(EffectKind::Custom);
  custom.shader = 0;
  SdlLogCapture log;
  const SpriteEffectList list =
      compileSpriteEffects(spriteWith({custom, effectOf(EffectKind::gleam), custom}));
  // Each Custom effect becomes a none record in its own place, so the gleam record keeps its
  // position, and each one logs its own warning.
  EXPECT_EQ(kinds(list.records),
            (std::vector<std::uint32_t>{EffectKind::none, EffectKind::gleam, EffectKind::none}));
  EXPECT_EQ(messages(log), (std::vector<std::string>{kInlineCustom, kInlineCustom}));
}

TEST(SpriteEffectsTest, ABelowScopeEffectMakesALensThatIgnoresItsLayerScopeEffects) {
  const Sprite sprite = spriteWith(
      {effectOf(EffectKind::gleam, kBelowScope), effectOf(EffectKind::colorFill, kLayerScope)});
  SdlLogCapture log;
  const SpriteEffectList list = compileSpriteEffects(sprite);
  EXPECT_TRUE(list.lens);
  EXPECT_EQ(list.customSlot, 0u);
  EXPECT_EQ(kinds(list.records), (std::vector<std::uint32_t>{EffectKind::gleam}));
  // The Layer-scope colorFill gives no record and a single lens-art warning.
  EXPECT_EQ(messages(log), (std::vector<std::string>{kLensArt}));

  // A Below-scope effect in a region makes a lens just the same.
  const Sprite regional =
      spriteWith({}, {squareRegion("wing", {effectOf(EffectKind::saturation, kBelowScope)})});
  EXPECT_TRUE(isSpriteLens(regional));
  // A Below-scope effect of kind none does not make a lens.
  EXPECT_FALSE(isSpriteLens(spriteWith({effectOf(EffectKind::none, kBelowScope)})));
}

TEST(SpriteEffectsTest, ALensRunsItsOwnKindsAndConfinesStencilToBloom) {
  const Sprite sprite = spriteWith(
      {effectOf(EffectKind::displace, kBelowScope), effectOf(EffectKind::Custom, kBelowScope),
       effectOf(EffectKind::Glow, kBelowScope), effectOf(12, kBelowScope),
       effectOf(EffectKind::swirl, kBelowScope)},
      {squareRegion("wing", {effectOf(EffectKind::Bloom, kBelowScope),
                             effectOf(EffectKind::Glow, kBelowScope),
                             effectOf(EffectKind::ripple, kBelowScope), effectOf(11, kBelowScope),
                             effectOf(EffectKind::stencil, kBelowScope)})});
  SdlLogCapture log;
  const SpriteEffectList list = compileSpriteEffects(sprite);
  EXPECT_TRUE(list.lens);
  // Own effects come first (displace, Glow, swirl), then the region's (Bloom, stencil). Raw kinds
  // 12 and 11 are dropped without a warning. Region Glow and ripple give the two refusals, and
  // these are logged before the own Custom warning.
  ASSERT_EQ(kinds(list.records),
            (std::vector<std::uint32_t>{EffectKind::displace, EffectKind::Glow, EffectKind::swirl,
                                        EffectKind::Bloom, EffectKind::stencil}));
  // Index 3 is the region's Bloom record, which carries the confined flag.
  EXPECT_EQ(list.records[3].flags, kEffectFlagConfined);
  EXPECT_EQ(messages(log), (std::vector<std::string>{kBelowRefused, kBelowRefused, kBelowCustom}));
}

TEST(SpriteEffectsTest, ALensWhoseOnlyEffectIsCustomHasNoRecords) {
  SdlLogCapture log;
  const SpriteEffectList list =
      compileSpriteEffects(spriteWith({effectOf(EffectKind::Custom, kBelowScope)}));
  // The sprite is still a lens even though its only effect gives no record.
  EXPECT_TRUE(list.lens);
  EXPECT_TRUE(list.records.empty());
  EXPECT_EQ(messages(log), (std::vector<std::string>{kBelowCustom}));
}

TEST(SpriteEffectsTest, ALensCurveRegionIsSkippedWithItsWarning) {
  const Sprite sprite =
      spriteWith({effectOf(EffectKind::saturation, kBelowScope)},
                 {curveRegion("wing", {effectOf(EffectKind::colorFill, kBelowScope),
                                       effectOf(EffectKind::Custom, kBelowScope)}),
                  curveRegion("tail", {effectOf(EffectKind::colorFill, kLayerScope)})});
  SdlLogCapture log;
  const SpriteEffectList list = compileSpriteEffects(sprite);
  EXPECT_EQ(kinds(list.records), (std::vector<std::uint32_t>{EffectKind::saturation}));
  // The region without Below-scope effects only counts towards the lens warning.
  EXPECT_EQ(messages(log), (std::vector<std::string>{kBelowCurve, kBelowRefused, kLensArt}));
}

}  // namespace
}  // namespace travune
