/*
 * Tests the per-frame input helpers and the state dispatcher. gameInputBits and detectPressedBits
 * turn host input into held and newly pressed bits, and autoRepeatStep paces repeated moves.
 * GameStateDispatcher::tick runs the handler registered for ctx->state and then frameHook, and
 * either calls softReset when the chord is held or steps each timer down by one. Handler slots end
 * at 0x60, and a state with no handler only logs.
 */
#include "game/dispatcher.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/host_loop.hpp"
#include "log_capture.hpp"

namespace vastrel::systems {
namespace {

using testing::ElementsAre;

class Dispatcher : public testing::Test {
 protected:
  std::unique_ptr<GameContext> ctx = std::make_unique<GameContext>();
  GameStateDispatcher dispatcher;
};

TEST(GameInput, KeepsTheFirstPlayersThirteenBits) {
  travune::InputState state;
  state.players[0].previousHeld = 0x1;
  state.players[0].held = 0xFFFF'0000'0000'E00Aull;
  state.players[1].held = 0x4;
  // Only player 0's held word counts, masked to bits 0–12. 0xE00A keeps 0x000A because 0xE000 is
  // bits 13–15; previousHeld and player 1 play no part.
  EXPECT_EQ(gameInputBits(state), 0x000Au);
}

TEST(GameInput, PressedBitsAreThoseNotHeldBefore) {
  std::uint64_t previous = 0;
  auto first = detectPressedBits(previous, 0b0101);
  EXPECT_EQ(first.held, 0b0101u);
  EXPECT_EQ(first.pressed, 0b0101u);
  // pressed is held without the previous bits, 0b0111 & ~0b0101 = 0b0010, and previous becomes the
  // new held word.
  auto second = detectPressedBits(previous, 0b0111);
  EXPECT_EQ(second.held, 0b0111u);
  EXPECT_EQ(second.pressed, 0b0010u);
  EXPECT_EQ(previous, 0b0111u);
}

TEST(GameInput, AutoRepeatActsOnThePressThenAfter23AndEvery9Frames) {
  std::uint8_t counter = 0;
  std::vector<int> acted;
  for (int frame = 0; frame < 60; ++frame) {
    // The press acts at once; the first repeat comes 23 frames later and later ones every 9,
    // giving frames 0, 23, 32, 41, 50, 59.
    if (autoRepeatStep(counter, frame == 0, true)) acted.push_back(frame);
  }
  EXPECT_THAT(acted, ElementsAre(0, 23, 32, 41, 50, 59));
}

TEST(GameInput, AutoRepeatWithNothingHeldLeavesTheCounter) {
  std::uint8_t counter = 5;
  EXPECT_FALSE(autoRepeatStep(counter, false, false));
  EXPECT_EQ(counter, 5);
  counter = 1;  // a blocked move asks for a retry on the next frame
  // At 1 the counter acts and reloads 9; from 0 it wraps to 255 without acting.
  EXPECT_TRUE(autoRepeatStep(counter, false, true));
  EXPECT_EQ(counter, 9);
  counter = 0;
  EXPECT_FALSE(autoRepeatStep(counter, false, true));
  EXPECT_EQ(counter, 255);
}

TEST_F(Dispatcher, RunsTheCurrentStatesHandlerWithThisFramesInput) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> seen;
  dispatcher.on(0x07, [&](GameContext& c) { seen.emplace_back(c.held, c.pressed); });
  ctx->state = 0x07;
  dispatcher.tick(*ctx, input::kStart);
  dispatcher.tick(*ctx, input::kStart | input::kMenuUp);
  dispatcher.clearPreviousInput();
  // pressed is computed against the previous tick's input, so start counts as pressed only on the
  // first tick, until clearPreviousInput forgets that input.
  dispatcher.tick(*ctx, input::kStart);
  using P = std::pair<std::uint64_t, std::uint64_t>;
  EXPECT_THAT(seen, ElementsAre(P{input::kStart, input::kStart},
                                P{input::kStart | input::kMenuUp, input::kMenuUp},
                                P{input::kStart, input::kStart}));
}

TEST_F(Dispatcher, AStateChangeTakesEffectOnTheNextFrame) {
  std::vector<int> order;
  dispatcher.on(0x10, [&](GameContext& c) {
    order.push_back(0x10);
    c.state = 0x11;
  });
  dispatcher.on(0x11, [&](GameContext&) { order.push_back(0x11); });
  dispatcher.frameHook = [&] { order.push_back(-1); };
  ctx->state = 0x10;
  dispatcher.tick(*ctx, 0);
  // The handler for 0x11 is not run in the tick that set it, and frameHook follows the handler in
  // each tick.
  dispatcher.tick(*ctx, 0);
  EXPECT_THAT(order, ElementsAre(0x10, -1, 0x11, -1));
}

TEST_F(Dispatcher, TimersStepDownToZeroAndStayThere) {
  ctx->delayTimer = 2;
  ctx->auxTimer = 1;
  // Each tick steps both timers down by one, stopping at zero.
  dispatcher.tick(*ctx, 0);
  EXPECT_EQ(ctx->delayTimer, 1);
  EXPECT_EQ(ctx->auxTimer, 0);
  dispatcher.tick(*ctx, 0);
  dispatcher.tick(*ctx, 0);
  EXPECT_EQ(ctx->delayTimer, 0);
  EXPECT_EQ(ctx->auxTimer, 0);
}

TEST_F(Dispatcher, TheSoftResetChordResetsInsteadOfSteppingTimers) {
  int resets = 0;
  dispatcher.softReset = [&] { ++resets; };
  ctx->delayTimer = 5;
  ctx->auxTimer = 5;
  std::uint64_t chord = input::kStart | input::kSelect | input::kA | input::kB;
  // With all four chord buttons held, softReset runs and the timers are not stepped; dropping
  // select alone is enough for them to step again.
  dispatcher.tick(*ctx, chord);
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(ctx->delayTimer, 5);
  EXPECT_EQ(ctx->auxTimer, 5);
  dispatcher.tick(*ctx, chord & ~input::kSelect);
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(ctx->delayTimer, 4);
}

TEST_F(Dispatcher, TheChordIsReadFromTheContextAfterTheHandler) {
  int resets = 0;
  dispatcher.softReset = [&] { ++resets; };
  dispatcher.on(0x00, [](GameContext& c) { c.held = input::kSoftResetChord; });
  // The handler writes the chord into ctx->held and the reset still fires, so the chord is read
  // from the context after the handler has run.
  dispatcher.tick(*ctx, 0);
  EXPECT_EQ(resets, 1);
}

TEST_F(Dispatcher, DefaultsLogAndDoNothingElse) {
  test::LogCapture log;
  ctx->state = 0x16;
  // State 0x16 has no handler and no softReset is installed, so both defaults only log.
  dispatcher.tick(*ctx, input::kSoftResetChord);
  EXPECT_THAT(log.lines(), ElementsAre("debug: dispatcher: game state $16 has no handler yet",
                                       "warning: soft-reset chord fired with no reset handler "
                                       "installed"));
}

TEST_F(Dispatcher, StatesAboveTheTableHaveNoSlot) {
  // Registering above 0x60 throws. At tick time, a state with no slot only logs, and the timers
  // still step.
  EXPECT_THROW(dispatcher.on(0x61, [](GameContext&) {}), std::out_of_range);
  EXPECT_THROW(dispatcher.on(0xFF, [](GameContext&) {}), std::out_of_range);
  int ran = 0;
  dispatcher.on(0x60, [&](GameContext&) { ++ran; });
  test::LogCapture log;
  ctx->state = 0xA1;
  ctx->delayTimer = 3;
  dispatcher.tick(*ctx, 0);
  EXPECT_EQ(ran, 0);
  EXPECT_EQ(ctx->delayTimer, 2);
  EXPECT_THAT(log.lines(), ElementsAre("debug: dispatcher: game state $A1 has no handler yet"));
  ctx->state = 0x60;
  dispatcher.tick(*ctx, 0);
  EXPECT_EQ(ran, 1);
}

TEST_F(Dispatcher, ReplacingAHandlerDestroysTheOldOne) {
  auto token = std::make_shared<int>(0);
  std::weak_ptr<int> watch = token;
  // The lambda holds the only remaining copy of token, so the weak pointer expires only when on()
  // replaces that lambda and destroys it.
  dispatcher.on(0x05, [token](GameContext&) {});
  token.reset();
  EXPECT_FALSE(watch.expired());
  dispatcher.on(0x05, [](GameContext&) {});
  EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace vastrel::systems
