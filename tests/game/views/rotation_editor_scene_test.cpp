// The rotation editor's scene for a table of states: the preview while
// Select is held, name entry, each question and the editor itself with its
// preset, its dimmed actions, its cursors, its level grid and its forty
// colour squares; and the frame the composition builds from it.

#include "game/views/rotation_editor_scene.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/render/frame_validation.hpp"
#include "game/rotation_presets_table.hpp"
#include "game/views/frame_composition.hpp"
#include "game/views/frame_primitives.hpp"
#include "game/views/rotation_editor_views.hpp"
#include "game/views/view_widgets.hpp"
#include "scene_screen.hpp"
#include "styled_text.hpp"
#include "support/sdl_log_capture.hpp"
#include "views_fixtures.hpp"

namespace vastrel::render {
namespace {

using test::StyledLine;

// Entry i of each ramp set starts with the colour seed + i·0x010101, and its other three colours
// are fixed. With seed 0x100000, entry 2 starts 0x120202. So sets from different seeds never
// compare equal, and entries within a set differ.
RotationRamps rampsOf(std::uint32_t seed) {
  RotationRamps ramps;
  for (std::size_t i = 0; i < ramps.size(); ++i) {
    ramps[i] = opaqueShadeRamp(seed + 0x010101u * static_cast<std::uint32_t>(i), 0x302010, 0x605040,
                               0x908070, 0);
  }
  return ramps;
}

// The key and position of one non-text sprite, compared field by field with the defaulted `==`.
struct Placed {
  std::string key;
  std::int32_t x;
  std::int32_t y;
  friend bool operator==(Placed const&, Placed const&) = default;
};

// googletest calls this `PrintTo` to show a `Placed` in failure messages instead of raw bytes.
void PrintTo(Placed const& p, std::ostream* os) {
  *os << p.key << " at (" << p.x << ", " << p.y << ")";
}

// Keeps every sprite whose key does not start with "glyph-", in drawing order. That leaves the
// arrows and other non-text sprites.
std::vector<Placed> arrowsOf(std::vector<travune::Sprite> const& sprites) {
  std::vector<Placed> result;
  for (travune::Sprite const& s : sprites) {
    if (!s.key.starts_with("glyph-")) result.push_back({s.key, s.x, s.y});
  }
  return result;
}

std::vector<std::string> keysOf(std::vector<travune::Layer> const& layers) {
  std::vector<std::string> keys;
  for (travune::Layer const& layer : layers) keys.push_back(layer.key);
  return keys;
}

class RotationEditorScene : public testing::Test {
 protected:
  // Every test starts with working ramps from seed 0x100000 and built-in palette 17. That is why
  // `lines` reads in palette 17 by default.
  void SetUp() override {
    rotations->working = rampsOf(0x100000);
    settings.paletteIndex = 17;
  }

  std::vector<travune::Layer> build(bool blinkOn = true) {
    return buildRotationEditorScene(state, settings, *rotations, &palettes, blinkOn, textures);
  }
  // The lines of the second layer, read in the palette `id`.
  std::vector<StyledLine> lines(std::vector<travune::Layer> const& layers, std::uint8_t id = 17) {
    // Reads the second layer, whatever its key, as styled text lines.
    return test::styledLines(test::layerSprites(layers.at(1)), textures, id);
  }
  // The lines above the level grid.
  std::vector<StyledLine> upperLines(bool blinkOn = true) {
    std::vector<StyledLine> result;
    for (StyledLine const& line : lines(build(blinkOn))) {
      // Rows above y 68 are the title at 16, the preset row at 32 and the load, save and clear
      // rows at 40, 48 and 56. The level grid starts lower, at y 83.
      if (line.y < 68) result.push_back(line);
    }
    return result;
  }
  void useSlot(std::uint8_t slot, RotationRamps const& ramps, RotationName name) {
    // Slot numbers count from 1, and the leading 1 marks the slot as used. A name of seven
    // characters follows, padded with spaces, then the ramps.
    rotations->slots[slot - 1] = {1, name, ramps};
  }

  RotationEditorState state;
  Settings settings;
  // Held through a pointer so that a test can reset the whole set of rotations by assigning
  // `CustomRotations{}` through it.
  std::unique_ptr<CustomRotations> rotations = std::make_unique<CustomRotations>();
  CustomPalettes palettes;
  GameTextures textures = test::labelledTextures();
};

// With `preview` set, the scene is the backdrop and the preview layer even while picking, naming
// or a question is open. The backdrop shows the level grid and the sprites show the panel, both in
// palette 81.
TEST_F(RotationEditorScene, SelectShowsThePreviewWhateverElseIsOpen) {
  struct Case {
    const char* what;
    std::uint8_t picking, naming, question, level;
  };
  const Case cases[] = {{"main rows", 0, 0, 0, 0},
                        {"picking", 1, 0, 0, 7},
                        {"naming", 0, 1, 0, 3},
                        {"asking", 0, 0, 2, 9}};
  for (Case const& c : cases) {
    state = RotationEditorState{};
    state.preview = 1;
    state.picking = c.picking;
    state.naming = c.naming;
    state.question = c.question;
    state.level = c.level;
    const std::vector<travune::Layer> layers = build();
    ASSERT_EQ(keysOf(layers),
              (std::vector<std::string>{"rotation-editor-backdrop", "rotation-editor-preview"}))
        << c.what;
    EXPECT_EQ(layers[0].z, 0);
    EXPECT_EQ(layers[1].z, 10);
    EXPECT_TRUE(layers[0].regions.empty());
    EXPECT_TRUE(layers[1].regions.empty());
    // The level box shows the level's digit, in the live rotation colours.
    const auto& grid = std::get<travune::TileGrid>(layers[0].content);
    // The grid must equal `palettePreviewGrid` for the case's level, cell by cell, in tile and in
    // palette 81.
    const std::vector<travune::TileCell> expected = palettePreviewGrid(c.level, 6, 0, textures, 81);
    ASSERT_EQ(grid.cells.size(), expected.size()) << c.what;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(grid.cells[i].tile, expected[i].tile) << c.what << ", cell " << i;
      EXPECT_EQ(grid.cells[i].palette, expected[i].palette) << c.what << ", cell " << i;
    }
    const std::vector<travune::Sprite> panel = palettePreviewPanel(textures, 81);
    const std::vector<travune::Sprite> shown = test::layerSprites(layers[1]);
    ASSERT_EQ(shown.size(), panel.size()) << c.what;
    for (std::size_t i = 0; i < panel.size(); ++i) {
      EXPECT_EQ(shown[i].key, panel[i].key) << c.what;
      EXPECT_EQ(shown[i].palette, panel[i].palette) << c.what;
      EXPECT_EQ(shown[i].x, panel[i].x) << c.what;
    }
  }
}

// The cursor sits on the third character, 's'. With the blink off, that character is left out and
// the line reads "[d][u] [k]". The trailing spaces of the name draw nothing.
TEST_F(RotationEditorScene, NameEntryShowsTheNameUnderItsTitle) {
  state.naming = 1;
  state.nameCursor = 2;
  state.name = {'d', 'u', 's', 'k', ' ', ' ', ' '};
  for (bool blinkOn : {true, false}) {
    const std::vector<travune::Layer> layers = build(blinkOn);
    ASSERT_EQ(keysOf(layers),
              (std::vector<std::string>{"rotation-editor-backdrop", "rotation-editor-name"}));
    EXPECT_EQ(layers[1].z, 10);
    const std::vector<StyledLine> expected{
        {36, 16, "save preset"},
        {52, 64, blinkOn ? "[d][u][s][k]" : "[d][u] [k]"},
    };
    EXPECT_EQ(lines(layers), expected) << "blink " << blinkOn;
    // The arrows stay put whatever the blink: x 68, y 56 above the name row at 64, and y 72 below
    // it.
    EXPECT_EQ(arrowsOf(test::layerSprites(layers[1])),
              (std::vector<Placed>{{"rotation-editor-name-up", 68, 56},
                                   {"rotation-editor-name-down", 68, 72}}));
    const auto& grid = std::get<travune::TileGrid>(layers[0].content);
    EXPECT_EQ(grid.cells[0].palette, makeBlankGrid(textures, 17)[0].palette);
  }
}

// Question 1 asks about loading, question 2 about replacing and question 3 about emptying. The
// slot number is printed with two digits, so 7 reads "07". Answer 0 puts the "-" before "no" and
// answer 1 before "yes".
TEST_F(RotationEditorScene, EachQuestionReadsItsThreeLines) {
  struct Case {
    std::uint8_t question;
    std::uint8_t slot;
    std::uint8_t answer;
    std::vector<StyledLine> lines;
  };
  const std::vector<Case> cases{
      {1,
       3,
       0,
       {{32, 16, "load preset"},
        {16, 40, "your rotation is"},
        {40, 56, "not saved"},
        {32, 88, "- no    yes"}}},
      {2,
       12,
       1,
       {{32, 16, "save preset"},
        {48, 40, "replace"},
        {40, 56, "preset 12"},
        {48, 88, "no  - yes"}}},
      {3,
       7,
       0,
       {{32, 16, "clear preset"},
        {56, 40, "empty"},
        {40, 56, "preset 07"},
        {32, 88, "- no    yes"}}},
  };
  for (Case const& c : cases) {
    state = RotationEditorState{};
    state.question = c.question;
    // Mode 4 picks a custom slot; the second field is the slot number.
    state.preset = {4, c.slot};
    state.answer = c.answer;
    const std::vector<travune::Layer> layers = build();
    ASSERT_EQ(keysOf(layers),
              (std::vector<std::string>{"rotation-editor-backdrop", "rotation-editor-question"}))
        << int{c.question};
    EXPECT_EQ(lines(layers), c.lines) << int{c.question};
  }
}

// Capitals are the dimmed spelling. Load is dimmed when the working rotation already equals the
// preset, or the slot is unused. Save is dimmed for built-in presets and clear for any unused
// slot. The left arrow is dropped for the first built-in, "hotter", and the right arrow for slot
// 99.
TEST_F(RotationEditorScene, ThePresetRowAndTheActionsSayWhatTheKeysWouldDo) {
  useSlot(40, rampsOf(0x200000), {'d', 'u', 's', 'k', ' ', ' ', ' '});
  struct Case {
    const char* what;
    RotationChoice preset;
    RotationRamps working;
    std::string label;  // the preset row from x 24
    std::vector<Placed> arrows;
    std::string load, save, clear;
  };
  const Placed left{"rotation-editor-preset-left", 80, 32};
  const Placed right{"rotation-editor-preset-right", 152, 32};
  const std::vector<Case> cases{
      {"hotter",
       {1, 0},
       rampsOf(0x100000),
       "preset  hotter",
       {right},
       "load preset",
       "SAVE PRESET",
       "CLEAR PRESET"},
      {"hotter over itself",
       {1, 0},
       rotationPresetTables[0],
       "preset  hotter",
       {right},
       "LOAD PRESET",
       "SAVE PRESET",
       "CLEAR PRESET"},
      {"rainbow",
       {3, 0},
       rampsOf(0x100000),
       "preset  rainbow",
       {left, right},
       "load preset",
       "SAVE PRESET",
       "CLEAR PRESET"},
      {"unused slot 5",
       {4, 5},
       rampsOf(0x100000),
       "preset  5",
       {left, right},
       "LOAD PRESET",
       "save preset",
       "CLEAR PRESET"},
      {"used slot 40",
       {4, 40},
       rampsOf(0x100000),
       "preset  dusk",
       {left, right},
       "load preset",
       "save preset",
       "clear preset"},
      {"used slot 40 holding the rotation",
       {4, 40},
       rampsOf(0x200000),
       "preset  dusk",
       {left, right},
       "LOAD PRESET",
       "save preset",
       "clear preset"},
      {"slot 99",
       {4, 99},
       rampsOf(0x100000),
       "preset  99",
       {left},
       "LOAD PRESET",
       "save preset",
       "CLEAR PRESET"},
  };
  for (Case const& c : cases) {
    state.preset = c.preset;
    rotations->working = c.working;
    // Built with the blink off so that no row cursor joins the text lines being compared.
    const std::vector<travune::Layer> layers = build(false);
    ASSERT_EQ(keysOf(layers),
              (std::vector<std::string>{"rotation-editor-backdrop", "rotation-editor-content"}))
        << c.what;
    std::string shownLabel = c.label;
    // Slot 40 is the only used slot here, so for any other custom slot the characters from index 8
    // on are capitalised. In "preset  5" that is just "5".
    if (c.preset.mode == 4 && c.preset.slot != 40) {
      // An unused slot's number is dimmed.
      for (std::size_t i = 8; i < shownLabel.size(); ++i) {
        shownLabel[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(shownLabel[i])));
      }
    }
    EXPECT_EQ(arrowsOf(test::layerSprites(layers[1])), c.arrows) << c.what;
    std::vector<StyledLine> upper;
    for (StyledLine const& line : lines(layers)) {
      if (line.y < 68) upper.push_back(line);
    }
    // Five upper lines: the title, then the preset, load, save and clear rows.
    ASSERT_EQ(upper.size(), 5u) << c.what;
    EXPECT_EQ(upper[1], (StyledLine{24, 32, shownLabel})) << c.what;
    EXPECT_EQ(upper[2], (StyledLine{24, 40, c.load})) << c.what;
    EXPECT_EQ(upper[3], (StyledLine{24, 48, c.save})) << c.what;
    EXPECT_EQ(upper[4], (StyledLine{24, 56, c.clear})) << c.what;
  }
}

// The "*" shows while the working rotation differs from every used slot. It goes once slot 8 holds
// the same ramps. It also stays off after every rotation is reset to its default state.
TEST_F(RotationEditorScene, TheUnsavedMarkShowsUntilTheRotationIsStoredOrGrey) {
  rotations->working = rampsOf(0x300000);
  EXPECT_EQ(upperLines()[0], (StyledLine{20, 16, "custom rotation*"}));
  useSlot(8, rampsOf(0x300000), kBlankRotationName);
  EXPECT_EQ(upperLines()[0], (StyledLine{20, 16, "custom rotation"}));
  *rotations = CustomRotations{};
  EXPECT_EQ(upperLines()[0], (StyledLine{20, 16, "custom rotation"}));
}

// The row cursor sits at x 8, at y 32, 48 and 56 for rows 0, 2 and 3 and at y 83 for the grid row
// 4. It vanishes when the blink is off, and on the grid while a colour is being picked.
TEST_F(RotationEditorScene, TheRowCursorBlinksOnTheUpperRowsAndGivesWayOnTheGrid) {
  struct Case {
    std::uint8_t row;
    std::uint8_t picking;
    bool blinkOn;
    std::vector<StyledLine> cursors;  // every lone "-" of the content
  };
  const Case cases[] = {
      {0, 0, true, {{8, 32, "-"}}}, {2, 0, true, {{8, 48, "-"}}},
      {3, 0, true, {{8, 56, "-"}}}, {3, 0, false, {}},
      {4, 0, true, {{8, 83, "-"}}}, {4, 1, true, {}},
  };
  for (Case const& c : cases) {
    state = RotationEditorState{};
    state.row = c.row;
    state.level = 1;
    state.picking = c.picking;
    std::vector<StyledLine> cursors;
    // Each sprite is read on its own so that the cursor "-" cannot merge with nearby glyphs into a
    // longer line.
    for (travune::Sprite const& s : test::layerSprites(build(c.blinkOn).at(1))) {
      const std::vector<travune::Sprite> one{s};
      for (StyledLine const& line : test::styledLines(one, textures, 17)) {
        if (line.text == "-") cursors.push_back(line);
      }
    }
    EXPECT_EQ(cursors, c.cursors) << "row " << int{c.row} << " picking " << int{c.picking};
  }
}

TEST_F(RotationEditorScene, TheContentHoldsTheLevelGridAndItsFortySquares) {
  state.row = 4;
  state.level = 3;
  state.picking = 1;
  // Picking built-in palette 79 for level 3 while no custom palette slot is used.
  state.choice = {0, 79, 1};
  const std::vector<travune::Layer> layers = build();
  const std::vector<travune::Sprite> shown = test::layerSprites(layers[1]);
  // The level rows come last, as rotationEditorRows makes them.
  const std::vector<travune::Sprite> levelRows =
      rotationEditorRows(state, rotations->working, &palettes, true, textures, 17);
  ASSERT_GE(shown.size(), levelRows.size());
  for (std::size_t i = 0; i < levelRows.size(); ++i) {
    // The last sprites of the content must be the level rows, in order, with matching keys and
    // palettes.
    travune::Sprite const& s = shown[shown.size() - levelRows.size() + i];
    EXPECT_EQ(s.key, levelRows[i].key);
    EXPECT_EQ(s.palette, levelRows[i].palette);
  }
  const std::vector<travune::Region> strips = rotationEditorLevelStrips(rotations->working);
  // The content layer carries exactly 40 regions, one per colour square, named and coloured as
  // `rotationEditorLevelStrips` makes them.
  ASSERT_EQ(layers[1].regions.size(), 40u);
  for (std::size_t i = 0; i < strips.size(); ++i) {
    EXPECT_EQ(layers[1].regions[i].name, strips[i].name);
    EXPECT_EQ(layers[1].regions[i].effects.at(0).color.r, strips[i].effects.at(0).color.r);
  }
  EXPECT_TRUE(layers[0].regions.empty());
  // Picking built-in 79 with no custom slot used: only back and down.
  std::vector<Placed> arrows;
  for (Placed const& p : arrowsOf(shown)) {
    if (p.key.starts_with("rotation-editor-number")) arrows.push_back(p);
  }
  // Only the left and down number arrows are placed, at (32, 113) and (48, 120).
  EXPECT_EQ(arrows, (std::vector<Placed>{{"rotation-editor-number-left", 32, 113},
                                         {"rotation-editor-number-down", 48, 120}}));
}

// The settings' built-in index is clamped to 79, so 200 draws in 79. A custom palette draws in 80,
// and the preview draws in 81 whatever the settings say.
TEST_F(RotationEditorScene, TheScreenIsDrawnInTheSettingsPaletteAndThePreviewInTheRotations) {
  struct Case {
    std::uint8_t customPalette;
    std::uint8_t paletteIndex;
    std::uint8_t preview;
    std::uint8_t drawnWith;
  };
  const Case cases[] = {
      {0, 17, 0, 17}, {0, 200, 0, 79}, {1, 17, 0, 80}, {1, 17, 1, 81}, {0, 5, 1, 81}};
  for (Case const& c : cases) {
    settings.customPalette = c.customPalette;
    settings.paletteIndex = c.paletteIndex;
    state.preview = c.preview;
    const std::vector<travune::Layer> layers = build();
    const auto& grid = std::get<travune::TileGrid>(layers[0].content);
    // Cell 25 of the backdrop is compared with the same cell of a blank grid in the expected
    // palette.
    EXPECT_EQ(grid.cells[25].palette, makeBlankGrid(textures, c.drawnWith)[25].palette);
    const travune::Sprite first = test::layerSprites(layers[1]).front();
    const travune::Sprite plainA = layoutPlainText("a", 0, 0, 8, textures, c.drawnWith).front();
    const travune::Sprite selectedA =
        layoutSelectedText("a", 0, 0, 8, textures, c.drawnWith).front();
    // The first sprite may be plain or selected text, depending on the row cursor, so either
    // palette counts as drawn in the right palette.
    EXPECT_TRUE(first.palette == plainA.palette || first.palette == selectedA.palette)
        << "palette " << int{c.drawnWith};
  }
}

TEST_F(RotationEditorScene, EveryFrameOfTheEditorPassesTheFrameChecks) {
  useSlot(1, rampsOf(0x200000), {'a', ' ', ' ', ' ', ' ', ' ', ' '});
  useSlot(99, rampsOf(0x100000), kBlankRotationName);
  // Slot 3 of the custom palettes is used too, holding the fifth ramp of a seed-0x100000 set.
  palettes.slots[2] = {1, rampsOf(0x100000)[4]};
  struct Case {
    const char* what;
    RotationEditorState state;
  };
  std::vector<Case> cases;
  // Each case starts from a default editor state, and the lambda changes only the fields that case
  // needs.
  auto add = [&](const char* what, auto change) {
    RotationEditorState s;
    change(s);
    cases.push_back({what, s});
  };
  add("opened", [](RotationEditorState&) {});
  add("hotter", [](RotationEditorState& s) { s.preset = {1, 0}; });
  add("slot 99, row 3", [](RotationEditorState& s) {
    s.preset = {4, 99};
    s.row = 3;
  });
  add("grid", [](RotationEditorState& s) {
    s.row = 4;
    s.level = 9;
  });
  add("picking at built-in 0", [](RotationEditorState& s) {
    s.row = 4;
    s.level = 4;
    s.picking = 1;
    s.choice = {0, 0, 1};
  });
  add("picking slot 3", [](RotationEditorState& s) {
    s.row = 4;
    s.level = 5;
    s.picking = 1;
    s.choice = {1, 3, 1};
  });
  add("naming", [](RotationEditorState& s) {
    s.naming = 1;
    s.nameCursor = 6;
    s.name = {'a', 'b', ' ', 'c', '1', '.', '-'};
  });
  // All three questions are covered, each with "yes" chosen.
  for (std::uint8_t q = 1; q <= 3; ++q) {
    add("question", [q](RotationEditorState& s) {
      s.question = q;
      s.answer = 1;
    });
  }
  add("preview", [](RotationEditorState& s) {
    s.preview = 1;
    s.level = 6;
  });

  // The composer builds the whole frame from `FrameSources`. With the game state set to the
  // rotation editor, it should hand over the scene built below.
  render::FrameComposer composer;
  auto ctx = std::make_unique<systems::GameContext>();
  ctx->state = states::kRotationEditor;
  Controls controls;
  for (Case const& c : cases) {
    for (std::uint8_t blink : {0, 1}) {
      ctx->rotationEditor = c.state;
      ctx->cursorBlink = blink;
      const FrameSources sources{
          settings, *rotations, palettes, controls, *ctx, textures, travune::PadFamily::standard,
          0};
      // The composition hands over exactly what the scene builds (built
      // first: a build under the same key replaces the layer's sprites).
      const std::vector<travune::Layer> built =
          buildRotationEditorScene(c.state, settings, *rotations, &palettes, blink != 0, textures);
      // The key and sprite count are taken before composing, for comparison with the composed
      // frame.
      const std::string builtKey = built[1].key;
      const std::size_t builtSprites = test::layerSprites(built[1]).size();
      test::SdlLogCapture log;
      const travune::Frame frame = composer.build(sources);
      travune::layerDrawOrder(frame.layers);
      travune::validateSpriteKeys(frame.layers);
      EXPECT_TRUE(log.entries().empty()) << c.what << ", blink " << int{blink};
      // The composed frame must hold just two layers: the backdrop, then the same content layer
      // with the same number of sprites as the direct build.
      ASSERT_EQ(frame.layers.size(), 2u) << c.what;
      EXPECT_EQ(frame.layers[0].key, "rotation-editor-backdrop") << c.what;
      EXPECT_EQ(frame.layers[1].key, builtKey) << c.what;
      EXPECT_EQ(test::layerSprites(frame.layers[1]).size(), builtSprites) << c.what;
    }
  }
}

}  // namespace
}  // namespace vastrel::render
