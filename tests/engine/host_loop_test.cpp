#include "engine/host_loop.hpp"

#include <SDL3/SDL_events.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/platform.hpp"
#include "engine/sdl_platform.hpp"
#include "support/fake_clock.hpp"
#include "support/fake_platform.hpp"
#include "support/required_hardware.hpp"
#include "support/virtual_pad.hpp"

namespace travune {
namespace {

using vastrel::test::FakeClock;
using vastrel::test::FakePlatform;

constexpr std::int64_t kPeriod = 16742706;
constexpr std::int64_t kMs = 1'000'000;

// Drives a step clock turn by turn as runHostLoop does, with the clock moved between turns.
class StepClockTest : public testing::Test {
 protected:
  StepClockTest() : clock_(1'000'000'000), steps_(clock_, kPeriod) {
    steps_.setInputHandler([this](const InputState& input) { inputs_.push_back(input); });
    steps_.setRenderHandler([this] { timings_.push_back(frameTiming()); });
  }

  void turn(std::int64_t elapsedNs, const InputSnapshot& snapshot = {}) {
    clock_.advance(elapsedNs);
    steps_.takeInput(snapshot);
    steps_.advance();
  }

  FakeClock clock_;
  StepClock steps_;
  std::vector<InputState> inputs_;
  std::vector<FrameTiming> timings_;
};

TEST_F(StepClockTest, FirstTurnRunsNoStep) {
  turn(0);
  EXPECT_TRUE(inputs_.empty());
  ASSERT_EQ(timings_.size(), 1u);
  EXPECT_EQ(timings_[0], (FrameTiming{0.0f, false, 0.0f, 1}));
}

TEST_F(StepClockTest, StepsFollowTheClockAndPublishTheFraction) {
  turn(0);
  turn(kPeriod / 2);
  EXPECT_TRUE(inputs_.empty());
  // No step has run yet: blend is the fraction and steps is 1.
  EXPECT_EQ(timings_.back(), (FrameTiming{0.5f, false, 0.5f, 1}));
  turn(kPeriod);  // 1.5 periods owed
  EXPECT_EQ(inputs_.size(), 1u);
  EXPECT_EQ(timings_.back(), (FrameTiming{0.5f, true, 0.5f, 1}));
  turn(kPeriod * 2 + kPeriod / 4);  // 2.75 owed: two steps
  EXPECT_EQ(steps_.stepCount(), 3u);
  EXPECT_TRUE(timings_.back().stepped);
  EXPECT_EQ(timings_.back().steps, 2u);
  EXPECT_NEAR(timings_.back().fraction, 0.75f, 1e-6);
  EXPECT_NEAR(timings_.back().blend, (1.0f + 0.75f) / 2.0f, 1e-6);
  turn(kPeriod / 10);  // no step: steps of the last turn that ran any
  EXPECT_FALSE(timings_.back().stepped);
  EXPECT_EQ(timings_.back().steps, 2u);
  EXPECT_NEAR(timings_.back().blend, (1.0f + 0.85f) / 2.0f, 1e-5);
}

TEST_F(StepClockTest, LongStallIsClampedTo250Ms) {
  turn(0);
  turn(300 * kMs);
  EXPECT_EQ(steps_.stepCount(), 14u);  // 250 ms is 14.93 periods
  turn(kPeriod - 1);                   // the owed remainder makes a 15th
  EXPECT_EQ(steps_.stepCount(), 15u);

  FakeClock clock;
  StepClock owed(clock, kPeriod);
  owed.advance();
  clock.advance(kPeriod - 1);
  owed.advance();
  clock.advance(10'000 * kMs);
  owed.advance();
  EXPECT_EQ(owed.stepCount(), 15u);  // never more than 15 in one turn
}

TEST_F(StepClockTest, ClockGoingBackwardsAddsNothing) {
  turn(0);
  turn(kPeriod / 2);
  turn(-50 * kMs);
  EXPECT_EQ(steps_.stepCount(), 0u);
  turn(kPeriod / 2);
  EXPECT_EQ(steps_.stepCount(), 1u);
}

TEST_F(StepClockTest, StepInputKeepsPressesReleasedBetweenSteps) {
  InputSnapshot pressed;
  pressed.players[0].held = 0b100;
  pressed.players[2].held = 0b1;
  pressed.players[0].devices.mouseMotion = {2.0f, 1.0f};
  pressed.players[0].devices.wheel = 1.0f;
  pressed.players[0].values[2] = {1.0f, 0.0f};
  pressed.players[0].lastDevice = InputDevice::keyboardMouse;
  InputSnapshot released;
  released.players[0].devices.mouseMotion = {3.0f, -4.0f};
  released.players[0].devices.pointerX = 17;
  released.players[0].lastDevice = InputDevice::keyboardMouse;
  InputSnapshot still = released;
  still.players[0].devices.mouseMotion = {};

  turn(0);
  turn(kPeriod / 3, pressed);
  turn(kPeriod / 3, released);
  turn(kPeriod / 3 + 10, still);
  ASSERT_EQ(inputs_.size(), 1u);
  const PlayerStepInput& p0 = inputs_[0].players[0];
  EXPECT_EQ(p0.held, 0u);
  EXPECT_EQ(p0.heldSinceStep, 0b100u);
  EXPECT_EQ(inputs_[0].players[2].heldSinceStep, 0b1u);
  EXPECT_EQ(p0.devices.mouseMotion, (AxisPair{5.0f, -3.0f}));  // summed over the turns
  EXPECT_FLOAT_EQ(p0.devices.wheel, 1.0f);
  EXPECT_EQ(p0.devices.pointerX, 17);  // latest value
  EXPECT_EQ(p0.values[2], (AxisPair{}));
  EXPECT_EQ(p0.lastDevice, InputDevice::keyboardMouse);

  // A turn running two steps: the second sees only the latest snapshot, without motion.
  turn(kPeriod * 2, pressed);
  ASSERT_EQ(inputs_.size(), 3u);
  const PlayerStepInput& first = inputs_[1].players[0];
  const PlayerStepInput& second = inputs_[2].players[0];
  EXPECT_EQ(first.previousHeld, 0u);
  EXPECT_EQ(first.held, 0b100u);
  EXPECT_EQ(first.devices.mouseMotion, (AxisPair{2.0f, 1.0f}));
  EXPECT_EQ(first.previousDevices.mouseMotion, (AxisPair{5.0f, -3.0f}));
  EXPECT_EQ(second.previousHeld, 0b100u);
  EXPECT_EQ(second.heldSinceStep, second.held);
  EXPECT_EQ(second.devices.mouseMotion, (AxisPair{}));
  EXPECT_FLOAT_EQ(second.devices.wheel, 0.0f);
  EXPECT_EQ(second.values[2], (AxisPair{1.0f, 0.0f}));
}

TEST(StepClock, RefusesAPeriodThatCouldNeverElapse) {
  FakeClock clock;
  EXPECT_THROW(StepClock(clock, 0), std::invalid_argument);
  EXPECT_THROW(StepClock(clock, -5), std::invalid_argument);
}

// Runs the real loop against the fake platform; each pump moves the clock on by one turn.
class HostLoopTest : public testing::Test {
 protected:
  HostLoopTest() : steps_(clock_, kPeriod) {
    platform_.onPump = [this](FakePlatform& p) {
      if (p.pumpCount > 0) {
        clock_.advance(turnNs_);
      }
      if (onTurn_) {
        onTurn_(p.pumpCount);
      }
      if (p.pumpCount >= turnLimit_) {
        steps_.requestQuit();
      }
    };
  }

  FakeClock clock_;
  StepClock steps_;
  FakePlatform platform_;
  std::int64_t turnNs_ = kPeriod;
  int turnLimit_ = 1000;
  std::function<void(int)> onTurn_;
};

TEST_F(HostLoopTest, QuitWithoutHandlerStopsAtOnce) {
  platform_.quitFlag = true;
  runHostLoop(steps_, platform_);
  EXPECT_EQ(platform_.pumpCount, 1);
  EXPECT_TRUE(steps_.stopped());
  EXPECT_EQ(platform_.clearQuitCount, 0);
}

TEST_F(HostLoopTest, StoppedClockReturnsBeforeAnyTurn) {
  steps_.requestQuit();
  steps_.advance();  // first turn: settles the quit
  ASSERT_TRUE(steps_.stopped());
  runHostLoop(steps_, platform_);
  EXPECT_EQ(platform_.pumpCount, 0);
}

TEST_F(HostLoopTest, QuitHandlerIsAskedEveryTurnUntilItAnswers) {
  std::vector<std::int32_t> answers{1, 1, 2};
  int asked = 0;
  steps_.setQuitHandler([&] {
    const std::int32_t answer = asked < static_cast<int>(answers.size()) ? answers[asked] : 0;
    ++asked;
    return answer;
  });
  platform_.quitFlag = true;
  onTurn_ = [&](int turn) {
    if (turn == 5) {
      platform_.quitFlag = true;  // asked again later: now it stops
    }
  };
  runHostLoop(steps_, platform_);
  EXPECT_EQ(asked, 4);
  // The cancel cleared the platform's request; the stop did not.
  EXPECT_EQ(platform_.clearQuitCount, 1);
  EXPECT_EQ(platform_.pumpCount, 6);
  EXPECT_TRUE(steps_.stopped());
}

TEST_F(HostLoopTest, RumbleIsPushedOnChangeAndStoppedWhenNoLongerAsked) {
  const Rumble strong{255, 255, 0, 0};
  int stepsRun = 0;
  steps_.setInputHandler([&](const InputState&) {
    ++stepsRun;
    if (stepsRun <= 3) {
      platform_.requestRumble(1, strong);
    }
  });
  turnLimit_ = 6;
  runHostLoop(steps_, platform_);
  ASSERT_EQ(platform_.rumbles.size(), 2u);
  EXPECT_EQ(platform_.rumbles[0], (std::pair<std::int32_t, Rumble>{1, strong}));
  EXPECT_EQ(platform_.rumbles[1], (std::pair<std::int32_t, Rumble>{1, Rumble{}}));
  EXPECT_EQ(platform_.pushedRumble(1), Rumble{});
  EXPECT_EQ(platform_.requestedRumble(1), Rumble{});
}

TEST_F(HostLoopTest, RumbleRequestsWaitForATurnThatSteps) {
  platform_.requestRumble(0, Rumble{10, 0, 0, 0});
  turnNs_ = kPeriod / 4;
  turnLimit_ = 3;  // four turns, three quarters of a period in all: no step
  runHostLoop(steps_, platform_);
  EXPECT_TRUE(platform_.rumbles.empty());
  EXPECT_EQ(platform_.requestedRumble(0), (Rumble{10, 0, 0, 0}));
}

TEST_F(HostLoopTest, PacesToTheRefreshDeadline) {
  platform_.now = 1000;
  platform_.refreshPeriod = 10'000;
  onTurn_ = [&](int) { platform_.now += 2'500; };  // each turn's work
  turnLimit_ = 3;
  runHostLoop(steps_, platform_);
  // Turn 1 finds the start deadline passed: no sleep, next deadline one period after now.
  // Every later turn sleeps to its deadline (the fake's sleep moves its time), which then
  // advances by one period: each sleep is the period less the turn's work.
  ASSERT_EQ(platform_.sleeps.size(), 4u);
  EXPECT_EQ(platform_.sleeps[0], 0);
  for (std::size_t i = 1; i < platform_.sleeps.size(); ++i) {
    EXPECT_EQ(platform_.sleeps[i], 10'000 - 2'500) << i;
  }
}

TEST_F(HostLoopTest, NoSleepWithoutARefreshPeriod) {
  platform_.refreshPeriod = 0;
  turnLimit_ = 4;
  runHostLoop(steps_, platform_);
  EXPECT_EQ(platform_.sleeps, (std::vector<std::int64_t>(5, 0)));
  FakePlatform other;
  other.refreshPeriod = -3;
  other.quitFlag = true;
  FakeClock clock;
  StepClock once(clock, kPeriod);
  runHostLoop(once, other);
  EXPECT_EQ(other.sleeps, (std::vector<std::int64_t>{0}));
}

TEST_F(HostLoopTest, MovesTheWindowOncePerTurn) {
  platform_.drag().setWindowMove(WindowMove{.action = 1, .sources = {MoveSource::rightStick}});
  platform_.snapshot.players[0].held = 0b10;
  platform_.snapshot.players[0].devices.rightStick = {0.0f, 1.0f};
  platform_.refreshPeriod = 12'500'000;  // 3 units a turn at full deflection
  turnLimit_ = 2;
  runHostLoop(steps_, platform_);
  EXPECT_EQ(platform_.positionPushes, (std::vector<IntPoint>{{100, 103}, {100, 106}, {100, 109}}));
}

TEST_F(HostLoopTest, RequestQuitFromTheGameStopsThroughTheHandler) {
  int asked = 0;
  steps_.setQuitHandler([&] {
    ++asked;
    return QuitAnswer::stop;
  });
  steps_.setInputHandler([&](const InputState&) {
    if (steps_.stepCount() == 4) {
      steps_.requestQuit();
    }
  });
  runHostLoop(steps_, platform_);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(steps_.stepCount(), 5u);
  steps_.requestQuit();
  EXPECT_FALSE(steps_.quitRequested());  // ignored once stopped
}

// The real loop on the SDL platform, with a pad. Its step clock reads a clock
// that the test moves on by one frame period a turn, so what it counts does
// not depend on how fast the machine runs the turns.
TEST(HostLoopOnSdl, StepsWithItsClockUntilAQuitEventIsAnswered) {
  if (!vastrel::test::displayAvailable()) {
    SKIP_OR_FAIL_WITHOUT_HARDWARE(vastrel::test::kNoDisplayMessage);
  }
  EngineConfig config;
  config.identity = {"Vastrel", "VastrelTests"};
  config.windowScale = 2;
  SdlPlatform platform(config);
  vastrel::test::VirtualPad pad(vastrel::test::VirtualPadKind::xbox);
  FakeClock clock;
  StepClock steps(clock, config.timing.framePeriodNs);
  // The game asks for rumble during its first ten steps only.
  std::uint16_t strongestRumble = 0;
  steps.setInputHandler([&](const InputState&) {
    if (steps.stepCount() < 10) {
      platform.requestRumble(0, Rumble{200, 0, 0, 0});
    }
    strongestRumble = std::max(strongestRumble, pad.rumble().low);
  });
  constexpr std::uint64_t kStepsBeforeQuit = 60;
  bool quitPushed = false;
  bool gaveUp = false;
  int turns = 0;
  steps.setRenderHandler([&] {
    if (!quitPushed && steps.stepCount() == kStepsBeforeQuit) {
      SDL_Event quit{};
      quit.type = SDL_EVENT_QUIT;
      quitPushed = SDL_PushEvent(&quit);
    }
    // A loop that never hears the quit event still ends, and fails.
    if (++turns > 1'000) {
      gaveUp = true;
      steps.requestQuit();
    }
    clock.advance(config.timing.framePeriodNs);  // the next turn owes one step
  });
  int quitAnswers = 0;
  steps.setQuitHandler([&] {
    ++quitAnswers;
    return QuitAnswer::stop;
  });
  runHostLoop(steps, platform);
  EXPECT_TRUE(quitPushed);
  EXPECT_FALSE(gaveUp) << "the quit event never reached the loop";
  EXPECT_EQ(quitAnswers, 1);
  EXPECT_TRUE(steps.stopped());
  // The first turn only starts the clock; every later one runs the step it
  // owes, the one that hears the quit event too.
  EXPECT_EQ(steps.stepCount(), kStepsBeforeQuit + 1);
  EXPECT_EQ(turns, static_cast<int>(kStepsBeforeQuit) + 2);
  EXPECT_EQ(platform.connectedPads().size(), 1u);
  EXPECT_EQ(strongestRumble, 200 * 257);
  EXPECT_EQ(pad.rumble().low, 0);  // stopped once the game stopped asking
}

}  // namespace
}  // namespace travune
