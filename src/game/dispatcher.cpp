/*
 * Drives the game one frame at a time. tick splits the input word into held and newly pressed
 * bits, runs the handler registered for the current state byte and then the frame hook. After that
 * it either fires the soft reset or counts down the two timers. Handlers sit in a fixed table with
 * one slot per state, filled with logging placeholders until on replaces them.
 */
#include "game/dispatcher.hpp"

#include <spdlog/spdlog.h>

#include <stdexcept>

#include "engine/host_loop.hpp"

namespace vastrel::systems {
namespace {

constexpr std::uint8_t kFirstRepeat = 23;
constexpr std::uint8_t kRepeatPeriod = 9;

void logMissingHandler(GameState state) {
  spdlog::debug("dispatcher: game state ${:02X} has no handler yet", state);
}

}  // namespace

std::uint64_t gameInputBits(travune::InputState const& input) {
  return input.players[0].held & input::kAllBits;
}

InputWords detectPressedBits(std::uint64_t& previous, std::uint64_t current) {
  InputWords words{current, current & ~previous};
  previous = current;
  return words;
}

// Trace: a press sets the counter to 23 and acts. Held frames count it down to 1, so the second
// action comes on the 23rd held frame and then every 9th (9 down to 1). A release returns false
// and leaves the counter as it is.
bool autoRepeatStep(std::uint8_t& counter, bool pressed, bool held) {
  if (pressed) {
    counter = kFirstRepeat;
    return true;
  }
  if (!held) return false;
  if (counter == 1) {
    counter = kRepeatPeriod;
    return true;
  }
  --counter;
  return false;
}

GameStateDispatcher::GameStateDispatcher()
    : frameHook([] {}),
      softReset([] { spdlog::warn("soft-reset chord fired with no reset handler installed"); }) {
  for (std::size_t state = 0; state < handlers_.size(); ++state) {
    // Each placeholder captures its own slot's state, so the log names that state.
    handlers_[state] = [state = static_cast<GameState>(state)](GameContext&) {
      logMissingHandler(state);
    };
  }
}

void GameStateDispatcher::on(GameState state, Handler handler) {
  if (state > kLastGameState) {
    throw std::out_of_range(
        fmt::format("GameStateDispatcher::on: game state ${:02X} has no handler slot; game states "
                    "run from $00 to ${:02X}",
                    state, kLastGameState));
  }
  handlers_[state] = std::move(handler);
}

void GameStateDispatcher::tick(GameContext& ctx, std::uint64_t input) {
  InputWords words = detectPressedBits(previousInput_, input);
  ctx.held = words.held;
  ctx.pressed = words.pressed;

  GameState state = ctx.state;
  if (state <= kLastGameState) {
    handlers_[state](ctx);
  } else {
    logMissingHandler(state);
  }
  frameHook();

  // Read again: a handler may have put another word in its place (demos do).
  if ((ctx.held & input::kSoftResetChord) == input::kSoftResetChord) {
    // Returning here skips the timer countdown on the reset frame.
    softReset();
    return;
  }
  if (ctx.delayTimer != 0) --ctx.delayTimer;
  if (ctx.auxTimer != 0) --ctx.auxTimer;
}

}  // namespace vastrel::systems
