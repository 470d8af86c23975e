/*
 * Tests the soft reset that makeSoftReset builds, in a headless game harness. The fixture installs
 * it both in the dispatcher's slot and in the gameplay wiring. The tests check the order of the
 * work: statistics and achievements are closed before the context returns to the start-up screen.
 * They also check that keys still held after the reset count as new presses.
 */
#include "app/soft_reset.hpp"

#include <gtest/gtest.h>

#include <cstdint>

#include "app/date_provider.hpp"
#include "game/play_states.hpp"
#include "support/game_harness.hpp"

namespace vastrel {
namespace {

using systems::GameContext;
namespace input = systems::input;

// One second in the clock's own units; 12 of them show as 12 seconds in the statistics.
constexpr std::int64_t kSecond = 1'000'000'000;
// The packed date the reset's date provider returns. The achievement record's date field is
// checked against it.
const unsigned kNinthOfMarch = packDate(9, 3, 2025);

// The headless game with the program's soft reset where the program puts
// it: in the dispatcher's slot and in the play states' wiring.
struct SoftResetGame {
  // The same reset object goes to both places, so whichever path triggers it runs the code under
  // test, not the harness's own reset.
  SoftResetGame() {
    const std::function<void()> reset =
        makeSoftReset(game.ctx(), game.dispatcher(), game.clock, [] { return kNinthOfMarch; });
    game.dispatcher().softReset = reset;
    systems::GameplayWiring wiring = game.makeWiring();
    wiring.softReset = reset;
    systems::installGameplayHandlers(game.dispatcher(), wiring);
  }
  test::GameHarness game;
};

TEST(SoftReset, TheChordDuringAGameClosesItsStatisticsBeforeTheContextIsReset) {
  SoftResetGame s;
  GameContext& ctx = s.game.ctx();
  s.game.startGame();
  ASSERT_EQ(ctx.stats.tracking.tracking, 1);
  s.game.clock.advance(12 * kSecond);

  s.game.step(input::kSoftResetChord);

  EXPECT_EQ(ctx.state, states::kCopyright) << "back to the start-up screen";
  EXPECT_EQ(ctx.stats.rows[0].games, 1u) << "the game was counted before the reset";
  EXPECT_EQ(ctx.stats.rows[0].seconds, 12u);
  EXPECT_EQ(ctx.stats.tracking.tracking, 0);
  // The harness counts its own resets, and a count of zero shows that the reset built here is the
  // one that ran.
  EXPECT_EQ(s.game.softResets, 0u) << "the harness's own reset is not the one that ran";
}

TEST(SoftReset, AnEndedGameHasItsAchievementsRecordedWithTheDate) {
  SoftResetGame s;
  GameContext& ctx = s.game.ctx();
  s.game.startGame();
  ctx.score = 30000;
  ctx.state = states::kTopOut;
  // One step lets the top-out state arm the achievement check before the chord arrives.
  s.game.step();
  ASSERT_EQ(ctx.achievementTracking.checkArmed, 1);

  s.game.step(input::kSoftResetChord);

  EXPECT_EQ(ctx.achievements.records[1].earned, 1);
  EXPECT_EQ(ctx.achievements.records[1].date, 20250309);
  // The achievement is recorded, but its notice is dropped along with the queue.
  EXPECT_EQ(ctx.noticeCount, 0u) << "no notice: the reset drops the queue";
}

TEST(SoftReset, KeysStillHeldAfterTheResetCountAsNewPresses) {
  SoftResetGame s;
  GameContext& ctx = s.game.ctx();
  s.game.startGame();
  s.game.step(input::kSoftResetChord);
  s.game.step(input::kStart);  // Start still down, the other three released
  EXPECT_EQ(ctx.pressed & input::kStart, input::kStart);
}

}  // namespace
}  // namespace vastrel
