/*
 * Tests how numbers are drawn into the two tile maps. writeNumberDigits lays out a value as
 * decimal digit tiles. The score, level, lines and height helpers choose the map, row and column
 * from ctx->mode and the game state, and some are gated by change flags or the phase. The fixture
 * fills both maps with 0x99, so any cell the code does not write still shows it.
 */
#include "game/digits.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vastrel::systems {
namespace {

constexpr std::uint8_t _ = 0x2F;  // blank

// Returns count tiles from the given row, starting at column first.
std::vector<std::uint8_t> cells(TileMap const& map, std::size_t row, std::size_t first,
                                std::size_t count) {
  auto from = map.begin() + static_cast<std::ptrdiff_t>(tileIndex(row, first));
  return {from, from + static_cast<std::ptrdiff_t>(count)};
}

class Digits : public testing::Test {
 protected:
  std::unique_ptr<GameContext> ctx = [] {
    auto c = std::make_unique<GameContext>();
    c->tileMaps[0].fill(0x99);
    c->tileMaps[1].fill(0x99);
    c->mode = 0x37;
    return c;
  }();
};

TEST(NumberDigits, LeadingZerosAreBlankButTheLastDigitIsDrawn) {
  TileMap map{};
  writeNumberDigits(map, 3, 13, 105, 3);
  // Each pair gives two digits: 105 with 3 pairs is 000105, drawn as three blanks then 1 0 5. With
  // 9 pairs the ten digits of 4294967295 are drawn and the eleventh cell keeps its 0.
  EXPECT_EQ(cells(map, 3, 13, 6), (std::vector<std::uint8_t>{_, _, _, 1, 0, 5}));
  writeNumberDigits(map, 3, 13, 0, 3);
  EXPECT_EQ(cells(map, 3, 13, 6), (std::vector<std::uint8_t>{_, _, _, _, _, 0}));
  writeNumberDigits(map, 4, 0, 1234567, 2);  // modulo 10^4
  EXPECT_EQ(cells(map, 4, 0, 4), (std::vector<std::uint8_t>{4, 5, 6, 7}));
  writeNumberDigits(map, 5, 0, 4294967295u, 9);  // pairs above 5 count as 5
  EXPECT_EQ(cells(map, 5, 0, 11), (std::vector<std::uint8_t>{4, 2, 9, 4, 9, 6, 7, 2, 9, 5, 0}));
}

TEST(NumberDigits, StaysInsideTheMap) {
  TileMap map{};
  TileMap const before = map;
  // Zero pairs, row 32 and row 255 write nothing. At row 31, column 28, only four of the six
  // digits fit, so 987654 shows 9 8 7 6, and row 30 stays zero.
  writeNumberDigits(map, 2, 0, 12, 0);
  writeNumberDigits(map, 32, 0, 12, 1);
  writeNumberDigits(map, 255, 0, 12, 1);
  EXPECT_EQ(map, before);
  writeNumberDigits(map, 31, 28, 987654, 3);
  EXPECT_EQ(cells(map, 31, 28, 4), (std::vector<std::uint8_t>{9, 8, 7, 6}));
  EXPECT_EQ(cells(map, 30, 0, 32), std::vector<std::uint8_t>(32, 0));
}

TEST_F(Digits, ScoreIsDrawnDuringPlayWhenChanged) {
  ctx->state = states::kPlay;
  ctx->score = 123456;
  // drawScoreDigits draws only while scoreChanged is set, then clears it. Mode 0x37 puts the score
  // at row 3, column 13, and mode 0xC7 at row 2. Six digits of 1000007 are drawn, 000007, which
  // gives five blanks and 7. Under mode 0x77 nothing is drawn and the flag stays set.
  drawScoreDigits(*ctx, ctx->tileMaps[1]);
  EXPECT_EQ(cells(ctx->tileMaps[1], 3, 13, 6), std::vector<std::uint8_t>(6, 0x99));
  ctx->scoreChanged = 1;
  drawScoreDigits(*ctx, ctx->tileMaps[1]);
  EXPECT_EQ(cells(ctx->tileMaps[1], 3, 13, 6), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(ctx->scoreChanged, 0);

  ctx->mode = 0xC7;
  ctx->score = 1000007;
  ctx->scoreChanged = 1;
  drawScoreDigits(*ctx, ctx->tileMaps[0]);
  EXPECT_EQ(cells(ctx->tileMaps[0], 2, 13, 6), (std::vector<std::uint8_t>{_, _, _, _, _, 7}));

  ctx->mode = 0x77;
  ctx->scoreChanged = 1;
  drawScoreDigits(*ctx, ctx->tileMaps[0]);
  EXPECT_EQ(ctx->scoreChanged, 1);
}

TEST_F(Digits, UpdateShowsPointsDuringTheLineClearPhase) {
  ctx->state = states::kPlay;
  ctx->score = 42;
  ctx->scoreDigitsDirty = 1;
  ctx->phase = 2;
  // Nothing happens before phase 3. In phase 3 the points go to map 1 at row 3, column 17. They go
  // to map 0 only when scoreChanged is set, which is then cleared. Under mode 0x77 the dirty flag
  // is cleared and scoreChanged is set instead.
  updateScoreDigits(*ctx);
  EXPECT_EQ(ctx->scoreDigitsDirty, 1);
  ctx->phase = 3;
  updateScoreDigits(*ctx);  // scoreChanged clear: map 1 only
  EXPECT_EQ(cells(ctx->tileMaps[0], 3, 17, 2), (std::vector<std::uint8_t>{0x99, 0x99}));
  EXPECT_EQ(cells(ctx->tileMaps[1], 3, 17, 2), (std::vector<std::uint8_t>{4, 2}));
  EXPECT_EQ(ctx->scoreDigitsDirty, 0);

  ctx->scoreDigitsDirty = 1;
  ctx->scoreChanged = 1;
  updateScoreDigits(*ctx);
  EXPECT_EQ(cells(ctx->tileMaps[0], 3, 17, 2), (std::vector<std::uint8_t>{4, 2}));
  EXPECT_EQ(ctx->scoreChanged, 0);

  ctx->mode = 0x77;
  ctx->scoreDigitsDirty = 1;
  updateScoreDigits(*ctx);
  EXPECT_EQ(ctx->scoreChanged, 1);
  EXPECT_EQ(ctx->scoreDigitsDirty, 0);
}

TEST_F(Digits, LevelDigitsGainATensPlaceFromLevelTen) {
  ctx->level = 9;
  ctx->heartMode = 1;
  // At level 9 the tens cell (column 16) is left alone and the heart marker tile 39 follows the
  // digit; from level 10 both digits are drawn. Mode 0x77 puts the level at row 2 of map 0 with no
  // marker in a demo, and mode 0xC7 at row 6, column 15 of map 1.
  drawStartLevel(*ctx);
  for (auto const& map : ctx->tileMaps) {
    EXPECT_EQ(cells(map, 7, 16, 3), (std::vector<std::uint8_t>{0x99, 9, 39}));
  }
  ctx->level = 10;
  drawLevelDigits(*ctx);
  for (auto const& map : ctx->tileMaps) {
    EXPECT_EQ(cells(map, 7, 16, 2), (std::vector<std::uint8_t>{1, 0}));
  }
  ctx->mode = 0x77;
  ctx->level = 3;
  ctx->demoKind = 1;  // no heart marker in a demo
  drawStartLevel(*ctx);
  EXPECT_EQ(cells(ctx->tileMaps[0], 2, 16, 2), (std::vector<std::uint8_t>{3, 0x99}));
  ctx->mode = 0xC7;
  ctx->level = 15;
  drawLevelDigits(*ctx);
  EXPECT_EQ(cells(ctx->tileMaps[1], 6, 15, 2), (std::vector<std::uint8_t>{1, 5}));
}

TEST_F(Digits, LinesCountDownInTypeBAndUpOtherwise) {
  ctx->mode = 0x77;
  ctx->lines = 25;
  // Under mode 0x77 lines use two cells at row 10, column 16, with a blank tens digit. Under mode
  // 0x37, drawStartLines writes only column 17, and drawLinesDigits writes four cells from column
  // 14 on map 0 alone.
  drawStartLines(*ctx);
  EXPECT_EQ(cells(ctx->tileMaps[0], 10, 16, 2), (std::vector<std::uint8_t>{2, 5}));
  ctx->lines = 7;
  drawLinesDigits(*ctx);
  EXPECT_EQ(cells(ctx->tileMaps[0], 10, 16, 2), (std::vector<std::uint8_t>{_, 7}));
  ctx->mode = 0x37;
  ctx->lines = 0;
  ctx->tileMaps[0][tileIndex(10, 16)] = 0x99;
  drawStartLines(*ctx);
  EXPECT_EQ(cells(ctx->tileMaps[0], 10, 16, 2), (std::vector<std::uint8_t>{0x99, 0}));
  ctx->lines = 321;
  drawLinesDigits(*ctx);
  EXPECT_EQ(cells(ctx->tileMaps[0], 10, 14, 4), (std::vector<std::uint8_t>{_, 3, 2, 1}));
  EXPECT_EQ(cells(ctx->tileMaps[1], 10, 14, 4), std::vector<std::uint8_t>(4, 0x99));
}

TEST_F(Digits, HeightAndPauseCopies) {
  ctx->heightB = 4;
  // The height digit goes to row 5, column 16 of both maps. Under mode 0xC7, copyHudToPauseMap
  // copies cells (10, 14), (10, 17) and (8, 16) to map 1 but not (8, 18).
  drawHeightDigit(*ctx);
  EXPECT_EQ(ctx->tileMaps[0][tileIndex(5, 16)], 4);
  EXPECT_EQ(ctx->tileMaps[1][tileIndex(5, 16)], 4);

  ctx->mode = 0xC7;
  ctx->tileMaps[0][tileIndex(10, 14)] = 1;
  ctx->tileMaps[0][tileIndex(10, 17)] = 4;
  ctx->tileMaps[0][tileIndex(8, 16)] = 9;
  ctx->tileMaps[0][tileIndex(8, 18)] = 7;
  copyHudToPauseMap(*ctx);
  EXPECT_EQ(cells(ctx->tileMaps[1], 10, 14, 4), (std::vector<std::uint8_t>{1, 0x99, 0x99, 4}));
  EXPECT_EQ(cells(ctx->tileMaps[1], 8, 16, 3), (std::vector<std::uint8_t>{9, 0x99, 0x99}));
}

}  // namespace
}  // namespace vastrel::systems
