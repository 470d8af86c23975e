/*
 * Checks the widget builders against sprites laid out independently. Each expected list joins
 * glyphs from layoutPlainText or layoutSelectedText, placed where the widget must put them, with
 * hand-written arrow entries. placed reduces both sides to key, position and z, so they compare as
 * ordered lists. expectArrow then checks the tile, palette, flip and turn that placed drops. Boxes
 * and box edges are checked as regions with their corner points and fill colour, and the layer
 * tests also check each layer's key, z and size.
 */
#include "game/views/view_widgets.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "game/views/frame_primitives.hpp"
#include "game/views/text_layout.hpp"
#include "views_fixtures.hpp"

namespace vastrel::render {
namespace {

// These are the sheet numbers labelledTextures uses; the arrow is cell 49 of the title sheet.
constexpr std::uint16_t kTitleSheet = 11;
constexpr std::uint16_t kGameplaySheet = 12;
constexpr std::uint16_t kArrowCell = 49;

// Where a sprite of a widget stands and what it is: an arrow (its turn and
// flip), or a glyph or piece cell (only its place and key checked).
struct Placed {
  std::string key;
  std::int32_t x;
  std::int32_t y;
  std::int32_t z;
};

// Keeps only key, position and z, in sprite order, so a whole widget compares as one list.
std::vector<Placed> placed(std::vector<travune::Sprite> const& sprites) {
  std::vector<Placed> result;
  for (travune::Sprite const& s : sprites) result.push_back({s.key, s.x, s.y, s.z});
  return result;
}

// Copies the sprites out of a layer's content; std::get throws std::bad_variant_access if the
// layer holds anything other than a SpriteSpan.
std::vector<travune::Sprite> layerSprites(travune::Layer const& layer) {
  const auto& span = std::get<travune::SpriteSpan>(layer.content).sprites;
  return {span.begin(), span.end()};
}

// Together with PrintTo, this lets EXPECT_EQ compare Placed lists and print them on failure.
bool operator==(Placed const& a, Placed const& b) {
  return a.key == b.key && a.x == b.x && a.y == b.y && a.z == b.z;
}

void PrintTo(Placed const& p, std::ostream* os) {
  *os << p.key << " at (" << p.x << ", " << p.y << ") z " << p.z;
}

// The glyphs of a plain line as layoutPlainText makes them.
std::vector<Placed> glyphs(std::string_view text, std::int32_t x, std::int32_t y) {
  // Uses advance 8 and palette id 0, so an expected line carries the keys layoutPlainText gives at
  // that position.
  return placed(layoutPlainText(text, x, y, 8, test::labelledTextures(), 0));
}

// Joins expected pieces in the given order, which must match the order in which the widget emits
// its sprites.
std::vector<Placed> concat(std::initializer_list<std::vector<Placed>> lists) {
  std::vector<Placed> all;
  for (auto const& list : lists) all.insert(all.end(), list.begin(), list.end());
  return all;
}

// An arrow sprite's tile and the way it points.
void expectArrow(travune::Sprite const& s, std::uint8_t direction, std::string const& what) {
  EXPECT_EQ(s.sheet, kTitleSheet) << what;
  EXPECT_EQ(s.tile, kArrowCell) << what;
  // 1004 is the object entry for palette id 0, as in the tile refs tests. Left is the
  // right-pointing cell flipped on x, up is three quarter turns and down is one.
  EXPECT_EQ(s.palette, 1004) << what;
  EXPECT_EQ(s.flipX, direction == arrow::kLeft ? 1 : 0) << what;
  const int turns = direction == arrow::kUp ? 3 : direction == arrow::kDown ? 1 : 0;
  EXPECT_EQ(s.quarterTurns, turns) << what;
}

TEST(ViewWidgets, ABoxIsItsFourCornersInTableOrder) {
  // A 32 by 24 box at (12, 36) ends at x 44 and y 60. Each corner gets a 6 by 2 horizontal bar and
  // a 2 by 6 vertical bar flush with it, so the top-right bars start at 44 - 6 = 38 and 44 - 2 =
  // 42, and the bottom ones at 60 - 2 = 58 and 60 - 6 = 54.
  const std::vector<travune::Region> box = makeBox("ach-cursor", 0x80402010u, 12, 36, 32, 24);
  struct Bar {
    const char* name;
    float x, y, w, h;
  };
  const Bar bars[] = {
      {"ach-cursor-tl-h", 12, 36, 6, 2}, {"ach-cursor-tl-v", 12, 36, 2, 6},
      {"ach-cursor-tr-h", 38, 36, 6, 2}, {"ach-cursor-tr-v", 42, 36, 2, 6},
      {"ach-cursor-bl-h", 12, 58, 6, 2}, {"ach-cursor-bl-v", 12, 54, 2, 6},
      {"ach-cursor-br-h", 38, 58, 6, 2}, {"ach-cursor-br-v", 42, 54, 2, 6},
  };
  ASSERT_EQ(box.size(), 8u);
  for (std::size_t i = 0; i < 8; ++i) {
    Bar const& b = bars[i];
    travune::Region const& r = box[i];
    EXPECT_EQ(r.name, b.name);
    ASSERT_EQ(r.shape.points.size(), 4u) << b.name;
    // Each bar's four points run top-left, top-right, bottom-right, bottom-left.
    const travune::Vec2 corners[] = {
        {b.x, b.y}, {b.x + b.w, b.y}, {b.x + b.w, b.y + b.h}, {b.x, b.y + b.h}};
    for (std::size_t k = 0; k < 4; ++k) {
      EXPECT_EQ(r.shape.points[k].x, corners[k].x) << b.name << " corner " << k;
      EXPECT_EQ(r.shape.points[k].y, corners[k].y) << b.name << " corner " << k;
    }
    ASSERT_EQ(r.effects.size(), 1u);
    // 0x80402010 splits with red in the lowest byte (0x10) and alpha in the highest (0x80).
    EXPECT_EQ(r.effects[0].color.r, 0x10);
    EXPECT_EQ(r.effects[0].color.a, 0x80);
  }
}

TEST(ViewWidgets, ABoxEdgeFillsWithTheColourWordUnchanged) {
  // The region name joins prefix and part with a dash. 0x00C0FFEE gives red 0xEE, green 0xFF, blue
  // 0xC0 and alpha 0, and the fill keeps that alpha as it is.
  const travune::Region r = boxEdgeRegion("box", "tl-h", 0x00C0FFEEu, 1.5f, 2, 6, 2);
  EXPECT_EQ(r.name, "box-tl-h");
  EXPECT_EQ(r.shape.transform, travune::kIdentityMat3);
  EXPECT_TRUE(r.shape.segments.empty());
  EXPECT_EQ(r.shape.invert, 0);
  EXPECT_EQ(r.amount, 1.0f);
  EXPECT_EQ(r.blendMode, 0);
  ASSERT_EQ(r.effects.size(), 1u);
  travune::Effect const& fill = r.effects[0];
  EXPECT_EQ(fill.kind, travune::EffectKind::colorFill);
  EXPECT_EQ(fill.color.r, 0xEE);
  EXPECT_EQ(fill.color.g, 0xFF);
  EXPECT_EQ(fill.color.b, 0xC0);
  EXPECT_EQ(fill.color.a, 0x00) << "alpha is passed through too";
  EXPECT_EQ(fill.strength, 1.0f);
  EXPECT_EQ(fill.saturation, 255);
  EXPECT_EQ(fill.gleam.width, 0.1f);
  EXPECT_EQ(fill.gleam.slant, 0.35f);
  // The fractional x of 1.5 reaches the first point without rounding.
  EXPECT_EQ(r.shape.points[0].x, 1.5f);
}

TEST(ViewWidgets, RowsOfValuesAndTheirArrows) {
  const GameTextures textures = test::labelledTextures();
  struct Case {
    const char* what;
    std::vector<travune::Sprite> sprites;
    std::vector<Placed> expected;
  };
  // Row number r puts everything at y 8r: row 8 gives 64, row 2 gives 16 and row 12 gives 96. The
  // label starts at x 24, the value at 120, the left arrow at 104 and the right at 152. Scroll
  // arrows stand at x 80 with z 100, up at y 8 and down at y 128.
  const Case cases[] = {
      {"value row 8, right only", valueRow("size", "x3", 8, false, true, textures, 0),
       concat({glyphs("size", 24, 64), glyphs("x3", 120, 64), {{"scroller-8-right", 152, 64, 0}}})},
      {"value row 2, both arrows", valueRow("fullscreen", "on", 2, true, true, textures, 0),
       concat({glyphs("fullscreen", 24, 16),
               glyphs("on", 120, 16),
               {{"scroller-2-left", 104, 16, 0}, {"scroller-2-right", 152, 16, 0}}})},
      {"scroller arrows, none", scrollerArrows(5, false, false, textures, 0), {}},
      {"scroller arrows, left",
       scrollerArrows(12, true, false, textures, 0),
       {{"scroller-12-left", 104, 96, 0}}},
      {"scroll arrows, none", scrollArrows("list", false, false, textures, 0), {}},
      {"scroll arrows, both",
       scrollArrows("list", true, true, textures, 0),
       {{"list-up", 80, 8, 100}, {"list-down", 80, 128, 100}}},
      {"scroll arrows, down",
       scrollArrows("settings-page", false, true, textures, 0),
       {{"settings-page-down", 80, 128, 100}}},
  };
  for (Case const& c : cases) EXPECT_EQ(placed(c.sprites), c.expected) << c.what;

  // With both arrows shown, left comes before right and up before down, which the indices below
  // rely on.
  const std::vector<travune::Sprite> scrollers = scrollerArrows(3, true, true, textures, 0);
  expectArrow(scrollers[0], arrow::kLeft, "scroller left");
  expectArrow(scrollers[1], arrow::kRight, "scroller right");
  const std::vector<travune::Sprite> scrolls = scrollArrows("carousel", true, true, textures, 0);
  expectArrow(scrolls[0], arrow::kUp, "scroll up");
  expectArrow(scrolls[1], arrow::kDown, "scroll down");
}

TEST(ViewWidgets, TheLevelSelectorFramesTheDigitWithTheWaysItCanGo) {
  const GameTextures textures = test::labelledTextures();
  struct Case {
    std::uint8_t value;
    std::vector<Placed> expected;
  };
  // The arrows frame the digit at x 48: left 8 pixels before it, right 8 after, up 8 above and
  // down 8 below, all at z 30.
  const std::vector<Placed> left{{"sel-left", 40, 24, 30}};
  const std::vector<Placed> down{{"sel-down", 48, 32, 30}};
  const std::vector<Placed> right{{"sel-right", 56, 24, 30}};
  const std::vector<Placed> up{{"sel-up", 48, 16, 30}};
  // At 0 only right and up show, and at 9 only left and down; 123, past 9, shows the same two as
  // 9.
  const Case cases[] = {
      {0, concat({glyphs("level", 0, 24), glyphs("0", 48, 24), right, up})},
      {9, concat({glyphs("level", 0, 24), glyphs("9", 48, 24), left, down})},
      {5, concat({glyphs("level", 0, 24), glyphs("5", 48, 24), left, down, right, up})},
      // No leading zeros; the arrows still frame the first digit.
      {123, concat({glyphs("level", 0, 24), glyphs("123", 48, 24), left, down})},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(placed(levelSelector("sel", c.value, 0, 24, textures, 0)), c.expected)
        << "value " << int(c.value);
  }
  // For value 5 the five glyphs of "level" and the one digit come first, so the four arrows sit at
  // indices 6 to 9 in the order left, down, right, up.
  const std::vector<travune::Sprite> all = levelSelector("sel", 5, 0, 24, textures, 0);
  expectArrow(all[6], arrow::kLeft, "left");
  expectArrow(all[7], arrow::kDown, "down");
  expectArrow(all[8], arrow::kRight, "right");
  expectArrow(all[9], arrow::kUp, "up");
}

TEST(ViewWidgets, TheConfirmationPanelCentresItsLinesAndPointsAtTheAnswer) {
  const GameTextures textures = test::labelledTextures();
  struct Case {
    const char* what;
    const char* line1;
    const char* line2;
    const char* line3;
    bool yes;
    bool cursor;
    std::vector<Placed> expected;
  };
  // Lines are centred on whole 8-pixel cells of the 20-cell width: x = (20 - length) / 2 * 8,
  // rounding down, so 4 characters give 64, 3 give 64, 1 gives 72 and 20 or more give 0. Lines sit
  // at y 16, 40 and 56. The answers sit at y 88, no at 48 and yes at 96, with the "-" cursor two
  // cells before the chosen one (32 or 80) and absent when cursor is false.
  const Case cases[] = {
      {"cursor on no", "save", "abc", "x", false, true,
       concat({glyphs("save", 64, 16), glyphs("abc", 64, 40), glyphs("x", 72, 56),
               glyphs("no", 48, 88), glyphs("yes", 96, 88), glyphs("-", 32, 88)})},
      {"cursor on yes, third line empty", "save changes", "to the preset", "", true, true,
       concat({glyphs("save changes", 32, 16), glyphs("to the preset", 24, 40),
               glyphs("no", 48, 88), glyphs("yes", 96, 88), glyphs("-", 80, 88)})},
      {"long lines from the left edge, cursor blinked off", "nineteen characters",
       "twenty characters ok", "and more than twenty", true, false,
       concat({glyphs("nineteen characters", 0, 16), glyphs("twenty characters ok", 0, 40),
               glyphs("and more than twenty", 0, 56), glyphs("no", 48, 88),
               glyphs("yes", 96, 88)})},
  };
  for (Case const& c : cases) {
    const travune::Layer layer =
        confirmLayer("question", c.line1, c.line2, c.line3, c.yes, c.cursor, textures, 0);
    EXPECT_EQ(layer.key, "question");
    EXPECT_EQ(layer.z, 10);
    EXPECT_EQ(layer.width, 160);
    EXPECT_EQ(layer.height, 144);
    EXPECT_TRUE(layer.regions.empty());
    EXPECT_EQ(placed(layerSprites(layer)), c.expected) << c.what;
  }
}

TEST(ViewWidgets, NameEntryCentresTheNameToThePixelAndBlinksTheCursorsCharacter) {
  const GameTextures textures = test::labelledTextures();
  auto selected = [&](std::string_view text, std::int32_t x) {
    return placed(layoutSelectedText(text, x, 64, 8, textures, 0));
  };
  // The arrows stand above and below the cursor's character, at y 56 and 72 around the row at 64.
  // Cursor 0 is at x 52; cursor 3 is three cells on, at 76.
  const std::vector<Placed> arrowsAt52{{"name-up", 52, 56, 30}, {"name-down", 52, 72, 30}};
  const std::vector<Placed> arrowsAt76{{"name-up", 76, 56, 30}, {"name-down", 76, 72, 30}};
  struct Case {
    const char* what;
    unsigned cursor;
    const char* chars;
    bool cursorVisible;
    std::vector<Placed> expected;
  };
  // Centring is to the pixel: the 11-character title takes 88 of 160 pixels, leaving (160 - 88) /
  // 2 = 36, and 7 characters start at (160 - 56) / 2 = 52. With the cursor blinked off, its own
  // character is left out, so "d" at 76 is missing and "efg" follows at 84. In the last case the
  // space at index 2 also draws nothing, leaving "fg" at 52 + 40 = 92.
  const Case cases[] = {
      {"seven characters, cursor shown", 0, "abcdefg", true,
       concat({glyphs("save preset", 36, 16), selected("abcdefg", 52), arrowsAt52})},
      {"cursor blinked off", 3, "abcdefg", false,
       concat(
           {glyphs("save preset", 36, 16), selected("abc", 52), selected("efg", 84), arrowsAt76})},
      {"a space makes no glyph", 3, "ab d fg", false,
       concat({glyphs("save preset", 36, 16), selected("ab", 52), selected("fg", 92), arrowsAt76})},
  };
  for (Case const& c : cases) {
    const travune::Layer layer =
        nameEntryLayer("name", "save preset", c.cursor, c.chars, c.cursorVisible, textures, 0);
    EXPECT_EQ(layer.key, "name");
    EXPECT_EQ(layer.z, 10);
    EXPECT_EQ(placed(layerSprites(layer)), c.expected) << c.what;
  }
  // An odd count puts the characters half a cell off the grid.
  const travune::Layer odd = nameEntryLayer("odd", "ab", 0, "abc", true, textures, 0);
  // The title "ab" centres at (160 - 16) / 2 = 72 and the three characters at (160 - 24) / 2 = 68.
  // Sprites 0 and 1 are the title, 2 to 4 the characters, and 5 and 6 the arrows.
  const std::vector<travune::Sprite> sprites = layerSprites(odd);
  EXPECT_EQ(sprites[0].x, 72);
  EXPECT_EQ(sprites[2].x, 68);
  EXPECT_EQ(sprites[2].palette, 1008) << "the characters are in the selected style";
  expectArrow(sprites[5], arrow::kUp, "up");
  expectArrow(sprites[6], arrow::kDown, "down");
}

TEST(ViewWidgets, TheBorderGridWallsTheFirstAndLastColumns) {
  const GameTextures textures = test::labelledTextures();
  // The grid is 20 columns by 18 rows, stored row by row. The wall columns cycle gameplay cells
  // 75, 76 and 77 down the rows, every inner cell is the title sheet's cell 8 (the tile refs'
  // fallback cell), and all cells use palette 1001.
  const std::vector<travune::TileCell> cells = makeBorderGrid(textures, 0);
  ASSERT_EQ(cells.size(), 360u);
  std::size_t border = 0;
  std::size_t blank = 0;
  for (std::size_t row = 0; row < 18; ++row) {
    for (std::size_t column = 0; column < 20; ++column) {
      travune::TileCell const& cell = cells[row * 20 + column];
      EXPECT_EQ(cell.palette, 1001);
      EXPECT_EQ(cell.flipX, 0);
      EXPECT_EQ(cell.flipY, 0);
      EXPECT_EQ(cell.quarterTurns, 0);
      if (column == 0 || column == 19) {
        ++border;
        EXPECT_EQ(cell.sheet, kGameplaySheet);
        EXPECT_EQ(cell.tile, 75 + row % 3) << "row " << row;
      } else {
        blank += cell.sheet == kTitleSheet && cell.tile == 8 ? 1 : 0;
      }
    }
  }
  EXPECT_EQ(border, 36u);
  EXPECT_EQ(blank, 324u);
  // 17 % 3 = 2 gives cell 77, which in the gameplay set is code 125 minus 48.
  EXPECT_EQ(cells[17 * 20 + 19].tile, 77) << "row 17 shows code 125";
}

TEST(ViewWidgets, ThePreviewPanelShowsTheThreeTextColoursOverThePieces) {
  const GameTextures textures = test::labelledTextures();
  // Palette id 80 moves the entries into the 2000 range. The first 8 glyphs use selected 2008 from
  // (48, 32), the next 10 plain 2003 from (40, 48), and the next 6 dimmed 2006 from (56, 64). Then
  // come 28 piece cells starting at (20, 80), keyed from preview-piece-0-0 to preview-piece-6-3.
  const std::vector<travune::Sprite> sprites = palettePreviewPanel(textures, 80);
  ASSERT_EQ(sprites.size(), 8u + 10 + 6 + 28);
  EXPECT_EQ(sprites[0].key, "glyph-48-32");
  EXPECT_EQ(sprites[0].palette, 2008);
  EXPECT_EQ(sprites[8].key, "glyph-40-48");
  EXPECT_EQ(sprites[8].palette, 2003);
  EXPECT_EQ(sprites[18].key, "glyph-56-64");
  EXPECT_EQ(sprites[18].palette, 2006);
  EXPECT_EQ(sprites[24].key, "preview-piece-0-0");
  EXPECT_EQ(sprites[24].x, 20);
  EXPECT_EQ(sprites[24].y, 80);
  EXPECT_EQ(sprites.back().key, "preview-piece-6-3");
}

}  // namespace
}  // namespace vastrel::render
