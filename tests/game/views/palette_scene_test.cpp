/*
 * Tests the palette settings screen that buildPaletteScene makes from the fixture's settings,
 * custom palettes, blink flag and labelled textures. The tests check its two layers, the value row
 * and the arrows that show or hide around it, the swatch regions, the piece sprites, the blinking
 * cursor, and that the frame checks log nothing. Each test first changes `settings` or `palettes`,
 * then calls `build`. It reads the content layer back as text in a given palette and compares that
 * text with `paletteScreen`, which lays the fixed rows and the value row over the scene screen.
 */
#include "game/views/palette_scene.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/frame_validation.hpp"
#include "game/views/colour_swatches.hpp"
#include "game/views/frame_primitives.hpp"
#include "game/views/block_art.hpp"
#include "scene_screen.hpp"
#include "support/sdl_log_capture.hpp"
#include "views_fixtures.hpp"

namespace vastrel::render {
namespace {

using test::cells;
using test::overlay;

constexpr ShadeRamp kRampA = opaqueShadeRamp(0x101010, 0x404040, 0x808080, 0xC0C0C0, 0);
constexpr ShadeRamp kRampB = opaqueShadeRamp(0x200000, 0x600000, 0xA00000, 0xE00000, 1);

class PaletteScene : public testing::Test {
 protected:
  // Slot numbers count from 1, so slot 4 is stored at `slots[3]`. The leading 1 marks the slot as
  // used, which is what the arrow cases depend on.
  void useSlot(std::uint8_t slot, ShadeRamp const& ramp) { palettes.slots[slot - 1] = {1, ramp}; }

  // The blink flag defaults to on, so the cursor is drawn unless a test turns it off.
  std::vector<travune::Layer> build(bool blinkOn = true) {
    return buildPaletteScene(settings, palettes, blinkOn, textures);
  }

  Settings settings;
  CustomPalettes palettes;
  GameTextures textures = test::labelledTextures();
};

// The screen with the value row given (text row 5, from column 3 on).
std::vector<std::string> paletteScreen(std::string const& valueRow, bool cursor = true) {
  // Row 1 holds the up arrows and row 2 the title. Row 5 holds the value row, with a "-" cursor at
  // column 1 only while blinking is on, and row 16 holds the down arrows; `cells(n, text)` puts
  // the text at column n.
  return test::sceneScreen({{1, cells(10, "^")},
                            {2, cells(6, "palette")},
                            {5, overlay(cursor ? cells(1, "-") : cells(0, ""), valueRow)},
                            {16, cells(10, "v")}});
}

// A built-in index is drawn in its own palette, clamped to 79: 200 reads as 79 and shows "80". A
// custom choice is drawn in palette 80. The left arrow is dropped at built-in 0. The right arrow
// is dropped at 79, or at the last used slot, unless a later slot is used. A custom ramp that
// matches no used slot shows a bare "c".
TEST_F(PaletteScene, TheValueAndItsArrowsFollowTheChoice) {
  struct Case {
    const char* what;
    std::uint8_t paletteIndex;
    std::uint8_t custom;
    std::vector<std::uint8_t> usedSlots;  // each holding ramp A, but slot 4 ramp B
    bool workingIsSlotFour;
    std::uint8_t drawnWith;
    std::string value;  // from column 13: the left arrow, the value, the right arrow
  };
  const Case cases[] = {
      {"built-in 0", 0, 0, {}, false, 0, "  1   >"},
      {"built-in 41", 41, 0, {}, false, 41, "< 42  >"},
      {"built-in 79, no slot used", 79, 0, {}, false, 79, "< 80"},
      {"built-in 79, a slot used", 79, 0, {7}, false, 79, "< 80  >"},
      {"an index past 79 reads as 79", 200, 0, {}, false, 79, "< 80"},
      {"custom slot 4, the last used", 0, 1, {2, 4}, true, 80, "< c04"},
      {"custom slot 4, slot 9 used too", 0, 1, {4, 9}, true, 80, "< c04 >"},
      {"custom, in no used slot", 0, 1, {3}, false, 80, "< c   >"},
      {"custom, no slot used", 0, 1, {}, false, 80, "< c"},
  };
  for (Case const& c : cases) {
    settings = Settings{};
    settings.paletteIndex = c.paletteIndex;
    settings.customPalette = c.custom;
    palettes = CustomPalettes{};
    // Every used slot gets ramp A, except slot 4, which gets ramp B. So only slot 4 can match a
    // working ramp of B.
    for (std::uint8_t slot : c.usedSlots) useSlot(slot, slot == 4 ? kRampB : kRampA);
    // Any other working ramp matches no slot, which is why the "custom" cases without slot 4 show
    // "c" and no number.
    palettes.working = c.workingIsSlotFour ? kRampB : opaqueShadeRamp(1, 2, 3, 4, 0);

    const std::vector<travune::Layer> layers = build();
    ASSERT_EQ(layers.size(), 2u) << c.what;
    // `drawnWith` is the palette the text is read in. Text read in the wrong palette would not
    // match, so this also checks which palette the scene chose.
    EXPECT_EQ(test::sceneText(test::layerSprites(layers[1]), textures, c.drawnWith),
              paletteScreen(overlay(cells(3, "palette"), cells(13, c.value))))
        << c.what;
    // The backdrop grid is drawn in the same palette as the text; its first cell is compared with
    // the first cell of a blank grid in that palette.
    const auto& grid = std::get<travune::TileGrid>(layers[0].content);
    EXPECT_EQ(grid.cells[0].palette, makeBlankGrid(textures, c.drawnWith)[0].palette) << c.what;
  }
}

// Slot 9 holds the same ramp B as slot 4. Naming slot 4 alone counts, so the screen reads "< c04"
// with no right arrow, as it does when slot 4 is the last used slot.
TEST_F(PaletteScene, NoArrowLeadsToASlotHoldingAnEarlierSlotsPalette) {
  useSlot(4, kRampB);
  useSlot(9, kRampB);  // a step there would name slot 4 again
  settings.customPalette = 1;
  palettes.working = kRampB;
  const std::vector<travune::Layer> layers = build();
  EXPECT_EQ(test::sceneText(test::layerSprites(layers[1]), textures, 80),
            paletteScreen(overlay(cells(3, "palette"), cells(13, "< c04"))));
}

// With built-in index 23, the content layer sits at z 10, above the backdrop at z 0. Only the
// content layer carries regions.
TEST_F(PaletteScene, LayersPiecesSwatchAndKeys) {
  settings.paletteIndex = 23;
  const std::vector<travune::Layer> layers = build();
  ASSERT_EQ(layers.size(), 2u);
  EXPECT_EQ(layers[0].key, "palette-backdrop");
  EXPECT_EQ(layers[0].z, 0);
  EXPECT_TRUE(layers[0].regions.empty());
  EXPECT_EQ(layers[1].key, "palette-content");
  EXPECT_EQ(layers[1].z, 10);

  // The swatch: the palette's four colours as regions of the content layer.
  const std::vector<travune::Region> swatch = paletteSwatch(textures, 23);
  // Each of the four swatch regions must match `paletteSwatch` for the same palette, in its first
  // point's x and in its first effect's red and green.
  ASSERT_EQ(layers[1].regions.size(), 4u);
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(layers[1].regions[k].name, "palette-swatch" + std::to_string(k));
    EXPECT_EQ(layers[1].regions[k].shape.points[0].x, swatch[k].shape.points[0].x);
    EXPECT_EQ(layers[1].regions[k].effects.at(0).color.r, swatch[k].effects.at(0).color.r);
    EXPECT_EQ(layers[1].regions[k].effects.at(0).color.g, swatch[k].effects.at(0).color.g);
  }

  // The pieces and the up and down arrows, drawn in the palette too.
  std::vector<travune::Sprite> pieces;
  std::vector<std::string> arrows;
  for (travune::Sprite const& s : test::layerSprites(layers[1])) {
    // `rfind` from position 0 is a prefix test, so this gathers every sprite whose key begins with
    // "palette-piece".
    if (s.key.rfind("palette-piece", 0) == 0) pieces.push_back(s);
    if (s.key == "palette-up" || s.key == "palette-down") {
      arrows.push_back(s.key);
      // The up and down arrows sit at z 100, above the other content sprites.
      EXPECT_EQ(s.z, 100);
    }
  }
  // The pieces must come in the same order as `pieceGallery` gives them, with the same keys,
  // places and palette 23.
  const std::vector<travune::Sprite> gallery = pieceGallery("palette-piece", textures, 23);
  ASSERT_EQ(pieces.size(), gallery.size());
  for (std::size_t i = 0; i < gallery.size(); ++i) {
    EXPECT_EQ(pieces[i].key, gallery[i].key);
    EXPECT_EQ(pieces[i].x, gallery[i].x);
    EXPECT_EQ(pieces[i].y, gallery[i].y);
    EXPECT_EQ(pieces[i].palette, gallery[i].palette);
  }
  // The up arrow comes before the down arrow in the sprite order.
  EXPECT_EQ(arrows, (std::vector<std::string>{"palette-up", "palette-down"}));
}

TEST_F(PaletteScene, TheCursorBlinksAloneEverythingElseStays) {
  const std::vector<travune::Sprite> on = test::layerSprites(build(true)[1]);
  const std::vector<travune::Sprite> off = test::layerSprites(build(false)[1]);
  // Turning the blink off removes exactly one sprite, the cursor. The rest of the text is
  // unchanged, as the cursor-less screen shows.
  EXPECT_EQ(on.size(), off.size() + 1);
  EXPECT_EQ(test::sceneText(off, textures, 0),
            paletteScreen(overlay(cells(3, "palette"), cells(13, "  1   >")), false));
}

// Slots 1 and 99 are used and a custom flag and built-in index are set for each case, so the
// arrows and values at both ends of the slot range are drawn. The working ramp is B only at index
// 40.
TEST_F(PaletteScene, EveryFramePassesTheFrameChecks) {
  useSlot(1, kRampA);
  useSlot(99, kRampB);
  for (std::uint8_t custom : {0, 1}) {
    for (std::uint8_t index : {0, 40, 79}) {
      settings.customPalette = custom;
      settings.paletteIndex = index;
      palettes.working = index == 40 ? kRampB : kRampA;
      // A fresh capture for each case keeps one case's log entries out of the next. Any entry
      // written while the frame checks run fails the case.
      test::SdlLogCapture log;
      travune::Frame frame;
      frame.layers = build();
      travune::layerDrawOrder(frame.layers);
      travune::validateSpriteKeys(frame.layers);
      EXPECT_TRUE(log.entries().empty()) << "custom " << int{custom} << " index " << int{index};
    }
  }
}

}  // namespace
}  // namespace vastrel::render
