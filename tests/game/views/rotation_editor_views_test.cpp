// The rotation editor's level grid, its colour strips and the play screen's
// level box of its preview.

#include "game/views/rotation_editor_views.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/builtin_shade_ramps_table.hpp"
#include "game/views/frame_primitives.hpp"
#include "game/views/tile_refs.hpp"
#include "game/views/view_widgets.hpp"
#include "styled_text.hpp"
#include "views_fixtures.hpp"

namespace vastrel::render {
namespace {

using test::StyledLine;

// Palette id passed both to rotationEditorRows and to test::styledLines, so glyphs are read back
// in the same palette they were laid out in.
constexpr std::uint8_t kPalette = 12;

// Gives each level a ramp whose first colour rises by 0x010203 per level, so level 0 starts at
// 0x0A0000 and level 1 at 0x0B0203, while the other three colours are shared; the first test
// expects such levels to read "c" on the grid.
RotationRamps looseRamps() {
  RotationRamps ramps;
  for (std::size_t i = 0; i < ramps.size(); ++i) {
    ramps[i] = opaqueShadeRamp(0x0A0000u + 0x010203u * static_cast<std::uint32_t>(i), 0x302010,
                               0x605040, 0x908070, 0);
  }
  return ramps;
}

// A non-glyph sprite's key, position and depth, compared as a whole so a failing EXPECT_EQ shows
// every field.
struct Placed {
  std::string key;
  std::int32_t x;
  std::int32_t y;
  std::int32_t z;
  friend bool operator==(Placed const&, Placed const&) = default;
};

// gtest finds this overload by argument-dependent lookup and uses it to print Placed values in
// failure messages.
void PrintTo(Placed const& p, std::ostream* os) {
  *os << p.key << " at (" << p.x << ", " << p.y << ") z " << p.z;
}

// Keeps, in render order, every sprite whose key lacks the "glyph-" prefix, which leaves the
// editor's arrow sprites.
std::vector<Placed> arrows(std::vector<travune::Sprite> const& sprites) {
  std::vector<Placed> result;
  for (travune::Sprite const& s : sprites) {
    if (!s.key.starts_with("glyph-")) result.push_back({s.key, s.x, s.y, s.z});
  }
  return result;
}

// Each test changes state, working or palettes and then calls rows() or lines(), which render
// those members as they stand at the time of the call.
class RotationEditorViews : public testing::Test {
 protected:
  // blinkOn defaults to true, so the cursor is drawn unless a test asks for the blink's off phase.
  std::vector<travune::Sprite> rows(bool blinkOn = true) {
    return rotationEditorRows(state, working, &palettes, blinkOn, textures, kPalette);
  }
  // Reads the rendered sprites back as text lines with their positions, in the same palette used
  // to draw them.
  std::vector<StyledLine> lines(bool blinkOn = true) {
    return test::styledLines(rows(blinkOn), textures, kPalette);
  }

  RotationEditorState state;
  RotationRamps working = looseRamps();
  CustomPalettes palettes;
  GameTextures textures = test::labelledTextures();
};

// Levels 0 to 4 share their lines with levels 5 to 9 in a second column. The lines sit 15 pixels
// apart from y 68. Levels 0, 4 and 9 hold built-in ramps 0, 79 and 41 and read 1, 80 and 42. Level
// 5 matches custom slot 3 and reads c03. Every other level matches nothing and reads c.
TEST_F(RotationEditorViews, TenLevelLinesInTwoColumnsWithTheirPalettesLabels) {
  working[0] = builtinShadeRamps[0];
  working[4] = builtinShadeRamps[79];
  working[5] = opaqueShadeRamp(0x121212, 0x343434, 0x565656, 0x787878, 0);
  // Slots are indexed from zero, so slots[2] is slot 3. Its ramp repeats working[5]'s four colours
  // with 1 rather than 0 as the last argument, and level 5 still reads c03.
  palettes.slots[3 - 1] = {1, opaqueShadeRamp(0x121212, 0x343434, 0x565656, 0x787878, 1)};
  working[9] = builtinShadeRamps[41];
  const std::vector<StyledLine> expected{
      {16, 68, "0: 1      5: c03"}, {16, 83, "1: c      6: c"},   {16, 98, "2: c      7: c"},
      {16, 113, "3: c      8: c"},  {16, 128, "4: 80     9: 42"},
  };
  EXPECT_EQ(lines(), expected);
  // The default state's row is 0 and not the level grid's row, which later tests set to 4, so
  // nothing may be drawn besides text.
  EXPECT_TRUE(arrows(rows()).empty()) << "no arrows and no grid cursor on row 0";

  // Without custom palettes the slot's colours match nothing.
  EXPECT_EQ(test::styledLines(rotationEditorRows(state, working, nullptr, true, textures, kPalette),
                              textures, kPalette)[0],
            (StyledLine{16, 68, "0: 1      5: c"}));
}

// While a level is being picked, its choice shows in brackets. An arrow appears only on a side the
// choice can still move to. The left and right arrows sit 16 pixels either side of the digits' x
// on the label's line, the up arrow 8 above and the down arrow 7 below. For level 2 at y 98 that
// gives left 32, right 64, and up and down at x 48.
TEST_F(RotationEditorViews, TheLevelBeingPickedShowsItsChoiceSelectedBetweenTheArrowsItCanTake) {
  struct Case {
    const char* what;
    std::uint8_t level;
    // In these cases a first field of 0 picks a built-in ramp and 1 picks a custom slot, with the
    // second field as its number.
    StoredPaletteChoice choice;
    bool slotUsed;
    std::string label;  // the picked level's line
    std::vector<Placed> arrows;
  };
  const std::vector<Case> cases{
      {"built-in 0 on level 2",
       2,
       {0, 0, 1},
       false,
       "2: [1]",
       {{"rotation-editor-number-right", 64, 98, 30}, {"rotation-editor-number-up", 48, 90, 30}}},
      {"built-in 79 on level 2, no slot used",
       2,
       {0, 79, 1},
       false,
       "2: [8][0]",
       {{"rotation-editor-number-left", 32, 98, 30}, {"rotation-editor-number-down", 48, 105, 30}}},
      {"built-in 41 on level 8",
       8,
       {0, 41, 1},
       false,
       "8: [4][2]",
       {{"rotation-editor-number-left", 112, 113, 30},
        {"rotation-editor-number-down", 128, 120, 30},
        {"rotation-editor-number-right", 144, 113, 30},
        {"rotation-editor-number-up", 128, 105, 30}}},
      {"slot 4, the last used, on level 5",
       5,
       {1, 4, 1},
       true,
       "5: [c][0][4]",
       {{"rotation-editor-number-left", 112, 68, 30},
        {"rotation-editor-number-down", 128, 75, 30}}},
  };
  for (Case const& c : cases) {
    // Every case starts from fresh palettes and state, so nothing carries over from the case
    // before.
    palettes = CustomPalettes{};
    // Marks slot 4 used only in the slot case, where it becomes the last used slot and so allows
    // no right or up arrow.
    palettes.slots[4 - 1].used = c.slotUsed ? 1 : 0;
    state = RotationEditorState{};
    state.row = 4;
    state.level = c.level;
    state.picking = 1;
    state.choice = c.choice;
    const std::vector<travune::Sprite> sprites = rows();
    EXPECT_EQ(arrows(sprites), c.arrows) << c.what << ": no grid cursor while picking";
    bool found = false;
    for (StyledLine const& line : test::styledLines(sprites, textures, kPalette)) {
      // On a line without the label, at is npos, and the unsigned sum at + 3 wraps to 2. A bracket
      // on that line therefore fails the check below unless it stands at index 2.
      const std::size_t at = line.text.find(c.label);
      if (at != std::string::npos) found = true;
      // Only the picked level is selected.
      const std::size_t open = line.text.find('[');
      if (open != std::string::npos) {
        // The label starts "N: [", so the picked level's first bracket lies 3 characters after the
        // label's start. This holds in the right-hand column too, since the left-hand part of that
        // line has no bracket.
        EXPECT_EQ(open, at + 3) << c.what << ": " << line.text;
      }
    }
    EXPECT_TRUE(found) << c.what;
  }
}

// The "-" cursor stands 8 pixels left of its column, at x 8 or x 88, on the level's line. Level 3
// is at y 68 + 3 * 15 = 113 and level 9 at (88, 128). The cursor vanishes in the blink's off
// phase, while picking, and off row 4.
TEST_F(RotationEditorViews, TheGridCursorBlinksOnTheLevelGridOnly) {
  struct Case {
    std::uint8_t row;
    std::uint8_t level;
    std::uint8_t picking;
    bool blinkOn;
    std::vector<StyledLine> cursor;  // the "-" glyph, alone on no line of its own
  };
  const Case cases[] = {
      {4, 0, 0, true, {{8, 68, "-"}}},
      {4, 3, 0, true, {{8, 113, "-"}}},
      {4, 9, 0, true, {{88, 128, "-"}}},
      {4, 9, 0, false, {}},
      {4, 9, 1, true, {}},
      {3, 9, 0, true, {}},
  };
  for (Case const& c : cases) {
    state = RotationEditorState{};
    state.row = c.row;
    state.level = c.level;
    state.picking = c.picking;
    std::vector<StyledLine> cursor;
    // Each sprite is read back alone, so the cursor glyph is never merged with neighbouring text
    // into a longer line.
    for (travune::Sprite const& s : rows(c.blinkOn)) {
      const std::vector<travune::Sprite> one{s};
      for (StyledLine const& line : test::styledLines(one, textures, kPalette)) {
        if (line.text == "-") cursor.push_back(line);
      }
    }
    EXPECT_EQ(cursor, c.cursor) << "row " << int{c.row} << " level " << int{c.level};
  }
}

// Four 5-pixel squares per level, starting x 16 in the left column and x 96 in the right. Each row
// of squares sits 8 pixels below its level's text line, at 76 + 15 * (level % 5).
TEST_F(RotationEditorViews, FortyStripSquaresShowEachLevelsExactColours) {
  // Only the alpha byte is zeroed, so the fill's alpha must still come out as 255.
  working[3].colours[1] = {0x12, 0x34, 0x56, 0x00};  // alpha is not used
  const std::vector<travune::Region> strips = rotationEditorLevelStrips(working);
  ASSERT_EQ(strips.size(), 40u);
  for (std::size_t i = 0; i < 10; ++i) {
    const float x0 = i < 5 ? 16.0f : 96.0f;
    const float y = 76.0f + 15.0f * static_cast<float>(i % 5);
    for (std::size_t k = 0; k < 4; ++k) {
      travune::Region const& r = strips[4 * i + k];
      const std::string what = "level " + std::to_string(i) + " square " + std::to_string(k);
      // The name ends in the level digit and then the square digit, so level 7's square 3 is
      // "rotation-editor-level-73".
      EXPECT_EQ(r.name, "rotation-editor-level-" + std::to_string(i) + std::to_string(k));
      const float x = x0 + 5.0f * static_cast<float>(k);
      // The checks below treat points[0] as the top-left corner and points[2] as the bottom-right
      // one.
      ASSERT_EQ(r.shape.points.size(), 4u) << what;
      EXPECT_EQ(r.shape.points[0].x, x) << what;
      EXPECT_EQ(r.shape.points[0].y, y) << what;
      EXPECT_EQ(r.shape.points[2].x, x + 5) << what;
      EXPECT_EQ(r.shape.points[2].y, y + 5) << what;
      ASSERT_EQ(r.effects.size(), 1u) << what;
      EXPECT_EQ(r.effects[0].kind, travune::EffectKind::colorFill) << what;
      auto const& c = working[i].colours[k];
      EXPECT_EQ(r.effects[0].color.r, c[0]) << what;
      EXPECT_EQ(r.effects[0].color.g, c[1]) << what;
      EXPECT_EQ(r.effects[0].color.b, c[2]) << what;
      EXPECT_EQ(r.effects[0].color.a, 255) << what;
    }
  }
  // Strip 28 is 4 * 7, level 7's first square: the right column gives x 96 and 7 % 5 = 2 gives y
  // 76 + 30 = 106.
  EXPECT_EQ(strips[28].shape.points[0].x, 96.0f) << "level 7 starts at (96, 106)";
  EXPECT_EQ(strips[28].shape.points[0].y, 106.0f);
}

// The preview is the 20 x 18 border grid with a box 7 tiles wide and 4 high over columns 6 to 12
// of rows 0 to 3. Levels 13 and 3 must give the same box, because only the level's last digit is
// shown.
TEST_F(RotationEditorViews, ThePreviewGridShowsTheLevelBoxWithTheLevelsLastDigit) {
  const std::uint8_t id = 81;
  const std::vector<travune::TileCell> border = makeBorderGrid(textures, id);
  const std::uint8_t box[4][7] = {{48, 49, 49, 49, 49, 49, 50},
                                  {54, 21, 14, 31, 14, 21, 55},
                                  {54, 47, 47, 47, 3, 47, 55},
                                  {51, 52, 52, 52, 52, 52, 53}};
  for (std::uint8_t level : {13, 3}) {
    // The arguments 6 and 0 place the box's top-left tile at column 6, row 0, which matches the
    // region the loop below expects.
    const std::vector<travune::TileCell> cells = palettePreviewGrid(level, 6, 0, textures, id);
    ASSERT_EQ(cells.size(), 360u);
    for (std::int32_t row = 0; row < 18; ++row) {
      for (std::int32_t column = 0; column < 20; ++column) {
        // Cells are stored row by row, so (column, row) lies at row * 20 + column.
        travune::TileCell const& cell = cells[static_cast<std::size_t>(row * 20 + column)];
        travune::TileCell expected = border[static_cast<std::size_t>(row * 20 + column)];
        if (row < 4 && column >= 6 && column <= 12) {
          const TileRef ref = bgTileRef(box[row][column - 6], kGameplayTileSet, textures, id);
          expected = {ref.sheet, ref.tile, ref.palette};
        }
        const std::string where = "(" + std::to_string(column) + ", " + std::to_string(row) + ")";
        EXPECT_EQ(cell.sheet, expected.sheet) << where;
        EXPECT_EQ(cell.tile, expected.tile) << where;
        EXPECT_EQ(cell.palette, expected.palette) << where;
        // The OR is zero only when the cell is neither flipped nor turned.
        EXPECT_EQ(cell.flipX | cell.flipY | cell.quarterTurns, 0) << where;
      }
    }
  }
  // A box placed at the screen's edge shows only its part on the screen.
  const std::vector<travune::TileCell> edge = palettePreviewGrid(9, 16, 15, textures, id);
  ASSERT_EQ(edge.size(), 360u);
  const TileRef corner = bgTileRef(48, kGameplayTileSet, textures, id);
  EXPECT_EQ(edge[15 * 20 + 16].tile, corner.tile);
  EXPECT_EQ(edge[17 * 20 + 19].tile, bgTileRef(47, kGameplayTileSet, textures, id).tile);
}

}  // namespace
}  // namespace vastrel::render
