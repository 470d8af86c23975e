#include "game/views/text_layout.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "views_fixtures.hpp"

namespace vastrel::render {
namespace {

std::vector<std::string> wrapped(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  for (std::string_view line : wrapText(text, width)) lines.emplace_back(line);
  return lines;
}

TEST(WrapText, BreaksAtTheLastSpaceThatFitsAndCutsLongWords) {
  struct Case {
    std::string_view text;
    std::size_t width;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      // A text that fits is untouched, spaces and all.
      {" fits  as is ", 13, {" fits  as is "}},
      {" fits  as is ", 40, {" fits  as is "}},
      {"", 5, {}},
      // A word longer than the width is cut at the width.
      {"abcdefgh", 3, {"abc", "def", "gh"}},
      // The break space is dropped.
      {"ab cd", 2, {"ab", "cd"}},
      // The last space of the window breaks; the one before stays.
      {"ab  cd", 3, {"ab ", "cd"}},
      // One space is consumed; the next line begins with the other.
      {"abc  de", 3, {"abc", " de"}},
      // The third space is the break and is consumed.
      {"   ", 2, {"  "}},
      // A word that runs past the window with no space before it is cut.
      {"a bcdefg", 4, {"a", "bcde", "fg"}},
      {"abcd efgh", 4, {"abcd", "efgh"}},
      {"one two three four", 9, {"one two", "three", "four"}},
      {"stays up to the width", 10, {"stays up", "to the", "width"}},
      // A break space that is the text's last character ends it.
      {"abc ", 3, {"abc"}},
      // Width 0 is never asked for; it gives the text as one line.
      {"a b", 0, {"a b"}},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(wrapped(c.text, c.width), c.lines) << "\"" << c.text << "\" in width " << c.width;
  }
}

TEST(WrapText, LinesAreViewsIntoTheCallersText) {
  const std::string text = "two lines";
  const std::vector<std::string_view> lines = wrapText(text, 5);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].data(), text.data());
  EXPECT_EQ(lines[1].data(), text.data() + 4);
}

// What one glyph sprite should be: where it stands, which sheet and cell.
struct Glyph {
  std::string key;
  std::int32_t x;
  std::int32_t y;
  std::uint16_t sheet;  // 10 font, 14 glyph sheet
  std::uint16_t tile;
};

constexpr std::uint16_t F = 10, X = 14;

void expectGlyphs(std::vector<travune::Sprite> const& sprites, std::vector<Glyph> const& glyphs,
                  travune::PaletteId palette, std::string const& what) {
  ASSERT_EQ(sprites.size(), glyphs.size()) << what;
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    travune::Sprite const& s = sprites[i];
    Glyph const& g = glyphs[i];
    EXPECT_EQ(s.key, g.key) << what << ", glyph " << i;
    EXPECT_EQ(s.x, g.x) << what << ", glyph " << i;
    EXPECT_EQ(s.y, g.y) << what << ", glyph " << i;
    EXPECT_EQ(s.sheet, g.sheet) << what << ", glyph " << i;
    EXPECT_EQ(s.tile, g.tile) << what << ", glyph " << i;
    EXPECT_EQ(s.palette, palette) << what << ", glyph " << i;
    EXPECT_EQ(s.z, 20);
    EXPECT_EQ(s.width, 8);
    EXPECT_EQ(s.height, 8);
    EXPECT_EQ(s.alpha, 1.0f);
    EXPECT_EQ(s.transform, travune::kIdentityMat3);
    EXPECT_EQ(s.flipX, 0);
    EXPECT_EQ(s.flipY, 0);
    EXPECT_EQ(s.quarterTurns, 0);
    EXPECT_TRUE(s.effects.empty());
    EXPECT_TRUE(s.regions.empty());
  }
}

TEST(LayoutText, OneGlyphPerDrawableByteWithAGapForEveryOther) {
  const GameTextures textures = test::labelledTextures();
  struct Case {
    std::string_view text;
    std::int32_t x;
    std::int32_t y;
    std::int32_t advance;
    std::vector<Glyph> glyphs;
  };
  const Case cases[] = {
      {"a-1",
       8,
       16,
       8,
       {{"glyph-8-16", 8, 16, F, 10},
        {"glyph-16-16", 16, 16, F, 37},
        {"glyph-24-16", 24, 16, F, 1}}},
      // A space leaves a gap of one advance.
      {"a b", 0, 0, 8, {{"glyph-0-0", 0, 0, F, 10}, {"glyph-16-0", 16, 0, F, 11}}},
      // Both cases of a letter give the same cell.
      {"Zz", 0, 0, 8, {{"glyph-0-0", 0, 0, F, 35}, {"glyph-8-0", 8, 0, F, 35}}},
      {"AaMm",
       0,
       8,
       8,
       {{"glyph-0-8", 0, 8, F, 10},
        {"glyph-8-8", 8, 8, F, 10},
        {"glyph-16-8", 16, 8, F, 22},
        {"glyph-24-8", 24, 8, F, 22}}},
      {"09.",
       0,
       0,
       8,
       {{"glyph-0-0", 0, 0, F, 0}, {"glyph-8-0", 8, 0, F, 9}, {"glyph-16-0", 16, 0, F, 36}}},
      // The extra glyphs.
      {"*:()",
       40,
       0,
       8,
       {{"glyph-40-0", 40, 0, X, 0},
        {"glyph-48-0", 48, 0, X, 1},
        {"glyph-56-0", 56, 0, X, 2},
        {"glyph-64-0", 64, 0, X, 3}}},
      // Bytes outside the table draw nothing; a two-byte character leaves
      // two gaps.
      {"a,b!c/",
       0,
       0,
       8,
       {{"glyph-0-0", 0, 0, F, 10}, {"glyph-16-0", 16, 0, F, 11}, {"glyph-32-0", 32, 0, F, 12}}},
      {"a\xC3\xA9"
       "b",
       0,
       0,
       8,
       {{"glyph-0-0", 0, 0, F, 10}, {"glyph-24-0", 24, 0, F, 11}}},
      // Negative numbers carry their sign in the key.
      {"ab", -8, 0, 8, {{"glyph--8-0", -8, 0, F, 10}, {"glyph-0-0", 0, 0, F, 11}}},
      {"a", -8, -16, 8, {{"glyph--8--16", -8, -16, F, 10}}},
      // The advance is the caller's.
      {"ab c",
       4,
       2,
       5,
       {{"glyph-4-2", 4, 2, F, 10}, {"glyph-9-2", 9, 2, F, 11}, {"glyph-19-2", 19, 2, F, 12}}},
      {"", 0, 0, 8, {}},
      {"   ", 0, 0, 8, {}},
  };
  for (Case const& c : cases) {
    expectGlyphs(layoutPlainText(c.text, c.x, c.y, c.advance, textures, 0), c.glyphs, 1003,
                 "\"" + std::string(c.text) + "\"");
  }
}

TEST(LayoutText, ParenthesesComeFromTheGlyphSheetAndLettersFromTheFont) {
  const GameTextures textures = test::labelledTextures();
  const std::vector<travune::Sprite> sprites = layoutPlainText("(rotating)", 0, 0, 8, textures, 0);
  ASSERT_EQ(sprites.size(), 10u);
  EXPECT_EQ(sprites.front().sheet, X);
  EXPECT_EQ(sprites.front().tile, 2);
  EXPECT_EQ(sprites.back().sheet, X);
  EXPECT_EQ(sprites.back().tile, 3);
  for (std::size_t i = 1; i < 9; ++i) EXPECT_EQ(sprites[i].sheet, F) << i;
}

TEST(LayoutText, EachStyleTakesItsOwnPaletteOfTheSet) {
  const GameTextures textures = test::labelledTextures();
  struct Case {
    TextStyle style;
    std::uint8_t paletteId;
    travune::PaletteId palette;
  };
  const Case cases[] = {
      {TextStyle::unselected, 0, 1003},     {TextStyle::dimmed, 0, 1006},
      {TextStyle::selected, 0, 1008},       {TextStyle::unselected, 12, 1123},
      {TextStyle::dimmed, 80, 2006},        {TextStyle::selected, 81, 3008},
      {TextStyle::selected, 200, 1798},  // any other id reads as 79
      {static_cast<TextStyle>(3), 0, 1003}, {static_cast<TextStyle>(255), 5, 1053},
  };
  for (Case const& c : cases) {
    // A font letter and an extra glyph alike.
    for (travune::Sprite const& s : layoutText("a:", 0, 0, 8, textures, c.paletteId, c.style)) {
      EXPECT_EQ(s.palette, c.palette) << "style " << int(c.style) << ", id " << int(c.paletteId);
    }
  }
  EXPECT_EQ(layoutDimmedText("a", 0, 0, 8, textures, 0).at(0).palette, 1006);
  EXPECT_EQ(layoutSelectedText("a", 0, 0, 8, textures, 0).at(0).palette, 1008);
}

TEST(LayoutText, TheResultHasRoomForEveryByte) {
  const GameTextures textures = test::labelledTextures();
  EXPECT_GE(layoutPlainText("a b, c", 0, 0, 8, textures, 0).capacity(), 6u);
}

}  // namespace
}  // namespace vastrel::render
