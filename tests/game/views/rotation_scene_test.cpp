/*
 * Checks buildRotationScene. It turns the screen state, the settings and the custom rotation slots
 * into two layers: a tile-grid backdrop, and a sprite layer that holds either the menu content
 * with its colour strips or the preview. The fixture holds these inputs. Each test edits them,
 * calls build(), and reads the content layer back as text lines, arrow positions or regions. The
 * tests also cover the rotation label, blinking, palette choice and frame validation.
 */
#include "game/views/rotation_scene.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/render/frame_validation.hpp"
#include "game/rotation_presets_table.hpp"
#include "game/views/frame_primitives.hpp"
#include "game/views/rotation_level_grid.hpp"
#include "game/views/view_widgets.hpp"
#include "scene_screen.hpp"
#include "sprite_text.hpp"
#include "support/sdl_log_capture.hpp"
#include "views_fixtures.hpp"

namespace vastrel::render {
namespace {

using test::SpriteLine;
using Lines = std::vector<SpriteLine>;

// The red byte grows with n and the green byte with the level, so each n gives a different
// rotation and each level different colours. For n 7 at level 2, the first colour is 0x070200.
RotationRamps rotationFor(std::uint8_t n) {
  RotationRamps ramps;
  for (std::size_t level = 0; level < kRotationLevels; ++level) {
    ramps[level] =
        opaqueShadeRamp(0x010000u * n + 0x100u * level, 0x203040 + level, 0x506070, 0x8090A0, 0);
  }
  return ramps;
}

// Starts from the blank name and overwrites its leading characters with the text.
RotationName nameOf(std::string_view text) {
  RotationName name = kBlankRotationName;
  std::copy(text.begin(), text.end(), name.begin());
  return name;
}

class RotationScene : public testing::Test {
 protected:
  // Slot numbers count from 1. The slot is marked used and gets the name and ramps given.
  void useSlot(std::uint8_t slot, RotationRamps const& ramps, std::string_view name = "") {
    rotations->slots[slot - 1] = {1, nameOf(name), ramps};
  }

  std::vector<travune::Layer> build(bool blinkOn = true) {
    return buildRotationScene(state, settings, *rotations, blinkOn, textures);
  }
  // Layer 1 must be the menu content. Its text is read in effectivePaletteIndex(settings), the
  // palette the screen is drawn in.
  Lines contentLines(bool blinkOn = true) {
    const std::vector<travune::Layer> layers = build(blinkOn);
    EXPECT_EQ(layers.at(1).key, "rotation-content");
    return test::spriteLines(test::layerSprites(layers.at(1)), textures,
                             effectivePaletteIndex(settings));
  }
  // Maps each non-glyph sprite's key to its position, so the order of the arrows does not matter.
  // A repeated key keeps the last position.
  std::map<std::string, std::pair<std::int32_t, std::int32_t>> arrows() {
    std::map<std::string, std::pair<std::int32_t, std::int32_t>> found;
    for (travune::Sprite const& s : test::layerSprites(build()[1])) {
      if (!s.key.starts_with("glyph-")) found[s.key] = {s.x, s.y};
    }
    return found;
  }

  RotationScreenState state{1, 0, 0};
  Settings settings;
  std::unique_ptr<CustomRotations> rotations = std::make_unique<CustomRotations>();
  GameTextures textures = test::labelledTextures();
};

// Byte 8 is settings.rotation. Values 0 to 3 read "off", "hotter", "colder" and "rainbow", and 5
// or 255 read empty. Value 4 takes the name of the first used slot whose ramps match the working
// rotation, or "C07" for unnamed slot 7, or "C" when no slot matches.
TEST_F(RotationScene, TheLabelNamesTheChosenRotation) {
  useSlot(7, rotationFor(7));
  useSlot(8, rotationFor(8), "dusk");
  useSlot(9, rotationFor(9), "abcdefg");
  // Slot 10 repeats slot 8's ramps, and the expected "dusk" shows that the earlier slot names
  // them.
  useSlot(10, rotationFor(8), "later");  // as slot 8: named by slot 8
  struct Case {
    std::uint8_t byte8;
    std::uint8_t workingFrom;  // a rotation number, 0: grey
    std::string label;
  };
  for (Case const& c :
       {Case{0, 0, "off"}, Case{1, 0, "hotter"}, Case{2, 7, "colder"}, Case{3, 0, "rainbow"},
        Case{4, 7, "C07"}, Case{4, 8, "dusk"}, Case{4, 9, "abcdefg"}, Case{4, 3, "C"},
        Case{4, 0, "C"}, Case{5, 7, ""}, Case{255, 7, ""}}) {
    settings.rotation = c.byte8;
    // A working value of 0 stands for kGreyRotation, which matches none of the slots used here.
    rotations->working = c.workingFrom == 0 ? kGreyRotation : rotationFor(c.workingFrom);
    EXPECT_EQ(rotationChoiceLabel(settings, *rotations), c.label)
        << "byte 8 = " << int{c.byte8} << ", working " << int{c.workingFrom};
  }
}

// The "- " cursor prefix starts at x 8 and pushes its line's text to x 24. In the off phase the
// text stays at x 24 but the cursor is gone, and on row 0 the cursor moves to "edit rotation" at y
// 80.
TEST_F(RotationScene, TheScreenShowsTheTitleTheLevelsTheRowsAndTheChoice) {
  settings.rotation = 3;
  EXPECT_EQ(contentLines(), (Lines{{16, 16, "palette rotation"},
                                   {12, 32, "0   1   2   3   4"},
                                   {12, 56, "5   6   7   8   9"},
                                   {24, 80, "edit rotation"},
                                   {8, 96, "- rotation rainbow"}}));
  state.row = 0;
  EXPECT_EQ(contentLines(false), (Lines{{16, 16, "palette rotation"},
                                        {12, 32, "0   1   2   3   4"},
                                        {12, 56, "5   6   7   8   9"},
                                        {24, 80, "edit rotation"},
                                        {24, 96, "rotation rainbow"}}));
  EXPECT_EQ(contentLines(true)[3], (SpriteLine{8, 80, "- edit rotation"}));
}

// The left and right arrows flank the choice on y 96, and the down arrow leads to the row below.
// Off has only right, and rainbow has only left until a slot is used. A custom rotation shows
// right only when the rotation does not match the last used slot.
TEST_F(RotationScene, TheArrowsShowWhereAStepCanGo) {
  using Arrows = std::map<std::string, std::pair<std::int32_t, std::int32_t>>;
  const std::pair<std::int32_t, std::int32_t> left{88, 96};
  const std::pair<std::int32_t, std::int32_t> right{152, 96};
  const std::pair<std::int32_t, std::int32_t> down{80, 128};
  settings.rotation = 0;
  EXPECT_EQ(arrows(), (Arrows{{"rotation-right", right}, {"rotation-down", down}}));
  settings.rotation = 3;
  EXPECT_EQ(arrows(), (Arrows{{"rotation-left", left}, {"rotation-down", down}}))
      << "rainbow without used slots";
  useSlot(7, rotationFor(7));
  EXPECT_EQ(arrows(),
            (Arrows{{"rotation-left", left}, {"rotation-right", right}, {"rotation-down", down}}));
  settings.rotation = 4;
  rotations->working = rotationFor(7);
  EXPECT_EQ(arrows(), (Arrows{{"rotation-left", left}, {"rotation-down", down}}));
  rotations->working = rotationFor(2);  // matches no slot: reads "C"
  EXPECT_EQ(arrows(),
            (Arrows{{"rotation-left", left}, {"rotation-right", right}, {"rotation-down", down}}));
  // A later slot holding the same ramps as slot 7 leads nowhere new.
  useSlot(12, rotationFor(7));
  rotations->working = rotationFor(7);
  EXPECT_EQ(arrows(), (Arrows{{"rotation-left", left}, {"rotation-down", down}}));
  // The down arrow is drawn at depth 100 and the side arrows at depth 30.
  for (travune::Sprite const& s : test::layerSprites(build()[1])) {
    if (s.key == "rotation-down") {
      EXPECT_EQ(s.z, 100);
    } else if (s.key == "rotation-left" || s.key == "rotation-right") {
      EXPECT_EQ(s.z, 30);
    }
  }
}

// The forty strip regions live on the content layer in level-then-square order, and the backdrop
// layer carries no regions at all.
TEST_F(RotationScene, TheStripsShowEachLevelsColours) {
  auto expectStrips = [&](auto colourOf, const char* what) {
    const std::vector<travune::Layer> layers = build();
    const std::vector<travune::Region>& regions = layers[1].regions;
    ASSERT_EQ(regions.size(), 40u) << what;
    for (std::size_t level = 0; level < 10; ++level) {
      for (std::size_t k = 0; k < 4; ++k) {
        travune::Region const& r = regions[4 * level + k];
        const auto colour = colourOf(level, k);
        EXPECT_EQ(r.name, "rotation-level-" + std::to_string(level) + std::to_string(k)) << what;
        EXPECT_EQ(r.effects.at(0).color.r, colour[0]) << what << " " << r.name;
        EXPECT_EQ(r.effects.at(0).color.g, colour[1]) << what << " " << r.name;
        EXPECT_EQ(r.effects.at(0).color.b, colour[2]) << what << " " << r.name;
      }
    }
    EXPECT_TRUE(layers[0].regions.empty()) << what;
  };
  for (std::uint8_t preset : {1, 2, 3}) {
    settings.rotation = preset;
    // Presets are numbered from 1, so rotation 1 reads rotationPresetTables[0].
    expectStrips([&](std::size_t level,
                     std::size_t k) { return rotationPresetTables[preset - 1][level].colours[k]; },
                 "a built-in rotation");
  }
  settings.rotation = 4;
  rotations->working = rotationFor(5);
  expectStrips([&](std::size_t level, std::size_t k) { return rotationFor(5)[level].colours[k]; },
               "the custom rotation, in no slot");
  // Off: the screen's own palette on every level, built-in or custom.
  settings.rotation = 0;
  settings.paletteIndex = 41;
  expectStrips([&](std::size_t, std::size_t k) { return shadeRampFor(textures, 41)[k]; },
               "off, built-in 41");
  settings.customPalette = 1;
  textures.customRamp = opaqueShadeRamp(0x123456, 0x234567, 0x345678, 0x456789, 0);
  expectStrips([&](std::size_t, std::size_t k) { return textures.customRamp.colours[k]; },
               "off, the custom palette");
}

// With the rotation off, the preview uses the same palette id as the screen: 23 built-in or 80
// custom. With a rotation chosen, the preview uses 81 whichever palette the screen uses.
TEST_F(RotationScene, TheScreenIsInTheSettingsPaletteAndThePreviewInTheRotationSet) {
  struct Case {
    const char* what;
    std::uint8_t rotation;
    std::uint8_t custom;
    std::uint8_t screen;   // E
    std::uint8_t preview;  // R
  };
  const Case cases[] = {
      {"off, built-in", 0, 0, 23, 23},
      {"off, custom", 0, 1, 80, 80},
      {"hotter, built-in", 1, 0, 23, 81},
      {"custom rotation, custom palette", 4, 1, 80, 81},
  };
  for (Case const& c : cases) {
    settings.rotation = c.rotation;
    settings.customPalette = c.custom;
    settings.paletteIndex = 23;
    state.preview = 0;
    std::vector<travune::Layer> layers = build();
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[0].key, "rotation-backdrop");
    // Cell 21 is column 1 of row 1 in a 20-wide grid.
    EXPECT_EQ(std::get<travune::TileGrid>(layers[0].content).cells[21].palette,
              makeBlankGrid(textures, c.screen)[21].palette)
        << c.what;
    for (travune::Sprite const& s : test::layerSprites(layers[1])) {
      // glyph-16-16 is the first letter of the title at (16, 16), drawn in the screen's palette.
      if (s.key == "glyph-16-16") {
        EXPECT_EQ(s.palette, layoutPlainText("p", 0, 0, 8, textures, c.screen)[0].palette)
            << c.what;
      }
    }

    // The preview shows level 6 over the border grid, with the title, the panel and the level
    // selector at (48, 128), all in the preview's palette, in that order.
    state.preview = 1;
    state.previewLevel = 6;
    layers = build(false);
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[0].key, "rotation-backdrop");
    EXPECT_EQ(layers[0].z, 0);
    const auto& grid = std::get<travune::TileGrid>(layers[0].content);
    const std::vector<travune::TileCell> border = makeBorderGrid(textures, c.preview);
    // Spot checks the grid's first and last cells, the end of row 0 and the start of row 1.
    for (std::size_t i : {0u, 19u, 20u, 21u, 359u}) {
      EXPECT_EQ(grid.cells[i].tile, border[i].tile) << c.what << " cell " << i;
      EXPECT_EQ(grid.cells[i].palette, border[i].palette) << c.what << " cell " << i;
    }
    EXPECT_EQ(layers[1].key, "rotation-preview");
    EXPECT_EQ(layers[1].z, 10);
    EXPECT_TRUE(layers[1].regions.empty());
    std::vector<travune::Sprite> expected =
        layoutPlainText("palette rotation", 16, 16, 8, textures, c.preview);
    for (auto const& part :
         {palettePreviewPanel(textures, c.preview),
          levelSelector("rotation-preview-level", 6, 48, 128, textures, c.preview)}) {
      expected.insert(expected.end(), part.begin(), part.end());
    }
    const std::vector<travune::Sprite> got = test::layerSprites(layers[1]);
    ASSERT_EQ(got.size(), expected.size()) << c.what;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].key, expected[i].key) << c.what;
      EXPECT_EQ(got[i].x, expected[i].x) << c.what << " " << got[i].key;
      EXPECT_EQ(got[i].y, expected[i].y) << c.what << " " << got[i].key;
      EXPECT_EQ(got[i].tile, expected[i].tile) << c.what << " " << got[i].key;
      EXPECT_EQ(got[i].palette, expected[i].palette) << c.what << " " << got[i].key;
    }
  }
}

// Turning the blink on adds exactly one sprite, the cursor glyph beside row 0's line at y 80 or
// row 1's line at y 96.
TEST_F(RotationScene, OnlyTheCursorBlinks) {
  for (std::uint8_t row : {0, 1}) {
    state.row = row;
    const std::vector<travune::Sprite> on = test::layerSprites(build(true)[1]);
    const std::vector<travune::Sprite> off = test::layerSprites(build(false)[1]);
    ASSERT_EQ(on.size(), off.size() + 1);
    std::set<std::string> offKeys;
    for (travune::Sprite const& s : off) offKeys.insert(s.key);
    for (travune::Sprite const& s : on) {
      if (!offKeys.contains(s.key)) {
        EXPECT_EQ(s.key, row == 0 ? "glyph-8-80" : "glyph-8-96");
      }
    }
  }
}

// Tries every rotation value from 0 to 5, including 5, which names no rotation. The working
// rotation matches named slot 3, unnamed slot 99, or no slot. The preview is off and on, and the
// row alternates with working % 2. Nothing may be logged through SDL, and region names must be
// unique across all layers.
TEST_F(RotationScene, EveryFramePassesTheFrameChecks) {
  useSlot(3, rotationFor(3), "abcdefg");
  useSlot(99, rotationFor(99));
  for (std::uint8_t rotation = 0; rotation <= 5; ++rotation) {
    for (std::uint8_t working : {3, 99, 50}) {
      for (std::uint8_t preview : {0, 1}) {
        settings.rotation = rotation;
        rotations->working = rotationFor(working);
        state = {static_cast<std::uint8_t>(working % 2), preview, 9};
        test::SdlLogCapture log;
        travune::Frame frame;
        frame.layers = build();
        travune::layerDrawOrder(frame.layers);
        travune::validateSpriteKeys(frame.layers);
        EXPECT_TRUE(log.entries().empty()) << int{rotation} << " " << int{working};
        std::set<std::string> names;
        for (travune::Layer const& layer : frame.layers) {
          for (travune::Region const& r : layer.regions) EXPECT_TRUE(names.insert(r.name).second);
        }
      }
    }
  }
}

}  // namespace
}  // namespace vastrel::render
