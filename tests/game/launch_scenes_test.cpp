/*
 * Checks the launch scenes that follow a game: the pad and tower drawn into map 1, the rocket's
 * run from its wait to its exit, and the buran's run with its gantry, arm release and message.
 * SceneRun steps a GameHarness one frame at a time. For each state entered it records how many
 * frames that state's handler ran and the frame it was first seen, so each scene's test can end by
 * matching the whole state sequence with its frame counts. framesWith picks frames out of the
 * harness's captured sound requests, and every checks that those frames are evenly spaced.
 * rocketReady puts a context into the state the game-over board leaves it in.
 */
#include "game/launch_scenes.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "game/achievements.hpp"
#include "game/board_map.hpp"
#include "game/launch_scene_tables.hpp"
#include "play_fixtures.hpp"
#include "support/game_harness.hpp"

namespace vastrel::systems {
namespace {

using test::GameHarness;
using test::screenAt;
using test::SoundFrame;
using testing::Contains;
using testing::ElementsAre;
using testing::Pair;

// A scene run frame by frame: every state it entered with the number of
// frames its handler ran, and what was on the sprites and in the sound
// requests on the way.
struct SceneRun {
  // Consecutive frames in one state share one pair. A state entered again after another state gets
  // a new pair.
  std::vector<std::pair<GameState, std::size_t>> states;  // in order of entry
  // emplace never overwrites, so this keeps only the first frame a state was seen.
  std::map<GameState, std::uint64_t> firstFrame;

  // The state is read before the frame runs, so each count is the number of frames that state's
  // handler ran, not the number of frames spent reaching it.
  void step(GameHarness& game) {
    GameState before = game.ctx().state;
    // A pair is opened only on a change of state. For example, 144 frames in kRocketLaunch leave
    // the single pair (kRocketLaunch, 144).
    if (states.empty() || states.back().first != before) {
      states.emplace_back(before, 0);
      firstFrame.emplace(before, game.frame);
    }
    ++states.back().second;
    game.step();
  }

  // Runs until the state is one of the scene's last, which itself does not
  // run.
  void runUntil(GameHarness& game, GameState last, std::size_t limit = 10000) {
    // The loop stops when the target state is reached or the limit runs out. The target state's
    // own frame is never stepped, so its count starts at the next call.
    for (std::size_t i = 0; i < limit && game.ctx().state != last; ++i) step(game);
    // Because this sits in a helper, a failed ASSERT returns only from runUntil. The calling test
    // carries on and reports further failures.
    ASSERT_EQ(game.ctx().state, last);
  }
};

// Returns the frame numbers of the captured sound frames that pick accepts, in capture order. The
// auto parameter makes this a function template.
std::vector<std::uint64_t> framesWith(GameHarness const& game, auto pick) {
  std::vector<std::uint64_t> frames;
  for (SoundFrame const& s : game.sounds) {
    if (pick(s)) frames.push_back(s.frame);
  }
  return frames;
}

// Whether consecutive frames are `period` apart.
bool every(std::vector<std::uint64_t> const& frames, std::uint64_t period) {
  // With fewer than two frames the loop never runs and the result is true, which is why callers
  // check the size first.
  for (std::size_t i = 1; i < frames.size(); ++i) {
    if (frames[i] - frames[i - 1] != period) return false;
  }
  return true;
}

// Compares the fields a record carries. yFlip, which the comparison does not take from the record,
// must be 0.
bool sameObject(SpriteObject const& o, SpriteObjectRecord const& r) {
  return o.hidden == r.hidden && o.y == r.y && o.x == r.x && o.layout == r.layout &&
         o.attribute == r.attribute && o.xFlip == r.xFlip && o.yFlip == 0;
}

// The rocket as the game-over board hands it over: its kind chosen and the
// 144-frame wait counted once.
void rocketReady(GameContext& ctx, std::uint8_t kind, std::uint8_t mode = modes::kTypeA) {
  // The kind becomes the craft's layout during setup; the test below expects layout 88 for kind
  // 88.
  ctx.mode = mode;
  ctx.launchKind = kind;
  // Counting 143 down to zero takes the launch state through 144 frames, the count the sequence
  // check in the full-run test expects.
  ctx.delayTimer = 143;
  ctx.state = states::kRocketLaunch;
}

// Maps 1 and 0 are pre-filled with two different tiles. That way, blanking of map 1 and the
// absence of any write to map 0 can both be seen.
TEST(LaunchScene, SetUpDrawsThePadAndTowerInABlankMapOne) {
  GameContext ctx;
  ctx.tileMaps[1].fill(0x11);
  ctx.tileMaps[0].fill(0x22);
  setupLaunchScene(ctx);
  EXPECT_EQ(ctx.tileSet, 2);
  for (std::size_t row = 0; row < 32; ++row) {
    for (std::size_t column = 0; column < 32; ++column) {
      std::uint8_t expected = kBlankTile;
      // The pad covers rows 14 to 17 and columns 0 to 19, one table run per row. Every other cell
      // of map 1 must be blank.
      if (row >= 14 && row <= 17 && column < 20) expected = launchPadRuns[row - 14].tiles[column];
      // The tower is two columns wide (12 and 13) over rows 7 to 13. Those rows do not overlap the
      // pad's, so the two checks never compete for a cell.
      if (row >= 7 && row <= 13 && (column == 12 || column == 13)) {
        expected = launchTowerRuns[row - 7].tiles[column - 12];
      }
      ASSERT_EQ(ctx.tileMaps[1][tileIndex(row, column)], expected) << row << "," << column;
    }
  }
  // Literal tiles pin single cells of the tables themselves, not just what the setup copies from
  // them.
  EXPECT_EQ(screenAt(ctx, 7, 12, 1), 0xC8);
  EXPECT_EQ(screenAt(ctx, 15, 17, 1), 0x39);
  EXPECT_EQ(screenAt(ctx, 0, 0, 0), 0x22) << "map 0 is left alone";
}

TEST(RocketLaunch, RunsWithItsTimingsSpritesAndSounds) {
  GameHarness game;
  GameContext& ctx = game.ctx();
  rocketReady(ctx, 88);
  // auxTimer is zeroed so the timing counts below start from a known value.
  ctx.auxTimer = 0;
  // Object 3 is shown first so the test can see the setup hide it.
  ctx.spriteObjects[3].hidden = 0;
  // Every board row is filled so that the emptying of rows 2 to 11 of row 5 can be seen, along
  // with its copy to map 0.
  for (std::size_t row = 0; row < kBoardRows; ++row) fillBoardRow(ctx.boardMap, row, 0x80);
  SceneRun run;

  run.runUntil(game, states::kRocketIgnition);
  EXPECT_EQ(ctx.tileSet, 2);
  EXPECT_EQ(ctx.shownMap, 1);
  // The kind is consumed: it has already become the craft's layout and is reset to 0.
  EXPECT_EQ(ctx.launchKind, 0);
  EXPECT_EQ(ctx.achievementTracking.rocketLaunched, 1);
  EXPECT_EQ(ctx.achievementTracking.biggestRocket, 1);
  EXPECT_EQ(game.sounds.back().music, 0x10);
  // The craft must match its record except for the layout, which comes from the kind.
  SpriteObjectRecord craft = rocketRecords[0];
  craft.layout = 88;
  EXPECT_TRUE(sameObject(ctx.spriteObjects[0], craft));
  EXPECT_TRUE(sameObject(ctx.spriteObjects[1], rocketRecords[1]));
  EXPECT_TRUE(sameObject(ctx.spriteObjects[2], rocketRecords[2]));
  EXPECT_EQ(ctx.spriteObjects[3].hidden, 1);
  EXPECT_EQ(ctx.oamOrigins[0].layout, 88) << "composed";

  run.runUntil(game, states::kRocketLiftOff);
  EXPECT_EQ(ctx.redrawStage, 3) << "the emptied board is being copied to map 0";
  // The flames flicker every 10 frames on the pad, each time with noise 3.
  auto flickers = framesWith(game, [](SoundFrame const& s) { return s.noise == 3; });
  ASSERT_EQ(flickers.size(), 16u);
  EXPECT_TRUE(every(flickers, 10));
  EXPECT_EQ(flickers.front(), run.firstFrame[states::kRocketEngines]);

  run.runUntil(game, states::kRocketClimb);
  EXPECT_EQ(ctx.spriteObjects[0].y, 106);
  EXPECT_EQ(ctx.spriteObjects[2].hidden, 1);
  EXPECT_EQ(ctx.spriteObjects[1].hidden, 0);
  EXPECT_EQ(ctx.spriteObjects[1].y, 122);
  EXPECT_EQ(ctx.spriteObjects[1].x, 84);
  EXPECT_EQ(ctx.spriteObjects[1].layout, 0x5C);
  EXPECT_EQ(game.sounds.back().noise, 4);
  EXPECT_THAT(
      std::vector(ctx.boardMap.begin() + tileIndex(5, 2), ctx.boardMap.begin() + tileIndex(5, 12)),
      testing::Each(kBlankTile));
  // screenAt without a map argument reads the shown board map, which by now holds the blanked
  // cells too.
  EXPECT_EQ(screenAt(ctx, 0, 2), kBlankTile) << "copied by now";

  // The flame's two pictures alternate every 6 frames while it climbs.
  std::vector<std::uint64_t> flameChanges;
  std::uint8_t flame = ctx.spriteObjects[1].layout;
  for (int i = 0; i < 40; ++i) {
    run.step(game);
    std::uint8_t now = ctx.spriteObjects[1].layout;
    if (now != flame) {
      EXPECT_EQ(now, flame ^ 1);
      flameChanges.push_back(game.frame);
    }
    flame = now;
  }
  EXPECT_GE(flameChanges.size(), 6u);
  EXPECT_TRUE(every(flameChanges, 6));

  // A nonzero count is planted here so the leave state can be seen clearing it.
  ctx.clearedRowCount = 2;
  run.runUntil(game, states::kRocketLeave);
  // The climb runs 138 steps of 10 frames, one pixel each. The craft goes from 106 to 106 - 138,
  // which wraps in eight bits to 224.
  EXPECT_EQ(ctx.spriteObjects[0].y, 224);
  // The flame climbs the same 138 pixels from 122, wrapping to 240.
  EXPECT_EQ(ctx.spriteObjects[1].y, static_cast<std::uint8_t>(122 - 138))
      << "the flame climbs along";
  run.step(game);
  EXPECT_EQ(ctx.state, states::kLevelMenuSetupA);
  EXPECT_EQ(ctx.tileSet, 1);
  EXPECT_EQ(ctx.shownMap, 0);
  EXPECT_EQ(ctx.clearedRowCount, 0u);
  EXPECT_EQ(game.sounds.back().stop, 1);
  EXPECT_THAT(game.afterGameCalls, ElementsAre(states::kLevelMenuSetupA));

  // The frame counts add up from the pieces checked above: 187 frames of ignition, 160 of engines
  // (16 flickers), 128 + 40 of lift-off, and 1380 of climb.
  EXPECT_THAT(run.states,
              ElementsAre(Pair(states::kRocketLaunch, 144), Pair(states::kRocketSetup, 1),
                          Pair(states::kRocketIgnition, 187), Pair(states::kRocketEngines, 160),
                          Pair(states::kRocketLiftOff, 128 + 4 * 10),
                          Pair(states::kRocketClimb, 138 * 10), Pair(states::kRocketLeave, 1)));
}

TEST(RocketLaunch, OnlyTheBiggestRocketSetsItsFlag) {
  // Each kind gets a fresh harness, so the achievement flags of one kind cannot leak into the
  // next.
  for (auto [kind, biggest] : {std::pair{88, 1}, {89, 0}, {90, 0}}) {
    GameHarness game;
    rocketReady(game.ctx(), static_cast<std::uint8_t>(kind));
    // With no wait left, two frames run the launch and the setup, leaving the scene in ignition.
    game.ctx().delayTimer = 0;
    game.hold(0, 2);
    ASSERT_EQ(game.ctx().state, states::kRocketIgnition);
    EXPECT_EQ(game.ctx().spriteObjects[0].layout, kind);
    EXPECT_EQ(game.ctx().achievementTracking.rocketLaunched, 1);
    EXPECT_EQ(game.ctx().achievementTracking.biggestRocket, biggest);
  }
}

TEST(RocketLaunch, AnEmptyAfterGameCallbackEndsInTheLevelMenuOfTheType) {
  // Mode 0x12, neither A nor C, must fall back to the A-type level menu.
  for (auto [mode, next] :
       {std::pair<std::uint8_t, GameState>{modes::kTypeA, states::kLevelMenuSetupA},
        {modes::kTypeC, states::kLevelMenuSetupC},
        {0x12, states::kLevelMenuSetupA}}) {
    GameHarness game;
    // Installing the handlers with an empty callback keeps the harness's recording callback from
    // being reached, so afterGameCalls stays empty.
    installLaunchSceneHandlers(game.dispatcher(), {});
    game.ctx().mode = mode;
    game.ctx().tileSet = 2;
    game.ctx().shownMap = 1;
    game.ctx().state = states::kRocketLeave;
    game.step();
    EXPECT_EQ(game.ctx().state, next);
    EXPECT_EQ(game.ctx().tileSet, 1);
    EXPECT_EQ(game.ctx().shownMap, 0);
    EXPECT_TRUE(game.afterGameCalls.empty());
  }
}

TEST(RocketLaunch, TheAfterGameCallbackDecidesWhereItEnds) {
  GameHarness game;
  std::vector<GameState> proposed;
  // The callback gets the level menu the scene would choose, and its return value becomes the next
  // state instead.
  installLaunchSceneHandlers(game.dispatcher(), [&proposed](GameContext&, GameState next) {
    proposed.push_back(next);
    return states::kTitleSetup;
  });
  game.ctx().mode = modes::kTypeC;
  game.ctx().state = states::kRocketLeave;
  game.step();
  EXPECT_THAT(proposed, ElementsAre(states::kLevelMenuSetupC));
  EXPECT_EQ(game.ctx().state, states::kTitleSetup);
}

TEST(BuranLaunch, RunsWithItsTimingsMapWritesSpritesAndSounds) {
  GameHarness game;
  GameContext& ctx = game.ctx();
  ctx.mode = modes::kTypeB;
  ctx.levelB = 9;
  ctx.heightB = 5;
  ctx.state = states::kBuranLaunch;
  ctx.spriteObjects[3].hidden = 0;
  SceneRun run;

  // The buran's first state runs a single frame. It sets up everything at once, unlike the
  // rocket's 144-frame wait.
  run.step(game);
  EXPECT_EQ(ctx.state, states::kBuranIgnition);
  EXPECT_EQ(ctx.achievementTracking.buran, 1);
  EXPECT_EQ(ctx.tileSet, 2);
  EXPECT_EQ(ctx.shownMap, 1);
  EXPECT_EQ(game.sounds.back().music, 0x10);
  for (std::size_t i = 0; i < 3; ++i)
    EXPECT_TRUE(sameObject(ctx.spriteObjects[i], buranRecords[i])) << i;
  EXPECT_EQ(ctx.spriteObjects[3].hidden, 1);
  // The gantry and its arm beside the pad.
  EXPECT_THAT(std::vector(ctx.tileMaps[1].begin() + tileIndex(8, 6),
                          ctx.tileMaps[1].begin() + tileIndex(8, 10)),
              ElementsAre(0xCA, 0xCB, 0x72, 0xC4));
  EXPECT_THAT(std::vector(ctx.tileMaps[1].begin() + tileIndex(9, 6),
                          ctx.tileMaps[1].begin() + tileIndex(9, 10)),
              ElementsAre(0xCA, 0x58, 0xB7, 0xB8));
  EXPECT_EQ(screenAt(ctx, 7, 6, 1), 0xC2);
  EXPECT_EQ(screenAt(ctx, 7, 7, 1), 0xC3);
  for (std::size_t row = 10; row <= 13; ++row) {
    EXPECT_EQ(screenAt(ctx, row, 6, 1), 0xCA);
    EXPECT_EQ(screenAt(ctx, row, 7, 1), 0x48);
  }
  EXPECT_EQ(screenAt(ctx, 8, 12, 1), 0x73) << "the tower stands";

  // Both flame objects show layout 0x35 by now, while the arm tiles are still drawn.
  run.runUntil(game, states::kBuranArmRelease);
  EXPECT_EQ(ctx.spriteObjects[1].layout, 0x35);
  EXPECT_EQ(ctx.spriteObjects[2].layout, 0x35);
  EXPECT_EQ(screenAt(ctx, 8, 8, 1), 0x72) << "the arm is still there";

  // Lift-off erases the arm at rows 8 and 9, columns 8 and 9. Column 7 of the gantry stays.
  run.runUntil(game, states::kBuranLiftOff);
  for (std::size_t row : {8, 9}) {
    EXPECT_EQ(screenAt(ctx, row, 8, 1), kBlankTile);
    EXPECT_EQ(screenAt(ctx, row, 9, 1), kBlankTile);
  }
  EXPECT_EQ(screenAt(ctx, 9, 7, 1), 0x58);

  run.runUntil(game, states::kBuranClimb);
  EXPECT_EQ(ctx.spriteObjects[0].y, 88);
  EXPECT_EQ(ctx.spriteObjects[2].hidden, 1);
  EXPECT_EQ(ctx.spriteObjects[1].hidden, 0);
  EXPECT_EQ(ctx.spriteObjects[1].y, 120);
  EXPECT_EQ(ctx.spriteObjects[1].x, 76);
  EXPECT_EQ(ctx.spriteObjects[1].layout, 0x40);
  EXPECT_EQ(game.sounds.back().noise, 4);

  run.runUntil(game, states::kBuranMessage);
  EXPECT_EQ(ctx.spriteObjects[0].y, 208);
  EXPECT_EQ(ctx.launchStep, 2);
  // The sounds are cleared so that only the message state's effect requests are counted.
  game.sounds.clear();
  run.runUntil(game, states::kBuranLeave);
  // The message takes 9 + 1 + 15 × 6 = 100 frames: 16 tiles, with 15 gaps of 6 frames between
  // them.
  auto tiles = framesWith(game, [](SoundFrame const& s) { return s.effect == 2; });
  EXPECT_EQ(tiles.size(), 16u);
  EXPECT_TRUE(every(tiles, 6)) << "one tile every 6 frames, each with effect 2";
  EXPECT_THAT(std::vector(ctx.tileMaps[1].begin() + tileIndex(4, 2),
                          ctx.tileMaps[1].begin() + tileIndex(4, 18)),
              testing::ElementsAreArray(buranMessageTiles));
  EXPECT_THAT(std::vector(ctx.tileMaps[1].begin() + tileIndex(5, 2),
                          ctx.tileMaps[1].begin() + tileIndex(5, 18)),
              testing::Each(0xB6));
  // The message fills columns 2 to 17 only; column 18 stays blank.
  EXPECT_EQ(screenAt(ctx, 4, 18, 1), kBlankTile);

  // A nonzero count is planted so the end of the scene can be seen clearing it.
  ctx.clearedRowCount = 1;
  run.runUntil(game, states::kTypeBEnding);
  EXPECT_EQ(ctx.tileSet, 1);
  EXPECT_EQ(ctx.shownMap, 0);
  EXPECT_EQ(ctx.clearedRowCount, 0u);
  EXPECT_THAT(framesWith(game, [](SoundFrame const& s) { return s.stop != 0; }), testing::IsEmpty())
      << "the buran goes on to the results, which stop the tune";

  // Lift-off here runs 7 × 10 − 9 = 61 frames, and the climb 136 steps of 10 frames.
  EXPECT_THAT(
      run.states,
      ElementsAre(Pair(states::kBuranLaunch, 1), Pair(states::kBuranIgnition, 187),
                  Pair(states::kBuranEngines, 255), Pair(states::kBuranArmRelease, 255),
                  Pair(states::kBuranLiftOff, 7 * 10 - 9), Pair(states::kBuranClimb, 136 * 10),
                  Pair(states::kBuranMessage, 9 + 1 + 15 * 6), Pair(states::kBuranLeave, 255)));

  // Then the results of the game, as after any other B-type win.
  run.step(game);
  // kTypeBEnding is left after one frame.
  EXPECT_EQ(ctx.state, states::kTypeBTally);
}

TEST(BuranLaunch, FlickersWithNoiseThreeWhileOnThePad) {
  GameHarness game;
  game.ctx().state = states::kBuranLaunch;
  // The launch (1 frame) plus ignition (187 frames) take 188 frames. Twenty more into the engines
  // give exactly two flickers, 10 frames apart.
  game.hold(0, 188 + 20);
  ASSERT_EQ(game.ctx().state, states::kBuranEngines);
  auto flickers = framesWith(game, [](SoundFrame const& s) { return s.noise == 3; });
  EXPECT_EQ(flickers.size(), 2u);
  EXPECT_TRUE(every(flickers, 10));
  EXPECT_EQ(game.ctx().spriteObjects[1].hidden, 0) << "shown, hidden, shown again";
  EXPECT_EQ(game.ctx().spriteObjects[2].hidden, 0);
}

// An A-type game that tops out with 200000 points: the game-over board, the
// launch of the biggest rocket and the notices of everything it earned, then
// the level menu.
TEST(RocketLaunch, ATopOutWithTwoHundredThousandPointsEndsInItsNotices) {
  GameHarness game;
  // Only square pieces are dealt, so the stack grows in a fixed way until it tops out.
  game.pieces.reset({test::kSquarePiece});
  GameContext& ctx = game.ctx();
  ctx.levelA = 9;
  game.startGame();
  // The score is set after startGame, so the game starts first and then holds this score when it
  // ends.
  ctx.score = 200000;
  // The limit of 20000 frames bounds the run if the game never leaves play.
  game.runUntil([](GameContext const& c) { return c.state != states::kPlay; }, 20000);
  EXPECT_EQ(ctx.state, states::kTopOut);
  game.runUntil([](GameContext const& c) { return c.state == states::kRocketLaunch; }, 200);
  EXPECT_EQ(ctx.launchKind, 88);
  game.runUntil([](GameContext const& c) { return c.state == states::kAchievementNotice; }, 3000);
  EXPECT_THAT(game.afterGameCalls, ElementsAre(states::kLevelMenuSetupA));
  EXPECT_EQ(ctx.tileSet, 1);
  EXPECT_EQ(ctx.shownMap, 0);

  // Each notice is recorded and then dismissed: a frame with nothing held, then one with confirm.
  // A cap of 40 notices ends the loop if confirm never leaves the notice state.
  std::vector<std::uint16_t> shown;
  while (ctx.state == states::kAchievementNotice && shown.size() < 40) {
    shown.push_back(currentAchievementNotice(ctx));
    game.step(0);
    game.step(input::kConfirm);
  }
  EXPECT_THAT(shown, ElementsAre(0, 1, 2, 3, 4, 27, 28));
  EXPECT_EQ(ctx.state, states::kLevelMenuSetupA);
  EXPECT_EQ(ctx.achievements.records[28].date, 20250307);
}

}  // namespace
}  // namespace vastrel::systems
