/*
 * Drives the B-type ending through a test harness, one frame per step, and checks what each state
 * leaves in the game context. A won game enters one of two ending states. While the delay timer
 * runs, that state closes the game's statistics row once and arms the achievement check. When the
 * timer runs out it either writes the results table with its points into the board map and moves
 * to the tally, or writes the stage image, places up to ten performers and moves to the
 * performance. The performance waits out its own timer, then runs the performers' countdowns and
 * asks the tune predicate each frame whether to go on, leaving for the Buran launch at height 5
 * and for the ending otherwise. wonTypeB sets up a just-won game and boardRowTiles reads a row's
 * playfield columns back out.
 */
#include "game/type_b_ending.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "game/board_map.hpp"
#include "game/text_tiles.hpp"
#include "game/type_b_ending_tables.hpp"
#include "play_fixtures.hpp"
#include "support/game_harness.hpp"

namespace vastrel::systems {
namespace {

using test::boardAt;
using test::GameHarness;
using test::screenAt;
using testing::ElementsAre;
using testing::ElementsAreArray;

// A B-type game just won: the ending entered with the board redraw's wait.
void wonTypeB(GameHarness& game, std::uint8_t levelB, std::uint8_t heightB,
              std::uint8_t delay = 100) {
  // The ending state is picked from the level alone, so a test that needs the results table at
  // level 9 replaces the state after this call.
  GameContext& ctx = game.ctx();
  ctx.mode = modes::kTypeB;
  ctx.levelB = levelB;
  ctx.heightB = heightB;
  ctx.delayTimer = delay;
  ctx.state = levelB == 9 ? states::kTypeBEndingLevel9 : states::kTypeBEnding;
}

std::vector<std::uint8_t> boardRowTiles(GameContext const& ctx, std::size_t row,
                                        std::size_t map = 2) {
  // Map 2 means the board map; any other index reads that entry of tileMaps, and index 0 is read
  // below as the screen once the redraw has copied the table.
  TileMap const& tiles = map == 2 ? ctx.boardMap : ctx.tileMaps[map];
  // Columns 2 to 11 are kept, the end index 12 being exclusive, giving ten tiles per row.
  return {tiles.begin() + static_cast<std::ptrdiff_t>(tileIndex(row, 2)),
          tiles.begin() + static_cast<std::ptrdiff_t>(tileIndex(row, 12))};
}

TEST(TypeBResults, ALevelZeroWinKeepsTheTablePointsAndTheScore) {
  GameHarness game;
  GameContext& ctx = game.ctx();
  wonTypeB(game, 0, 3, 2);
  ctx.score = 1234;
  ctx.spriteObjects[0].layout = 12;
  // With the timer at 2 the first frame only counts down, and the board redraw has not started.
  game.step();
  EXPECT_EQ(ctx.state, states::kTypeBEnding) << "waits for the timer";
  EXPECT_EQ(ctx.redrawStage, 0);
  // By the third frame the timer has run out, the table is built and the state has moved on to the
  // tally.
  game.step();
  game.step();
  EXPECT_EQ(ctx.state, states::kTypeBTally);
  for (std::size_t row = 0; row < 18; ++row) {
    EXPECT_THAT(boardRowTiles(ctx, row), ElementsAreArray(typeBResultsImage[row])) << row;
  }
  // At level 0 the score is kept as it was; levels above 0 start it again at zero, as the next
  // test shows.
  EXPECT_EQ(ctx.score, 1234u);
  EXPECT_EQ(ctx.lines, 25);
  // The tally's wait is loaded into the same delay timer.
  EXPECT_EQ(ctx.delayTimer, 127);
  EXPECT_EQ(ctx.spriteObjects[0].hidden, 1);
  EXPECT_EQ(ctx.spriteObjects[1].hidden, 1);
  EXPECT_EQ(ctx.oamEntries[4].y, 0xFF) << "the piece is composed hidden";
  EXPECT_EQ(game.sounds.back().stop, 1);

  // The redraw copies the table onto the screen before the tally starts.
  game.hold(0, 17);
  for (std::size_t row = 0; row < 18; ++row) {
    EXPECT_THAT(boardRowTiles(ctx, row, 0), ElementsAreArray(typeBResultsImage[row])) << row;
  }
}

TEST(TypeBResults, TheTableReadsAsItsLabels) {
  // single, double, triple, nemlor, drops, this stage
  EXPECT_EQ(std::vector(typeBResultsImage[0].begin(), typeBResultsImage[0].begin() + 6),
            encodeText("single"));
  EXPECT_EQ(std::vector(typeBResultsImage[3].begin(), typeBResultsImage[3].begin() + 6),
            encodeText("double"));
  EXPECT_EQ(std::vector(typeBResultsImage[6].begin(), typeBResultsImage[6].begin() + 6),
            encodeText("triple"));
  EXPECT_EQ(std::vector(typeBResultsImage[9].begin(), typeBResultsImage[9].begin() + 6),
            encodeText("nemlor"));
  EXPECT_EQ(std::vector(typeBResultsImage[12].begin(), typeBResultsImage[12].begin() + 5),
            encodeText("drops"));
  // Row 16 is the only label that fills all ten columns, so it is compared whole.
  EXPECT_EQ(std::vector(typeBResultsImage[16].begin(), typeBResultsImage[16].end()),
            encodeText("this stage"));

  // The count, the multiplication sign and the points; the totals; the rule.
  using Row = std::array<std::uint8_t, 10>;
  // These rows are compared byte for byte, so any change to the table's figures or spacing fails
  // here.
  EXPECT_EQ(typeBResultsImage[1],
            (Row{0x2F, 0x00, 0x2F, 0x26, 0x2F, 0x04, 0x00, 0x2F, 0x2F, 0x2F}));
  EXPECT_EQ(typeBResultsImage[10],
            (Row{0x2F, 0x00, 0x2F, 0x26, 0x2F, 0x01, 0x02, 0x00, 0x00, 0x2F}));
  EXPECT_EQ(typeBResultsImage[13],
            (Row{0x2F, 0x2F, 0x2F, 0x2F, 0x2F, 0x2F, 0x2F, 0x2F, 0x00, 0x2F}));
  EXPECT_EQ(typeBResultsImage[15],
            (Row{0x29, 0x29, 0x29, 0x29, 0x29, 0x29, 0x29, 0x29, 0x29, 0x29}));
  // Row 16 of the stage image, not of the results image, is checked against its own bytes.
  EXPECT_EQ(typeBStageImage[16], (Row{0xB7, 0xB8, 0xD9, 0xB7, 0x2F, 0x7C, 0x7C, 0x7C, 0x7C, 0x7C}));
}

TEST(TypeBResults, AboveLevelZeroThePointsAreTheLevelsAndTheScoreStartsAtZero) {
  struct Case {
    std::uint8_t level;
    // Each list holds the five tiles in board columns 7 to 11 of the rows under the single,
    // double, triple and nemlor labels.
    std::vector<std::uint8_t> row1, row4, row7, row10;  // board columns 7-11
  };
  // Level 9's figures are five times level 1's in every row: 400 against 80, 1000 against 200,
  // 3000 against 600 and 12000 against 2400.
  for (Case const& c :
       {Case{1,
             {8, 0, 0x2F, 0x2F, 0x2F},
             {2, 0, 0, 0x2F, 0x2F},
             {6, 0, 0, 0x2F, 0x2F},
             {2, 4, 0, 0, 0x2F}},
        Case{9, {4, 0, 0, 0x2F, 0x2F}, {1, 0, 0, 0, 0x2F}, {3, 0, 0, 0, 0x2F}, {1, 2, 0, 0, 0}}}) {
    GameHarness game;
    GameContext& ctx = game.ctx();
    // The level and state set here are then replaced, so that even level 9 takes the results path;
    // delay 0 makes one frame enough.
    wonTypeB(game, 4, 0, 0);
    ctx.levelB = c.level;
    ctx.state = states::kTypeBEnding;
    ctx.score = 77;
    game.step();
    // Drops the first five of the ten columns, leaving board columns 7 to 11.
    auto columns7to11 = [&ctx](std::size_t row) {
      std::vector<std::uint8_t> r = boardRowTiles(ctx, row);
      return std::vector<std::uint8_t>(r.begin() + 5, r.end());
    };
    EXPECT_EQ(columns7to11(1), c.row1) << int(c.level);
    EXPECT_EQ(columns7to11(4), c.row4) << int(c.level);
    EXPECT_EQ(columns7to11(7), c.row7) << int(c.level);
    EXPECT_EQ(columns7to11(10), c.row10) << int(c.level);
    // Any starting score, here 77, is cleared above level 0.
    EXPECT_EQ(ctx.score, 0u);
  }
}

TEST(TypeBEnding, ClosesTheGameAndArmsTheCheckEveryFrameWhileItWaits) {
  for (GameState ending : {states::kTypeBEnding, states::kTypeBEndingLevel9}) {
    for (bool counted : {true, false}) {
      GameHarness game;
      GameContext& ctx = game.ctx();
      ctx.mode = modes::kTypeB;
      ctx.levelB = ending == states::kTypeBEnding ? 2 : 9;
      ctx.heightB = 1;
      // A non-zero demoKind marks a game that is not counted: no statistics and no achievement
      // flags.
      ctx.demoKind = counted ? 0 : 1;
      game.startGame();
      // 42'000'000'000 clock units come back as 42 seconds, so the clock counts nanoseconds.
      game.clock.advance(42'000'000'000);
      ctx.state = ending;
      ctx.delayTimer = 50;
      // One frame with the timer at 50 is enough for the close, and the state stays put while the
      // timer runs.
      game.step();
      EXPECT_EQ(ctx.state, ending);
      EXPECT_EQ(ctx.achievementTracking.checkArmed, counted ? 1 : 0);
      EXPECT_EQ(ctx.achievementTracking.typeBWon, counted ? 1 : 0);
      EXPECT_EQ(ctx.stats.tracking.tracking, 0);
      // Rows are grouped six to a level and indexed by height: level 2, height 1 gives
      // kTypeBRowsFirst + 13.
      StatsEntry const& row = ctx.stats.rows[kTypeBRowsFirst + ctx.levelB * 6 + 1];
      EXPECT_EQ(row.games, counted ? 1u : 0u);
      if (counted) {
        EXPECT_EQ(row.seconds, 42u);
      }

      // Disarmed, and armed again on the next frame.
      ctx.achievementTracking.checkArmed = 0;
      ctx.achievementTracking.typeBWon = 0;
      // Only with gameCounted set does the next frame arm the check again.
      ctx.achievementTracking.gameCounted = counted ? 1 : 0;
      game.step();
      EXPECT_EQ(ctx.achievementTracking.checkArmed, counted ? 1 : 0);
      // The games count stays at one, so later frames do not repeat the close.
      EXPECT_EQ(row.games, counted ? 1u : 0u) << "closed once";
    }
  }
}

TEST(TypeBEnding, EmptyClockReadsZero) {
  GameHarness game;
  GameContext& ctx = game.ctx();
  // Reinstalls the handlers with the harness's tune predicate and an empty clock source.
  installTypeBEndingHandlers(game.dispatcher(), game.tunePredicate(), {});
  ctx.mode = modes::kTypeB;
  ctx.levelB = 3;
  game.startGame();
  game.clock.advance(90'000'000'000);
  wonTypeB(game, 3, 0, 5);
  game.step();
  // Level 3, height 0 gives row kTypeBRowsFirst + 18.
  EXPECT_EQ(ctx.stats.rows[kTypeBRowsFirst + 18].games, 1u);
  EXPECT_EQ(ctx.stats.rows[kTypeBRowsFirst + 18].seconds, 0u) << "now 0 is before the start";
}

TEST(TypeBStage, EachHeightShowsItsPerformersAndAsksForItsTune) {
  for (std::uint8_t height = 0; height <= 5; ++height) {
    GameHarness game;
    GameContext& ctx = game.ctx();
    // Level 9 enters the stage ending; with a delay of 1 the second frame reaches the performance.
    wonTypeB(game, 9, height, 1);
    // Object 10 and OAM entry 39 are dirtied first so that the stage clearing them can be seen.
    ctx.spriteObjects[10].hidden = 0;
    ctx.oamEntries[39].tile = 5;
    game.step();
    game.step();
    ASSERT_EQ(ctx.state, states::kTypeBPerformance);
    // Each height asks for its own tune: 10 for height 0, up to 15 for height 5.
    EXPECT_EQ(game.sounds.back().music, 10 + height);
    EXPECT_EQ(ctx.lines, 25);
    // The performance starts with its own wait of 26 frames.
    EXPECT_EQ(ctx.delayTimer, 26);
    EXPECT_EQ(ctx.redrawStage, 3) << "the redraw has begun";
    EXPECT_EQ(ctx.oamEntries[39], OamEntry{}) << "sprite entries cleared";
    // One more performer per height up to height 4, so height 2 shows three; height 5 shows all
    // ten.
    std::size_t shown = height == 5 ? 10 : height + 1u;
    for (std::size_t i = 0; i < 10; ++i) {
      SpriteObject const& o = ctx.spriteObjects[i];
      SpriteObjectRecord const& r = typeBPerformerRecords[i];
      EXPECT_EQ(o.hidden, i < shown ? 0 : 1) << int(height) << " " << i;
      EXPECT_EQ(o.y, r.y);
      EXPECT_EQ(o.x, r.x);
      EXPECT_EQ(o.layout, r.layout);
      EXPECT_EQ(o.sceneCountdown, typeBPerformerCountdowns[i]);
      EXPECT_EQ(o.sceneReload, typeBPerformerCountdowns[i]);
      // Only objects 6 and 7 carry extra set to 1.
      EXPECT_EQ(o.extra, i == 6 || i == 7 ? 1 : 0);
    }
    EXPECT_EQ(ctx.spriteObjects[10].hidden, 1);
    for (std::size_t row = 0; row < 18; ++row) {
      EXPECT_THAT(boardRowTiles(ctx, row), ElementsAreArray(typeBStageImage[row])) << row;
    }
  }
}

TEST(TypeBStage, ThePerformersShowOnFrameSevenAndDance) {
  GameHarness game;
  GameContext& ctx = game.ctx();
  // The tune never ends, so only the dance decides what is seen.
  game.tunePlaying = [] { return true; };
  wonTypeB(game, 9, 5, 0);
  game.step();
  // Six frames take the performance's timer from 26 to 20 with no sprites composed yet.
  game.hold(0, 6);
  EXPECT_EQ(ctx.oamEntries[0], OamEntry{});
  game.step();
  EXPECT_NE(ctx.oamEntries[0], OamEntry{}) << "composed when the timer reads 20";
  // The performers are drawn before their countdowns start, so object 0 still holds its full 28.
  EXPECT_EQ(ctx.spriteObjects[0].sceneCountdown, 28) << "nothing moves yet";

  // Nineteen more frames run the timer down to zero.
  game.hold(0, 19);
  EXPECT_EQ(ctx.delayTimer, 0);
  // From the first full frame every countdown runs; the jumping performer
  // (object 6, 38 frames) goes up, then down again.
  std::vector<std::uint8_t> ys;
  std::vector<std::uint8_t> layouts;
  // Object 1 runs a shorter countdown than object 0's 28 and changes layout first; object 6 rises
  // for 38 frames, then falls for 38.
  for (int frame = 1; frame <= 76; ++frame) {
    game.step();
    if (frame == 15) {
      EXPECT_EQ(ctx.spriteObjects[1].layout, 0x4B);
    }
    if (frame == 28) {
      EXPECT_EQ(ctx.spriteObjects[0].layout, 0x45);
    }
    if (frame == 38 || frame == 76) {
      ys.push_back(ctx.spriteObjects[6].y);
      layouts.push_back(ctx.spriteObjects[6].layout);
    }
  }
  // At frame 38 object 6 stands at 93, ten pixels above where it is at frame 76.
  EXPECT_THAT(ys, ElementsAre(93, 103));
  EXPECT_THAT(layouts, ElementsAre(0x51, 0x50));
  EXPECT_EQ(ctx.spriteObjects[0].layout, 0x44) << "28 frames each way";
  // 76 frames are two whole 28-frame swings plus 20: two changes bring object 0 back to 0x44, and
  // its countdown reads 28 - 20 = 8.
  EXPECT_EQ(ctx.spriteObjects[0].sceneCountdown, 28 - 76 % 28);

  // The tune never ends: neither does the performance.
  game.hold(0, 3000);
  EXPECT_EQ(ctx.state, states::kTypeBPerformance);
}

TEST(TypeBStage, ThePerformanceEndsWhenTheTuneDoes) {
  for (std::uint8_t height : {2, 5}) {
    GameHarness game;
    GameContext& ctx = game.ctx();
    // The predicate answers true 499 times and false on its 500th call.
    int framesLeft = 500;
    game.tunePlaying = [&framesLeft] { return --framesLeft > 0; };
    wonTypeB(game, 9, height, 0);
    game.step();
    std::size_t frames = game.runUntil(
        [](GameContext const& c) { return c.state != states::kTypeBPerformance; }, 2000);
    // 26 waiting frames in which the predicate is not called, then 500 frames that call it once
    // each: 526 in all.
    EXPECT_EQ(frames, 26u + 500) << "asked only from the first full frame";
    // Only height 5 goes on to the Buran launch; lower heights go back to the ending.
    EXPECT_EQ(ctx.state, height == 5 ? states::kBuranLaunch : states::kTypeBEnding);
    if (height != 5) {
      EXPECT_EQ(ctx.oamEntries[0], OamEntry{}) << "sprite entries cleared";
    }
  }
}

TEST(TypeBStage, WithoutATunePredicateThePerformanceEndsAtItsFirstFullFrame) {
  GameHarness game;
  GameContext& ctx = game.ctx();
  // An empty tune predicate ends the performance as soon as its timer has run out.
  installTypeBEndingHandlers(game.dispatcher(), {}, game.clockSource());
  game.tunePlaying = [] { return true; };  // not asked: the handlers have none
  wonTypeB(game, 9, 1, 0);
  game.step();
  std::size_t frames = game.runUntil(
      [](GameContext const& c) { return c.state != states::kTypeBPerformance; }, 2000);
  // 27 is the 26 frames of the timer plus the one full frame that ends the performance.
  EXPECT_EQ(frames, 27u);
  EXPECT_EQ(ctx.state, states::kTypeBEnding);
  // That one frame still runs the countdowns once: object 0's 28 has not run out, so its layout is
  // unchanged, and object 1's countdown has moved to 14.
  EXPECT_EQ(ctx.spriteObjects[0].layout, 0x44) << "one step of the dance: nothing flipped";
  EXPECT_EQ(ctx.spriteObjects[1].sceneCountdown, 14);
}

// A level-9 B-type game at height 2, won by the last line, through the
// performance, the results and the tally to the level menu, where the
// achievements it earned are shown first.
TEST(TypeBEnding, AWonGameRunsThroughTheResultsToItsNotices) {
  GameHarness game;
  // Only the long piece is dealt.
  game.pieces.reset({test::kLongPiece});
  GameContext& ctx = game.ctx();
  ctx.mode = modes::kTypeB;
  ctx.levelB = 9;
  ctx.heightB = 2;
  game.startGame();
  // With one line left, clearing the single row below wins the game.
  ctx.lines = 1;
  // Row 17 is filled except columns 5 to 8, a gap four wide for the long piece.
  test::fillRowExcept(ctx, 17, 0x81, {5, 6, 7, 8});
  // Holding down drops the piece until play ends, within at most 3000 frames.
  game.runUntil([](GameContext const& c) { return c.state != states::kPlay; }, 3000, input::kDown);
  ASSERT_EQ(ctx.state, states::kTypeBEndingLevel9);
  EXPECT_EQ(ctx.musicRequest, 2) << "the won game's tune";
  // The drop points earned on the way are kept to check the final score.
  std::uint16_t dropPoints = ctx.pendingDropPoints;
  game.runUntil([](GameContext const& c) { return c.state == states::kTypeBTally; }, 500);
  game.runUntil([](GameContext const& c) { return c.state == states::kGameOver; }, 1000);
  EXPECT_EQ(screenAt(ctx, 1, 3), 1) << "the single counted";
  // The level-9 single is worth 400, the same figure the results table shows at level 9, plus the
  // drop points.
  EXPECT_EQ(ctx.score, 400u + dropPoints);
  EXPECT_EQ(ctx.achievementTracking.checkArmed, 1);
  EXPECT_EQ(ctx.achievementTracking.typeBWon, 1);

  // Pressing A on the game-over screen brings up the earned achievements before the menu.
  game.step(input::kA);
  EXPECT_EQ(ctx.state, states::kAchievementNotice);
  // Ids 13 and 14 are the two earned; after them the notices return to the B-type level menu.
  EXPECT_THAT(std::vector(ctx.noticeIds.begin(), ctx.noticeIds.begin() + 2), ElementsAre(13, 14));
  EXPECT_EQ(ctx.noticeCount, 2u);
  EXPECT_EQ(ctx.noticeReturnState, states::kLevelMenuSetupB);
}

}  // namespace
}  // namespace vastrel::systems
