// The front end driven as a player (or nobody) drives it: from start-up
// through the title, the menus and the demos into real games, with the play
// states of the game core underneath.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/save_store.hpp"
#include "game/board_map.hpp"
#include "game/demo_playback.hpp"
#include "game/menu_screens.hpp"
#include "game/title_screens.hpp"
#include "game/top_scores.hpp"
#include "support/game_harness.hpp"
#include "support/temp_directory.hpp"

namespace vastrel::systems {
namespace {

namespace in = input;

// Builds the whole front end over a GameHarness. The context starts as initGameContext leaves it
// over an empty store in a temporary directory, and each screen's handlers are installed into the
// harness dispatcher. The lambdas capture this, so when a test changes demoMusic, titleStats or
// newModes, the handlers see the new value from then on. Score saves are only counted.
class FrontEndFlow : public testing::Test {
 protected:
  FrontEndFlow() {
    auto store = travune::SaveStore::atPath(directory.path());
    initGameContext(ctx(), store);

    auto wiring = game.makeWiring();
    // The demo hooks replace the wiring's end, replay, record and restore entries before the
    // wiring is handed to installGameplayHandlers.
    auto hooks = demoHooks([this] { return demoMusic; });
    wiring.demoEnd = hooks.end;
    wiring.demoReplay = hooks.replay;
    wiring.demoRecord = hooks.record;
    wiring.demoRestore = hooks.restore;
    installGameplayHandlers(game.dispatcher(), wiring);
    installTitleScreenHandlers(game.dispatcher(), prepareDemo, [this] { return titleStats; });
    installMenuScreenHandlers(
        game.dispatcher(), insertScoreTypeA, insertScoreTypeB, {}, [this] { return newModes; },
        insertScoreTypeC);
    installHighScoreHandlers(
        game.dispatcher(), [this](HighScoreState const&) { ++scoreSaves; }, &settings);
  }

  GameContext& ctx() { return game.ctx(); }

  // Frames without input until the state is `state`; the frames run.
  std::size_t until(GameState state, std::size_t limit = 10000) {
    // Returns the frame count from runUntil so that exact waits can be checked.
    return game.runUntil([state](GameContext const& c) { return c.state == state; }, limit);
  }

  // Keys are down for one frame and up for the next, so pressing the same key again is seen as a
  // new press.
  void press(std::uint64_t keys) {
    game.step(keys);
    game.step(0);
  }

  // Only sound records with a non-zero music field count, kept in the order they were made.
  std::vector<std::uint8_t> musicRequests() const {
    std::vector<std::uint8_t> music;
    for (auto const& s : game.sounds) {
      if (s.music != 0) music.push_back(s.music);
    }
    return music;
  }

  test::TempDirectory directory;
  test::GameHarness game;
  Settings settings;
  bool demoMusic = false;
  bool titleStats = false;
  bool newModes = false;
  std::size_t scoreSaves = 0;
};

// What one demo did, from its game start to its return to the title.
struct DemoRun {
  std::uint8_t kind = 0;
  std::uint8_t mode = 0;
  std::size_t frames = 0;
  std::uint16_t lines = 0;
  std::uint32_t score = 0;
  bool toppedOut = false;
};

TEST_F(FrontEndFlow, WithoutInputTheStartUpScreenTheTitleAndTheDemosTakeTurns) {
  // The first demo waits 19 × 125 frames on the title. After a demo has run, the wait is 4 × 125.
  EXPECT_EQ(until(states::kTitleSetup), 501u);  // 250 frames, then 250 more without a press
  EXPECT_EQ(until(states::kTitleMenu), 1u);
  EXPECT_EQ(until(states::kGameStart), 19u * 125);

  std::vector<DemoRun> demos;
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(ctx().state, states::kGameStart);
    DemoRun run;
    run.kind = ctx().demoKind;
    run.mode = ctx().mode;
    std::uint16_t linesSeen = 0;
    // Each demo is stepped until it returns to kTitleSetup, stopping at 20000 frames at most.
    // Score and lines are taken from the last kPlay frame. B-type lines are counted as 25 minus
    // those left, so 22 left reads as 3.
    while (ctx().state != states::kTitleSetup && run.frames < 20000) {
      game.step();
      ++run.frames;
      if (ctx().state == states::kTopOut) run.toppedOut = true;
      if (ctx().state == states::kPlay) {
        linesSeen = ctx().mode == modes::kTypeB ? static_cast<std::uint16_t>(25 - ctx().lines)
                                                : ctx().lines;
        run.score = ctx().score;
      }
    }
    run.lines = linesSeen;
    ASSERT_EQ(ctx().state, states::kTitleSetup) << "demo " << i << " did not return";
    demos.push_back(run);
    EXPECT_EQ(until(states::kTitleMenu), 1u);
    if (i < 2) {
      EXPECT_EQ(until(states::kGameStart), 4u * 125);  // a demo just ran
    }
  }

  // The demos replay the same input over the same pieces, so they play out
  // the same every time: the A-type demo makes a four-row clear at level 9,
  // the B-type demo clears three of its 25 lines.
  EXPECT_EQ(demos[0].kind, 2);
  EXPECT_EQ(demos[0].mode, modes::kTypeA);
  EXPECT_EQ(demos[0].frames, 1753u);
  EXPECT_EQ(demos[0].lines, 4);
  EXPECT_EQ(demos[0].score, 12048u);
  EXPECT_EQ(demos[1].kind, 1);
  EXPECT_EQ(demos[1].mode, modes::kTypeB);
  EXPECT_EQ(demos[1].frames, 1209u);
  EXPECT_EQ(demos[1].lines, 3);
  EXPECT_EQ(demos[2].kind, 2);
  EXPECT_EQ(demos[2].frames, demos[0].frames);
  EXPECT_EQ(demos[2].score, demos[0].score);
  for (auto const& d : demos) EXPECT_FALSE(d.toppedOut);
  EXPECT_EQ(game.pieces.calls(), 0u);  // demos take their pieces from the demo list
}

TEST_F(FrontEndFlow, StartDuringADemoReturnsToTheTitleOnThatFrame) {
  struct Case {
    bool demoMusic;
    std::uint8_t kindAfter;
    std::size_t titleWait;
  };
  // Each case resets demoKind and lastDemoKind to 0 so both start with the same demo, and 400 idle
  // frames put it in kPlay. Start returns to kTitleSetup on that same frame. With demo music off,
  // demoKind stays 2 and the next wait is 4 × 125; with it on, demoKind is 0 and the wait is the
  // full 19 × 125.
  for (auto [music, kindAfter, titleWait] : {Case{false, 2, 4u * 125}, Case{true, 0, 19u * 125}}) {
    demoMusic = music;
    ctx().demoKind = 0;
    ctx().lastDemoKind = 0;
    ctx().state = states::kTitleSetup;
    until(states::kGameStart);
    game.hold(0, 400);
    ASSERT_EQ(ctx().state, states::kPlay);
    game.step(in::kStart);
    EXPECT_EQ(ctx().state, states::kTitleSetup);
    EXPECT_EQ(ctx().demoKind, kindAfter);
    EXPECT_EQ(until(states::kTitleMenu), 1u);
    // Either way the next demo is the B-type one.
    EXPECT_EQ(until(states::kGameStart), titleWait);
    EXPECT_EQ(ctx().mode, modes::kTypeB);
    EXPECT_EQ(ctx().demoKind, 1);
  }
  EXPECT_EQ(game.pieces.calls(), 0u);
}

class GameChoices : public FrontEndFlow {
 protected:
  void toTitle() {
    ctx().state = states::kTitleSetup;
    until(states::kTitleMenu);
    // Sounds are cleared so musicRequests only sees what the later presses ask for.
    game.sounds.clear();
  }
};

TEST_F(GameChoices, TheMusicScreenLeadsToAnATypeGame) {
  toTitle();
  press(in::kStart);
  EXPECT_EQ(ctx().state, states::kGameTypeMenu);
  press(in::kConfirm);
  EXPECT_EQ(ctx().state, states::kMusicMenu);
  press(in::kMenuRight);
  EXPECT_EQ(ctx().music, 0x1D);
  press(in::kConfirm);
  EXPECT_EQ(ctx().state, states::kLevelMenuA);
  press(in::kMenuDown);
  press(in::kMenuRight);
  press(in::kStart);
  EXPECT_EQ(ctx().state, states::kPlay);
  EXPECT_EQ(ctx().mode, modes::kTypeA);
  EXPECT_EQ(ctx().level, 6);
  EXPECT_EQ(musicRequests(), (std::vector<std::uint8_t>{5, 6, 6}));
}

TEST_F(GameChoices, StartSkipsTheMusicScreenToABTypeGame) {
  toTitle();
  press(in::kStart);
  press(in::kMenuRight);
  EXPECT_EQ(ctx().mode, modes::kTypeB);
  press(in::kStart);
  EXPECT_EQ(ctx().state, states::kLevelMenuB);
  press(in::kMenuRight);
  press(in::kConfirm);
  EXPECT_EQ(ctx().state, states::kHeightMenuB);
  press(in::kMenuDown);
  // Back from the height menu returns to the B level menu but keeps the height already chosen. Two
  // confirms then start the game with heightB 3 and 25 lines.
  press(in::kBack);
  EXPECT_EQ(ctx().state, states::kLevelMenuB);
  press(in::kConfirm);
  press(in::kConfirm);
  EXPECT_EQ(ctx().state, states::kPlay);
  EXPECT_EQ(ctx().mode, modes::kTypeB);
  EXPECT_EQ(ctx().level, 1);
  EXPECT_EQ(ctx().heightB, 3);
  EXPECT_EQ(ctx().lines, 25);
  EXPECT_EQ(musicRequests(), (std::vector<std::uint8_t>{5, 5}));
}

TEST_F(GameChoices, WithNewModesDownPicksTheCTypeGame) {
  // newModes is read through the handlers' lambda, so it must be set before the menus run.
  newModes = true;
  toTitle();
  press(in::kStart);
  press(in::kMenuDown);
  EXPECT_EQ(ctx().mode, modes::kTypeC);
  press(in::kConfirm);
  press(in::kMenuDown);
  EXPECT_EQ(ctx().music, 0x1E);
  press(in::kStart);
  EXPECT_EQ(ctx().state, states::kLevelMenuC);
  press(in::kConfirm);
  EXPECT_EQ(ctx().state, states::kRiseSpeedMenuC);
  press(in::kMenuRight);
  press(in::kStart);
  EXPECT_EQ(ctx().state, states::kPlay);
  EXPECT_EQ(ctx().mode, modes::kTypeC);
  EXPECT_EQ(ctx().riseSpeedC, 1);
  EXPECT_EQ(musicRequests(), (std::vector<std::uint8_t>{5, 7, 7}));
}

TEST_F(GameChoices, WithoutNewModesOnlyALeftoverCTypeStartsOne) {
  toTitle();
  press(in::kStart);
  press(in::kMenuDown);
  EXPECT_EQ(ctx().mode, modes::kTypeA);
  press(in::kBack);
  EXPECT_EQ(ctx().state, states::kTitleMenu);

  // Without new modes the menu still leads from a C mode set in the context to the C level menu
  // and a C-type game.
  ctx().mode = modes::kTypeC;  // chosen while the new modes were on
  press(in::kStart);
  EXPECT_EQ(ctx().spriteObjects[1].x, 199);
  press(in::kStart);
  EXPECT_EQ(ctx().state, states::kLevelMenuC);
  press(in::kStart);
  EXPECT_EQ(ctx().state, states::kPlay);
  EXPECT_EQ(ctx().mode, modes::kTypeC);
}

TEST_F(GameChoices, AGameOverWithATopScoreIsNamedAndSavedOnce) {
  toTitle();
  press(in::kStart);
  press(in::kStart);
  press(in::kStart);
  ASSERT_EQ(ctx().state, states::kPlay);
  // Soft-drop every piece, pressing down afresh for each, until the stack
  // reaches the top.
  for (int f = 0; f < 20000 && ctx().state != states::kGameOver; ++f) {
    // Down is released every eighth frame so each landing is followed by a fresh press and the
    // soft-drop latch never stalls the drop.
    game.step(f % 8 == 0 ? 0 : in::kDown);
  }
  ASSERT_EQ(ctx().state, states::kGameOver);
  auto const score = ctx().score;
  ASSERT_GT(score, 0u);
  game.sounds.clear();
  // A press at game over goes to name entry with one music request and the score already back to
  // 0.
  press(in::kA);
  EXPECT_EQ(ctx().state, states::kNameEntry);
  EXPECT_EQ(musicRequests(), (std::vector<std::uint8_t>{1}));
  EXPECT_EQ(ctx().score, 0u);

  press(in::kMenuUp);
  press(in::kMenuUp);
  // Two ups and six confirms fill the name. The entry lands first in the first type-A table and
  // the save callback runs once.
  for (int i = 0; i < 6; ++i) press(in::kConfirm);
  EXPECT_EQ(ctx().state, states::kLevelMenuA);
  EXPECT_EQ(scoreSaves, 1u);
  auto const& best = ctx().highScores.tables[kTypeATablesFirst].entries[0];
  EXPECT_EQ(best.score, score);
  EXPECT_EQ(best.name, (std::array<std::uint8_t, 6>{12, 10, 10, 10, 10, 10}));
  EXPECT_EQ(musicRequests(), (std::vector<std::uint8_t>{1, 5}));

  // Starting the next game must not save the scores again.
  press(in::kStart);  // and on to the next game
  EXPECT_EQ(ctx().state, states::kPlay);
  EXPECT_EQ(scoreSaves, 1u);
}

TEST_F(FrontEndFlow, StartOnAnyFrameOfADemoLeavesThePieceGeneratorAlone) {
  until(states::kGameStart, 5000);
  std::vector<std::unique_ptr<GameContext>> frames;
  while (ctx().state != states::kTitleSetup) {
    // Each kPlay frame of the first demo is snapshotted by copying the whole context.
    if (ctx().state == states::kPlay) frames.push_back(std::make_unique<GameContext>(ctx()));
    game.step();
  }
  ASSERT_GT(frames.size(), 1000u);
  // Each snapshot is restored and Start pressed, and every one must return to kTitleSetup on that
  // frame. The release frame that follows lets the next Start count as a new press.
  for (std::size_t i = 0; i < frames.size(); ++i) {
    ctx() = *frames[i];
    game.step(in::kStart);
    ASSERT_EQ(ctx().state, states::kTitleSetup) << "frame " << i;
    game.step(0);
  }
  EXPECT_EQ(game.pieces.calls(), 0u);
}

}  // namespace
}  // namespace vastrel::systems
