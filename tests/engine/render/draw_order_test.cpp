/*
 * Checks spriteDrawOrder and spriteRuns. spriteDrawOrder gives sprite indices sorted by ascending
 * z, keeping ties in index order. spriteRuns groups consecutive positions of a draw order into
 * runs of equal blend mode and value. A value is looked up by position in the order and reads 0
 * past the end of the list, while a run's mode is that of the sprite the position names.
 */
#include "engine/render/draw_order.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace travune {
namespace {

std::vector<Sprite> spritesWithZ(std::initializer_list<std::int32_t> zs) {
  std::vector<Sprite> sprites;
  for (std::int32_t z : zs) {
    sprites.emplace_back();
    sprites.back().z = z;
  }
  return sprites;
}

std::vector<Sprite> spritesWithModes(std::initializer_list<std::uint8_t> modes) {
  std::vector<Sprite> sprites;
  for (std::uint8_t mode : modes) {
    sprites.emplace_back();
    sprites.back().blendMode = mode;
  }
  return sprites;
}

}  // namespace

// Lets gtest print a SpriteRun as {first, count, blendMode, value} when a comparison fails.
// blendMode is widened to int so it prints as a number rather than a character.
void PrintTo(const SpriteRun& run, std::ostream* os) {
  *os << "{" << run.first << ", " << run.count << ", " << int(run.blendMode) << ", " << run.value
      << "}";
}

namespace {

TEST(SpriteDrawOrderTest, SortsByZKeepingSpanOrderOnTies) {
  // For z values {20, 20, 5}, index 2 with z 5 comes first, then the two 20s in index order.
  EXPECT_EQ(spriteDrawOrder(spritesWithZ({20, 20, 5})), (std::vector<std::uint64_t>{2, 0, 1}));
  EXPECT_EQ(spriteDrawOrder(spritesWithZ({-1, 3, -7, 3})),
            (std::vector<std::uint64_t>{2, 0, 1, 3}));
  EXPECT_TRUE(spriteDrawOrder({}).empty());
}

struct RunCase {
  const char* name;
  std::vector<std::uint8_t> modes;
  std::vector<std::uint64_t> order;
  std::vector<std::int32_t> values;
  std::vector<SpriteRun> runs;
};

class SpriteRunsTest : public testing::TestWithParam<RunCase> {};

TEST_P(SpriteRunsTest, SplitsAtEveryChangeOfModeOrValue) {
  const RunCase& c = GetParam();
  std::vector<Sprite> sprites;
  for (std::uint8_t mode : c.modes) {
    sprites.emplace_back();
    sprites.back().blendMode = mode;
  }
  EXPECT_EQ(spriteRuns(sprites, c.order, c.values), c.runs);
}

// An empty order gives no runs even when sprites exist. In the short-values case, positions 3 and
// 4 read 0, so the run from 3 joins them under mode 0 and value 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpriteRunsTest,
    testing::Values(
        RunCase{"Empty", {0, 1}, {}, {}, {}},
        RunCase{"ModesOnly",
                {0, 0, 1, 0, 0},
                {0, 1, 2, 3, 4},
                {},
                {{0, 2, 0, 0}, {2, 1, 1, 0}, {3, 2, 0, 0}}},
        RunCase{"ShortValuesReadZeroPastTheirEnd",
                {0, 0, 1, 0, 0},
                {0, 1, 2, 3, 4},
                {0, 7, 7},
                {{0, 1, 0, 0}, {1, 1, 0, 7}, {2, 1, 1, 7}, {3, 2, 0, 0}}},
        // The mode is that of the sprite at the order position, not at the index.
        RunCase{"ModesFollowTheOrder", {1, 0, 1}, {1, 0, 2}, {}, {{0, 1, 0, 0}, {1, 2, 1, 0}}},
        RunCase{"OneSprite", {3}, {0}, {5}, {{0, 1, 3, 5}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SpriteRunsTest, AnOrderEntryBeyondTheSpritesIsRefused) {
  const auto sprites = spritesWithModes({0});
  const std::vector<std::uint64_t> order{0, 4};
  // An order index past the end of the sprite list throws std::out_of_range.
  EXPECT_THROW(spriteRuns(sprites, order, {}), std::out_of_range);
}

}  // namespace
}  // namespace travune
