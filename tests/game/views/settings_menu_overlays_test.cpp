/*
 * Checks the settings pages' two overlays. Page arrows show whether pages lie above or below the
 * current item, and a dimmed "(rotating)" note appears on the first page while a palette rotation
 * is set. Both are tested alone and then inside a frame composed by FrameComposer. In the frame
 * they follow the hosted screen's sprites: arrows first, then the note. Placed compares a sprite's
 * key, position, sheet, tile and palette, so the checks cover what is drawn where, not depth or
 * flips.
 */
#include "game/views/settings_menu_overlays.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "game/palette_model.hpp"
#include "game/settings_menu_table.hpp"
#include "game/views/frame_composition.hpp"
#include "game/views/text_layout.hpp"
#include "game/views/view_widgets.hpp"
#include "support/frame_warnings.hpp"
#include "views_fixtures.hpp"

namespace vastrel::render {
namespace {

using test::validationWarnings;

// Where a sprite stands and what it shows.
struct Placed {
  std::string key;
  std::int32_t x;
  std::int32_t y;
  std::uint16_t sheet;
  std::uint16_t tile;
  std::uint16_t palette;

  friend bool operator==(Placed const&, Placed const&) = default;
};

void PrintTo(Placed const& p, std::ostream* os) {
  *os << p.key << " at (" << p.x << ", " << p.y << ") sheet " << p.sheet << " tile " << p.tile
      << " palette " << p.palette;
}

// Drops depth and flips, so comparisons cover only position and the tile drawn.
std::vector<Placed> placed(std::vector<travune::Sprite> const& sprites) {
  std::vector<Placed> result;
  for (travune::Sprite const& s : sprites) {
    result.push_back({s.key, s.x, s.y, s.sheet, s.tile, s.palette});
  }
  return result;
}

std::vector<std::string> keysOf(std::vector<travune::Sprite> const& sprites) {
  std::vector<std::string> keys;
  for (travune::Sprite const& s : sprites) keys.push_back(s.key);
  return keys;
}

constexpr std::uint8_t kPaletteId = 3;

class SettingsMenuOverlays : public testing::Test {
 protected:
  GameTextures textures = test::labelledTextures();
  Settings settings;
};

// Items 0 to 3 are page 0, 4 to 7 page 1, 8 page 2, and 9 to 12 page 3. The first page gets only a
// down arrow and the last only an up arrow.
TEST_F(SettingsMenuOverlays, ThePageArrowsShowWhichPagesLieAboveAndBelow) {
  using Keys = std::vector<std::string>;
  const Keys down{"settings-page-down"};
  const Keys both{"settings-page-up", "settings-page-down"};
  const Keys up{"settings-page-up"};
  struct Case {
    std::uint8_t item;
    std::uint8_t page;
    Keys keys;
  };
  const Case cases[] = {
      {0, 0, down},
      {1, 0, down},
      {2, 0, down},
      {3, 0, down},
      {4, 1, both},
      {5, 1, both},
      {6, 1, both},
      {7, 1, both},
      {8, 2, both},
      {9, 3, up},
      {10, 3, up},
      {11, 3, up},
      {12, 3, up},
      // Past the last item counts as the last page.
      {13, 3, up},
      {255, 3, up},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(systems::settingsItemPage(c.item), c.page) << "item " << int(c.item);
    EXPECT_EQ(keysOf(settingsPageArrows(c.item, textures, kPaletteId)), c.keys)
        << "item " << int(c.item);
  }

  // Up at the top, down at the bottom, both in the frame's palette.
  const std::vector<travune::Sprite> arrows = settingsPageArrows(5, textures, kPaletteId);
  const std::vector<travune::Sprite> expected =
      scrollArrows("settings-page", true, true, textures, kPaletteId);
  EXPECT_EQ(placed(arrows), placed(expected));
  ASSERT_EQ(arrows.size(), 2u);
  EXPECT_EQ(arrows[0].x, 80);
  EXPECT_EQ(arrows[0].y, 8);
  EXPECT_EQ(arrows[1].x, 80);
  EXPECT_EQ(arrows[1].y, 128);
  EXPECT_EQ(arrows[0].z, kScrollArrowZ);
}

// The note shows for items 0 to 3, on page 0, whenever the rotation is nonzero, including the
// custom value 4. It is hidden on every later page and whenever the rotation is 0.
TEST_F(SettingsMenuOverlays, TheRotatingNoteShowsOnTheFirstPageWhileAPaletteRotationIsChosen) {
  struct Case {
    std::uint8_t item;
    std::uint8_t rotation;
    bool shown;
  };
  const Case cases[] = {
      {0, 1, true},  {1, 1, true},  {2, 2, true},   {3, 3, true},    {1, 4, true},
      {0, 0, false}, {1, 0, false}, {3, 0, false},  {4, 4, false},   {7, 1, false},
      {8, 2, false}, {9, 3, false}, {12, 4, false}, {255, 1, false},
  };
  for (Case const& c : cases) {
    settings.rotation = c.rotation;
    EXPECT_EQ(rotatingNote(c.item, settings, textures, kPaletteId).empty(), !c.shown)
        << "item " << int(c.item) << ", rotation " << int(c.rotation);
  }

  // Every other setting leaves the note alone.
  Settings others{1, 8, 79, 1, 1, 1, 1, 1, 0, 1};
  EXPECT_TRUE(rotatingNote(1, others, textures, kPaletteId).empty());
  others.rotation = 2;
  EXPECT_FALSE(rotatingNote(1, others, textures, kPaletteId).empty());
}

TEST_F(SettingsMenuOverlays, TheRotatingNoteIsDimmedJustBelowThePaletteLabel) {
  settings.rotation = 1;
  const std::vector<travune::Sprite> note = rotatingNote(1, settings, textures, kPaletteId);
  // The glyph sheet's brackets around the font's letters, one cell apart
  // from x 24 on row 9, in the palette's dimmed text colours.
  constexpr std::uint16_t F = 10, X = 14;
  // The dimmed text colours of palette 3, which the labelled textures give as 1036.
  const std::uint16_t dimmed = textures.builtinSets[kPaletteId][shade_entry::kDimmedText];
  EXPECT_EQ(dimmed, 1036);
  const std::vector<Placed> expected{
      {"glyph-24-72", 24, 72, X, 2, dimmed},  {"glyph-32-72", 32, 72, F, 27, dimmed},
      {"glyph-40-72", 40, 72, F, 24, dimmed}, {"glyph-48-72", 48, 72, F, 29, dimmed},
      {"glyph-56-72", 56, 72, F, 10, dimmed}, {"glyph-64-72", 64, 72, F, 29, dimmed},
      {"glyph-72-72", 72, 72, F, 18, dimmed}, {"glyph-80-72", 80, 72, F, 23, dimmed},
      {"glyph-88-72", 88, 72, F, 16, dimmed}, {"glyph-96-72", 96, 72, X, 3, dimmed},
  };
  EXPECT_EQ(placed(note), expected);
  // Every note glyph is drawn at the glyph depth.
  for (travune::Sprite const& s : note) EXPECT_EQ(s.z, kGlyphZ) << s.key;
}

// Sprites of a composed frame's layer 1, which at() requires to exist.
std::vector<travune::Sprite> spritesOf(travune::Frame const& frame) {
  auto const& span = std::get<travune::SpriteSpan>(frame.layers.at(1).content).sprites;
  return {span.begin(), span.end()};
}

// The settings pages over a hosted screen with sprites of its own: the
// item markers on their rows and a few more.
class SettingsPagesFrame : public SettingsMenuOverlays {
 protected:
  // Tile map 0 cycles through 40 to 239 (i % 200 + 40), so every value fits a byte. The state is
  // set to the settings pages, where both overlays are drawn.
  SettingsPagesFrame() {
    for (std::size_t i = 0; i < ctx->tileMaps[0].size(); ++i) {
      ctx->tileMaps[0][i] = static_cast<std::uint8_t>(i % 200 + 40);
    }
    ctx->state = states::kSettingsPages;
    for (std::size_t i = 0; i < 4; ++i) {
      ctx->oamEntries[i] = {static_cast<std::uint8_t>(56 + 24 * i), 16, 0x3A};
    }
    ctx->oamEntries[30] = {120, 100, 88};
  }

  // Bundles the fixture's members with the context and textures in the order FrameSources takes
  // them. Each build reads their current values.
  FrameSources sources() const {
    return {settings, rotations, palettes, controls, *ctx, textures, travune::PadFamily::standard,
            9};
  }

  // The hosted screen's sprites alone: the frame without the settings
  // menu's overlays.
  std::vector<travune::Sprite> hostedSprites() const {
    // Clearing the two overlay builders leaves the composer to build the rest of the frame, which
    // gives the expected prefix of the full frame's sprites.
    SceneBuilders bare;
    bare.settingsPageArrows = nullptr;
    bare.rotatingNote = nullptr;
    FrameComposer composer(bare);
    return spritesOf(composer.build(sources()));
  }

  CustomRotations rotations;
  CustomPalettes palettes;
  Controls controls;
  std::unique_ptr<systems::GameContext> ctx = std::make_unique<systems::GameContext>();
};

// For each case the frame must raise no validation warnings. Its sprites must be the hosted ones,
// then the page arrows, then the note when shown, all in the palette paletteIdForState picks for
// the state.
TEST_F(SettingsPagesFrame, IsValidWithThePageArrowsThenTheNoteAfterTheHostedSprites) {
  struct Case {
    std::uint8_t item;
    std::uint8_t rotation;
    std::vector<std::string> arrows;
    bool note;
  };
  const Case cases[] = {
      {0, 1, {"settings-page-down"}, true},
      {1, 4, {"settings-page-down"}, true},
      {3, 0, {"settings-page-down"}, false},
      {5, 2, {"settings-page-up", "settings-page-down"}, false},
      {8, 3, {"settings-page-up", "settings-page-down"}, false},
      {12, 1, {"settings-page-up"}, false},
  };
  // One composer is reused across cases, so each build must depend only on the sources passed to
  // it.
  FrameComposer composer;
  for (Case const& c : cases) {
    ctx->settingsItem = c.item;
    settings.rotation = c.rotation;
    const std::string what = "item " + std::to_string(c.item);
    const std::uint8_t paletteId = paletteIdForState(settings, *ctx);
    const travune::Frame frame = composer.build(sources());
    EXPECT_EQ(validationWarnings(frame), std::vector<std::string>{}) << what;

    const std::vector<travune::Sprite> hosted = hostedSprites();
    ASSERT_FALSE(hosted.empty());
    std::vector<travune::Sprite> expected = hosted;
    const std::vector<travune::Sprite> arrows = settingsPageArrows(c.item, textures, paletteId);
    EXPECT_EQ(keysOf(arrows), c.arrows) << what;
    expected.insert(expected.end(), arrows.begin(), arrows.end());
    if (c.note) {
      const std::vector<travune::Sprite> note =
          layoutDimmedText("(rotating)", 24, 72, 8, textures, paletteId);
      expected.insert(expected.end(), note.begin(), note.end());
    }
    EXPECT_EQ(placed(spritesOf(frame)), placed(expected)) << what;
  }
}

// With rotation 1 set, every other state must draw neither page arrows nor any glyph sprite on
// layer 1.
TEST_F(SettingsPagesFrame, OnlyThePagesShowTheArrowsAndTheNote) {
  settings.rotation = 1;
  FrameComposer composer;
  for (GameState state : {states::kSettingsSetup, states::kSettingsQuestionSetup,
                          states::kSettingsQuestion, states::kTitleMenu, states::kPlay}) {
    ctx->state = state;
    for (travune::Sprite const& s : spritesOf(composer.build(sources()))) {
      EXPECT_FALSE(s.key.starts_with("settings-page")) << s.key << " in state " << int(state);
      EXPECT_FALSE(s.key.starts_with("glyph-")) << s.key << " in state " << int(state);
    }
  }
}

}  // namespace
}  // namespace vastrel::render
