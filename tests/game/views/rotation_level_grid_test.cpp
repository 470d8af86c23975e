/*
 * Checks the rotation screen's level grid. rotationLevelNumbers lays the digits 0 to 9 as plain
 * text in two rows of five, spaced 32 pixels apart. rotationLevelStrips turns ten levels of four
 * colours into forty opaque, uniquely named squares, each level's row of squares lying under its
 * digit.
 */
#include "game/views/rotation_level_grid.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "game/views/text_layout.hpp"
#include "views_fixtures.hpp"

namespace vastrel::render {
namespace {

TEST(RotationLevelGrid, TheTenLevelNumbersStandInTwoRowsOfFive) {
  const GameTextures textures = test::labelledTextures();
  const std::vector<travune::Sprite> numbers = rotationLevelNumbers(textures, 17);
  ASSERT_EQ(numbers.size(), 10u);
  for (std::size_t level = 0; level < 10; ++level) {
    // Columns step 32 pixels from x 12, so level 9 (9 % 5 = 4) lands at 12 + 128 = 140.
    const auto x = static_cast<std::int32_t>(12 + 32 * (level % 5));
    const std::int32_t y = level < 5 ? 32 : 56;
    // The expected glyph comes from layoutPlainText, so the test follows the font's tiles instead
    // of fixed numbers.
    const travune::Sprite expected =
        layoutPlainText(std::to_string(level), x, y, 8, textures, 17).front();
    EXPECT_EQ(numbers[level].key, expected.key) << "level " << level;
    EXPECT_EQ(numbers[level].x, x) << "level " << level;
    EXPECT_EQ(numbers[level].y, y) << "level " << level;
    EXPECT_EQ(numbers[level].tile, expected.tile) << "level " << level;
    EXPECT_EQ(numbers[level].palette, expected.palette) << "level " << level;
  }
  EXPECT_EQ(numbers[0].x, 12);
  EXPECT_EQ(numbers[9].x, 140);
  EXPECT_EQ(numbers[9].y, 56);
}

TEST(RotationLevelGrid, EachLevelHasAStripOfItsFourColoursUnderItsNumber) {
  LevelColours colours;
  for (std::size_t level = 0; level < 10; ++level) {
    for (std::size_t k = 0; k < 4; ++k) {
      // Every square gets its own values. Level 3, square 2 has v = 32 and colour (32, 132, 182),
      // and the largest, 93 + 150 = 243, still fits a byte.
      const auto v = static_cast<std::uint8_t>(10 * level + k);
      colours[level][k] = {v, static_cast<std::uint8_t>(v + 100),
                           static_cast<std::uint8_t>(v + 150), 0};
    }
  }
  const std::vector<travune::Region> strips = rotationLevelStrips(colours);
  ASSERT_EQ(strips.size(), 40u);
  EXPECT_GE(strips.capacity(), 40u);
  std::set<std::string> names;
  for (std::size_t level = 0; level < 10; ++level) {
    // Squares are 6 pixels wide and start 8 pixels left of their digit. Level 9 starts at 4 + 32 *
    // 4 = 132, row 64, and its last square starts at 150.
    const float left = 4.0f + 32.0f * static_cast<float>(level % 5);
    const float top = level < 5 ? 40.0f : 64.0f;
    for (std::size_t k = 0; k < 4; ++k) {
      travune::Region const& r = strips[4 * level + k];
      EXPECT_EQ(r.name, "rotation-level-" + std::to_string(level) + std::to_string(k));
      names.insert(r.name);
      const float x = left + 6.0f * static_cast<float>(k);
      ASSERT_EQ(r.shape.points.size(), 4u);
      EXPECT_EQ(r.shape.points[0].x, x) << r.name;
      EXPECT_EQ(r.shape.points[0].y, top) << r.name;
      EXPECT_EQ(r.shape.points[2].x, x + 6.0f) << r.name;
      EXPECT_EQ(r.shape.points[2].y, top + 6.0f) << r.name;
      ASSERT_EQ(r.effects.size(), 1u);
      EXPECT_EQ(r.effects[0].color.r, colours[level][k][0]) << r.name;
      EXPECT_EQ(r.effects[0].color.g, colours[level][k][1]) << r.name;
      EXPECT_EQ(r.effects[0].color.b, colours[level][k][2]) << r.name;
      EXPECT_EQ(r.effects[0].color.a, 255) << r.name << ": opaque whatever the alpha";
    }
  }
  EXPECT_EQ(names.size(), 40u) << "every name is unique";
  // Level 0's strip starts at (4, 40), level 9's at (132, 64), each centred
  // under its 8-pixel number: 24 pixels wide, 8 more on either side.
  EXPECT_EQ(strips[0].shape.points[0].x, 4.0f);
  EXPECT_EQ(strips[36].shape.points[0].x, 132.0f);
  EXPECT_EQ(strips[36].shape.points[0].y, 64.0f);
  // Strip 39, level 9's square 3, ends at 150 + 6 = 156, taking points[1] as a right-hand corner.
  EXPECT_EQ(strips[39].shape.points[1].x, 156.0f);
}

}  // namespace
}  // namespace vastrel::render
