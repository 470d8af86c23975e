/*
 * Checks how achievement badges are drawn as 8-by-8 sprite cells. badgeShapeFor gives each of the
 * 36 ids a layout and a kind, and badgeExtent gives the pixel size of its figure. badgeSprites
 * lays the figure's cells out from a given corner, naming each with a key built from the id, the
 * cell index and the corner, and choosing an earned or pale palette. badgeGrid puts one group's
 * badges in three columns and two rows, picking each palette from that record's earned flag. The
 * Cell helper and badgePlaces reduce sprites to the fields a test compares.
 */
#include "game/views/achievement_badges.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "views_fixtures.hpp"

namespace vastrel::render {
namespace {

constexpr std::uint16_t kGameplaySheet = 12;
constexpr std::uint16_t kSpriteSheet = 13;
constexpr std::uint8_t kPalette = 5;
// Entries 4 (object colours) and 7 (pale) of built-in set 5 in the
// labelled textures.
constexpr travune::PaletteId kEarnedPalette = 1000 + 10 * kPalette + 4;
// With palette 5 these are 1000 + 50 + 4 = 1054 and 1000 + 50 + 7 = 1057.
constexpr travune::PaletteId kPalePalette = 1000 + 10 * kPalette + 7;

TEST(AchievementBadges, EveryIdHasItsGroupsFigure) {
  struct Row {
    std::uint16_t id;
    std::uint8_t layout;
    std::uint8_t kind;
    BadgeExtent extent;
    std::size_t cells;
  };
  // Kind 1 figures have four cells and kind 2, ids 27 to 29, have eight; ids sharing a layout
  // share an extent.
  const Row rows[] = {
      {0, 24, 1, {24, 16}, 4},  {1, 24, 1, {24, 16}, 4},  {2, 24, 1, {24, 16}, 4},
      {3, 24, 1, {24, 16}, 4},  {4, 24, 1, {24, 16}, 4},  {5, 24, 1, {24, 16}, 4},
      {6, 8, 1, {32, 8}, 4},    {7, 8, 1, {32, 8}, 4},    {8, 8, 1, {32, 8}, 4},
      {9, 8, 1, {32, 8}, 4},    {10, 12, 1, {16, 16}, 4}, {11, 12, 1, {16, 16}, 4},
      {12, 12, 1, {16, 16}, 4}, {13, 80, 1, {16, 16}, 4}, {14, 80, 1, {16, 16}, 4},
      {15, 80, 1, {16, 16}, 4}, {16, 80, 1, {16, 16}, 4}, {17, 80, 1, {16, 16}, 4},
      {18, 16, 1, {24, 16}, 4}, {19, 16, 1, {24, 16}, 4}, {20, 16, 1, {24, 16}, 4},
      {21, 20, 1, {24, 16}, 4}, {22, 20, 1, {24, 16}, 4}, {23, 20, 1, {24, 16}, 4},
      {24, 0, 1, {24, 16}, 4},  {25, 0, 1, {24, 16}, 4},  {26, 0, 1, {24, 16}, 4},
      {27, 90, 2, {16, 32}, 8}, {28, 90, 2, {16, 32}, 8}, {29, 90, 2, {16, 32}, 8},
      {30, 4, 1, {24, 16}, 4},  {31, 4, 1, {24, 16}, 4},  {32, 4, 1, {24, 16}, 4},
      {33, 4, 1, {24, 16}, 4},  {34, 4, 1, {24, 16}, 4},  {35, 4, 1, {24, 16}, 4},
  };
  ASSERT_EQ(std::size(rows), 36u);
  const GameTextures textures = test::labelledTextures();
  for (Row const& row : rows) {
    const std::string what = "id " + std::to_string(row.id);
    EXPECT_EQ(badgeShapeFor(row.id), (BadgeShape{row.layout, row.kind})) << what;
    EXPECT_EQ(badgeExtent(row.id), row.extent) << what;
    // Drawn at 0,0, so the cells' far edges give the extent directly.
    const std::vector<travune::Sprite> sprites = badgeSprites(row.id, 0, 0, true, textures, 0);
    EXPECT_EQ(sprites.size(), row.cells) << what;
    // The vector holds exactly as many slots as cells.
    EXPECT_EQ(sprites.capacity(), row.cells) << what;
    // The figure fills its extent exactly.
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    for (travune::Sprite const& s : sprites) {
      EXPECT_GE(s.x, 0) << what;
      EXPECT_GE(s.y, 0) << what;
      right = std::max(right, s.x + s.width);
      bottom = std::max(bottom, s.y + s.height);
    }
    EXPECT_EQ((BadgeExtent{right, bottom}), row.extent) << what;
  }
}

// One cell of a badge as it should be drawn.
struct Cell {
  // Keeps position, sheet, tile and mirror flag, leaving out key, palette, size and depth, so
  // comparisons see the layout alone.
  std::int32_t x;
  std::int32_t y;
  std::uint16_t sheet;
  std::uint16_t tile;
  std::uint8_t flipX;
};

std::vector<Cell> cellsOf(std::vector<travune::Sprite> const& sprites) {
  std::vector<Cell> cells;
  for (travune::Sprite const& s : sprites) cells.push_back({s.x, s.y, s.sheet, s.tile, s.flipX});
  return cells;
}

bool operator==(Cell const& a, Cell const& b) {
  return a.x == b.x && a.y == b.y && a.sheet == b.sheet && a.tile == b.tile && a.flipX == b.flipX;
}

// Lets googletest print a Cell in a failure message.
void PrintTo(Cell const& c, std::ostream* os) {
  *os << "(" << c.x << ", " << c.y << ") sheet " << c.sheet << " tile " << c.tile << " flip "
      << int(c.flipX);
}

TEST(AchievementBadges, TheRocketAndTheBlockAreMirroredOnTheirRightColumn) {
  const GameTextures textures = test::labelledTextures();
  // The rocket: the sprite sheet's cells 168 to 171, two columns.
  std::vector<Cell> rocket;
  // Four rows of two: each row uses one tile on both sides with the right-hand copy mirrored, so
  // row 2 is tile 170 at x 16 and 24, y 48.
  for (std::uint16_t row = 0; row < 4; ++row) {
    for (std::uint8_t right = 0; right < 2; ++right) {
      rocket.push_back({16 + 8 * right, 32 + 8 * row, kSpriteSheet,
                        static_cast<std::uint16_t>(168 + row), right});
    }
  }
  EXPECT_EQ(cellsOf(badgeSprites(27, 16, 32, true, textures, kPalette)), rocket);
  // The block of "dig out": cells 172 and 191 of the gameplay sheet.
  EXPECT_EQ(cellsOf(badgeSprites(13, 64, 40, true, textures, kPalette)),
            (std::vector<Cell>{{64, 40, kGameplaySheet, 172, 0},
                               {72, 40, kGameplaySheet, 172, 1},
                               {64, 48, kGameplaySheet, 191, 0},
                               {72, 48, kGameplaySheet, 191, 1}}));
  // A badge of group 1 is one row of four.
  std::vector<Cell> row;
  for (travune::Sprite const& s : badgeSprites(6, 16, 40, true, textures, kPalette)) {
    // Sheet, tile and mirror are zeroed so that only the positions are compared.
    row.push_back({s.x, s.y, 0, 0, 0});
  }
  EXPECT_EQ(row, (std::vector<Cell>{
                     {16, 40, 0, 0, 0}, {24, 40, 0, 0, 0}, {32, 40, 0, 0, 0}, {40, 40, 0, 0, 0}}));
}

TEST(AchievementBadges, KeysNameTheIdTheCellAndThePlace) {
  const GameTextures textures = test::labelledTextures();
  std::vector<std::string> keys;
  for (travune::Sprite const& s : badgeSprites(27, 16, 32, true, textures, kPalette)) {
    keys.push_back(s.key);
  }
  // Cell indices run 0 to 7 in the order the rocket was laid out above.
  EXPECT_EQ(keys, (std::vector<std::string>{"ach-badge-27-0-16-32", "ach-badge-27-1-16-32",
                                            "ach-badge-27-2-16-32", "ach-badge-27-3-16-32",
                                            "ach-badge-27-4-16-32", "ach-badge-27-5-16-32",
                                            "ach-badge-27-6-16-32", "ach-badge-27-7-16-32"}));
  // A negative coordinate keeps its minus sign, giving a double dash after the cell index.
  EXPECT_EQ(badgeSprites(27, -8, 32, true, textures, kPalette).front().key, "ach-badge-27-0--8-32");
  // The last of id 4's four cells is cell 3.
  EXPECT_EQ(badgeSprites(4, 3, -1, true, textures, kPalette).back().key, "ach-badge-4-3-3--1");
}

TEST(AchievementBadges, EarnedAndUnearnedDifferOnlyInThePalette) {
  const GameTextures textures = test::labelledTextures();
  for (std::uint16_t id : {0, 6, 13, 27}) {
    const std::vector<travune::Sprite> earned = badgeSprites(id, 20, 30, true, textures, kPalette);
    const std::vector<travune::Sprite> pale = badgeSprites(id, 20, 30, false, textures, kPalette);
    ASSERT_EQ(earned.size(), pale.size());
    for (std::size_t i = 0; i < earned.size(); ++i) {
      const std::string what = "id " + std::to_string(id) + ", cell " + std::to_string(i);
      EXPECT_EQ(earned[i].palette, kEarnedPalette) << what;
      EXPECT_EQ(pale[i].palette, kPalePalette) << what;
      // Giving a copy of the pale sprite the earned palette must yield the same key and cell, so
      // nothing but the palette differs.
      travune::Sprite same = pale[i];
      same.palette = earned[i].palette;
      EXPECT_EQ(same.key, earned[i].key) << what;
      EXPECT_EQ(cellsOf({same}), cellsOf({earned[i]})) << what;
      EXPECT_EQ(earned[i].z, kBadgeZ) << what;
      EXPECT_EQ(earned[i].width, 8) << what;
      EXPECT_EQ(earned[i].height, 8) << what;
      EXPECT_EQ(earned[i].alpha, 1.0f) << what;
    }
  }
}

// Where each badge of a grid stands: the place in its first sprite's key.
std::vector<std::pair<std::int32_t, std::int32_t>> badgePlaces(
    std::vector<travune::Sprite> const& sprites) {
  std::vector<std::pair<std::int32_t, std::int32_t>> places;
  for (travune::Sprite const& s : sprites) {
    const std::string cell0 = "-0-" + std::to_string(s.x) + "-" + std::to_string(s.y);
    // Only a badge's first cell has a key ending in -0- followed by its own x and y, so one entry
    // per badge is kept.
    if (s.key.ends_with(cell0)) places.emplace_back(s.x, s.y);
  }
  return places;
}

TEST(AchievementBadges, AGroupsBadgesStandInThreeColumns) {
  const GameTextures textures = test::labelledTextures();
  AchievementState achievements;
  achievements.records[1].earned = 1;
  achievements.records[4].earned = 1;
  // Group 0 holds ids 0 to 5, of which only 1 and 4 are earned.
  const std::vector<travune::Sprite> group0 = badgeGrid(0, achievements, textures, kPalette);
  // Piece type 6 has its first cell at the figure's top-left corner.
  EXPECT_EQ(badgePlaces(group0),
            (std::vector<std::pair<std::int32_t, std::int32_t>>{
                {16, 40}, {64, 40}, {112, 40}, {16, 80}, {64, 80}, {112, 80}}));
  ASSERT_EQ(group0.size(), 24u);
  for (std::size_t i = 0; i < group0.size(); ++i) {
    // Four cells per badge, in id order: sprite 5 belongs to id 1.
    const std::size_t id = i / 4;
    EXPECT_TRUE(group0[i].key.starts_with("ach-badge-" + std::to_string(id) + "-")) << i;
    EXPECT_EQ(group0[i].palette, id == 1 || id == 4 ? kEarnedPalette : kPalePalette) << i;
  }

  const std::vector<travune::Sprite> group2 = badgeGrid(2, achievements, textures, kPalette);
  ASSERT_EQ(group2.size(), 12u);
  // Three badges fill only the first row.
  for (travune::Sprite const& s : group2) EXPECT_LT(s.y, 80) << s.key;
  EXPECT_EQ(group2.front().key, "ach-badge-10-0-16-40");
  EXPECT_EQ(group2[4].key, "ach-badge-11-0-64-40");
  EXPECT_EQ(group2[8].key, "ach-badge-12-0-112-40");

  // Group 9 and beyond give no sprites, unlike the screen, which falls back to the last group.
  EXPECT_TRUE(badgeGrid(9, achievements, textures, kPalette).empty());
  EXPECT_TRUE(badgeGrid(200, achievements, textures, kPalette).empty());
}

}  // namespace
}  // namespace vastrel::render
