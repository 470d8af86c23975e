/*
 * Tests the garbage and rising-floor rules by calling the game functions on prepared boards and
 * checking the board map and screen map 0 against the expected tiles. ScriptedBytes feeds each
 * function a fixed list of tile draws and counts how often it was asked. As the expected rows
 * show, it repeats that list when it runs out. The rise counter is tested piece by piece: it is
 * reset by rise speed, changed by rows cleared and drawn as two digits. Then raiseFloor and its
 * hook are tested, ending with a full game run through GameHarness where six locked pieces trigger
 * one rise.
 */
#include "game/rising_floor.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/board_map.hpp"
#include "game/play_screens_table.hpp"
#include "play_fixtures.hpp"
#include "support/game_harness.hpp"

namespace vastrel::systems {
namespace {

using test::boardAt;
using test::boardWithPiece;
using test::fillRowExcept;
using test::GameHarness;
using test::kSquarePiece;
using test::screenAt;
using test::ScriptedBytes;

// Copies one row of kBoardColumns cells out of a tile map. The default 2 reads ctx.boardMap and
// any other index reads ctx.tileMaps[map]; the tests pass 0 to check that the screen shows the
// same row.
std::vector<std::uint8_t> boardRowCells(GameContext const& ctx, std::size_t row,
                                        std::size_t map = 2) {
  TileMap const& source = map == 2 ? ctx.boardMap : ctx.tileMaps[map];
  std::uint8_t const* cells = boardRow(source, row);
  return {cells, cells + kBoardColumns};
}

// True if any cell in the row equals kBlankTile.
bool hasHole(std::vector<std::uint8_t> const& row) {
  return std::find(row.begin(), row.end(), kBlankTile) != row.end();
}

// When none of the ten draws is a hole, the tenth cell is still drawn but is replaced by 0x2F.
// When an earlier draw already was 0x2F, the tenth draw stays.
TEST(GarbageRow, ARowWithoutAHoleGetsOneInItsLastCell) {
  auto ctx = boardWithPiece(kSquarePiece);
  ScriptedBytes full({0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x80, 0x81});
  generateGarbageRow(*ctx, 17, full.generator());
  EXPECT_EQ(full.calls(), 10u) << "the tenth draw is made and dropped";
  EXPECT_THAT(boardRowCells(*ctx, 17),
              testing::ElementsAre(0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x80, 0x2F));
  // The generated row is written to screen map 0 as well as to the board.
  EXPECT_EQ(boardRowCells(*ctx, 17, 0), boardRowCells(*ctx, 17));

  ScriptedBytes holed({0x2F, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x80, 0x81});
  generateGarbageRow(*ctx, 16, holed.generator());
  EXPECT_EQ(boardAt(*ctx, 16, 11), 0x81) << "a row with a hole keeps its last draw";
}

// Each height step fills two rows upward from row 17, capped at the 18 board rows. Height 5 fills
// 10 rows, so row 8 is the first one; heights 9 and 12 both fill all 18 rows.
TEST(StartingGarbage, FillsTwoRowsPerHeightFromTheBottom) {
  struct Case {
    std::uint8_t height;
    std::size_t firstRow;  // 18: none
  };
  for (Case c : {Case{0, 18}, Case{1, 16}, Case{5, 8}, Case{9, 0}, Case{12, 0}}) {
    auto ctx = boardWithPiece(kSquarePiece, modes::kTypeB);
    ScriptedBytes cells({0x80, 0x2F, 0x83, 0x84, 0x85, 0x86, 0x87});
    auto hook = vm::makeInitGarbageHook(cells.generator());
    // The last argument false asks for random garbage; the next test passes true for the fixed
    // pattern.
    hook(*ctx, c.height, false);
    // One draw per cell of every filled row; for height 5 that is (18 - 8) * 10 = 100 draws.
    EXPECT_EQ(cells.calls(), (18 - c.firstRow) * 10) << int(c.height);
    for (std::size_t row = 0; row < 18; ++row) {
      std::vector<std::uint8_t> cellsOfRow = boardRowCells(*ctx, row);
      bool empty = std::all_of(cellsOfRow.begin(), cellsOfRow.end(),
                               [](std::uint8_t t) { return t == kBlankTile; });
      EXPECT_EQ(empty, row < c.firstRow) << "height " << int(c.height) << " row " << row;
      // Every row must hold a blank cell; empty rows pass trivially and filled rows must carry a
      // hole.
      EXPECT_TRUE(hasHole(cellsOfRow));
      if (!empty) {
        EXPECT_EQ(boardRowCells(*ctx, row, 0), cellsOfRow) << "on the screen too";
      }
    }
  }
}

// With the fixed flag set, the hook ignores the height and never calls the generator. It writes
// each fixedGarbageRows entry to both the board and screen map 0.
TEST(StartingGarbage, TheFixedPatternStandsForAnyHeight) {
  auto ctx = boardWithPiece(kSquarePiece, modes::kTypeB);
  ScriptedBytes cells({0x80});
  vm::makeInitGarbageHook(cells.generator())(*ctx, 2, true);
  EXPECT_EQ(cells.calls(), 0u);
  for (auto const& line : fixedGarbageRows) {
    EXPECT_THAT(boardRowCells(*ctx, line.row), testing::ElementsAreArray(line.tiles));
    EXPECT_THAT(boardRowCells(*ctx, line.row, 0), testing::ElementsAreArray(line.tiles));
  }
  EXPECT_EQ(boardAt(*ctx, 13, 2), kBlankTile);
}

// In C type, speed 0 gives 16, and speeds 5 and 9 both give 6. In A and B types the counter
// becomes 0 whatever the speed.
TEST(RiseCounter, ResetsByRiseSpeedInCTypeOnly) {
  struct Case {
    std::uint8_t mode;
    std::uint8_t speed;
    std::uint8_t counter;
  };
  for (Case c : {Case{modes::kTypeC, 0, 16}, Case{modes::kTypeC, 5, 6}, Case{modes::kTypeC, 9, 6},
                 Case{modes::kTypeA, 0, 0}, Case{modes::kTypeB, 2, 0}}) {
    auto ctx = boardWithPiece(kSquarePiece, c.mode);
    // Starting from 42 shows that the reset overwrites the counter in every mode.
    ctx->riseCounter = 42;
    ctx->riseSpeedC = c.speed;
    resetRiseCounter(*ctx);
    EXPECT_EQ(ctx->riseCounter, c.counter);
  }
  auto ctx = boardWithPiece(kSquarePiece, modes::kTypeC);
  resetRiseCounter(*ctx);
  // The reset also draws the count: speed 0 gives 16, with tens 1 at column 16 and ones 6 at
  // column 17 of row 8.
  EXPECT_EQ(screenAt(*ctx, 8, 16), 1);
  EXPECT_EQ(screenAt(*ctx, 8, 17), 6);
}

// The cases match before + rows - 1, clamped to 0..99. For example, 1 with 4 rows gives 4, 0 with
// 0 rows stays 0, and 98 with 4 rows gives 101, which is clamped to 99.
TEST(RiseCounter, AdjustsByRowsClearedWithinZeroAndNinetyNine) {
  struct Case {
    std::uint8_t before;
    std::uint8_t rows;
    std::uint8_t after;
  };
  for (Case c : {Case{6, 0, 5}, Case{6, 1, 6}, Case{6, 2, 7}, Case{1, 4, 4}, Case{0, 0, 0},
                 Case{98, 4, 99}, Case{99, 2, 99}}) {
    auto ctx = boardWithPiece(kSquarePiece, modes::kTypeC);
    ctx->riseCounter = c.before;
    adjustRiseCounter(*ctx, c.rows);
    EXPECT_EQ(ctx->riseCounter, c.after) << int(c.before) << " " << int(c.rows);
  }
  // An A-type game at 0 that clears no rows stays at 0.
  auto a = boardWithPiece(kSquarePiece, modes::kTypeA);
  adjustRiseCounter(*a, 0);
  EXPECT_EQ(a->riseCounter, 0);
}

TEST(RiseCounter, DigitsBlankTheTensBelowTen) {
  auto ctx = boardWithPiece(kSquarePiece, modes::kTypeC);
  // A separate map shows that drawRiseCounter writes into the map it is given.
  TileMap map{};
  for (auto [value, tens, ones] : {std::tuple<std::uint8_t, std::uint8_t, std::uint8_t>{7, 0x2F, 7},
                                   {10, 1, 0},
                                   {99, 9, 9},
                                   {0, 0x2F, 0},
                                   {123, 2, 3}}) {
    ctx->riseCounter = value;
    drawRiseCounter(*ctx, map);
    EXPECT_EQ(map[tileIndex(8, 16)], tens) << int(value);
    EXPECT_EQ(map[tileIndex(8, 17)], ones) << int(value);
  }
}

TEST(RisingFloor, PushesTheBoardUpAndDrawsANewBottomRow) {
  auto ctx = boardWithPiece(kSquarePiece, modes::kTypeC);
  for (std::size_t row = 0; row < 18; ++row) {
    // Each row gets its own tile 0x90 + row, with a hole in column 2, so the shift can be traced
    // row by row.
    fillRowExcept(*ctx, row, static_cast<std::uint8_t>(0x90 + row), {2});
  }
  ScriptedBytes cells({0x80});
  raiseFloor(*ctx, cells.generator());
  for (std::size_t row = 0; row < 17; ++row) {
    // After one rise, row r holds what row r + 1 held, on the board and on the screen.
    EXPECT_EQ(boardAt(*ctx, row, 5), 0x91 + row);
    EXPECT_EQ(screenAt(*ctx, row, 5), 0x91 + row);
  }
  // The single scripted byte repeats for all ten draws; with no hole among them, the last cell
  // becomes 0x2F.
  EXPECT_THAT(boardRowCells(*ctx, 17),
              testing::ElementsAre(0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x2F));
  // The rise asks for effect 5.
  EXPECT_EQ(ctx->effectRequest, 5);
}

TEST(RiseHook, RaisesOnlyInCTypePlayWhenTheCountHasRunOut) {
  struct Case {
    std::uint8_t mode;
    std::uint8_t counter;
    GameState state;
    bool rises;
  };
  // Only C type with the counter at 0 and state 0x00 rises; a counter of 1, state 0x0D or A type
  // leaves the board alone.
  for (Case c : {Case{modes::kTypeC, 0, 0x00, true}, Case{modes::kTypeC, 1, 0x00, false},
                 Case{modes::kTypeC, 0, 0x0D, false}, Case{modes::kTypeA, 0, 0x00, false}}) {
    auto ctx = boardWithPiece(kSquarePiece, c.mode);
    ctx->riseCounter = c.counter;
    ctx->riseSpeedC = 3;
    ctx->state = c.state;
    ScriptedBytes cells({0x80});
    makeRiseFloorHook(cells.generator())(*ctx);
    // Whether the generator was called shows whether the floor rose.
    EXPECT_EQ(cells.calls() != 0, c.rises);
    if (c.rises) {
      // After the rise, speed 3 resets the counter to 10, drawn as 1 and 0.
      EXPECT_EQ(ctx->riseCounter, 10);
      EXPECT_EQ(screenAt(*ctx, 8, 16), 1);
      EXPECT_EQ(screenAt(*ctx, 8, 17), 0);
    }
  }
}

TEST(RiseHook, SpeedFiveRaisesTheFloorAfterSixPiecesThatClearNothing) {
  GameHarness game;
  game.pieces.reset({kSquarePiece});
  game.garbage.reset({0x80, 0x81});
  game.ctx().mode = modes::kTypeC;
  game.ctx().riseSpeedC = 5;
  game.startGame();
  // Speed 5 starts the counter at 6, as in the reset test.
  EXPECT_EQ(game.ctx().riseCounter, 6);
  EXPECT_EQ(screenAt(game.ctx(), 8, 17), 6);
  EXPECT_EQ(screenAt(game.ctx(), 8, 17, 1), 6) << "the pause screen shows it too";
  std::vector<std::uint8_t> counters;
  for (int piece = 0; piece < 6; ++piece) {
    // Each square drops straight down on the one before it.
    game.runUntil([](GameContext const& c) { return c.phase == 2; }, 5000, input::kDown);
    game.runUntil([](GameContext const& c) { return c.phase == 0; }, 10);
    counters.push_back(game.ctx().riseCounter);
    if (piece < 5) {
      EXPECT_EQ(game.garbage.calls(), 0u);
    }
  }
  // Each locked square clears nothing and takes one off the count. The sixth brings it to 0, the
  // hook raises the floor, and the counter is reset to 6.
  EXPECT_THAT(counters, testing::ElementsAre(5, 4, 3, 2, 1, 6));
  game.step();  // the rise's sound reaches the driver at the next tick
  // The new bottom row took ten draws, alternating between the two scripted bytes.
  EXPECT_EQ(game.garbage.calls(), 10u);
  EXPECT_THAT(boardRowCells(game.ctx(), 17),
              testing::ElementsAre(0x80, 0x81, 0x80, 0x81, 0x80, 0x81, 0x80, 0x81, 0x80, 0x2F));
  EXPECT_EQ(boardAt(game.ctx(), 16, 6), 0x83) << "the stack moved up a row";
  // This is the same effect number that raiseFloor requests in the direct test.
  EXPECT_THAT(game.effects(), testing::Contains(5));
}

}  // namespace
}  // namespace vastrel::systems
