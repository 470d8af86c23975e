/*
 * Tests the quit handler, which is built from the game context, the play clock, a date provider
 * and a save store, and is called when the host loop is asked to quit. Each call closes any
 * running game and credits its play time. It records the achievements of a game that has ended,
 * writes the statistics, heart statistics and achievements files, and answers stop. The fixture
 * starts the play clock on a game harness at construction and gives each test its own empty
 * directory as the store.
 */
#include "app/quit_handler.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "app/date_provider.hpp"
#include "engine/host_loop.hpp"
#include "engine/save_store.hpp"
#include "game/achievement_records.hpp"
#include "game/game_context.hpp"
#include "game/log_capture.hpp"
#include "game/stats_model.hpp"
#include "game/stats_records.hpp"
#include "support/game_harness.hpp"
#include "support/temp_directory.hpp"

namespace vastrel {
namespace {

using systems::GameContext;
using testing::ElementsAre;

// Nanoseconds per second, the unit the harness clock advances in: 7 * kSecond credits 7 seconds.
constexpr std::int64_t kSecond = 1'000'000'000;

// Top-level file names only; the set keeps them sorted, so ElementsAre can match them in order.
std::set<std::string> filesIn(const std::filesystem::path& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

class QuitHandler : public testing::Test {
 protected:
  // The play clock must run before a quit, so the handler has play time to credit.
  QuitHandler() { systems::startPlayClock(game.ctx(), game.now()); }

  // Builds a handler with a fixed date and calls it at once, returning its answer to the host
  // loop.
  std::int32_t quit() {
    return makeQuitHandler(
        game.ctx(), game.clock, [] { return packDate(9, 3, 2025); }, store)();
  }

  test::GameHarness game;
  test::TempDirectory directory;
  travune::SaveStore store = travune::SaveStore::atPath(directory.path());
};

TEST_F(QuitHandler, StopsTheLoopAndWritesOnlyTheStatisticsAndTheAchievements) {
  EXPECT_EQ(quit(), travune::QuitAnswer::stop);
  // No settings or controls file is written.
  EXPECT_THAT(filesIn(directory.path()), ElementsAre("achievements", "stats", "stats-heart"));
}

TEST_F(QuitHandler, ClosesTheRunningGameAndCreditsThePlayTimeBeforeWriting) {
  GameContext& ctx = game.ctx();
  game.startGame();
  // Seven seconds of play before the quit: the handler closes the game as one game of 7 seconds
  // and stops tracking.
  game.clock.advance(7 * kSecond);

  quit();

  EXPECT_EQ(ctx.stats.rows[0].games, 1u);
  EXPECT_EQ(ctx.stats.rows[0].seconds, 7u);
  EXPECT_EQ(ctx.stats.tracking.tracking, 0);
  EXPECT_EQ(ctx.stats.totals.secondsPlayed, 7u);

  StatsState stored;
  ASSERT_TRUE(loadStats(store, stored));
  ASSERT_TRUE(loadHeartStats(store, stored));
  // The stored record matches the closed in-memory one.
  EXPECT_EQ(stored.rows[0].games, 1u) << "what is written is what was closed";
  EXPECT_EQ(stored.totals.secondsPlayed, 7u);
}

TEST_F(QuitHandler, RecordsTheAchievementsOfAGameThatHasEnded) {
  GameContext& ctx = game.ctx();
  game.startGame();
  ctx.score = 30000;
  ctx.state = states::kTopOut;
  // One step with the state at top-out ends the game at this score before the quit.
  game.step();

  quit();

  AchievementState stored;
  ASSERT_TRUE(loadAchievements(store, stored));
  EXPECT_EQ(stored.records[1].earned, 1);
  // The date is the provider's, in the packed form the record stores.
  EXPECT_EQ(stored.records[1].date, 20250309);
}

TEST_F(QuitHandler, KeepsADamagedStatisticsFileBesideTheRecordItWrites) {
  // A file that starts with the record's tag but has nothing readable after it.
  const std::string damaged = "TVSD, then nothing a statistics record could be read from";
  std::ofstream(directory.path() / "stats", std::ios::binary) << damaged;
  test::LogCapture log;
  // Sets the context up from the store, so the damaged file is met while loading; the play clock
  // is then started again.
  systems::initGameContext(game.ctx(), store);
  systems::startPlayClock(game.ctx(), game.now());
  game.startGame();
  game.clock.advance(3 * kSecond);

  quit();

  StatsState stored;
  ASSERT_TRUE(loadStats(store, stored));
  EXPECT_EQ(stored.rows[0].games, 1u) << "the new record replaced the damaged one";
  std::ifstream kept(directory.path() / "stats.unreadable", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()),
            damaged);
  EXPECT_THAT(filesIn(directory.path()),
              ElementsAre("achievements", "stats", "stats-heart", "stats.unreadable"));
  // Exactly one log line, ending with the path of the kept copy.
  EXPECT_THAT(
      log.lines(),
      ElementsAre(testing::EndsWith("; the unreadable file is kept as \"" +
                                    (directory.path() / "stats.unreadable").string() + "\"")));
}

}  // namespace
}  // namespace vastrel
