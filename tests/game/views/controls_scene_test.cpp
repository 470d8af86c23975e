/*
 * Checks the controls screen. keyLabel and padButtonLabel turn bindings into the short labels on
 * screen. buildControlsScene turns the five screen bytes (row, column, capturing, question,
 * answer), the bindings and the pad family into a backdrop layer and a content layer. The fixture
 * reads the content layer back as rows of text, so each expectation is a picture of the screen
 * with '-' marking the cursor. The last test runs every screen state through the draw-order and
 * sprite-key checks, which must log nothing.
 */
#include "game/views/controls_scene.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/frame_validation.hpp"
#include "game/controls_model.hpp"
#include "game/controls_table.hpp"
#include "game/views/frame_primitives.hpp"
#include "scene_screen.hpp"
#include "support/sdl_log_capture.hpp"
#include "views_fixtures.hpp"

namespace vastrel::render {
namespace {

using test::cells;
using test::layerSprites;
using test::overlay;
using test::sceneScreen;
using travune::PadFamily;

// Palette id the scene is built with; the same id is passed to the text readback.
constexpr std::uint8_t kPalette = 12;

TEST(KeyLabels, LettersDigitsKeypadFunctionKeysNamedKeysAndTheRest) {
  struct Case {
    std::int32_t scancode;
    const char* label;
  };
  // Letters, digits, keypad digits and function keys run on consecutive codes: 4 is a and 29 is z,
  // 30 to 38 are 1 to 9 with 39 as 0, 89 to 97 are kp1 to kp9 with 98 as kp0, and 58 to 69 are f1
  // to f12. Named keys follow, then the numeric fallback, which also covers 0, negatives and codes
  // far past the named ones.
  const Case cases[] = {
      {4, "a"},
      {27, "x"},
      {29, "z"},
      {30, "1"},
      {38, "9"},
      {39, "0"},
      {89, "kp1"},
      {97, "kp9"},
      {98, "kp0"},
      {58, "f1"},
      {66, "f9"},
      {69, "f12"},
      {40, "enter"},
      {41, "esc"},
      {42, "bksp"},
      {43, "tab"},
      {44, "space"},
      {45, "-"},
      {55, "."},
      {82, "up"},
      {81, "down"},
      {80, "left"},
      {79, "right"},
      {225, "lshft"},
      {229, "rshft"},
      {224, "lctrl"},
      {228, "rctrl"},
      {226, "lalt"},
      {230, "ralt"},
      {227, "lmeta"},
      {231, "rmeta"},
      {57, "caps"},
      {73, "ins"},
      {76, "del"},
      {74, "home"},
      {77, "end"},
      {75, "pgup"},
      {78, "pgdn"},
      {88, "kpent"},
      {99, "kp."},
      {86, "kp-"},
      {87, "kpadd"},
      {85, "kpmul"},
      {84, "kpdiv"},
      // Everything else is "k" and the number.
      {3, "k3"},
      {0, "k0"},
      {46, "k46"},
      {70, "k70"},
      {100, "k100"},
      {511, "k511"},
      {-7, "k-7"},
  };
  for (Case const& c : cases) EXPECT_EQ(keyLabel(c.scancode), c.label) << c.scancode;
}

TEST(PadButtonLabels, EachFamilyNamesItsButtons) {
  // Per code: PlayStation, Nintendo, and every other family.
  struct Row {
    const char* playStation;
    const char* nintendo;
    const char* other;
  };
  // Nintendo swaps a with b and x with y on codes 0 to 3. Codes 12 to 17 carry names specific to
  // each family, while codes 4 to 11 and 18 to 29 read the same everywhere.
  const Row table[30] = {
      {"a", "b", "a"},
      {"b", "a", "b"},
      {"x", "y", "x"},
      {"y", "x", "y"},
      {"a", "a", "a"},
      {"b", "b", "b"},
      {"x", "x", "x"},
      {"y", "y", "y"},
      {"up", "up", "up"},
      {"down", "down", "down"},
      {"left", "left", "left"},
      {"right", "right", "right"},
      {"l1", "l", "lb"},
      {"r1", "r", "rb"},
      {"l2", "zl", "lt"},
      {"r2", "zr", "rt"},
      {"l3", "ls", "ls"},
      {"r3", "rs", "rs"},
      {"start", "start", "start"},
      {"selct", "selct", "selct"},
      {"home", "home", "home"},
      {"share", "share", "share"},
      {"lsup", "lsup", "lsup"},
      {"lsdn", "lsdn", "lsdn"},
      {"lslft", "lslft", "lslft"},
      {"lsrgt", "lsrgt", "lsrgt"},
      {"rsup", "rsup", "rsup"},
      {"rsdn", "rsdn", "rsdn"},
      {"rslft", "rslft", "rslft"},
      {"rsrgt", "rsrgt", "rsrgt"},
  };
  for (std::uint8_t code = 0; code < 30; ++code) {
    Row const& row = table[code];
    EXPECT_EQ(padButtonLabel(code, PadFamily::playStation), row.playStation) << int{code};
    EXPECT_EQ(padButtonLabel(code, PadFamily::nintendo), row.nintendo) << int{code};
    // Xbox, standard and other all share the third column.
    for (PadFamily other : {PadFamily::other, PadFamily::xbox, PadFamily::standard}) {
      EXPECT_EQ(padButtonLabel(code, other), row.other)
          << int{code} << " family " << static_cast<int>(other);
    }
  }
  // Codes from 30 up have no label in the families tried: the empty string.
  for (std::uint8_t code : {30, 31, 200, 255}) {
    EXPECT_EQ(padButtonLabel(code, PadFamily::standard), "") << int{code};
    EXPECT_EQ(padButtonLabel(code, PadFamily::nintendo), "") << int{code};
  }
}

class ControlsScene : public testing::Test {
 protected:
  // Builds from the fixture's bindings and textures, with blink on and the standard family unless
  // a test passes others.
  std::vector<travune::Layer> build(ControlsScreenBytes screen, bool blinkOn = true,
                                    PadFamily family = PadFamily::standard) {
    return buildControlsScene(screen, controls, family, blinkOn, textures, kPalette);
  }

  // Reads the second, content, layer back as text rows, after checking there are exactly two
  // layers.
  std::vector<std::string> shown(std::vector<travune::Layer> const& layers) {
    EXPECT_EQ(layers.size(), 2u);
    const std::vector<travune::Sprite> sprites = layerSprites(layers.at(1));
    return test::sceneText(sprites, textures, kPalette);
  }

  // The table as the defaults show it on a standard pad, no cursor.
  static std::vector<std::string> defaultTable() {
    // Text row 2 is the title and 4 the column heads. Rows 5 to 12 hold the eight actions, with
    // the name at column 1, the key at 9 and the pad at 15. Row 14 is the restore button, in
    // capitals while the defaults are in place.
    return sceneScreen({
        {2, cells(6, "controls")},
        {4, overlay(cells(9, "key"), cells(15, "pad"))},
        {5, overlay(overlay(cells(1, "up"), cells(9, "up")), cells(15, "up"))},
        {6, overlay(overlay(cells(1, "down"), cells(9, "down")), cells(15, "down"))},
        {7, overlay(overlay(cells(1, "left"), cells(9, "left")), cells(15, "left"))},
        {8, overlay(overlay(cells(1, "right"), cells(9, "right")), cells(15, "right"))},
        {9, overlay(overlay(cells(1, "a"), cells(9, "x")), cells(15, "a"))},
        {10, overlay(overlay(cells(1, "b"), cells(9, "z")), cells(15, "b"))},
        {11, overlay(overlay(cells(1, "start"), cells(9, "enter")), cells(15, "start"))},
        {12, overlay(overlay(cells(1, "select"), cells(9, "bksp")), cells(15, "selct"))},
        {14, cells(3, "RESTORE DEFAULTS")},
    });
  }

  // Each test starts from the default bindings and may change them freely.
  Controls controls = defaultControls;
  GameTextures textures = test::labelledTextures();
};

TEST_F(ControlsScene, TheTableOfTheDefaultsWithTheCursorOnTheFirstKey) {
  // All bytes zero puts the cursor on the first row's key column, with no capture and no question.
  const std::vector<travune::Layer> layers = build({0, 0, 0, 0, 0});
  ASSERT_EQ(layers.size(), 2u);
  EXPECT_EQ(layers[0].key, "controls-backdrop");
  EXPECT_EQ(layers[0].z, 0);
  const auto& grid = std::get<travune::TileGrid>(layers[0].content);
  const std::vector<travune::TileCell> blank = makeBlankGrid(textures, kPalette);
  ASSERT_EQ(grid.cells.size(), blank.size());
  for (std::size_t i = 0; i < blank.size(); ++i) {
    EXPECT_EQ(grid.cells[i].tile, blank[i].tile);
    EXPECT_EQ(grid.cells[i].palette, blank[i].palette);
  }
  EXPECT_EQ(layers[1].key, "controls-content");
  EXPECT_EQ(layers[1].z, 10);
  EXPECT_TRUE(layers[1].regions.empty());

  std::vector<std::string> expected = defaultTable();
  // The cursor takes the column just before the key label: text column 8 of text row 5.
  expected[5][8] = '-';
  EXPECT_EQ(shown(layers), expected);
}

TEST_F(ControlsScene, TheCursorFollowsRowAndColumnAndBlinks) {
  struct Case {
    std::uint8_t row;
    std::uint8_t column;
    std::size_t textRow;
    std::size_t textColumn;
  };
  // Action row r maps to text row 5 + r, and column 0 to text column 8 and column 1 to 14, so row
  // 3 column 0 lands at (8, 8). Row 8 is the restore button, whose cursor sits at text column 1
  // whichever column is chosen.
  const Case cases[] = {{0, 1, 5, 14}, {3, 0, 8, 8}, {7, 1, 12, 14}, {8, 0, 14, 1}, {8, 1, 14, 1}};
  for (Case const& c : cases) {
    std::vector<std::string> expected = defaultTable();
    expected[c.textRow][c.textColumn] = '-';
    EXPECT_EQ(shown(build({c.row, c.column, 0, 0, 0})), expected)
        << "row " << int{c.row} << " column " << int{c.column};
    // With blink off the cursor disappears and nothing else on the table changes.
    EXPECT_EQ(shown(build({c.row, c.column, 0, 0, 0}, false)), defaultTable())
        << "blinked off, row " << int{c.row};
  }
}

TEST_F(ControlsScene, ACaptureShowsDotsThePromptAndAlwaysTheCursor) {
  std::vector<std::string> keyCapture = defaultTable();
  // Capturing replaces the binding being changed with dots right after the cursor, at column 8
  // here, and adds a two-line prompt on rows 16 and 17. Blink is off, yet the cursor still shows.
  keyCapture[7] = overlay(overlay(cells(1, "left"), cells(8, "-...")), cells(15, "left"));
  keyCapture[16] = cells(4, "press a key");
  keyCapture[17] = cells(4, "esc cancels");
  EXPECT_EQ(shown(build({2, 0, 1, 0, 0}, false)), keyCapture);

  std::vector<std::string> padCapture = defaultTable();
  // A pad capture puts the same dots at column 14 and asks for a button instead.
  padCapture[11] = overlay(overlay(cells(1, "start"), cells(9, "enter")), cells(14, "-..."));
  padCapture[16] = cells(3, "press a button");
  padCapture[17] = cells(4, "esc cancels");
  EXPECT_EQ(shown(build({6, 1, 1, 0, 0}, false)), padCapture);
}

TEST_F(ControlsScene, RestoreDefaultsIsDimmedOnlyWhileTheDefaultsAreInPlace) {
  ASSERT_TRUE(controlsAreDefault(controls));
  EXPECT_EQ(shown(build({0, 0, 0, 0, 0}, false))[14], cells(3, "RESTORE DEFAULTS"));
  ASSERT_TRUE(rebindKey(controls, 0, 26));  // up on W
  const std::vector<std::string> after = shown(build({0, 0, 0, 0, 0}, false));
  // Once any binding differs from the defaults the button label turns lowercase, and the new key
  // shows its label on the action's row (scancode 26 reads as w).
  EXPECT_EQ(after[14], cells(3, "restore defaults"));
  EXPECT_EQ(after[5], overlay(overlay(cells(1, "up"), cells(9, "w")), cells(15, "up")));
}

TEST_F(ControlsScene, PadLabelsFollowThePadFamily) {
  controls.bindings[4].padCode = 0;   // a on the bottom face button
  controls.bindings[5].padCode = 12;  // b on the left shoulder
  controls.bindings[6].padCode = 14;  // start on the left trigger
  controls.bindings[7].padCode = 30;  // past the last code: no label
  struct Case {
    PadFamily family;
    const char* a;
    const char* b;
    const char* start;
  };
  // Of codes 0, 12 and 14, code 0 differs only for Nintendo, where it reads b.
  const Case cases[] = {{PadFamily::standard, "a", "lb", "lt"},
                        {PadFamily::nintendo, "b", "l", "zl"},
                        {PadFamily::playStation, "a", "l1", "l2"}};
  for (Case const& c : cases) {
    const std::vector<std::string> text = shown(build({0, 0, 0, 0, 0}, false, c.family));
    EXPECT_EQ(text[9], overlay(overlay(cells(1, "a"), cells(9, "x")), cells(15, c.a)));
    EXPECT_EQ(text[10], overlay(overlay(cells(1, "b"), cells(9, "z")), cells(15, c.b)));
    EXPECT_EQ(text[11], overlay(overlay(cells(1, "start"), cells(9, "enter")), cells(15, c.start)));
    // A code with no label leaves the pad column blank, so row 12 shows only the name and the key.
    EXPECT_EQ(text[12], overlay(cells(1, "select"), cells(9, "bksp")));
  }
}

TEST_F(ControlsScene, TheOpenQuestionReplacesTheTable) {
  for (std::uint8_t answer : {0, 1}) {
    for (bool blinkOn : {true, false}) {
      // Question byte 1 swaps the content layer for a confirm layer. The answer byte moves the
      // cursor: column 4 before no for 0, column 10 before yes for 1.
      const std::vector<travune::Layer> layers = build({8, 0, 0, 1, answer}, blinkOn);
      ASSERT_EQ(layers.size(), 2u);
      EXPECT_EQ(layers[0].key, "controls-backdrop");
      EXPECT_EQ(layers[1].key, "controls-confirm");
      EXPECT_EQ(layers[1].z, 10);
      std::string answers = overlay(cells(6, "no"), cells(12, "yes"));
      if (blinkOn) answers[answer == 1 ? 10 : 4] = '-';
      EXPECT_EQ(test::sceneText(layerSprites(layers[1]), textures, kPalette),
                sceneScreen({{2, cells(2, "restore defaults")},
                             {5, cells(3, "restore every")},
                             {7, cells(3, "key and button")},
                             {11, answers}}))
          << "answer " << int{answer} << (blinkOn ? ", blink on" : ", blink off");
    }
  }
}

TEST_F(ControlsScene, TheRowsAreNameKeyAndPadGlyphsRowAfterRow) {
  // Rows sit on an 8-pixel grid: text row 5 + i gives y = 40 + 8 * i, and text columns 1, 9 and 15
  // give x = 8, 72 and 120. Glyphs go name, key, pad within a row, then on to the next row.
  const std::vector<travune::Sprite> rows =
      buildControlsRows(0, 0, 0, controls, PadFamily::standard, textures, kPalette);
  std::vector<travune::Sprite> expected;
  auto add = [&](std::string_view text, std::int32_t x, std::int32_t y) {
    const std::vector<travune::Sprite> glyphs = layoutPlainText(text, x, y, 8, textures, kPalette);
    expected.insert(expected.end(), glyphs.begin(), glyphs.end());
  };
  const char* keys[] = {"up", "down", "left", "right", "x", "z", "enter", "bksp"};
  const char* pads[] = {"up", "down", "left", "right", "a", "b", "start", "selct"};
  for (std::int32_t i = 0; i < 8; ++i) {
    add(controlActionLabels[static_cast<std::size_t>(i)], 8, 40 + 8 * i);
    add(keys[i], 72, 40 + 8 * i);
    add(pads[i], 120, 40 + 8 * i);
  }
  ASSERT_EQ(rows.size(), expected.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].key, expected[i].key) << i;
    EXPECT_EQ(rows[i].x, expected[i].x) << i;
    EXPECT_EQ(rows[i].y, expected[i].y) << i;
    EXPECT_EQ(rows[i].tile, expected[i].tile) << i;
    EXPECT_EQ(rows[i].palette, expected[i].palette) << i;
  }
}

TEST_F(ControlsScene, EveryFramePassesTheFrameChecks) {
  // Bindings at the edges: scancode 500 falls back to a k label, and pad code 29 is the last code
  // with a label.
  controls.bindings[1].scancode = 500;
  controls.bindings[2].padCode = 29;
  for (std::uint8_t row = 0; row <= 8; ++row) {
    for (std::uint8_t column : {0, 1}) {
      for (std::uint8_t capturing : {0, 1}) {
        for (std::uint8_t question : {0, 1}) {
          // A fresh capture for each combination, so a logged warning points at the combination
          // that caused it.
          test::SdlLogCapture log;
          travune::Frame frame;
          frame.layers = build({row, column, capturing, question, 1});
          // Neither check's result is read; the test relies on the log staying empty.
          travune::layerDrawOrder(frame.layers);
          travune::validateSpriteKeys(frame.layers);
          EXPECT_TRUE(log.entries().empty())
              << "row " << int{row} << " column " << int{column} << " capturing " << int{capturing}
              << " question " << int{question};
        }
      }
    }
  }
}

}  // namespace
}  // namespace vastrel::render
