/*
 * Tests the factories in app/wiring.hpp, which bind live settings, the save store, the platform
 * display, the host step clock and the game context into callback bundles. Each test gets a fresh
 * temporary directory as the store's root, a fake platform behind PlatformSettingSync, and a fake
 * clock that starts at 5 seconds and drives a StepClock. written() lists the files left in the
 * directory, so a test can see which records each callback saved.
 */
#include "app/wiring.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

#include "engine/save_store.hpp"
#include "engine/vm/game_boy_backend.hpp"
#include "game/routine_loaders.hpp"
#include "game/stats_model.hpp"
#include "support/fake_clock.hpp"
#include "support/fake_platform.hpp"
#include "support/game_harness.hpp"
#include "support/temp_directory.hpp"

namespace vastrel {
namespace {

using systems::GameContext;
using testing::ElementsAre;
using testing::IsEmpty;
using travune::IntSize;

// The clocks count nanoseconds, as the play-time and now() checks below show.
constexpr std::int64_t kSecond = 1'000'000'000;

class Wiring : public testing::Test {
 protected:
  // directory_iterator's order is unspecified; the set sorts the names, so ElementsAre can compare
  // them in a fixed order.
  std::set<std::string> written() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory.path())) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  // Members are built in declaration order: the store needs the directory, display needs platform,
  // and hostLoop needs clock, so these lines cannot be reordered.
  test::TempDirectory directory;
  travune::SaveStore store = travune::SaveStore::atPath(directory.path());
  test::FakePlatform platform;
  PlatformSettingSync display{platform};
  test::FakeClock clock{5 * kSecond};
  travune::StepClock hostLoop{clock, 16742706};
  Settings settings;
};

// High scores and statistics each write a second "-heart" file beside their record.
TEST_F(Wiring, TheSettingsWiringWritesEachRecordUnderItsNames) {
  const systems::SettingsWiring wiring = makeSettingsWiring(settings, display, store, hostLoop, {});
  EXPECT_EQ(wiring.settings, &settings);
  const auto ctx = std::make_unique<GameContext>();

  wiring.saveSettings(settings);
  EXPECT_THAT(written(), ElementsAre("settings"));
  wiring.saveHighScores(ctx->highScores);
  EXPECT_THAT(written(), ElementsAre("settings", "topscores", "topscores-heart"));
  wiring.saveStats(ctx->stats);
  EXPECT_THAT(written(),
              ElementsAre("settings", "stats", "stats-heart", "topscores", "topscores-heart"));
  wiring.saveAchievements(ctx->achievements);
  EXPECT_EQ(written().count("achievements"), 1u);

  // stored starts at 7, so reading back 2 shows that the load took the last write.
  Settings stored;
  stored.windowScale = 7;
  settings.windowScale = 2;
  wiring.saveSettings(settings);
  ASSERT_TRUE(loadSettings(store, stored));
  EXPECT_EQ(stored.windowScale, 2);
}

// applyDisplay pushes only what changed: the repeated call pushes nothing, and after fullscreen
// changes the size is not pushed again. A scale of 3 gives 160x144 times 3.
TEST_F(Wiring, TheSettingsWiringShowsTheDisplaySettingsOnThePlatform) {
  const systems::SettingsWiring wiring = makeSettingsWiring(settings, display, store, hostLoop, {});
  Settings shown;
  shown.windowScale = 3;
  wiring.applyDisplay(shown);
  wiring.applyDisplay(shown);
  EXPECT_THAT(platform.fullscreenPushes, ElementsAre(false));
  EXPECT_THAT(platform.windowSizePushes, ElementsAre(IntSize{480, 432}));
  shown.fullscreen = 1;
  wiring.applyDisplay(shown);
  EXPECT_THAT(platform.fullscreenPushes, ElementsAre(false, true));
  EXPECT_THAT(platform.windowSizePushes, ElementsAre(IntSize{480, 432}));
  EXPECT_THAT(written(), IsEmpty()) << "showing is not saving";
}

// The first quit only requests a stop; once the loop has stopped, quit requests nothing more.
// softReset calls the callback given to the factory.
TEST_F(Wiring, QuitAsksTheHostLoopUntilItHasStopped) {
  int resets = 0;
  const systems::SettingsWiring wiring =
      makeSettingsWiring(settings, display, store, hostLoop, [&resets] { ++resets; });
  wiring.quit();
  EXPECT_TRUE(hostLoop.quitRequested());
  hostLoop.advance();  // no quit handler: the request stops the loop
  ASSERT_TRUE(hostLoop.stopped());
  wiring.quit();
  EXPECT_FALSE(hostLoop.quitRequested());

  wiring.softReset();
  EXPECT_EQ(resets, 1) << "leaving a game for the title is the soft reset";
}

// A scale of 1 gives the base 160x144. The saved record compares equal to the live settings as a
// whole.
TEST_F(Wiring, ApplyAndSaveShowsAndWritesTheLiveSettings) {
  const std::function<void()> applyAndSave = makeApplyAndSave(settings, display, store);
  settings.windowScale = 1;
  applyAndSave();
  EXPECT_THAT(platform.windowSizePushes, ElementsAre(IntSize{160, 144}));
  Settings stored;
  ASSERT_TRUE(loadSettings(store, stored));
  EXPECT_EQ(stored, settings);
}

// The flag reads the member through its pointer on each call, so a later change shows.
TEST_F(Wiring, SettingsFlagsReadTheLiveByteAtEachCall) {
  const std::function<bool()> ghost = settingsFlag(settings, &Settings::ghost);
  EXPECT_FALSE(ghost());
  settings.ghost = 1;
  EXPECT_TRUE(ghost());
}

// The play clock starts at the fake clock's 5 s, and the clock then moves 3 s, so saving adds 3
// seconds played. Settings are not among the files written.
TEST_F(Wiring, TheNameEntrySaverWritesScoresStatisticsAndAchievementsWithThePlayTime) {
  test::GameHarness game;
  systems::startPlayClock(game.ctx(), static_cast<std::uint64_t>(clock.now()));
  clock.advance(3 * kSecond);
  makeNameEntrySaver(game.ctx(), clock, store)(game.ctx().highScores);
  EXPECT_THAT(written(),
              ElementsAre("achievements", "stats", "stats-heart", "topscores", "topscores-heart"));
  EXPECT_EQ(game.ctx().stats.totals.secondsPlayed, 3u);
}

// The date source packs 9, 3 and 2025 into one value, which is recorded as 20250309.
TEST_F(Wiring, TheAfterGameHookShowsTheNoticesOfWhatTheGameEarned) {
  test::GameHarness game;
  GameContext& ctx = game.ctx();
  const auto afterGame = makeAfterGameHook([] { return 9u << 24 | 3u << 16 | 2025u; });

  EXPECT_EQ(afterGame(ctx, states::kLevelMenuSetupA), states::kLevelMenuSetupA)
      << "nothing armed, nothing earned";

  game.startGame();
  // A top-out at 30000 points; one step arms the achievement check, after which the hook diverts
  // to the notice and keeps the state it was given to return to.
  ctx.score = 30000;
  ctx.state = states::kTopOut;
  game.step();
  ASSERT_EQ(ctx.achievementTracking.checkArmed, 1);
  EXPECT_EQ(afterGame(ctx, states::kLevelMenuSetupA), states::kAchievementNotice);
  EXPECT_EQ(ctx.noticeReturnState, states::kLevelMenuSetupA);
  EXPECT_EQ(ctx.achievements.records[1].date, 20250309);
}

// The clock advances before each draw, so each routine runs on a later machine state. Piece bytes
// must be multiples of 4 below 28, and cell bytes 0x2F or 0x80 to 0x87.
TEST_F(Wiring, TheByteGeneratorsRunTheirRoutinesOnTheMachine) {
  travune::Vm machine(travune::VMPlatform::GameBoy, travune::vm::makeGameBoyBackend, {}, {});
  const systems::ByteGenerator piece = routineByteGenerator(vm::loadRandomRoutine(machine));
  const systems::ByteGenerator cell = routineByteGenerator(vm::loadGarbageRoutine(machine));
  for (int i = 0; i < 16; ++i) {
    machine.advanceClock(70224);
    const unsigned char p = piece();
    EXPECT_TRUE(p % 4 == 0 && p < 28) << int{p};
    const unsigned char c = cell();
    EXPECT_TRUE(c == 0x2F || (c >= 0x80 && c <= 0x87)) << int{c};
  }
}

// No demo or garbage-setup callbacks are passed, yet all of them are set, so the factory fills
// them itself. now() reads the fake clock's starting 5 s.
TEST_F(Wiring, TheGameplayWiringCarriesEveryCallback) {
  int resets = 0;
  const systems::GameplayWiring wiring =
      makeGameplayWiring([] { return static_cast<unsigned char>(12); },
                         [] { return static_cast<unsigned char>(0x2F); }, [] { return false; },
                         [&resets] { ++resets; }, clockCallback(clock),
                         [](GameContext&, GameState next) { return next; });
  EXPECT_EQ(wiring.nextPieceByte(), 12);
  EXPECT_TRUE(wiring.demoEnd && wiring.demoReplay && wiring.demoRecord && wiring.demoRestore);
  EXPECT_TRUE(wiring.initGarbage);
  wiring.softReset();
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(wiring.now(), static_cast<unsigned long>(5 * kSecond));
  ASSERT_TRUE(wiring.afterGame);
}

}  // namespace
}  // namespace vastrel
