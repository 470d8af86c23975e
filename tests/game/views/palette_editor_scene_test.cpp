/*
 * Checks the palette editor scene by reading its sprite layer back as a text picture and a style
 * picture, then comparing those with screens composed from helper strings. The fixture holds the
 * editor state, settings, custom palettes and labelled textures. Each test sets fields on these,
 * calls buildPaletteEditorScene through build, and inspects the layers' pictures, keys, depths,
 * regions and backdrop palettes. Later tests cover the question and preview modes, which replace
 * the editor content. A final sweep runs many frames through the renderer's draw-order and key
 * checks.
 */
#include "game/views/palette_editor_scene.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/render/frame_validation.hpp"
#include "game/views/frame_primitives.hpp"
#include "game/views/block_art.hpp"
#include "game/views/text_layout.hpp"
#include "game/views/view_widgets.hpp"
#include "scene_screen.hpp"
#include "sprite_text.hpp"
#include "support/sdl_log_capture.hpp"
#include "views_fixtures.hpp"

namespace vastrel::render {
namespace {

using test::cells;
using test::overlay;
using Screen = std::vector<std::string>;

// Two four-shade ramps with different final flag arguments. They serve as the working palette and
// as saved slots, and their channel values appear as three-digit decimals in the shade rows.
constexpr ShadeRamp kRampA = opaqueShadeRamp(0x102030, 0x405060, 0x708090, 0xA0B0C0, 0);
constexpr ShadeRamp kRampB = opaqueShadeRamp(0x0A0B0C, 0xC81B1C, 0x2AFF2C, 0x3A3B3C, 1);

// What the content layer shows, read back as two 20 x 18 pictures: the
// characters (glyphs and arrows, as scene_screen reads them, '*' included),
// and their styles: 'd' for a dimmed glyph, 's' for a selected one, blank for
// plain glyphs, arrows and empty cells.
struct EditorPicture {
  Screen text;
  Screen styles;
};

EditorPicture readPicture(std::vector<travune::Sprite> const& sprites, GameTextures const& textures,
                          std::uint8_t paletteId) {
  // Every character the editor may show. Laying each one out as plain text records the sheet and
  // tile that draw it, so glyph sprites can be mapped back to characters.
  static constexpr std::string_view kChars = "0123456789abcdefghijklmnopqrstuvwxyz.-*";
  std::map<std::pair<std::uint16_t, std::uint16_t>, char> glyphs;
  // The three text styles differ only by palette, so laying out one letter in each style captures
  // the palettes that sprites are compared against.
  const auto plainPalette = layoutPlainText("a", 0, 0, 8, textures, paletteId)[0].palette;
  const auto dimmedPalette = layoutDimmedText("a", 0, 0, 8, textures, paletteId)[0].palette;
  const auto selectedPalette = layoutSelectedText("a", 0, 0, 8, textures, paletteId)[0].palette;
  for (char c : kChars) {
    const auto laid = layoutPlainText(std::string(1, c), 0, 0, 8, textures, paletteId);
    glyphs.emplace(std::pair{laid[0].sheet, laid[0].tile}, c);
  }
  EditorPicture picture{Screen(test::kSceneRows, std::string(test::kSceneColumns, ' ')),
                        Screen(test::kSceneRows, std::string(test::kSceneColumns, ' '))};
  for (travune::Sprite const& s : sprites) {
    // Arrow sprites come back as their character. A sprite left at 0, which is neither an arrow
    // nor a glyph, is skipped below.
    char c = test::arrowCharacter(s, textures, paletteId);
    char style = ' ';
    if (s.key.starts_with("glyph-")) {
      const auto found = glyphs.find({s.sheet, s.tile});
      // The '*' comes from the glyph sheet, which has no pale or selected set.
      const bool fromGlyphSheet = s.sheet == textures.glyphSheet;
      c = found != glyphs.end() ? found->second : '?';
      if (!fromGlyphSheet && s.palette == dimmedPalette) style = 'd';
      if (!fromGlyphSheet && s.palette == selectedPalette) style = 's';
      // A glyph whose palette matches none of the three styles is marked '?', so the style
      // comparison fails.
      if (!fromGlyphSheet && s.palette != plainPalette && style == ' ') style = '?';
    }
    if (c == 0) continue;
    // Every drawn character must sit on an 8-pixel cell inside the 160 x 144 screen; a sprite at
    // (24, 16) fills row 2, column 3.
    if (s.x % 8 != 0 || s.y % 8 != 0 || s.x < 0 || s.y < 0 || s.x >= 160 || s.y >= 144) {
      ADD_FAILURE() << s.key << " lies off the cell grid at (" << s.x << ", " << s.y << ")";
      continue;
    }
    char& cell = picture.text[static_cast<std::size_t>(s.y / 8)][static_cast<std::size_t>(s.x / 8)];
    // Two sprites in one cell would hide each other in the picture, so an overlap is also a
    // failure.
    if (cell != ' ') ADD_FAILURE() << s.key << " covers another sprite";
    cell = c;
    picture.styles[static_cast<std::size_t>(s.y / 8)][static_cast<std::size_t>(s.x / 8)] = style;
  }
  return picture;
}

// A row's cells marked with the style under every non-blank character.
std::string styled(std::size_t column, std::string_view text, char style) {
  // Each non-blank character becomes the style letter, so 'load preset' styled 'd' keeps its gap
  // as 'dddd dddddd'.
  std::string marks(text);
  for (char& c : marks) c = c == ' ' ? ' ' : style;
  return cells(column, marks);
}

// The editor's text: the title row, the slot row, the four shade rows, and
// more characters laid over rows.
Screen editorText(std::string const& title, std::string const& slotRow,
                  std::vector<std::string> const& shadeRows,
                  std::initializer_list<std::pair<std::size_t, std::string>> more = {}) {
  // Row 1 holds the '^' at column 10, rows 5 to 7 hold the three preset actions, and the four
  // shade rows sit on every other row from 9 to 15.
  Screen screen = test::sceneScreen({{1, cells(10, "^")},
                                     {2, title},
                                     {4, slotRow},
                                     {5, cells(3, "load preset")},
                                     {6, cells(3, "save preset")},
                                     {7, cells(3, "clear preset")},
                                     {9, shadeRows[0]},
                                     {11, shadeRows[1]},
                                     {13, shadeRows[2]},
                                     {15, shadeRows[3]}});
  for (auto const& [row, text] : more) screen[row] = overlay(screen[row], text);
  return screen;
}

// A shade row of the working palette: its number and three values.
std::string shadeRow(ShadeRamp const& ramp, std::size_t shade) {
  // The shade number sits at column 1 and the three channels at columns 3, 7 and 11, each padded
  // to three digits: 7 prints as 007.
  std::string row = cells(1, std::to_string(shade + 1));
  for (std::size_t c = 0; c < 3; ++c) {
    // Four bytes hold three digits and the terminator, since a channel never exceeds 255.
    char value[4];
    std::snprintf(value, sizeof value, "%03u", unsigned{ramp.colours[shade][c]});
    row = overlay(row, cells(3 + 4 * c, value));
  }
  return row;
}

std::vector<std::string> shadeRows(ShadeRamp const& ramp) {
  return {shadeRow(ramp, 0), shadeRow(ramp, 1), shadeRow(ramp, 2), shadeRow(ramp, 3)};
}

class PaletteEditorScene : public testing::Test {
 protected:
  // Slots are numbered from 1, and slot n is stored at index n - 1, so the slot passed in must be
  // at least 1.
  void useSlot(std::uint8_t slot, ShadeRamp const& ramp) { palettes.slots[slot - 1] = {1, ramp}; }

  std::vector<travune::Layer> build(bool blinkOn = true) {
    return buildPaletteEditorScene(state, settings, palettes, blinkOn, textures);
  }
  EditorPicture content(bool blinkOn = true) {
    const std::vector<travune::Layer> layers = build(blinkOn);
    EXPECT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers.at(1).key, "editor-content");
    // The content is read in the built-in palette the screen uses, which builtinSet clamps.
    return readPicture(test::layerSprites(layers.at(1)), textures, builtinSet());
  }
  // Palette indexes above 79 are read as 79: 120 gives 79, while 33 stays 33.
  std::uint8_t builtinSet() const { return std::min<std::uint8_t>(settings.paletteIndex, 79); }

  PaletteEditorState state;
  Settings settings;
  CustomPalettes palettes;
  GameTextures textures = test::labelledTextures();
};

TEST_F(PaletteEditorScene, TheSlotRowItsArrowsAndTheActionsFollowTheSlot) {
  struct Case {
    const char* what;
    std::uint8_t slot;
    ShadeRamp working;
    std::string slotRow;     // from column 13: the left arrow, the number, the right arrow
    std::string slotStyle;   // 'd' under a dimmed number
    std::string dimActions;  // which of load, save and clear are dimmed
  };
  // Slot 5 holds ramp A and slot 99 holds ramp B; every other slot is empty.
  useSlot(5, kRampA);
  useSlot(99, kRampB);
  // Slot 1 has no left arrow and slot 99 has no right one. An empty slot dims its number and the
  // load and clear actions. A slot holding exactly the working palette dims load and save. A used
  // slot holding another palette dims nothing.
  const Case cases[] = {
      {"slot 1, empty", 1, kRampA, "  01  >", "  dd", "lc"},
      {"slot 5, holding the working palette", 5, kRampA, "< 05  >", "", "ls"},
      {"slot 5, holding another palette", 5, kRampB, "< 05  >", "", ""},
      {"slot 99, used", 99, kRampA, "< 99", "", ""},
      {"slot 98, empty", 98, kRampA, "< 98  >", "  dd", "lc"},
  };
  for (Case const& c : cases) {
    state.slot = c.slot;
    palettes.working = c.working;
    const EditorPicture picture = content();
    // The '-' at column 1 is the row cursor on text row 4, where the state's default row places
    // it, since blink is on.
    const std::string slotRow =
        overlay(overlay(cells(1, "-"), cells(3, "preset")), cells(13, c.slotRow));
    // The star depends on whether any slot holds the working palette, so it is taken from
    // isWorkingPaletteUnsaved rather than fixed for each case.
    const std::string title = isWorkingPaletteUnsaved(palettes) ? cells(3, "custom palette*")
                                                                : cells(3, "custom palette");
    EXPECT_EQ(picture.text, editorText(title, slotRow, shadeRows(c.working))) << c.what;
    Screen styles = test::sceneScreen({});
    styles[4] = cells(13, c.slotStyle);
    if (c.dimActions.find('l') != std::string::npos) styles[5] = styled(3, "load preset", 'd');
    if (c.dimActions.find('s') != std::string::npos) styles[6] = styled(3, "save preset", 'd');
    if (c.dimActions.find('c') != std::string::npos) styles[7] = styled(3, "clear preset", 'd');
    EXPECT_EQ(picture.styles, styles) << c.what;
  }
}

TEST_F(PaletteEditorScene, AnUnsavedPaletteShowsAStarUntilItIsSaved) {
  palettes.working = kRampB;
  EXPECT_EQ(content().text[2], cells(3, "custom palette*"));
  // Saving ramp B into any slot, here slot 40, removes the star.
  useSlot(40, kRampB);
  EXPECT_EQ(content().text[2], cells(3, "custom palette"));
  // The grey ramp with its flag set counts as unsaved; with flag 0 it does not.
  palettes = CustomPalettes{};
  EXPECT_EQ(content().text[2], cells(3, "custom palette"));
  palettes.working.flag = 1;
  EXPECT_EQ(content().text[2], cells(3, "custom palette*"));
}

TEST_F(PaletteEditorScene, TheRowCursorStandsBesideTheRowAndBlinks) {
  struct Case {
    std::uint8_t row;
    std::uint8_t component;
    std::size_t textRow;
    std::size_t column;
  };
  // Rows 0 to 3 are the slot and action rows, with the cursor at column 1 whatever the channel.
  // Rows 4 to 7 are shades 1 to 4 on text rows 9 to 15, with the cursor at column 2 + 4 x channel.
  // For example, row 6 with channel 2 puts the cursor at column 10.
  for (Case const& c :
       {Case{0, 0, 4, 1}, Case{1, 2, 5, 1}, Case{2, 0, 6, 1}, Case{3, 0, 7, 1}, Case{4, 0, 9, 2},
        Case{5, 1, 11, 6}, Case{6, 2, 13, 10}, Case{7, 1, 15, 6}}) {
    state.row = c.row;
    state.component = c.component;
    const Screen on = content(true).text;
    const Screen off = content(false).text;
    EXPECT_EQ(on[c.textRow][c.column], '-') << "row " << int{c.row};
    Screen withoutCursor = on;
    withoutCursor[c.textRow][c.column] = ' ';
    EXPECT_EQ(off, withoutCursor) << "row " << int{c.row} << ": only the cursor blinks";
  }
}

TEST_F(PaletteEditorScene, EditingAValueShowsItSelectedWithItsArrowsAndTheHint) {
  struct Case {
    const char* what;
    std::uint8_t value;
    std::uint8_t digit;
    bool left, right, up, down;
  };
  // In these cases the up arrow shows while the value is under 255 and the down arrow while it is
  // above 0, whatever the digit, so 200 on the hundreds still offers up. The left arrow needs a
  // digit to the left and the right arrow one to the right.
  const Case cases[] = {
      {"0 on the hundreds", 0, 0, false, true, true, false},
      {"200 on the hundreds", 200, 0, false, true, true, true},
      {"200 on the tens", 200, 1, true, true, true, true},
      {"255 on the ones", 255, 2, true, false, false, true},
      {"255 on the tens", 255, 1, true, true, false, true},
      {"5 on the tens", 5, 1, true, true, true, true},
  };
  for (Case const& c : cases) {
    for (std::uint8_t component : {0, 1, 2}) {
      palettes.working = kRampA;
      palettes.working.colours[2][component] = c.value;  // shade 3
      state.row = 6;
      state.component = component;
      state.editing = 1;
      state.digit = c.digit;
      for (bool blinkOn : {true, false}) {
        const EditorPicture picture = content(blinkOn);
        // Channel c has its digits at columns 4c + 3 to 4c + 5, with '<' at 4c + 2 and '>' at 4c +
        // 6. For channel 1 on the tens, the digit is column 8 and its arrows sit on rows 12 and
        // 14.
        const std::size_t x0 = 4 * component;  // in cells
        // While editing there is no row cursor, so the slot row lacks '-', and the hint appears on
        // row 17.
        Screen expected = editorText(
            cells(3, "custom palette*"), overlay(cells(3, "preset"), cells(13, "  01  >")),
            shadeRows(palettes.working), {{17, cells(0, "a confirms b cancels")}});
        const std::size_t digitColumn = x0 + 3 + c.digit;
        if (c.left) expected[13][x0 + 2] = '<';
        if (c.right) expected[13][x0 + 6] = '>';
        if (c.up) expected[12][digitColumn] = '^';
        if (c.down) expected[14][digitColumn] = 'v';
        EXPECT_EQ(picture.text, expected)
            << c.what << ", channel " << int{component} << ": no row cursor, blinking or not";
        Screen styles = test::sceneScreen({});
        // Slot 1 is empty, so its number and the load and clear actions stay dimmed. The whole
        // edited value is selected, not only its digit.
        styles[4] = cells(15, "dd");
        styles[5] = styled(3, "load preset", 'd');
        styles[7] = styled(3, "clear preset", 'd');
        styles[13] = cells(x0 + 3, "sss");
        EXPECT_EQ(picture.styles, styles) << c.what << ", channel " << int{component};
      }
    }
  }
}

TEST_F(PaletteEditorScene, TheArrowsHaveTheirKeysAndDepths) {
  // Outside editing, the only arrow sprites are the '^' at depth 100 and the two preset arrows at
  // 30. Slot 50 is at neither end, so both preset arrows show.
  state.slot = 50;
  std::map<std::string, std::int32_t> arrows;
  for (travune::Sprite const& s : test::layerSprites(build()[1])) {
    if (!s.key.starts_with("glyph-")) arrows[s.key] = s.z;
  }
  EXPECT_EQ(arrows, (std::map<std::string, std::int32_t>{
                        {"editor-up", 100}, {"preset-left", 30}, {"preset-right", 30}}));
  // Editing adds the value arrows and the digit arrow, all at depth 30.
  state.row = 4;
  state.editing = 1;
  state.digit = 1;
  arrows.clear();
  for (travune::Sprite const& s : test::layerSprites(build()[1])) {
    if (!s.key.starts_with("glyph-")) arrows[s.key] = s.z;
  }
  EXPECT_EQ(arrows, (std::map<std::string, std::int32_t>{{"editor-up", 100},
                                                         {"preset-left", 30},
                                                         {"preset-right", 30},
                                                         {"value-left", 30},
                                                         {"value-right", 30},
                                                         {"digit-up", 30}}))
      << "0 on the tens cannot go down";
}

TEST_F(PaletteEditorScene, TheShadeSquaresShowTheWorkingPaletteWhateverTheScreensPalette) {
  palettes.working = kRampB;
  // Whether the custom palette is on or off, the four regions fill with the working ramp's
  // colours.
  for (std::uint8_t custom : {0, 1}) {
    settings.customPalette = custom;
    settings.paletteIndex = 33;
    const std::vector<travune::Layer> layers = build();
    const std::vector<travune::Region>& regions = layers[1].regions;
    ASSERT_EQ(regions.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
      travune::Region const& r = regions[i];
      EXPECT_EQ(r.name, "editor-shade-" + std::to_string(i));
      // Square i is 16 pixels on a side, at x 120 to 136 and y 72 + 16i, so index 2 runs from y
      // 104 to 120. Its corners go top-left, top-right, bottom-right, bottom-left.
      const float y = 72.0f + 16.0f * static_cast<float>(i);
      ASSERT_EQ(r.shape.points.size(), 4u);
      const travune::Vec2 corners[] = {{120, y}, {136, y}, {136, y + 16}, {120, y + 16}};
      for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(r.shape.points[k].x, corners[k].x) << r.name;
        EXPECT_EQ(r.shape.points[k].y, corners[k].y) << r.name;
      }
      EXPECT_EQ(r.shape.transform, travune::kIdentityMat3);
      EXPECT_EQ(r.amount, 1.0f);
      ASSERT_EQ(r.effects.size(), 1u);
      EXPECT_EQ(r.effects[0].kind, travune::EffectKind::colorFill);
      EXPECT_EQ(r.effects[0].strength, 1.0f);
      EXPECT_EQ(r.effects[0].color.r, kRampB.colours[i][0]);
      EXPECT_EQ(r.effects[0].color.g, kRampB.colours[i][1]);
      EXPECT_EQ(r.effects[0].color.b, kRampB.colours[i][2]);
      EXPECT_EQ(r.effects[0].color.a, 255);
    }
    // The screen itself is in the settings' built-in palette, also while
    // the custom palette is in use.
    const auto& grid = std::get<travune::TileGrid>(layers[0].content);
    EXPECT_EQ(grid.cells[0].palette, makeBlankGrid(textures, 33)[0].palette);
    // The title's first sprite line is at (24, 16), which is column 3 of row 2 in cells, read in
    // palette 33.
    EXPECT_EQ(test::spriteLines(test::layerSprites(layers[1]), textures, 33).front(),
              (test::SpriteLine{24, 16, "custom palette*"}));
  }
  // The backdrop layer carries no regions; the squares are only on the content layer.
  EXPECT_TRUE(build()[0].regions.empty());
}

TEST_F(PaletteEditorScene, AQuestionReplacesTheEditor) {
  struct Case {
    std::uint8_t question;
    std::uint8_t slot;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {1, 4, {"load preset", "your palette is", "not saved"}},
      {2, 7, {"save preset", "replace", "preset 07"}},
      {3, 12, {"clear preset", "empty", "preset 12"}},
  };
  settings.paletteIndex = 120;  // read as 79
  for (Case const& c : cases) {
    for (std::uint8_t answer : {0, 1}) {
      state.question = c.question;
      state.slot = c.slot;
      state.answer = answer;
      // Setting editing alongside question 2 shows that the question takes over from an open edit.
      state.editing = c.question == 2 ? 1 : 0;  // whatever else the state says
      const std::vector<travune::Layer> layers = build(false);
      ASSERT_EQ(layers.size(), 2u);
      EXPECT_EQ(layers[0].key, "editor-backdrop");
      const auto& grid = std::get<travune::TileGrid>(layers[0].content);
      EXPECT_EQ(grid.cells[0].palette, makeBlankGrid(textures, 79)[0].palette);
      // The expected layer comes from confirmLayer with the case's three lines and answer == 1.
      // The two layers are compared by their sprite lines, read in palette 79.
      const travune::Layer expected = confirmLayer("editor-question", c.lines[0], c.lines[1],
                                                   c.lines[2], answer == 1, false, textures, 79);
      const std::vector<travune::Sprite> want = test::layerSprites(expected);
      EXPECT_EQ(layers[1].key, "editor-question");
      EXPECT_EQ(layers[1].z, 10);
      EXPECT_EQ(test::spriteLines(test::layerSprites(layers[1]), textures, 79),
                test::spriteLines(want, textures, 79))
          << "question " << int{c.question};
      EXPECT_TRUE(layers[1].regions.empty());
    }
  }
  // The cursor blinks on the highlighted answer.
  state.answer = 1;
  // With blink on, the highlighted answer gains exactly one cursor sprite.
  EXPECT_EQ(test::layerSprites(build(true)[1]).size(),
            test::layerSprites(build(false)[1]).size() + 1);
}

TEST_F(PaletteEditorScene, SelectShowsThePreviewInTheCustomSetWhateverElseIsOpen) {
  palettes.working = kRampA;
  settings.paletteIndex = 5;
  // Preview alone, preview with question 2 open, and preview while editing: each time the preview
  // replaces the rest.
  for (auto [question, editing] : {std::pair{0, 0}, std::pair{2, 0}, std::pair{0, 1}}) {
    state.preview = 1;
    state.question = static_cast<std::uint8_t>(question);
    state.editing = static_cast<std::uint8_t>(editing);
    state.row = 5;
    const std::vector<travune::Layer> layers = build();
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[0].key, "editor-backdrop");
    EXPECT_EQ(layers[0].z, 0);
    const auto& grid = std::get<travune::TileGrid>(layers[0].content);
    // The backdrop is the border grid in palette 80, matched cell by cell on tile and palette,
    // even though the settings ask for palette 5.
    const std::vector<travune::TileCell> border = makeBorderGrid(textures, 80);
    ASSERT_EQ(grid.cells.size(), border.size());
    for (std::size_t i = 0; i < border.size(); ++i) {
      EXPECT_EQ(grid.cells[i].tile, border[i].tile) << "cell " << i;
      EXPECT_EQ(grid.cells[i].palette, border[i].palette) << "cell " << i;
    }
    EXPECT_EQ(layers[1].key, "editor-preview");
    EXPECT_EQ(layers[1].z, 10);
    EXPECT_TRUE(layers[1].regions.empty());
    // The preview layer is the title row followed by the preview panel, both in palette 80 and in
    // that order.
    std::vector<travune::Sprite> expected = editorTitleRow(palettes, textures, 80);
    const std::vector<travune::Sprite> panel = palettePreviewPanel(textures, 80);
    expected.insert(expected.end(), panel.begin(), panel.end());
    const std::vector<travune::Sprite> got = test::layerSprites(layers[1]);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].key, expected[i].key);
      EXPECT_EQ(got[i].x, expected[i].x);
      EXPECT_EQ(got[i].y, expected[i].y);
      EXPECT_EQ(got[i].tile, expected[i].tile);
      EXPECT_EQ(got[i].palette, expected[i].palette);
    }
  }
}

TEST_F(PaletteEditorScene, EveryFramePassesTheFrameChecks) {
  useSlot(1, kRampA);
  useSlot(99, kRampB);
  palettes.working = kRampB;
  // Each slot is swept over eight rows and five modes. Mode 0 is plain, mode 1 edits (only on
  // shade rows 4 to 7), modes 2 to 4 ask questions 1 to 3, and mode 4 on row 0 also opens the
  // preview. The digit follows slot % 3, giving 1, 2 and 0.
  for (std::uint8_t slot : {1, 50, 99}) {
    for (std::uint8_t row = 0; row < 8; ++row) {
      for (std::uint8_t mode = 0; mode < 5; ++mode) {
        // The state is reset for each frame, so no field left over from the previous frame changes
        // the next one.
        state = PaletteEditorState{};
        state.slot = slot;
        state.row = row;
        state.component = static_cast<std::uint8_t>(row % 3);
        state.editing = mode == 1 && row >= 4 ? 1 : 0;
        state.digit = static_cast<std::uint8_t>(slot % 3);
        state.question = mode >= 2 ? static_cast<std::uint8_t>(mode - 1) : 0;
        state.preview = mode == 4 && row == 0 ? 1 : 0;
        // The capture collects SDL log output while the layers are ordered and their keys
        // validated. The frame passes only if nothing was logged.
        test::SdlLogCapture log;
        travune::Frame frame;
        frame.layers = build();
        travune::layerDrawOrder(frame.layers);
        travune::validateSpriteKeys(frame.layers);
        EXPECT_TRUE(log.entries().empty()) << "slot " << int{slot} << " row " << int{row};
        std::set<std::string> names;
        // Region names must also be unique across all the layers of one frame.
        for (travune::Layer const& layer : frame.layers) {
          for (travune::Region const& r : layer.regions) {
            EXPECT_TRUE(names.insert(r.name).second) << r.name;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace vastrel::render
