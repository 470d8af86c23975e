/*
 * Checks the line-clear path: the scan on the frame after a lock, the flashing of full rows, the
 * board's collapse, the bottom-up redraw with scoring and level rises, and the tallies.
 * ClearScenario drives a whole A-type game through a harness up to the lock. The other tests call
 * scanFullRows, collapseClearedRows, scorePendingClear, advanceLevel and redrawBoardStep directly
 * on a board from boardWithPiece. They set phase, redrawStage and delayTimer to the values each
 * step waits for; the scan, for example, runs only in phase 2 and moves the game to phase 3.
 */
#include "game/line_clears.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "game/dispatcher.hpp"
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

// An A-type game whose first square piece falls into the gap of two full
// rows 16 and 17; returns the harness run up to the lock frame.
struct ClearScenario {
  GameHarness game;
  // Set once the game reaches phase 2, the lock. The tests count frames from here as L+n.
  std::uint64_t lockFrame = 0;

  // With fullRows false, column 2 of both rows is blanked as well. The square then fills its gap
  // without completing either row.
  explicit ClearScenario(bool fullRows = true) {
    game.pieces.reset({kSquarePiece});
    game.startGame();
    for (std::size_t row : {16u, 17u}) {
      // Columns 6 and 7 are left open for the two-wide square.
      fillRowExcept(game.ctx(), row, 0x81, {6, 7});
      if (!fullRows) game.ctx().boardMap[tileIndex(row, 2)] = kBlankTile;
    }
    game.runUntil([](GameContext const& c) { return c.phase == 2; }, 2000);
    // The frame counter has already moved past the frame that set phase 2, so one is taken off.
    lockFrame = game.frame - 1;
  }
};

TEST(LineClear, FollowsItsFrameBudgetFromTheLockToTheNextPiece) {
  ClearScenario s;
  GameContext& ctx = s.game.ctx();
  struct Seen {
    std::uint8_t phase;
    std::uint8_t screen17;
    std::uint8_t board17;
    std::uint8_t redrawStage;
    bool pieceShown;
  };
  // Entry 0 is a placeholder so that seen[n] holds the frame L+n.
  std::vector<Seen> seen(1);  // index = frames after the lock frame
  for (int n = 1; n <= 95; ++n) {
    s.game.step();
    seen.push_back({ctx.phase, screenAt(ctx, 17, 2), boardAt(ctx, 17, 2), ctx.redrawStage,
                    ctx.spriteObjects[0].hidden == 0});
  }

  // The scan runs at L+1. The line count is already raised, but the row still shows its tile.
  EXPECT_EQ(seen[1].phase, 3) << "scan at L+1";
  EXPECT_EQ(seen[1].screen17, 0x81);
  EXPECT_EQ(ctx.lines, 2);
  // Three flashes, 10 frames on and 10 off, then blank rows.
  for (int n = 2; n <= 61; ++n) {
    // The tile flips every 10 frames from L+2. For example, n = 12 gives (10 / 10) % 2 = 1, the
    // row's own tile. Six spans of 10 make three flashes.
    std::uint8_t expected = ((n - 2) / 10) % 2 == 0 ? 0x8C : 0x81;
    EXPECT_EQ(seen[n].screen17, expected) << "L+" << n;
  }
  // From L+62 the rows are blank on screen, but the board keeps its tiles until the collapse at
  // L+76.
  for (int n = 62; n <= 75; ++n) {
    EXPECT_EQ(seen[n].screen17, kBlankTile) << "L+" << n;
    EXPECT_EQ(seen[n].board17, 0x81) << "not yet collapsed at L+" << n;
    EXPECT_EQ(seen[n].redrawStage, 1);
  }
  EXPECT_EQ(seen[62].phase, 0);
  EXPECT_EQ(seen[76].board17, kBlankTile) << "collapse at L+76";
  EXPECT_EQ(seen[76].redrawStage, 3) << "and the first row copy";
  // The next piece stays hidden while the rows are copied back to the screen, and appears at L+93.
  for (int n = 76; n <= 92; ++n) EXPECT_FALSE(seen[n].pieceShown) << "L+" << n;
  EXPECT_TRUE(seen[93].pieceShown) << "next piece at L+93";
  EXPECT_EQ(seen[93].redrawStage, 0);
  EXPECT_EQ(ctx.score, 100u);
  // Both the score and the line count are redrawn, and the score on map 1 as well.
  EXPECT_EQ(screenAt(ctx, 3, 16), 1) << "score digits redrawn";
  EXPECT_EQ(screenAt(ctx, 3, 16, 1), 1) << "on the pause screen too";
  EXPECT_EQ(screenAt(ctx, 10, 17), 2) << "lines digits redrawn";
  EXPECT_EQ(ctx.stats.rows[0].doubles, 1u);
}

TEST(LineClear, WithNoFullRowTheNextPieceComesAtLPlus2) {
  ClearScenario s(false);
  GameContext& ctx = s.game.ctx();
  s.game.step();
  // The scan runs at L+1 and hides the piece. With nothing to clear, the next piece comes on the
  // following frame.
  EXPECT_EQ(ctx.phase, 3);
  EXPECT_EQ(ctx.spriteObjects[0].hidden, 1);
  s.game.step();
  EXPECT_EQ(ctx.phase, 0);
  EXPECT_EQ(ctx.spriteObjects[0].hidden, 0);
  EXPECT_EQ(ctx.lines, 0);
}

TEST(LineClear, SoundsOfTheScanTheClearAndTheRedraw) {
  ClearScenario s;
  s.game.sounds.clear();
  s.game.hold(0, 95);
  std::vector<std::uint8_t> noise;
  for (auto const& f : s.game.sounds) {
    if (f.noise != 0) noise.push_back(f.noise);
  }
  // The noise requests come in order: 2 from the scan, then 1. The effect 6 is the one asked for a
  // clear of fewer than four rows.
  EXPECT_THAT(noise, testing::ElementsAre(2, 1));
  EXPECT_THAT(s.game.effects(), testing::ElementsAre(6));
}

// Board rows 14-17 tagged with their own tile so moves can be followed.
std::unique_ptr<GameContext> taggedBoard() {
  // Each row 0 to 17 gets its own tile, 0x90 + row, with a single hole at column 2 + row % 10. No
  // row is full, and any row's origin can be read back from its tile.
  auto ctx = boardWithPiece(kSquarePiece);
  for (std::uint8_t row = 0; row < 18; ++row) {
    fillRowExcept(*ctx, row, static_cast<std::uint8_t>(0x90 + row),
                  {static_cast<std::size_t>(2 + row % 10)});
  }
  // Phase 2 is what scanFullRows waits for.
  ctx->phase = 2;
  return ctx;
}

TEST(Collapse, NonAdjacentRowsLeaveEveryOtherRowInOrder) {
  auto ctx = taggedBoard();
  // The rows above 14 are emptied so that the shifted rows are easy to tell apart.
  for (std::size_t row = 0; row < 14; ++row) fillRowExcept(*ctx, row, kBlankTile);
  fillRowExcept(*ctx, 15, 0x95);
  fillRowExcept(*ctx, 17, 0x97);
  scanFullRows(*ctx);
  ASSERT_EQ(ctx->clearedRowCount, 2u);
  EXPECT_EQ(ctx->clearedRows[0], 15);
  EXPECT_EQ(ctx->clearedRows[1], 17);
  // The collapse runs with no delay left and redraw stage 1, as set by the flashing in the full
  // game.
  ctx->delayTimer = 0;
  ctx->redrawStage = 1;
  collapseClearedRows(*ctx);
  // Column 3 is outside the holes of rows 14 (column 6) and 16 (column 8), so it carries each
  // row's tag.
  EXPECT_EQ(boardAt(*ctx, 17, 3), 0x90 + 16) << "row 17 holds the old row 16";
  EXPECT_EQ(boardAt(*ctx, 16, 3), 0x90 + 14) << "row 16 holds the old row 14";
  EXPECT_EQ(boardAt(*ctx, 15, 3), kBlankTile);
  EXPECT_EQ(ctx->redrawStage, 2);
  EXPECT_EQ(ctx->clearedRowCount, 0u);
}

TEST(Collapse, ASeveralRowClearLeavesAsManyEmptyRowsOnTop) {
  auto ctx = taggedBoard();
  // Without blanking the top, two cleared rows must leave two empty rows at the very top.
  fillRowExcept(*ctx, 15, 0x95);
  fillRowExcept(*ctx, 17, 0x97);
  scanFullRows(*ctx);
  ctx->delayTimer = 0;
  ctx->redrawStage = 1;
  collapseClearedRows(*ctx);
  EXPECT_EQ(boardAt(*ctx, 0, 3), kBlankTile);
  EXPECT_EQ(boardAt(*ctx, 1, 3), kBlankTile);
  EXPECT_EQ(boardAt(*ctx, 2, 3), 0x90) << "the old top row moved down two";
  // Column 4 is used here because the old row 1 has its hole at column 3.
  EXPECT_EQ(boardAt(*ctx, 3, 4), 0x91);
}

TEST(Scan, RowsZeroAndOneAreNeverCleared) {
  auto ctx = boardWithPiece(kSquarePiece);
  fillRowExcept(*ctx, 0, 0x80);
  fillRowExcept(*ctx, 1, 0x80);
  ctx->phase = 2;
  scanFullRows(*ctx);
  // Rows 0 and 1 are full, but nothing is counted. The scan still moves to phase 3 with a delay of
  // 2 and noise 2.
  EXPECT_EQ(ctx->lastClearCount, 0);
  EXPECT_EQ(ctx->clearedRowCount, 0u);
  EXPECT_EQ(ctx->phase, 3);
  EXPECT_EQ(ctx->delayTimer, 2);
  EXPECT_EQ(ctx->noiseRequest, 2);
}

TEST(Scan, ABoardWithMoreFullRowsThanAPieceCanMakeStaysInBounds) {
  auto ctx = boardWithPiece(kSquarePiece);
  // Sixteen full rows (2 to 17), more than any piece can complete.
  for (std::size_t row = 2; row < 18; ++row) fillRowExcept(*ctx, row, 0x80);
  ctx->phase = 2;
  scanFullRows(*ctx);
  // Only eight rows are recorded, ascending from row 2 to row 9. The clear counts as a four-row
  // one, with effect 7.
  EXPECT_EQ(ctx->clearedRowCount, 8u);
  EXPECT_EQ(ctx->clearedRows[7], 9);
  EXPECT_EQ(ctx->pendingClears[3], 1);
  EXPECT_EQ(ctx->effectRequest, 7);
}

TEST(Scan, OnlyRunsOnTheFrameAfterALock) {
  auto ctx = boardWithPiece(kSquarePiece);
  fillRowExcept(*ctx, 17, 0x80);
  // In phases 0, 1 and 3 the scan does nothing at all, not even change the phase.
  for (std::uint8_t phase : {0, 1, 3}) {
    ctx->phase = phase;
    scanFullRows(*ctx);
    EXPECT_EQ(ctx->clearedRowCount, 0u);
    EXPECT_EQ(ctx->phase, phase);
  }
}

TEST(Scan, CountsLinesByGameTypeWithTheCaps) {
  struct Case {
    std::uint8_t mode;
    std::uint16_t before;
    std::uint8_t rows;
    std::uint16_t after;
    std::uint8_t effect;
  };
  // A-type adds cleared rows, capped at 9999. C-type adds too. B-type counts down and stops at 0:
  // for example 25 − 2 = 23, and 3 − 4 gives 0. Four rows ask for effect 7, fewer ask for 6.
  for (Case c : {Case{modes::kTypeA, 10, 1, 11, 6}, Case{modes::kTypeA, 9998, 4, 9999, 7},
                 Case{modes::kTypeA, 9999, 2, 9999, 6}, Case{modes::kTypeC, 5, 3, 8, 6},
                 Case{modes::kTypeB, 25, 2, 23, 6}, Case{modes::kTypeB, 3, 4, 0, 7},
                 Case{modes::kTypeB, 4, 4, 0, 7}}) {
    auto ctx = boardWithPiece(kSquarePiece, c.mode);
    for (std::size_t i = 0; i < c.rows; ++i) fillRowExcept(*ctx, 17 - i, 0x80);
    ctx->lines = c.before;
    ctx->phase = 2;
    scanFullRows(*ctx);
    EXPECT_EQ(ctx->lines, c.after) << int(c.mode) << " " << c.before;
    EXPECT_EQ(ctx->pendingClears[c.rows - 1], 1);
    EXPECT_EQ(ctx->effectRequest, c.effect);
    EXPECT_EQ(ctx->lastClearCount, c.rows);
  }
}

TEST(Scoring, OnePendingClearAtRedrawStageFiveInAAndCTypeOnly) {
  auto ctx = boardWithPiece(kSquarePiece);
  ctx->level = 3;
  // At level 3 the clears are scored lowest index first, one per call. The double gives 100 × (3 +
  // 1) = 400, then the four-row clear gives 1200 × 4 = 4800.
  ctx->pendingClears = {0, 1, 0, 1};
  // At any stage but 5 the call scores nothing.
  ctx->redrawStage = 4;
  scorePendingClear(*ctx);
  EXPECT_EQ(ctx->score, 0u);
  ctx->redrawStage = 5;
  scorePendingClear(*ctx);
  EXPECT_EQ(ctx->score, 400u);
  EXPECT_EQ(ctx->scoreChanged, 1);
  scorePendingClear(*ctx);
  EXPECT_EQ(ctx->score, 400u + 4800u);
  // 999000 plus a four-row clear would pass 999999, so the score stops at 999999.
  ctx->score = 999000;
  ctx->pendingClears = {0, 0, 0, 1};
  scorePendingClear(*ctx);
  EXPECT_EQ(ctx->score, 999999u);

  // B-type scores nothing and keeps the pending clear for its tally.
  ctx->mode = modes::kTypeB;
  ctx->score = 0;
  ctx->pendingClears = {1, 0, 0, 0};
  scorePendingClear(*ctx);
  EXPECT_EQ(ctx->score, 0u);
  EXPECT_EQ(ctx->pendingClears[0], 1) << "kept for the tally";
}

TEST(Level, RisesWhenTheLinesSaySoWithinItsLimits) {
  struct Case {
    std::uint8_t mode;
    std::uint8_t level;
    std::uint16_t lines;
    std::uint8_t after;
  };
  for (Case c :
       {Case{modes::kTypeA, 0, 10, 1}, Case{modes::kTypeA, 0, 9, 0}, Case{modes::kTypeC, 4, 57, 5},
        Case{modes::kTypeA, 19, 999, 20}, Case{modes::kTypeA, 20, 999, 20},
        Case{modes::kTypeA, 5, 1000, 5}, Case{modes::kTypeB, 0, 30, 0}}) {
    auto ctx = boardWithPiece(kSquarePiece, c.mode);
    ctx->level = c.level;
    ctx->lines = c.lines;
    advanceLevel(*ctx);
    EXPECT_EQ(ctx->level, c.after) << int(c.mode) << " " << int(c.level) << " " << c.lines;
    if (c.after != c.level) {
      EXPECT_EQ(ctx->effectRequest, 8);
      // A rise asks for effect 8 and takes the new level's gravity period.
      EXPECT_EQ(ctx->gravityPeriod, framesPerRow(c.after, false));
    }
  }
}

TEST(Level, ARiseDuringTheRedrawMakesTheNextPieceFallFaster) {
  auto ctx = boardWithPiece(kSquarePiece);
  ctx->lines = 10;
  ctx->gravityPeriod = 52;
  ctx->redrawStage = 2;
  test::ScriptedBytes pieces({4});
  // Eighteen redraw calls take the stage from 2 back to 0. On the way the level rises and the next
  // piece is spawned with the gravity of the new level.
  for (int frame = 0; frame < 18; ++frame) redrawBoardStep(*ctx, pieces.generator(), nullptr);
  EXPECT_EQ(ctx->redrawStage, 0);
  EXPECT_EQ(ctx->level, 1);
  EXPECT_EQ(ctx->spriteObjects[0].hidden, 0) << "the next piece spawned";
  EXPECT_EQ(ctx->gravityCounter, 48);
  EXPECT_EQ(screenAt(*ctx, 7, 17), 1) << "level digit";
}

TEST(Redraw, CopiesBottomToTopAndOutsidePlayStopsAtTheLastRow) {
  auto ctx = boardWithPiece(kSquarePiece);
  for (std::size_t row = 0; row < 18; ++row) fillRowExcept(*ctx, row, 0x87);
  for (std::size_t row = 0; row < 18; ++row) {
    // Columns 2 to 11 of map 0 are blanked, so each copied row shows up as it arrives.
    for (std::size_t c = 2; c < 12; ++c) ctx->tileMaps[0][tileIndex(row, c)] = kBlankTile;
  }
  ctx->state = states::kGameOverBoard;
  ctx->redrawStage = 2;
  test::ScriptedBytes pieces({4});
  bool riseCalled = false;
  RiseHook rise = [&riseCalled](GameContext&) { riseCalled = true; };
  for (int frame = 0; frame < 18; ++frame) {
    redrawBoardStep(*ctx, pieces.generator(), rise);
    // Call f copies row 17 − f, while the row just above it is still blank, so the copy runs
    // bottom to top.
    std::size_t copied = 17 - frame;
    EXPECT_EQ(screenAt(*ctx, copied, 5), 0x87);
    if (copied > 0) {
      EXPECT_EQ(screenAt(*ctx, copied - 1, 5), kBlankTile);
    }
  }
  EXPECT_EQ(ctx->redrawStage, 0);
  // Outside play, the redraw spawns no piece, calls no rise hook and requests no noise. It does
  // set the soft-drop latch.
  EXPECT_EQ(ctx->softDropLatch, 1);
  EXPECT_EQ(pieces.calls(), 0u);
  EXPECT_FALSE(riseCalled);
  EXPECT_EQ(ctx->noiseRequest, 0) << "the middle sound is for play only";
}

TEST(Redraw, TypeBWinsWhenNoLinesAreLeft) {
  for (auto [levelB, ending] : {std::pair<std::uint8_t, GameState>{3, states::kTypeBEnding},
                                {9, states::kTypeBEndingLevel9}}) {
    auto ctx = boardWithPiece(kSquarePiece, modes::kTypeB);
    ctx->lines = 0;
    ctx->levelB = levelB;
    // Stage 19 is where the redraw checks whether a B-type game has any lines left.
    ctx->redrawStage = 19;
    test::ScriptedBytes pieces({4});
    // With no lines left the game ends rather than dealing a piece. Level 9 picks its own ending
    // state.
    redrawBoardStep(*ctx, pieces.generator(), nullptr);
    EXPECT_EQ(ctx->state, ending);
    EXPECT_EQ(ctx->delayTimer, 100);
    EXPECT_EQ(ctx->musicRequest, 2);
    EXPECT_EQ(pieces.calls(), 0u);
    EXPECT_EQ(screenAt(*ctx, 10, 17), 0);
  }
}

TEST(Tallies, ResetAndClearPointDigits) {
  auto ctx = boardWithPiece(kSquarePiece);
  ctx->score = 5;
  ctx->pendingClears = {1, 2, 3, 4};
  ctx->talliedClears = {1, 1, 1, 1};
  ctx->pendingDropPoints = 3;
  ctx->talliedDropPoints = 4;
  ctx->tallyCategory = 2;
  ctx->tallyStep = 1;
  resetScoreAndTallies(*ctx);
  EXPECT_EQ(ctx->score, 0u);
  EXPECT_EQ(ctx->pendingClears, (std::array<std::uint8_t, 4>{}));
  EXPECT_EQ(ctx->talliedClears, (std::array<std::uint8_t, 4>{}));
  // The sum is zero only if each of the four counters was reset.
  EXPECT_EQ(ctx->pendingDropPoints + ctx->talliedDropPoints + ctx->tallyCategory + ctx->tallyStep,
            0);

  ctx->levelB = 9;
  // With levelB 9, row 10 gets 1 and 2 at columns 7 and 8, and 0 at column 11.
  writeClearPointsDigits(*ctx, 3, 10, 5);
  EXPECT_EQ(boardAt(*ctx, 10, 7), 1);
  EXPECT_EQ(boardAt(*ctx, 10, 8), 2);
  EXPECT_EQ(boardAt(*ctx, 10, 11), 0);
  ctx->levelB = 0;
  // With levelB 0, row 1 gets 4 and 0 at columns 7 and 8, and column 9 stays blank.
  writeClearPointsDigits(*ctx, 0, 1, 5);
  EXPECT_EQ(boardAt(*ctx, 1, 7), 4);
  EXPECT_EQ(boardAt(*ctx, 1, 8), 0);
  EXPECT_EQ(boardAt(*ctx, 1, 9), kBlankTile);
}

}  // namespace
}  // namespace vastrel::systems
