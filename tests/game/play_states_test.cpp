/*
 * Drives the gameplay states frame by frame through GameHarness: game start for each type, a
 * scripted A-type game up to its top-out and level menu, pausing, the game-over board and its
 * launch choice, and the B-type win with its tally. The harness queues piece and garbage draws,
 * owns a clock the tests advance, and records sounds, soft resets and after-game calls. ctx()
 * exposes the one GameContext that each step reads and writes, so tests enter a state mid-way by
 * setting its fields and then assert on state, score, sprites and both tile maps. Map 0 is the
 * playfield shown in play; map 1 holds the same playfield with the pause words.
 */
#include "game/play_states.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "game/board_map.hpp"
#include "game/play_screens_table.hpp"
#include "game/playfield_screens.hpp"
#include "play_fixtures.hpp"
#include "support/game_harness.hpp"

namespace vastrel::systems {
namespace {

using test::boardAt;
using test::GameHarness;
using test::InputRun;
using test::kLongPiece;
using test::kSquarePiece;
using test::screenAt;
using testing::ElementsAre;

// The harness clock counts nanoseconds, so this is one second.
constexpr std::int64_t kSecond = 1'000'000'000;

// Level 7 gives a gravity period of 21, and the counter starts at that full period. Cells left on
// the board, including row 31 above it, are blanked, and the three queued draws go to the falling
// piece, the preview and the held-back draw.
TEST(GameStart, SetsUpAnATypeGame) {
  GameHarness game;
  game.pieces.reset({kSquarePiece, kLongPiece, 0x10});
  GameContext& ctx = game.ctx();
  ctx.levelA = 7;
  ctx.score = 1234;
  ctx.boardMap[tileIndex(5, 5)] = 0x80;
  ctx.boardMap[tileIndex(31, 6)] = 0x80;
  game.startGame();

  EXPECT_EQ(ctx.state, states::kPlay);
  EXPECT_EQ(ctx.level, 7);
  EXPECT_EQ(ctx.lines, 0);
  EXPECT_EQ(ctx.score, 0u);
  EXPECT_EQ(ctx.gravityPeriod, 21);
  EXPECT_EQ(ctx.gravityCounter, 21);
  EXPECT_EQ(boardAt(ctx, 5, 5), kBlankTile);
  EXPECT_EQ(boardAt(ctx, 31, 6), kBlankTile);
  EXPECT_EQ(game.pieces.calls(), 3u);
  EXPECT_EQ(ctx.spriteObjects[0].layout, kSquarePiece) << "three draws: falling, preview, held";
  EXPECT_EQ(ctx.spriteObjects[1].layout, kLongPiece);
  EXPECT_EQ(ctx.heldBackDraw, 0x10);
  EXPECT_EQ(ctx.spriteObjects[0].y, 24);
  EXPECT_EQ(ctx.spriteObjects[0].x, 63);
  EXPECT_EQ(ctx.spriteObjects[1].y, 128);
  EXPECT_EQ(ctx.spriteObjects[1].x, 143);
  EXPECT_EQ(ctx.spriteObjects[1].attribute, 1);
  EXPECT_EQ(ctx.oamEntries[4].tile, 0x83) << "the falling piece is composed";
  EXPECT_EQ(ctx.oamEntries[8].tile, 0x8A) << "and the preview";

  // The playfield in both maps, the pause words over map 1.
  ScreenRows const& image = playfieldImage(modes::kTypeA);
  // Both maps carry the playfield image, with the level written into each.
  EXPECT_EQ(screenAt(ctx, 0, 0), image[0][0]);
  EXPECT_EQ(screenAt(ctx, 1, 15, 1), image[1][15]);
  EXPECT_EQ(screenAt(ctx, 7, 17), 7) << "level digit";
  EXPECT_EQ(screenAt(ctx, 7, 17, 1), 7);
  EXPECT_EQ(screenAt(ctx, 10, 17), 0) << "lines digit";
  // Map 1 alone gets the pause rows, eight tiles each from column 3.
  for (auto const& line : pauseOverlayRows) {
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(screenAt(ctx, line.row, 3 + i, 1), line.tiles[i]);
  }
  EXPECT_EQ(screenAt(ctx, 9, 3), kBlankTile) << "map 0 shows the empty board";
  EXPECT_EQ(screenAt(ctx, 14, 4, 1), 0x11);  // "hit a"
  EXPECT_EQ(screenAt(ctx, 15, 3, 1), 0x1C);  // "settings"
  // A game that is not a demo turns on stats tracking and is counted for achievements.
  EXPECT_EQ(ctx.stats.tracking.tracking, 1);
  EXPECT_EQ(ctx.achievementTracking.gameCounted, 1);
}

// At level 9 and height 3, lines start at 25, the first gravity wait is 52 frames and the period
// is 10. A demo copies fixedGarbageRows and draws nothing; a normal game makes 60 garbage draws
// that reach row 12 and leave row 11 blank.
TEST(GameStart, BTypeTakesItsLevelLinesGarbageAndFirstWait) {
  for (bool demo : {false, true}) {
    GameHarness game;
    game.pieces.reset({kSquarePiece});
    game.garbage.reset({0x80, 0x2F, 0x84});
    GameContext& ctx = game.ctx();
    ctx.mode = modes::kTypeB;
    ctx.levelB = 9;
    ctx.heightB = 3;
    ctx.demoKind = demo ? 1 : 0;
    ctx.demoPieces.fill(kSquarePiece);
    game.startGame();
    EXPECT_EQ(ctx.level, 9);
    EXPECT_EQ(ctx.lines, 25);
    EXPECT_EQ(ctx.gravityCounter, 52);
    EXPECT_EQ(ctx.gravityPeriod, 10);
    EXPECT_EQ(screenAt(ctx, 5, 16), 3) << "height digit";
    EXPECT_EQ(screenAt(ctx, 10, 16), 2);
    EXPECT_EQ(screenAt(ctx, 10, 17), 5);
    if (demo) {
      EXPECT_EQ(game.garbage.calls(), 0u);
      EXPECT_EQ(boardAt(ctx, 14, 2), fixedGarbageRows[0].tiles[0]);
      EXPECT_EQ(ctx.stats.tracking.tracking, 0) << "a demo is not recorded";
    } else {
      EXPECT_EQ(game.garbage.calls(), 60u);
      EXPECT_EQ(boardAt(ctx, 12, 2), 0x80);
      EXPECT_EQ(boardAt(ctx, 11, 2), kBlankTile);
    }
  }
}

TEST(GameStart, HeartModeGravityButNotInADemo) {
  // With heartMode set a normal game gets period 9, while demo kind 2 keeps 52.
  for (auto [demo, period] : {std::pair{0, 9}, {2, 52}}) {
    GameHarness game;
    game.ctx().heartMode = 1;
    game.ctx().demoKind = static_cast<std::uint8_t>(demo);
    game.startGame();
    EXPECT_EQ(game.ctx().gravityPeriod, period);
  }
}

// Input runs for one square piece: shifted by `steps` columns (a press and
// a release per step), then soft-dropped `rows` rows: down is held until the
// step after the last row, which lands it.
std::vector<InputRun> placeSquare(int steps, std::uint32_t rows) {
  std::vector<InputRun> runs;
  // Negative steps shift left and positive steps shift right; zero gives only the drop.
  std::uint64_t key = steps < 0 ? input::kLeft : input::kRight;
  for (int i = 0; i < std::abs(steps); ++i) {
    runs.push_back({key, 0});
    runs.push_back({0, 0});
  }
  // The down run is 3 × rows long, so a 15-row drop gives 45.
  runs.push_back({input::kDown, 3 * rows});
  return runs;
}

// Plays one square, then steps for at most 200 frames until play ends or the next piece is visible
// at phase 0, so the following call starts from a fresh spawn.
void playPieceAndWait(GameHarness& game, int steps, std::uint32_t rows) {
  std::vector<InputRun> runs = placeSquare(steps, rows);
  game.play(runs);
  ASSERT_EQ(game.ctx().phase, 2) << "landed and written on the last frame of the drop";
  game.runUntil(
      [](GameContext const& c) {
        return c.state != states::kPlay || (c.phase == 0 && c.spriteObjects[0].hidden == 0);
      },
      200);
}

TEST(ScriptedGame, ATypeFromStartToTopOutAndTheLevelMenu) {
  GameHarness game;
  game.pieces.reset({kSquarePiece});
  GameContext& ctx = game.ctx();
  ctx.levelA = 5;
  game.startGame();

  // Five squares side by side make a double: 600 points at level 5, and 15
  // soft-drop rows each.
  for (int steps : {-4, -2, 0, 2, 4}) playPieceAndWait(game, steps, 15);
  EXPECT_EQ(ctx.lines, 2);
  EXPECT_EQ(ctx.score, 5u * 15 + 600);
  // Then a tower in the middle: drops of 15, 13, ..., 1 rows, a ninth square
  // stuck at the spawn and a tenth that ends the game.
  for (std::uint32_t rows : {15, 13, 11, 9, 7, 5, 3, 1, 0}) playPieceAndWait(game, 0, rows);
  EXPECT_EQ(ctx.state, states::kPlay);
  // The ninth square could not fall and landed at the spawn; it is counted once, and play goes on.
  EXPECT_EQ(ctx.spawnLandings, 1);
  game.play(placeSquare(0, 0));
  EXPECT_EQ(ctx.state, states::kTopOut);
  // The tower's drops add 15 + 13 + 11 + 9 + 7 + 5 + 3 + 1 + 0 = 64, so the total is 75 + 600 + 64
  // = 739.
  EXPECT_EQ(ctx.score, 75u + 600 + 64);
  EXPECT_EQ(ctx.lines, 2);
  EXPECT_EQ(ctx.level, 5);
  // Fifteen pieces: five for the double, nine in the tower and the tenth.
  EXPECT_EQ(ctx.stats.rows[5].drops, 15u);

  // One more frame turns the top-out into the game-over board. That frame records the game in
  // stats, arms the achievement check and hides both piece sprites.
  game.step();
  EXPECT_EQ(ctx.state, states::kGameOverBoard);
  EXPECT_EQ(ctx.stats.rows[5].games, 1u);
  EXPECT_EQ(ctx.stats.rows[5].score, 739u);
  EXPECT_EQ(ctx.achievementTracking.checkArmed, 1);
  EXPECT_EQ(ctx.spriteObjects[0].hidden, 1);
  EXPECT_EQ(ctx.spriteObjects[1].hidden, 1);
  // The curtain rises row by row from the bottom.
  EXPECT_EQ(screenAt(ctx, 17, 2), 0x87);
  EXPECT_EQ(screenAt(ctx, 5, 2), kBlankTile);
  game.hold(0, 17);
  EXPECT_EQ(screenAt(ctx, 0, 2), 0x87);
  EXPECT_EQ(ctx.redrawStage, 0);

  // The board state ends 70 − 17 = 53 frames after the held frames.
  std::size_t frames =
      game.runUntil([](GameContext const& c) { return c.state != states::kGameOverBoard; }, 100);
  EXPECT_EQ(frames, 70u - 17);
  EXPECT_EQ(ctx.state, states::kGameOver);
  game.hold(0, 18);
  EXPECT_EQ(screenAt(ctx, 4, 5), 0x10) << "game over";
  EXPECT_EQ(screenAt(ctx, 16, 10), 0x27);
  EXPECT_EQ(screenAt(ctx, 17, 2), kBlankTile);

  // B does not leave the game-over screen, but a press of A does; the after-game callback is asked
  // once, with the A-type level menu.
  game.hold(input::kB, 3);
  EXPECT_EQ(ctx.state, states::kGameOver);
  game.step(input::kA);
  EXPECT_EQ(ctx.state, states::kLevelMenuSetupA);
  EXPECT_THAT(game.afterGameCalls, ElementsAre(states::kLevelMenuSetupA));

  // Sounds of the end: the top-out, then the game-over tune.
  bool topOutHeard = false;
  bool gameOverTune = false;
  for (auto const& s : game.sounds) {
    topOutHeard = topOutHeard || (s.topOut == 2 && s.stop == 1);
    gameOverTune = gameOverTune || s.music == 4;
  }
  EXPECT_TRUE(topOutHeard);
  EXPECT_TRUE(gameOverTune);
}

TEST(Pause, HidesThePiecesShowsThePauseScreenAndResumesInTheSameFrame) {
  GameHarness game;
  game.pieces.reset({kSquarePiece});
  GameContext& ctx = game.ctx();
  game.startGame();
  game.hold(0, 10);
  std::uint8_t counter = ctx.gravityCounter;

  // Start pauses before the rules run. Map 1 is shown, both sprites are hidden with their OAM y
  // set to 0xFF, and the gravity counter does not move.
  game.step(input::kStart);
  EXPECT_EQ(ctx.paused, 1);
  EXPECT_EQ(ctx.shownMap, 1);
  EXPECT_EQ(ctx.spriteObjects[0].hidden, 1);
  EXPECT_EQ(ctx.spriteObjects[1].hidden, 1);
  EXPECT_EQ(ctx.oamEntries[4].y, 0xFF);
  EXPECT_EQ(ctx.gravityCounter, counter) << "the rules do not run on the pausing frame";
  EXPECT_EQ(game.sounds.back().pause, 1);

  // Two hundred paused frames change neither gravity nor the piece's y of 24.
  game.hold(0, 200);
  EXPECT_EQ(ctx.gravityCounter, counter);
  EXPECT_EQ(ctx.spriteObjects[0].y, 24);

  // Select while paused toggles the preview, and a step with no keys separates the two presses.
  game.step(input::kSelect);
  EXPECT_EQ(ctx.previewHidden, 1);
  game.step(0);
  game.step(input::kSelect);
  EXPECT_EQ(ctx.previewHidden, 0);
  EXPECT_EQ(ctx.spriteObjects[1].hidden, 0) << "shown over the pause screen";
  EXPECT_EQ(ctx.paused, 1);

  // Start and Left in the same frame resume the game and then run the rules: the piece moves one
  // column, 8 pixels, to the left, and gravity counts down once.
  game.step(input::kStart | input::kLeft);
  EXPECT_EQ(ctx.paused, 0);
  EXPECT_EQ(ctx.shownMap, 0);
  EXPECT_EQ(ctx.spriteObjects[0].hidden, 0);
  EXPECT_EQ(ctx.spriteObjects[0].x, 63 - 8) << "the piece moves in the resuming frame";
  EXPECT_EQ(ctx.gravityCounter, counter - 1);
  EXPECT_EQ(game.sounds.back().pause, 2);
}

// In play, Select toggles the preview without pausing, and gravity still counts down on that
// frame.
TEST(Pause, SelectDuringPlayTogglesThePreviewAndTheRulesRun) {
  GameHarness game;
  game.startGame();
  std::uint8_t counter = game.ctx().gravityCounter;
  game.step(input::kSelect);
  EXPECT_EQ(game.ctx().previewHidden, 1);
  EXPECT_EQ(game.ctx().spriteObjects[1].hidden, 1);
  EXPECT_EQ(game.ctx().gravityCounter, counter - 1);
}

// Row 17 is full except columns 6 and 7, so the square dropped straight down clears it, and phase
// 3 is reached during the clear. Resuming there must not show again the piece already written to
// the board.
TEST(Pause, ResumingDuringALineClearKeepsTheWrittenPieceHidden) {
  GameHarness game;
  game.pieces.reset({kSquarePiece});
  game.startGame();
  test::fillRowExcept(game.ctx(), 17, 0x81, {6, 7});
  game.runUntil([](GameContext const& c) { return c.phase == 3; }, 2000, input::kDown);
  game.step(input::kStart);
  game.step(0);
  game.step(input::kStart);
  EXPECT_EQ(game.ctx().paused, 0);
  EXPECT_EQ(game.ctx().spriteObjects[0].hidden, 1);
}

// Confirm while paused opens the settings with play as the state to return to, and the game stays
// paused.
TEST(Pause, ConfirmOpensTheSettingsOverThePausedGame) {
  GameHarness game;
  game.startGame();
  game.step(input::kStart);
  game.step(0);
  game.step(input::kConfirm);
  EXPECT_EQ(game.ctx().state, states::kSettingsSetup);
  EXPECT_EQ(game.ctx().settingsReturnState, states::kPlay);
  EXPECT_EQ(game.ctx().paused, 1);
}

// Seconds come from the clock and not from frame counts: 10 before the pause plus 20 after it
// makes 30, and the 500 paused seconds are left out. Setting kTopOut directly and stepping once
// records the game.
TEST(Pause, TimePausedIsNotPlayTime) {
  GameHarness game;
  game.pieces.reset({kSquarePiece});
  GameContext& ctx = game.ctx();
  game.startGame();
  game.clock.advance(10 * kSecond);  // ten seconds of play
  game.step(input::kStart);
  game.clock.advance(500 * kSecond);  // a long pause
  game.step(0);
  game.step(input::kStart);
  game.clock.advance(20 * kSecond);  // more play
  ctx.state = states::kTopOut;
  game.step();
  EXPECT_EQ(ctx.stats.rows[0].games, 1u);
  EXPECT_EQ(ctx.stats.rows[0].seconds, 30u);
}

// A soft reset during a pause still records the game, with only the 10 seconds before the pause.
TEST(Pause, ASoftResetWhilePausedCountsOnlyTheTimePlayed) {
  GameHarness game;
  GameContext& ctx = game.ctx();
  game.startGame();
  game.clock.advance(10 * kSecond);  // ten seconds of play
  game.step(input::kStart);
  game.clock.advance(500 * kSecond);  // a long pause, then the reset
  game.step(input::kSoftResetChord);
  ASSERT_EQ(game.softResets, 1u);
  EXPECT_EQ(ctx.stats.rows[0].games, 1u);
  EXPECT_EQ(ctx.stats.rows[0].seconds, 10u);
}

// In demo kind 2, Start does not pause. The demo's end and replay hooks run first, then record and
// restore around the rules; restore sees the held value that record set to 0.
TEST(Pause, ADemoIgnoresStartAndRunsItsHooksAroundTheRules) {
  GameHarness game;
  std::vector<std::string> calls;
  GameplayWiring wiring = game.makeWiring();
  wiring.demoEnd = [&calls](GameContext&) { calls.push_back("end"); };
  wiring.demoReplay = [&calls](GameContext&) { calls.push_back("replay"); };
  wiring.demoRecord = [&calls](GameContext& c) {
    calls.push_back("record");
    c.held = 0;
  };
  wiring.demoRestore = [&calls](GameContext& c) { calls.push_back(c.held == 0 ? "restore" : "?"); };
  installGameplayHandlers(game.dispatcher(), wiring);
  game.ctx().demoKind = 2;
  game.startGame();
  // Only the hooks of the single Start frame are compared.
  calls.clear();
  game.step(input::kStart);
  EXPECT_EQ(game.ctx().paused, 0);
  EXPECT_THAT(calls, ElementsAre("end", "replay", "record", "restore"));
}

TEST(Pause, TheSoftResetChordGoesToTheResetHandler) {
  GameHarness game;
  game.startGame();
  game.step(input::kSoftResetChord);
  EXPECT_GE(game.softResets, 1u);
  EXPECT_EQ(game.ctx().state, states::kCopyright);
}

// From the game-over board with delayTimer 1, one frame counts the timer down and the next frame
// decides. A- and C-type scores of at least 100000 launch a rocket with a 143-frame timer; a lower
// score, or any B-type score, goes to the plain game over. The game-over tune plays in every case.
TEST(GameOver, AHighScoreDecidesTheLaunch) {
  struct Case {
    std::uint8_t mode;
    std::uint32_t score;
    GameState state;
    std::uint8_t launch;
  };
  for (Case c : {Case{modes::kTypeA, 150000, states::kRocketLaunch, 89},
                 Case{modes::kTypeC, 250000, states::kRocketLaunch, 88},
                 Case{modes::kTypeA, 100000, states::kRocketLaunch, 90},
                 Case{modes::kTypeA, 99999, states::kGameOver, 0},
                 Case{modes::kTypeB, 300000, states::kGameOver, 0}}) {
    GameHarness game;
    GameContext& ctx = game.ctx();
    ctx.mode = c.mode;
    ctx.score = c.score;
    ctx.state = states::kGameOverBoard;
    ctx.delayTimer = 1;
    game.step();
    EXPECT_EQ(ctx.state, states::kGameOverBoard) << "waits for the timer";
    game.step();
    EXPECT_EQ(ctx.state, c.state) << int(c.mode) << " " << c.score;
    EXPECT_EQ(ctx.launchKind, c.launch);
    EXPECT_EQ(ctx.delayTimer, c.state == states::kRocketLaunch ? 143 : 0);
    EXPECT_EQ(game.sounds.back().music, 4);
  }
}

// Any press on the game-over screen goes to the level menu of the game's type and resets
// redrawStage.
TEST(GameOver, EachTypeReturnsToItsLevelMenu) {
  for (auto [mode, next] :
       {std::pair<std::uint8_t, GameState>{modes::kTypeA, states::kLevelMenuSetupA},
        {modes::kTypeB, states::kLevelMenuSetupB},
        {modes::kTypeC, states::kLevelMenuSetupC}}) {
    GameHarness game;
    game.ctx().mode = mode;
    game.ctx().state = states::kGameOver;
    game.ctx().redrawStage = 7;
    game.step(input::kStart);
    EXPECT_EQ(game.ctx().state, next);
    EXPECT_EQ(game.ctx().redrawStage, 0);
  }

  // Without an after-game callback the next state is taken as it is; with
  // one, the state it answers is entered.
  GameHarness game;
  GameplayWiring wiring = game.makeWiring();
  wiring.afterGame = nullptr;
  installGameplayHandlers(game.dispatcher(), wiring);
  game.ctx().state = states::kGameOver;
  game.step(input::kA);
  EXPECT_EQ(game.ctx().state, states::kLevelMenuSetupA);

  wiring.afterGame = [](GameContext&, GameState) { return states::kAchievementNotice; };
  installGameplayHandlers(game.dispatcher(), wiring);
  game.ctx().state = states::kGameOver;
  // A step with no keys separates this A from the one pressed above.
  game.step(0);
  game.step(input::kA);
  EXPECT_EQ(game.ctx().state, states::kAchievementNotice);
}

// One line is left, and row 17 lacks columns 5 to 8. The flat long piece dropped under held Down
// fills it, which brings lines to 0 and enters the ending for the level with a 100-frame timer;
// level 9 has its own ending.
TEST(TypeB, AWinEntersTheEndingOfItsLevel) {
  for (auto [levelB, ending] : {std::pair<std::uint8_t, GameState>{4, states::kTypeBEnding},
                                {9, states::kTypeBEndingLevel9}}) {
    GameHarness game;
    game.pieces.reset({kLongPiece});
    GameContext& ctx = game.ctx();
    ctx.mode = modes::kTypeB;
    ctx.levelB = levelB;
    game.startGame();
    ctx.lines = 1;
    test::fillRowExcept(ctx, 17, 0x81, {5, 6, 7, 8});
    game.runUntil([](GameContext const& c) { return c.state != states::kPlay; }, 3000,
                  input::kDown);
    EXPECT_EQ(ctx.state, ending);
    EXPECT_EQ(ctx.lines, 0);
    EXPECT_EQ(ctx.delayTimer, 100);
    EXPECT_EQ(ctx.pendingClears[0], 1) << "kept for the tally";
    // The score stays 0: the clear and the drop points wait in pending fields for the tally.
    EXPECT_EQ(ctx.score, 0u);
    EXPECT_EQ(ctx.pendingDropPoints, 16) << "row 1 to row 17";
  }
}

// A tally as the type-B ending leaves it, entered at state 0x0B.
struct TallyGame {
  // Each test gets a fresh harness placed straight into the tally with the timer at 0.
  GameHarness game;
  explicit TallyGame(std::array<std::uint8_t, 4> clears, std::uint16_t dropPoints,
                     std::uint8_t levelB = 0) {
    GameContext& ctx = game.ctx();
    ctx.mode = modes::kTypeB;
    ctx.levelB = levelB;
    ctx.pendingClears = clears;
    ctx.pendingDropPoints = dropPoints;
    ctx.state = states::kTypeBTally;
    ctx.delayTimer = 0;
  }
};

TEST(TypeBTally, CountsEachClearEveryFiveFramesThenTheDropPointsOneAFrame) {
  // At level 1, each of the two singles is worth 80 and the triple 600, so the score goes 80, 160,
  // 760 and then one drop point per frame up to 763.
  TallyGame t({2, 0, 1, 0}, 3, 1);
  GameContext& ctx = t.game.ctx();
  std::vector<std::uint32_t> scores;
  std::vector<int> changes;
  std::uint32_t last = 0;
  for (int frame = 0; frame < 400 && ctx.state == states::kTypeBTally; ++frame) {
    t.game.step();
    if (ctx.score != last) {
      scores.push_back(ctx.score);
      changes.push_back(frame);
      last = ctx.score;
    }
  }
  EXPECT_EQ(ctx.state, states::kGameOver);
  EXPECT_THAT(scores, ElementsAre(80, 160, 760, 761, 762, 763));
  // Singles at 0 and 5; the single size's pause of 33 frames; no doubles,
  // another 33; the triple; its pause; no fours; then one point a frame.
  ASSERT_EQ(changes.size(), 6u);
  EXPECT_EQ(changes[1] - changes[0], 5);
  // Five frames end the singles, then 34 frames each for the single pause and the empty doubles,
  // before the triple: 73 in all.
  EXPECT_EQ(changes[2] - changes[1], 5 + 34 + 34);
  EXPECT_EQ(changes[4] - changes[3], 1);
  EXPECT_EQ(changes[5] - changes[4], 1);

  // The counts move from pending to tallied.
  EXPECT_EQ(ctx.talliedClears, (std::array<std::uint8_t, 4>{2, 0, 1, 0}));
  EXPECT_EQ(ctx.pendingClears, (std::array<std::uint8_t, 4>{}));
  EXPECT_EQ(ctx.talliedDropPoints, 3);
  EXPECT_EQ(ctx.tallyCategory, 5);
  // Counts at column 3, totals at columns 6-11 of the row below.
  EXPECT_EQ(screenAt(ctx, 1, 3), 2);
  // Two singles total 160, drawn as the digits 000160 in columns 6 to 11.
  EXPECT_THAT(std::vector<std::uint8_t>(ctx.tileMaps[0].begin() + tileIndex(2, 6),
                                        ctx.tileMaps[0].begin() + tileIndex(2, 12)),
              ElementsAre(0, 0, 0, 1, 6, 0));
  EXPECT_EQ(screenAt(ctx, 7, 3), 1);
  EXPECT_EQ(screenAt(ctx, 8, 9), 6);
  EXPECT_EQ(screenAt(ctx, 13, 10), 3) << "drop points";
  EXPECT_EQ(screenAt(ctx, 17, 8), 7);
  EXPECT_EQ(screenAt(ctx, 17, 10), 3) << "score";
}

TEST(TypeBTally, NothingToCountReachesGameOverAfterFourPauses) {
  TallyGame t({0, 0, 0, 0}, 0);
  std::size_t frames =
      t.game.runUntil([](GameContext const& c) { return c.state != states::kTypeBTally; }, 1000);
  // With nothing to count, four pauses of 34 frames run one after another, and one more frame
  // leaves: 4 × 34 + 1 = 137.
  EXPECT_EQ(frames, 4u * 34 + 1);
  EXPECT_EQ(t.game.ctx().score, 0u);
}

TEST(TypeBTally, StateOCLeavesOnAnyPress) {
  GameHarness game;
  // Five frames with no keys do not leave state 0x0C; one press goes to the liftoff state.
  game.ctx().state = states::kTypeBTallyLeave;
  game.hold(0, 5);
  EXPECT_EQ(game.ctx().state, states::kTypeBTallyLeave);
  game.step(input::kMenuUp);
  EXPECT_EQ(game.ctx().state, states::kBuranLiftOff);
}

}  // namespace
}  // namespace vastrel::systems
