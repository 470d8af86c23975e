/*
 * Checks the falling-piece rules one piece at a time. The pure tables for gravity, points,
 * level-ups and launches come first. Then piece cells and collision are checked on a board built
 * by boardWithPiece, and rotateOrMovePiece, fallStep, lockPiece and nextPiece are called either on
 * a bare context or through a GameHarness that steps whole frames. Bare-context cases set held,
 * pressed, counters and phase by hand and call one function, so each is pinned alone. Harness
 * cases run the real frame order from startGame and watch y, phase and score change. Sprite
 * positions are in pixels, eight to a board row or column.
 */
#include "game/falling_block.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "game/block_layouts_table.hpp"
#include "game/dispatcher.hpp"
#include "play_fixtures.hpp"
#include "support/game_harness.hpp"

namespace vastrel::systems {
namespace {

using test::boardAt;
using test::boardWithPiece;
using test::fillRowExcept;
using test::GameHarness;
using test::kLongPiece;
using test::kLongUpright;
using test::kSquarePiece;
using testing::ElementsAre;

// Each case pins framesPerRow for one level with heart mode off or on. Both modes bottom out at 2,
// and heart level 0 gives 9 where the normal table gives 52.
TEST(PlayRules, GravityByLevelAndHeartMode) {
  struct Case {
    std::uint8_t level;
    bool heart;
    std::uint8_t expected;
  };
  for (Case c : {Case{0, false, 52}, Case{9, false, 10}, Case{20, false, 2}, Case{25, false, 2},
                 Case{0, true, 9}, Case{10, true, 2}, Case{15, true, 2}, Case{5, true, 5}}) {
    EXPECT_EQ(framesPerRow(c.level, c.heart), c.expected) << int(c.level) << " " << c.heart;
  }
}

// lineClearPoints takes the rows cleared less one and the level, and multiplies a base by level
// plus one: (2, 4) is 300 × 5 = 1500 and (3, 9) is 1200 × 10 = 12000.
TEST(PlayRules, ClearPointsLevelsAndLaunches) {
  EXPECT_EQ(lineClearPoints(0, 0), 40u);
  EXPECT_EQ(lineClearPoints(1, 0), 100u);
  EXPECT_EQ(lineClearPoints(2, 4), 1500u);
  EXPECT_EQ(lineClearPoints(3, 9), 12000u);

  struct LevelCase {
    std::uint16_t lines;
    std::uint8_t level;
    bool due;
  };
  // Lines are the running total. At level 0 the tenth line is due and at level 1 the twentieth,
  // but 1000 lines at level 5 and 500 at level 20 are not due, so the rule is not a plain lines ≥
  // (level + 1) × 10.
  for (LevelCase c : {LevelCase{9, 0, false}, LevelCase{10, 0, true}, LevelCase{19, 1, false},
                      LevelCase{20, 1, true}, LevelCase{999, 19, true}, LevelCase{1000, 5, false},
                      LevelCase{500, 20, false}}) {
    EXPECT_EQ(levelUpDue(c.lines, c.level), c.due) << c.lines << " " << int(c.level);
  }

  // launchForScore gives nothing below 100000, then 90, 89 and 88 from 100000, 150000 and 200000,
  // and stays 88 up to 999999.
  EXPECT_EQ(launchForScore(99999), std::nullopt);
  EXPECT_EQ(launchForScore(100000), 90);
  EXPECT_EQ(launchForScore(149999), 90);
  EXPECT_EQ(launchForScore(150000), 89);
  EXPECT_EQ(launchForScore(200000), 88);
  EXPECT_EQ(launchForScore(999999), 88);

  // decrementToZero stops at 0. addScore caps the sum at 999999, so 999990 + 20 and 999999 + 1
  // both give 999999.
  EXPECT_EQ(decrementToZero(0), 0);
  EXPECT_EQ(decrementToZero(7), 6);
  EXPECT_EQ(addScore(999990, 20), 999999u);
  EXPECT_EQ(addScore(999999, 1), 999999u);
  EXPECT_EQ(addScore(10, 40), 50u);
}

// All 28 layouts are read as group layout / 4 and turn layout % 4, so layout 13 is
// pieceLayoutTable[3][1].
TEST(PieceCells, EveryLayoutAtSpawnLiesOnItsBoardCells) {
  // Box row r lies on board-map row (r + 31) mod 32, box column c on 5 + c.
  for (std::uint8_t layout = 0; layout < 28; ++layout) {
    auto ctx = boardWithPiece(layout);
    PieceRotation const& expected = pieceLayoutTable[layout / 4][layout % 4];
    PieceCells cells = pieceCells(*ctx);
    ASSERT_EQ(cells.count, 4u);
    for (std::size_t i = 0; i < 4; ++i) {
      // (r + 31) mod 32 is r − 1 wrapped into the 32 map rows, so box row 2 lands on board row 1
      // and box row 0 on row 31.
      EXPECT_EQ(cells.cells[i],
                (BoardCell{static_cast<std::uint8_t>((expected[i].row + 31) % 32),
                           static_cast<std::uint8_t>(5 + expected[i].column), expected[i].tile}))
          << "layout " << int(layout) << " cell " << i;
    }
    // At the spawn every layout must fit on the empty board.
    EXPECT_FALSE(pieceCollides(*ctx));
  }
}

TEST(PieceCells, HiddenPieceKeepsItsCellsAndOtherPicturesHaveNone) {
  auto ctx = boardWithPiece(kSquarePiece);
  // A hidden piece still reports its four cells. Only a layout past the table, 40 here, makes
  // pieceCells return none, and with no cells nothing can collide.
  ctx->spriteObjects[0].hidden = 1;
  EXPECT_EQ(pieceCells(*ctx).count, 4u);
  EXPECT_EQ(pieceCells(*ctx).cells[0].row, 1);
  ctx->spriteObjects[0].layout = 40;
  EXPECT_EQ(pieceCells(*ctx).count, 0u);
  EXPECT_FALSE(pieceCollides(*ctx));
}

TEST(PieceCells, CollidesWithStackAndWalls) {
  auto ctx = boardWithPiece(kSquarePiece);  // rows 1-2, columns 6-7
  // A tile written under the square's lower right cell makes it collide.
  ctx->boardMap[tileIndex(2, 7)] = 0x81;
  EXPECT_TRUE(pieceCollides(*ctx));
  ctx->boardMap[tileIndex(2, 7)] = kBlankTile;
  // Five columns at eight pixels each move the square from columns 6-7 to 11-12.
  ctx->spriteObjects[0].x = static_cast<std::uint8_t>(kSpawnX + 5 * 8);  // columns 11-12
  EXPECT_TRUE(pieceCollides(*ctx)) << "column 12 is the wall";
}

// Builds held and pressed from one raw input word the way a frame does, with previous passed on to
// detectPressedBits to compare against.
void frameInput(GameContext& ctx, std::uint64_t& previous, std::uint64_t word) {
  InputWords words = detectPressedBits(previous, word);
  ctx.held = words.held;
  ctx.pressed = words.pressed;
}

TEST(Rotation, BTurnsForwardATurnsBackWithinTheType) {
  struct Case {
    std::uint8_t from;
    std::uint64_t keys;
    std::uint8_t to;
  };
  // B steps the turn forward and A steps it back, wrapping within the group of four: 3 + B gives
  // 0, 0 + A gives 3 and 27 + B gives 24. With both pressed B wins, so 4 goes to 5. Each accepted
  // turn sets effectRequest to 3.
  for (Case c :
       {Case{0, input::kB, 1}, Case{3, input::kB, 0}, Case{0, input::kA, 3},
        Case{25, input::kA, 24}, Case{27, input::kB, 24}, Case{4, input::kA | input::kB, 5}}) {
    auto ctx = boardWithPiece(c.from);
    ctx->pressed = ctx->held = c.keys;
    rotateOrMovePiece(*ctx);
    EXPECT_EQ(ctx->spriteObjects[0].layout, c.to) << int(c.from);
    EXPECT_EQ(ctx->effectRequest, 3);
  }
}

TEST(Rotation, IntoTheWallIsRefusedWithItsSoundCancelled) {
  // The upright long piece against the left wall: turning it flat would put a
  // cell into column 1.
  auto ctx = boardWithPiece(kLongUpright);
  ctx->spriteObjects[0].x = static_cast<std::uint8_t>(kSpawnX - 4 * 8);
  // y = 80 puts the piece on board row 9.
  ctx->spriteObjects[0].y = 80;
  ASSERT_FALSE(pieceCollides(*ctx));
  ASSERT_EQ(pieceCells(*ctx).cells[0].column, 2);
  ctx->pressed = ctx->held = input::kB;
  rotateOrMovePiece(*ctx);
  EXPECT_EQ(ctx->spriteObjects[0].layout, kLongUpright);
  EXPECT_EQ(ctx->spriteObjects[0].x, kSpawnX - 4 * 8) << "no kick";
  // A refused turn leaves layout and x as they were and clears effectRequest to 0, so no turn
  // sound is asked for.
  EXPECT_EQ(ctx->effectRequest, 0);
  EXPECT_FALSE(pieceCollides(*ctx));
}

TEST(Rotation, IntoTheStackIsRefused) {
  auto ctx = boardWithPiece(kLongPiece);  // flat on row 1, columns 5-8
  ctx->spriteObjects[0].y = 80;           // row 9
  PieceCells flat = pieceCells(*ctx);
  // This is one row below the flat piece in column 6, a cell the upright turn would cover, so A is
  // refused.
  ctx->boardMap[tileIndex(flat.cells[0].row + 1u, 6)] = 0x80;  // under the upright's column
  ctx->pressed = ctx->held = input::kA;
  rotateOrMovePiece(*ctx);
  EXPECT_EQ(ctx->spriteObjects[0].layout, kLongPiece);
  EXPECT_EQ(ctx->effectRequest, 0);
}

TEST(SidewaysMove, HeldRightRepeatsThenRetriesEveryFrameAgainstTheWall) {
  auto ctx = boardWithPiece(kSquarePiece);  // columns 6-7: four steps to the wall
  std::uint64_t previous = 0;
  std::vector<int> moved;
  std::vector<int> blocked;
  // Over 56 frames of held right, the square moves on frame 0, again 23 frames later, then every 9
  // frames. After four steps it sits in columns 10-11, and the fifth step would reach the wall
  // column on frame 50. From then on the move is tried and refused on every frame.
  for (int frame = 0; frame < 56; ++frame) {
    frameInput(*ctx, previous, input::kRight);
    std::uint8_t x = ctx->spriteObjects[0].x;
    // 0xFF marks the request as untouched, so a 0 after the call means a move was tried and
    // refused.
    ctx->effectRequest = 0xFF;
    rotateOrMovePiece(*ctx);
    if (ctx->spriteObjects[0].x != x) moved.push_back(frame);
    if (ctx->effectRequest == 0) blocked.push_back(frame);
  }
  EXPECT_THAT(moved, ElementsAre(0, 23, 32, 41));
  EXPECT_THAT(blocked, ElementsAre(50, 51, 52, 53, 54, 55));
  EXPECT_EQ(pieceCells(*ctx).cells[1].column, 11);

  // Released and pressed again: left moves at once.
  frameInput(*ctx, previous, 0);
  rotateOrMovePiece(*ctx);
  // A frame with nothing held sets shiftRepeat back to 23. A new press of left then moves at once
  // and sets effectRequest to 4.
  EXPECT_EQ(ctx->shiftRepeat, 23);
  frameInput(*ctx, previous, input::kLeft);
  rotateOrMovePiece(*ctx);
  EXPECT_EQ(ctx->effectRequest, 4);
  EXPECT_EQ(pieceCells(*ctx).cells[1].column, 10);
}

TEST(SidewaysMove, RightWinsOverLeftAndAHiddenPieceStays) {
  auto ctx = boardWithPiece(kSquarePiece);
  ctx->held = ctx->pressed = input::kLeft | input::kRight;
  rotateOrMovePiece(*ctx);
  // With left and right held together the piece moves one column right, eight pixels.
  EXPECT_EQ(ctx->spriteObjects[0].x, kSpawnX + 8);
  // Once hidden, the piece ignores both a move and a B turn.
  ctx->spriteObjects[0].hidden = 1;
  ctx->held = ctx->pressed = input::kLeft | input::kB;
  rotateOrMovePiece(*ctx);
  EXPECT_EQ(ctx->spriteObjects[0].x, kSpawnX + 8);
  EXPECT_EQ(ctx->spriteObjects[0].layout, kSquarePiece);
}

// Frames (after the game-start frame) on which the falling piece moved down.
std::vector<int> fallFrames(GameHarness& game, int frames, std::uint64_t word = 0) {
  std::vector<int> result;
  // Frame 1 is the first step after startGame. A frame counts when the piece's y changed during
  // it.
  for (int frame = 1; frame <= frames; ++frame) {
    std::uint8_t y = game.ctx().spriteObjects[0].y;
    game.step(word);
    if (game.ctx().spriteObjects[0].y != y) result.push_back(frame);
  }
  return result;
}

TEST(Gravity, LevelZeroFallsARowEvery53Frames) {
  GameHarness game;
  game.pieces.reset({kSquarePiece});
  game.startGame();
  // startGame loads the counter with framesPerRow(0, false) = 52. Counting that down and then
  // falling takes 53 frames, so rows fall on frames 53, 106 and 159 out of 170.
  EXPECT_EQ(game.ctx().gravityCounter, 52);
  EXPECT_THAT(fallFrames(game, 170), ElementsAre(53, 106, 159));
  EXPECT_EQ(game.ctx().spriteObjects[0].y, kSpawnY + 3 * 8);
}

TEST(Gravity, HeartModeFallsTenLevelsFaster) {
  GameHarness game;
  game.pieces.reset({kSquarePiece});
  game.ctx().heartMode = 1;
  game.startGame();
  // Heart mode at level 0 uses period 9, so rows fall every 10 frames.
  EXPECT_EQ(game.ctx().gravityPeriod, 9);
  EXPECT_THAT(fallFrames(game, 30), ElementsAre(10, 20, 30));
}

TEST(SoftDrop, MovesEveryThirdFrameAndPaysTheRowsOfALandingDrop) {
  GameHarness game;
  game.pieces.reset({kSquarePiece});
  game.startGame();
  // Held down moves the piece on frames 1, 4, 7 and 10, every third frame from the first.
  std::vector<int> falls = fallFrames(game, 12, input::kDown);
  EXPECT_THAT(falls, ElementsAre(1, 4, 7, 10));
  // Down stays held: 15 rows from the spawn to the floor, then the landing.
  game.runUntil([](GameContext const& c) { return c.phase != 0; }, 200, input::kDown);
  EXPECT_EQ(game.ctx().spriteObjects[0].y, kSpawnY + 15 * 8);
  // One point is paid per soft-dropped row, so 15 rows give 15. softDropRows is cleared and
  // softDropLatch set, so the next piece waits for a fresh press of down.
  EXPECT_EQ(game.ctx().score, 15u);
  EXPECT_EQ(game.ctx().softDropRows, 0);
  EXPECT_EQ(game.ctx().softDropLatch, 1);
  EXPECT_EQ(boardAt(game.ctx(), 17, 6), 0x83);
  // The points show once the line-clear phase begins.
  EXPECT_EQ(test::screenAt(game.ctx(), 3, 17), kBlankTile);
  game.step();
  // The next step writes the digits 1 and 5 of the score 15 into row 3, columns 17 and 18.
  EXPECT_EQ(test::screenAt(game.ctx(), 3, 17), 1);
  EXPECT_EQ(test::screenAt(game.ctx(), 3, 18), 5);
  EXPECT_EQ(test::screenAt(game.ctx(), 3, 18, 1), 5);
}

TEST(SoftDrop, ReleasedBeforeTheLandingPaysNothing) {
  GameHarness game;
  game.pieces.reset({kSquarePiece});
  game.startGame();
  // Thirty frames of down build up softDropRows, but the piece lands under gravity after down is
  // released, so those rows pay nothing.
  game.hold(input::kDown, 30);
  EXPECT_GT(game.ctx().softDropRows, 0);
  game.runUntil([](GameContext const& c) { return c.phase != 0; }, 2000);
  EXPECT_EQ(game.ctx().score, 0u);
}

TEST(SoftDrop, TypeBPointsWaitForTheTally) {
  auto ctx = boardWithPiece(kSquarePiece, modes::kTypeB);
  ctx->spriteObjects[0].y = kSpawnY + 15 * 8;
  ctx->softDropRows = 14;
  ctx->held = input::kDown;
  // On a type B board the landing soft-drop step puts the rows into pendingDropPoints instead of
  // score and leaves scoreDigitsDirty at 0. The landing step adds no row of its own, so 14 stays
  // 14.
  fallStep(*ctx);
  EXPECT_EQ(ctx->phase, 1);
  EXPECT_EQ(ctx->pendingDropPoints, 14) << "15 soft-drop steps, the last one landing";
  EXPECT_EQ(ctx->score, 0u);
  EXPECT_EQ(ctx->scoreDigitsDirty, 0);
}

TEST(SoftDrop, AfterALandingWaitsForAFreshPressOfDown) {
  auto ctx = boardWithPiece(kSquarePiece);
  ctx->softDropLatch = 1;
  // With the latch set, holding down alone does not drop the piece and gravity counts on from 40
  // to 39. A fresh press clears the latch and drops one row, eight pixels.
  ctx->gravityCounter = 40;
  ctx->held = input::kDown;  // still held from the last piece
  fallStep(*ctx);
  EXPECT_EQ(ctx->spriteObjects[0].y, kSpawnY);
  EXPECT_EQ(ctx->gravityCounter, 39) << "gravity runs instead";
  EXPECT_EQ(ctx->softDropLatch, 1);
  ctx->pressed = input::kDown;
  fallStep(*ctx);
  EXPECT_EQ(ctx->spriteObjects[0].y, kSpawnY + 8);
  EXPECT_EQ(ctx->softDropLatch, 0);
}

TEST(Landing, LocksIntoTheBoardAndTheNextPieceComesTwoFramesLater) {
  GameHarness game;
  // Two pieces are scripted so the preview after startGame is known and the second spawn can be
  // checked against it.
  game.pieces.reset({kSquarePiece, kLongPiece});
  game.startGame();
  std::uint8_t preview = game.ctx().spriteObjects[1].layout;
  game.runUntil([](GameContext const& c) { return c.phase != 0; }, 2000);
  GameContext& ctx = game.ctx();
  // runUntil stops on the first frame whose phase is not 0. By then that frame has already reached
  // phase 2, with the piece hidden and its four cells written to both the board map and the
  // screen.
  EXPECT_EQ(ctx.phase, 2);
  EXPECT_EQ(ctx.spriteObjects[0].hidden, 1);
  for (auto [row, column] : {std::pair{16, 6}, {16, 7}, {17, 6}, {17, 7}}) {
    EXPECT_EQ(boardAt(ctx, row, column), 0x83);
    EXPECT_EQ(test::screenAt(ctx, row, column), 0x83);
  }
  // The drop is counted in stats row 0, once in total and once under type index 3.
  EXPECT_EQ(ctx.stats.rows[0].drops, 1u);
  EXPECT_EQ(ctx.stats.rows[0].dropsByType[3], 1u);

  // Phase 2 moves to 3 on the next frame and to 0 on the frame after. At that point the preview
  // layout spawns at kSpawnY with a full gravity counter.
  game.step();
  EXPECT_EQ(ctx.phase, 3);
  EXPECT_EQ(ctx.spriteObjects[0].hidden, 1);
  game.step();
  EXPECT_EQ(ctx.phase, 0);
  EXPECT_EQ(ctx.spriteObjects[0].hidden, 0);
  EXPECT_EQ(ctx.spriteObjects[0].layout, preview);
  EXPECT_EQ(ctx.spriteObjects[0].y, kSpawnY);
  EXPECT_EQ(ctx.gravityCounter, ctx.gravityPeriod);
}

TEST(Landing, SecondPieceStuckAtTheSpawnEndsTheGame) {
  auto ctx = boardWithPiece(kSquarePiece);
  // Row 3 is filled just under the square's rows 1-2, so with gravity due the square lands where
  // it spawned. This first spawn landing only counts spawnLandings, and the game goes on.
  fillRowExcept(*ctx, 3, 0x80);
  ctx->gravityCounter = 0;
  fallStep(*ctx);
  EXPECT_EQ(ctx->phase, 1);
  EXPECT_EQ(ctx->spawnLandings, 1);
  EXPECT_EQ(ctx->state, states::kPlay);
  lockPiece(*ctx);
  EXPECT_EQ(boardAt(*ctx, 2, 6), 0x83) << "the first one is written as usual";

  // The piece is made live again and the board refilled so that it lands at the spawn a second
  // time. That second spawn landing moves the state to kTopOut and sets topOutRequest and
  // stopRequest.
  ctx->phase = 0;
  ctx->spriteObjects[0].hidden = 0;
  fillRowExcept(*ctx, 2, 0x80);
  fillRowExcept(*ctx, 1, kBlankTile);
  ctx->gravityCounter = 0;
  fallStep(*ctx);
  EXPECT_EQ(ctx->state, states::kTopOut);
  EXPECT_EQ(ctx->topOutRequest, 2);
  EXPECT_EQ(ctx->stopRequest, 1);
}

TEST(Landing, APieceInTheBoardDoesNotLandAgainWhenGravityComesDue) {
  // Soft drop lands a piece the frame after gravity ran out; down released
  // on the next frame must not land the written piece a second time.
  auto ctx = boardWithPiece(kSquarePiece);
  ctx->spriteObjects[0].y = kSpawnY + 15 * 8;
  ctx->gravityCounter = 0;
  ctx->held = ctx->pressed = input::kDown;
  ctx->softDropRows = 5;
  fallStep(*ctx);
  lockPiece(*ctx);
  ASSERT_EQ(ctx->phase, 2);
  // The piece is already at phase 2 and written into the board. Releasing down while gravity is
  // still at 0 must not land or lock it again, so the phase stays 2 and the score keeps the 5
  // points from the five soft-drop rows.
  ctx->held = ctx->pressed = 0;
  fallStep(*ctx);
  lockPiece(*ctx);
  EXPECT_EQ(ctx->phase, 2);
  EXPECT_EQ(ctx->softDropLatch, 1);
  EXPECT_EQ(ctx->score, 5u);
}

TEST(NextPiece, ThePreviewShowsTheDrawMadeOnePieceEarlier) {
  auto ctx = boardWithPiece(0);
  // Preview 4 becomes the current piece, the held-back 16 becomes the preview, and the single
  // scripted byte 24 is held back for the next call.
  ctx->spriteObjects[1].layout = 4;
  ctx->heldBackDraw = 16;
  test::ScriptedBytes bytes({24});
  nextPiece(*ctx, bytes.generator());
  EXPECT_EQ(ctx->spriteObjects[0].layout, 4);
  EXPECT_EQ(ctx->spriteObjects[1].layout, 16);
  EXPECT_EQ(ctx->heldBackDraw, 24);
  EXPECT_EQ(bytes.calls(), 1u);
}

TEST(NextPiece, RedrawsAtMostTwiceWhenTheDrawWouldRepeatThePreview) {
  struct Case {
    std::uint8_t preview;
    std::uint8_t heldBack;
    std::vector<std::uint8_t> draws;
    std::size_t calls;
    std::uint8_t kept;
  };
  // Each case gives the scripted bytes, how many nextPiece takes and the draw it keeps. A draw of
  // 8 against preview 8 is drawn again. A third draw is kept even when it repeats, as {8, 8, 8}
  // and {0, 0, 0} show. In every case the preview becomes the old held-back draw.
  for (Case const& c :
       {Case{8, 0, {8, 4}, 2, 4}, Case{8, 0, {8, 8, 8}, 3, 8}, Case{8, 0, {8, 0, 12}, 3, 12},
        Case{9, 4, {8}, 1, 8}, Case{0, 0, {0, 0, 0}, 3, 0}}) {
    auto ctx = boardWithPiece(0);
    ctx->spriteObjects[1].layout = c.preview;
    ctx->heldBackDraw = c.heldBack;
    test::ScriptedBytes bytes(c.draws);
    nextPiece(*ctx, bytes.generator());
    EXPECT_EQ(bytes.calls(), c.calls) << int(c.preview) << "/" << int(c.heldBack);
    EXPECT_EQ(ctx->heldBackDraw, c.kept);
    EXPECT_EQ(ctx->spriteObjects[1].layout, c.heldBack);
  }
}

TEST(NextPiece, ADemoTakesItsOwnListAndNeverCallsTheGenerator) {
  auto ctx = boardWithPiece(0);
  // With demoKind 2 the new preview comes from demoPieces at demoPieceIndex, which then advances
  // by one, and the generator is not called.
  ctx->demoKind = 2;
  ctx->demoPieces[17] = 0x14;
  ctx->demoPieceIndex = 17;
  ctx->spriteObjects[1].layout = 0x0C;
  test::ScriptedBytes bytes({4});
  nextPiece(*ctx, bytes.generator());
  EXPECT_EQ(bytes.calls(), 0u);
  EXPECT_EQ(ctx->spriteObjects[0].layout, 0x0C);
  EXPECT_EQ(ctx->spriteObjects[1].layout, 0x14);
  EXPECT_EQ(ctx->demoPieceIndex, 18);
}

}  // namespace
}  // namespace vastrel::systems
