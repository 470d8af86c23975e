/*
 * Checks the layers built for the achievements screen and the achievement notice. The screen is a
 * backdrop tile grid under a content layer holding the group's title glyphs, then its badge grid
 * or, when one is open, a single badge's detail page. While the blink is on and no detail is open,
 * eight regions frame the selected badge in the custom ramp's first colour. The detail page shows
 * a pale figure and hidden texts for an unearned secret and an unlock line for an earned record,
 * while a notice puts its badge at a given corner with its text wrapped beside it. The last test
 * runs the game harness through the notices earned after a game, composing one frame per notice.
 */
#include "game/views/achievement_scenes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "game/views/achievement_badges.hpp"
#include "game/views/frame_composition.hpp"
#include "sprite_text.hpp"
#include "support/game_harness.hpp"
#include "views_fixtures.hpp"

namespace vastrel::render {
namespace {

using test::SpriteLine;

// Passed as the palette choice to every build call; badge sprites then use palettes 2000 plus the
// entry.
constexpr std::uint8_t kCustom = 80;
// The first entry's colour, alpha 0xFE included, is what the cursor regions must carry as stored.
constexpr ShadeRamp kRamp{{{{0x12, 0x34, 0x56, 0xFE},
                            {0x80, 0x40, 0x00, 0xFF},
                            {0xC0, 0x60, 0x20, 0xFF},
                            {0xFF, 0xE0, 0xC0, 0xFF}}},
                          0};

GameTextures rampTextures() {
  GameTextures textures = test::labelledTextures();
  textures.customRamp = kRamp;
  return textures;
}

std::span<const travune::Sprite> spritesOf(travune::Layer const& layer) {
  // std::get throws std::bad_variant_access if the layer holds a tile grid or other content
  // instead of sprites.
  return std::get<travune::SpriteSpan>(layer.content).sprites;
}

struct Rect {
  float x = 0;
  float y = 0;
  float w = 0;
  float h = 0;

  friend bool operator==(Rect const&, Rect const&) = default;
};

void PrintTo(Rect const& r, std::ostream* os) {
  *os << "(" << r.x << ", " << r.y << ", " << r.w << " x " << r.h << ")";
}

// The rectangle the regions' corners span.
Rect boundsOf(std::vector<travune::Region> const& regions) {
  // Starting at plus and minus 1e9 lets the first corner set every side; with no regions the
  // result is inverted, its width and height negative.
  float left = 1e9f;
  float top = 1e9f;
  float right = -1e9f;
  float bottom = -1e9f;
  for (travune::Region const& r : regions) {
    for (travune::Vec2 const& p : r.shape.points) {
      left = std::min(left, p.x);
      top = std::min(top, p.y);
      right = std::max(right, p.x);
      bottom = std::max(bottom, p.y);
    }
  }
  return {left, top, right - left, bottom - top};
}

// The badges in a sprite list, by the id and place of their first cells.
std::vector<std::string> badgeKeys(std::span<const travune::Sprite> sprites) {
  std::vector<std::string> keys;
  for (travune::Sprite const& s : sprites) {
    if (!s.key.starts_with("ach-badge-")) continue;
    // ach-badge-<id>-<cell>-<x>-<y>
    const std::size_t cell = s.key.find('-', 10) + 1;
    if (s.key.compare(cell, 2, "0-") == 0) keys.push_back(s.key);
  }
  return keys;
}

TEST(AchievementScenes, TheScreenIsABackdropAndOneContentLayer) {
  const GameTextures textures = rampTextures();
  AchievementState achievements;
  const std::vector<travune::Layer> layers =
      buildAchievementsScene({0, 0, 0, 0}, achievements, true, textures, kCustom);
  ASSERT_EQ(layers.size(), 2u);
  EXPECT_EQ(layers[0].key, "ach-backdrop");
  EXPECT_EQ(layers[0].z, 0);
  ASSERT_TRUE(std::holds_alternative<travune::TileGrid>(layers[0].content));
  EXPECT_EQ(std::get<travune::TileGrid>(layers[0].content).cells.size(), 360u);
  EXPECT_TRUE(layers[0].regions.empty());
  EXPECT_EQ(layers[1].key, "ach-content");
  EXPECT_EQ(layers[1].z, 10);
  EXPECT_EQ(layers[1].x, 0);
  EXPECT_EQ(layers[1].alpha, 1.0f);
  // The title's glyphs first, then the badges.
  const std::span<const travune::Sprite> sprites = spritesOf(layers[1]);
  ASSERT_FALSE(sprites.empty());
  EXPECT_TRUE(sprites.front().key.starts_with("glyph-"));
  // Badge 5, the last of group 0, is drawn last.
  EXPECT_TRUE(sprites.back().key.starts_with("ach-badge-5-"));
  EXPECT_EQ(test::spriteLines(sprites, textures, kCustom),
            (std::vector<SpriteLine>{{16, 16, "the ascent"}}));

  const std::vector<travune::Layer> notice = buildAchievementNoticeScene(3, textures, kCustom);
  ASSERT_EQ(notice.size(), 2u);
  EXPECT_EQ(notice[0].key, "ach-notice-backdrop");
  EXPECT_EQ(notice[0].z, 0);
  EXPECT_EQ(notice[1].key, "ach-notice");
  EXPECT_EQ(notice[1].z, 10);
  EXPECT_TRUE(notice[1].regions.empty());
}

TEST(AchievementScenes, TheCursorBoxFramesTheSelectedBadgeWhileItBlinksOn) {
  const GameTextures textures = rampTextures();
  AchievementState achievements;
  achievements.records[31].earned = 1;
  struct Case {
    AchievementsScreenView screen;
    bool blink;
    std::string title;
    std::vector<std::string> badges;  // the first cells' keys; empty: the detail page
    bool box;
    Rect rect;
  };
  const std::vector<std::string> group0{"ach-badge-0-0-16-40",  "ach-badge-1-0-64-40",
                                        "ach-badge-2-0-112-40", "ach-badge-3-0-16-80",
                                        "ach-badge-4-0-64-80",  "ach-badge-5-0-112-80"};
  const std::vector<std::string> group8{"ach-badge-30-0-16-40",  "ach-badge-31-0-64-40",
                                        "ach-badge-32-0-112-40", "ach-badge-33-0-16-80",
                                        "ach-badge-34-0-64-80",  "ach-badge-35-0-112-80"};
  // Each box is the badge's extent widened by 4 on every side: badge 4 at 64,80, 24 by 16, gives
  // 60,76, 32 by 24.
  const Case cases[] = {
      {{0, 4, 0, 0}, true, "the ascent", group0, true, {60, 76, 32, 24}},
      {{0, 4, 0, 0}, false, "the ascent", group0, false, {}},
      {{0, 0, 0, 0}, true, "the ascent", group0, true, {12, 36, 32, 24}},
      {{1, 0, 0, 0},
       true,
       "endurance",
       {"ach-badge-6-0-16-40", "ach-badge-7-0-64-40", "ach-badge-8-0-112-40",
        "ach-badge-9-0-16-80"},
       true,
       {12, 36, 40, 16}},
      {{7, 2, 0, 0},
       true,
       "liftoff",
       {"ach-badge-27-0-16-40", "ach-badge-28-0-64-40", "ach-badge-29-0-112-40"},
       true,
       {108, 36, 24, 40}},
      // Past the last group: the last group.
      {{9, 1, 0, 0}, true, "the long game", group8, true, {60, 36, 32, 24}},
      {{200, 5, 0, 0}, true, "the long game", group8, true, {108, 76, 32, 24}},
      // The detail page replaces the grid and shows no box.
      {{0, 4, 1, 31}, true, "the ascent", {"ach-badge-31-0-16-32"}, false, {}},
      {{0, 4, 1, 31}, false, "the ascent", {"ach-badge-31-0-16-32"}, false, {}},
  };
  for (Case const& c : cases) {
    const std::string what =
        "group " + std::to_string(c.screen.group) + ", cursor " + std::to_string(c.screen.cursor) +
        ", blink " + std::to_string(c.blink) + ", detail " + std::to_string(c.screen.detailOpen);
    const std::vector<travune::Layer> layers =
        buildAchievementsScene(c.screen, achievements, c.blink, textures, kCustom);
    ASSERT_EQ(layers.size(), 2u) << what;
    const std::span<const travune::Sprite> sprites = spritesOf(layers[1]);
    EXPECT_EQ(test::spriteLines(sprites, textures, kCustom).front(), (SpriteLine{16, 16, c.title}))
        << what;
    EXPECT_EQ(badgeKeys(sprites), c.badges) << what;
    std::vector<travune::Region> const& regions = layers[1].regions;
    // With the blink off or a detail page open there must be no regions at all.
    if (!c.box) {
      EXPECT_TRUE(regions.empty()) << what;
      continue;
    }
    // The box is drawn as eight regions.
    ASSERT_EQ(regions.size(), 8u) << what;
    for (travune::Region const& r : regions) {
      EXPECT_TRUE(r.name.starts_with("ach-cursor-")) << what << ": " << r.name;
      ASSERT_EQ(r.effects.size(), 1u) << what;
      const travune::Rgba8 colour = r.effects[0].color;
      EXPECT_EQ((std::array<int, 4>{colour.r, colour.g, colour.b, colour.a}),
                (std::array<int, 4>{0x12, 0x34, 0x56, 0xFE}))
          << what << ": the palette's darkest colour as stored";
    }
    // Together the regions' corners span the expected box.
    EXPECT_EQ(boundsOf(regions), c.rect) << what;
  }
}

TEST(AchievementScenes, TheDetailPageHidesASecretUntilItIsEarned) {
  const GameTextures textures = rampTextures();
  AchievementState achievements;
  // 28 is a secret; 29 is one too, earned.
  achievements.records[29] = {1, {}, 20240305, 90061};
  const std::vector<travune::Sprite> hidden =
      achievementDetail(28, achievements, textures, kCustom);
  EXPECT_EQ(
      test::spriteLines(hidden, textures, kCustom),
      (std::vector<SpriteLine>{{16, 64, "hidden"}, {16, 84, "revealed when"}, {16, 96, "earned"}}));
  // Its real figure, pale, first.
  ASSERT_GT(hidden.size(), 8u);
  // Badge 28 has eight cells, so sprite 8 is the first glyph of the text.
  EXPECT_EQ(hidden.front().key, "ach-badge-28-0-16-32");
  // 2000 + 7 is the custom palette's pale entry, as 2000 + 4 below is its earned one.
  EXPECT_EQ(hidden.front().palette, 2000 + 7);
  EXPECT_TRUE(hidden[8].key.starts_with("glyph-"));

  const std::vector<travune::Sprite> shown = achievementDetail(29, achievements, textures, kCustom);
  ASSERT_EQ(test::spriteLines(shown, textures, kCustom),
            (std::vector<SpriteLine>{{16, 64, "cosmonaut"},
                                     {16, 84, "reach the buran"},
                                     {16, 96, "launch"},
                                     {16, 128, "2024-3-5 25h 1m"}}));
  EXPECT_EQ(shown.front().palette, 2000 + 4);
  EXPECT_TRUE(shown.back().key.starts_with("glyph-"));
  EXPECT_EQ(shown.back().y, 128) << "the unlock line ends the page";
}

TEST(AchievementScenes, TheUnlockLineKeepsNoLeadingZerosAndWholeHours) {
  const GameTextures textures = rampTextures();
  struct Case {
    std::int32_t date;
    std::int32_t seconds;
    std::string line;
  };
  // Hours are never folded into days and leftover seconds are dropped, so 59 seconds read 0m;
  // dates lose leading zeros, 20240305 becoming 2024-3-5.
  const Case cases[] = {
      {20240305, 90061, "2024-3-5 25h 1m"},
      {20251231, 59, "2025-12-31 0h 0m"},
      {20000101, 3600 * 100 + 60 * 59, "2000-1-1 100h 59m"},
      {0, 0, "0-0-0 0h 0m"},
  };
  for (Case const& c : cases) {
    AchievementState achievements;
    achievements.records[0] = {1, {}, c.date, c.seconds};
    const std::vector<SpriteLine> lines =
        test::spriteLines(achievementDetail(0, achievements, textures, kCustom), textures, kCustom);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), (SpriteLine{16, 128, c.line}));
  }
  // Not earned: the description ends the page.
  AchievementState none;
  // A date on an unearned record is not shown.
  none.records[0].date = 20240305;
  const std::vector<SpriteLine> lines =
      test::spriteLines(achievementDetail(0, none, textures, kCustom), textures, kCustom);
  EXPECT_EQ(lines, (std::vector<SpriteLine>{
                       {16, 64, "getting warm"}, {16, 84, "score 5000 in"}, {16, 96, "a-type"}}));
}

TEST(AchievementScenes, ANoticeStandsRightOfItsBadgeWrappedToTheEdge) {
  const GameTextures textures = rampTextures();
  struct Case {
    std::uint16_t id;
    std::vector<SpriteLine> lines;
  };
  // Text starts at the badge's width plus 24, and each 8 pixels further right costs a line one
  // character; the name is on the badge's row and the description begins 20 below, 12 apart.
  const Case cases[] = {
      // A badge 16 wide: text at x 40, 15 characters a line.
      {10, {{40, 48, "four at once"}, {40, 68, "clear your"}, {40, 80, "first nemlor"}}},
      // 24 wide: x 48, 14 characters.
      {26,
       {{48, 48, "true believer"},
        {48, 68, "win b-type at"},
        {48, 80, "level 9 high 5"},
        {48, 92, "in heart mode"}}},
      // 32 wide: x 56, 13 characters.
      {9,
       {{56, 48, "ten thousand"},
        {56, 68, "clear 10000"},
        {56, 80, "lines all"},
        {56, 92, "time"}}},
      // A name past the edge stays on one line.
      {23, {{48, 48, "terminal velocity"}, {48, 68, "reach level 20"}}},
      // A secret's own texts.
      {28, {{40, 48, "escape velocity"}, {40, 68, "trigger the"}, {40, 80, "biggest rocket"}}},
  };
  for (Case const& c : cases) {
    const std::vector<travune::Sprite> sprites =
        achievementNoticeContent(c.id, 16, 48, textures, kCustom);
    EXPECT_EQ(test::spriteLines(sprites, textures, kCustom), c.lines) << "id " << c.id;
    ASSERT_FALSE(sprites.empty());
    EXPECT_EQ(sprites.front().key, "ach-badge-" + std::to_string(c.id) + "-0-16-48");
    for (travune::Sprite const& s : sprites) {
      if (s.key.starts_with("ach-badge-")) {
        EXPECT_EQ(s.palette, 2000 + 4) << "always earned";
      }
    }
  }
  // The text column does not follow the badge.
  const std::vector<SpriteLine> moved =
      test::spriteLines(achievementNoticeContent(10, 70, 20, textures, kCustom), textures, kCustom);
  ASSERT_FALSE(moved.empty());
  EXPECT_EQ(moved.front(), (SpriteLine{40, 20, "four at once"}));

  const std::vector<travune::Layer> scene = buildAchievementNoticeScene(10, textures, kCustom);
  // The lines match those of id 10 drawn at 16,48, so the scene puts the badge at height 48.
  EXPECT_EQ(test::spriteLines(spritesOf(scene[1]), textures, kCustom), cases[0].lines);
}

TEST(AchievementScenes, OnlyTheRunStateIsTheAchievementsScreen) {
  // Only 0x57 answers true; 0x56, 0x58 and 0 do not.
  EXPECT_TRUE(isAchievementsState(0x57));
  EXPECT_FALSE(isAchievementsState(0x56));
  EXPECT_FALSE(isAchievementsState(0x58));
  EXPECT_FALSE(isAchievementsState(0x00));
}

TEST(AchievementScenes, AfterAGameEachNewAchievementShowsItsNoticeInTurn) {
  test::GameHarness game;
  systems::GameContext& ctx = game.ctx();
  // A finished game earns two at once: the first game in heart mode, and
  // the rocket.
  ctx.achievementTracking.checkArmed = 1;
  // With the check armed and the game counted, the after-game callback looks for new achievements.
  ctx.achievementTracking.gameCounted = 1;
  ctx.achievementTracking.rocketLaunched = 1;
  ctx.heartMode = 1;
  // One heart-mode game in its row makes this the first.
  ctx.stats.rows[kHeartRowsFirst].games = 1;
  // The callback is handed the state to return to and answers with the notice state when there is
  // something to show.
  ASSERT_EQ(game.afterGameCallback()(ctx, states::kLevelMenuSetupA), states::kAchievementNotice);
  ctx.state = states::kAchievementNotice;

  const std::unique_ptr<CustomRotations> rotations = std::make_unique<CustomRotations>();
  const std::unique_ptr<CustomPalettes> palettes = std::make_unique<CustomPalettes>();
  const Controls controls;
  const GameTextures textures = test::labelledTextures();
  FrameComposer composer;
  std::vector<std::string> shown;
  // Each pass composes the frame and notes the badge shown, then confirms and steps once more to
  // reach the next notice.
  while (ctx.state == states::kAchievementNotice) {
    const FrameSources sources{game.settings,
                               *rotations,
                               *palettes,
                               controls,
                               ctx,
                               textures,
                               travune::PadFamily::standard,
                               0};
    const travune::Frame frame = composer.build(sources);
    ASSERT_EQ(frame.layers.size(), 2u);
    EXPECT_EQ(frame.layers[1].key, "ach-notice");
    const std::span<const travune::Sprite> sprites = spritesOf(frame.layers[1]);
    ASSERT_FALSE(sprites.empty());
    shown.push_back(sprites.front().key);
    game.step(systems::input::kConfirm);
    game.step();
    // Stops the loop should the notices never end.
    ASSERT_LT(shown.size(), 5u);
  }
  // Id 24 is shown before id 27, each at 16,48, and the state then returns to the one handed to
  // the callback.
  EXPECT_EQ(shown, (std::vector<std::string>{"ach-badge-24-0-16-48", "ach-badge-27-0-16-48"}));
  EXPECT_EQ(ctx.state, states::kLevelMenuSetupA);
}

}  // namespace
}  // namespace vastrel::render
