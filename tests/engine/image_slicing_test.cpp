/*
 * Checks how a grid is walked into (column, row) cells and how an image is carved into atlas
 * cells. readOrderCells is tried with row-major, column-major and flipped walks, with limits that
 * trim or exceed the grid, and with empty grids. sliceLayout works in 8-pixel tiles: each cell's
 * firstTile is the index of its top-left tile in the whole image. Uneven remainders and oversized
 * limits are logged once as render warnings, while unusable sizes give nothing silently.
 */
#include "engine/image_slicing.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/sdl_log_capture.hpp"

namespace travune {
namespace {

using Cells = std::vector<std::pair<std::int32_t, std::int32_t>>;

TEST(ReadOrderCellsTest, NumbersCellsInTheChosenOrder) {
  struct Case {
    ReadOrder order;
    Cells expected;
  };
  // Traced on a 3 x 2 grid: flipX reverses the columns within a row, flipY reverses the rows, and
  // columnMajor walks down each column before moving right.
  const Case cases[] = {
      {{}, {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}},
      {{.columnMajor = 1}, {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}}},
      {{.flipX = 1, .flipY = 1}, {{2, 1}, {1, 1}, {0, 1}, {2, 0}, {1, 0}, {0, 0}}},
      {{.flipX = 1}, {{2, 0}, {1, 0}, {0, 0}, {2, 1}, {1, 1}, {0, 1}}},
      {{.columnMajor = 1, .flipY = 1}, {{0, 1}, {0, 0}, {1, 1}, {1, 0}, {2, 1}, {2, 0}}},
  };
  for (const Case& c : cases) {
    // A limit of zero or below means no limit, so both calls give all six cells.
    EXPECT_EQ(readOrderCells(3, 2, c.order, 0), c.expected);
    EXPECT_EQ(readOrderCells(3, 2, c.order, -5), c.expected);
  }
}

TEST(ReadOrderCellsTest, ALimitKeepsTheFirstCellsAndOneTooLargeIsWarnedAbout) {
  vastrel::test::SdlLogCapture log;
  EXPECT_EQ(readOrderCells(3, 2, {}, 4), (Cells{{0, 0}, {1, 0}, {2, 0}, {0, 1}}));
  EXPECT_EQ(readOrderCells(3, 2, {}, 6).size(), 6u);
  EXPECT_TRUE(log.entries().empty());

  // Asking for more cells than the grid holds returns all six and logs exactly one warning.
  EXPECT_EQ(readOrderCells(3, 2, {}, 10).size(), 6u);
  const auto entries = log.entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].category, SDL_LOG_CATEGORY_RENDER);
  EXPECT_EQ(entries[0].priority, SDL_LOG_PRIORITY_WARN);
  EXPECT_EQ(
      entries[0].message,
      "travune: readOrderCells asked for 10 cells but the 3x2 grid holds only 6; using all 6");
}

TEST(ReadOrderCellsTest, EmptyGridsGiveNoCells) {
  for (auto [columns, rows] :
       {std::pair{0, 2}, std::pair{3, 0}, std::pair{-1, 2}, std::pair{3, -4}}) {
    EXPECT_TRUE(readOrderCells(columns, rows, {}, 0).empty());
  }
}

TEST(SliceLayoutTest, CutsWholeCellsAndNamesTheirFirstTiles) {
  // The 128 x 64 image in 16 x 16 cells gives 8 columns by 4 rows. The image is 16 tiles wide, so
  // a cell spans 2 tile columns and a cell row covers 2 x 16 = 32 tiles, hence row * 32 + column *
  // 2.
  const auto cells = sliceLayout(128, 64, 16, 16, 1, {}, 0);
  ASSERT_EQ(cells.size(), 32u);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const auto column = static_cast<std::uint16_t>(i % 8);
    const auto row = static_cast<std::uint16_t>(i / 8);
    EXPECT_EQ(cells[i], (AtlasCell{static_cast<std::uint16_t>(row * 32 + column * 2), 16, 16}));
  }
  EXPECT_EQ(cells[8].firstTile, 32);
  EXPECT_EQ(cells[16].firstTile, 64);

  // Column-major with flips reaches the same cells in another order.
  const auto flipped =
      sliceLayout(128, 64, 16, 16, 1, {.columnMajor = 1, .flipX = 1, .flipY = 1}, 3);
  // The walk starts at column 7, row 3 (3 * 32 + 14 = 110) and goes up that column to 78 and then
  // 46.
  EXPECT_EQ(flipped, (std::vector<AtlasCell>{{110, 16, 16}, {78, 16, 16}, {46, 16, 16}}));
}

TEST(SliceLayoutTest, ARemainderIsWarnedAboutAndLeftOut) {
  vastrel::test::SdlLogCapture log;
  const auto cells = sliceLayout(100, 64, 16, 16, 1, {}, 0);
  ASSERT_EQ(cells.size(), 24u);
  // Cell 5 is column 5, so its first tile is 5 * 2 = 10. Cell 6 starts the second cell row.
  EXPECT_EQ(cells[5].firstTile, 10);
  EXPECT_EQ(cells[6].firstTile, 24) << "12 tiles a row in a 100-pixel-wide image";
  const auto entries = log.entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].category, SDL_LOG_CATEGORY_RENDER);
  EXPECT_EQ(entries[0].message,
            "travune: sliceLayout dropped a 4x0-px trailing remainder of a 100x64 image not "
            "covered by whole 16x16 cells (6 cols x 4 rows carved)");
}

TEST(SliceLayoutTest, UnusableSizesGiveNoCellsSilently) {
  vastrel::test::SdlLogCapture log;
  struct Case {
    std::int32_t imageWidth, imageHeight, cellWidth, cellHeight;
  };
  // These are widths or heights of zero or below, cell sides that are not multiples of 8 (12 and
  // 4), and cells larger than the image (72).
  const Case cases[] = {
      {0, 64, 8, 8},  {64, -1, 8, 8},  {64, 64, 12, 8}, {64, 64, 8, 4},
      {64, 64, 0, 8}, {64, 64, -8, 8}, {64, 64, 72, 8}, {64, 64, 8, 72},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(
        sliceLayout(c.imageWidth, c.imageHeight, c.cellWidth, c.cellHeight, 1, {}, 0).empty())
        << c.imageWidth << "x" << c.imageHeight << " in " << c.cellWidth << "x" << c.cellHeight;
  }
  EXPECT_TRUE(log.entries().empty());
}

TEST(SliceLayoutTest, WithoutSlicingTheWholeImageIsOneCell) {
  // With slicing off, the cell sizes, the order and the limit are all ignored.
  EXPECT_EQ(sliceLayout(100, 37, 16, 16, 0, {}, 0), (std::vector<AtlasCell>{{0, 100, 37}}));
  EXPECT_EQ(sliceLayout(100, 37, 12, 0, 0, {.flipX = 1}, 5),
            (std::vector<AtlasCell>{{0, 100, 37}}));
  EXPECT_TRUE(sliceLayout(0, 37, 16, 16, 0, {}, 0).empty());
}

TEST(SliceLayoutTest, FirstTileKeepsItsLowSixteenBits) {
  // A 4096 x 2048 sheet has 512 x 256 tiles; the last 8 x 8 cell is tile
  // 131071, which wraps to 65535.
  const auto cells = sliceLayout(4096, 2048, 8, 8, 1, {.flipX = 1, .flipY = 1}, 1);
  ASSERT_EQ(cells.size(), 1u);
  EXPECT_EQ(cells[0].firstTile, 65535);
}

}  // namespace
}  // namespace travune
