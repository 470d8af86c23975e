#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "game/game_context.hpp"
#include "game/game_state.hpp"

namespace travune {
struct InputState;
}

namespace vastrel::systems {

// Bits of the game's 13-bit input word.
namespace input {
inline constexpr std::uint64_t kLeft = 1u << 0;
inline constexpr std::uint64_t kRight = 1u << 1;
inline constexpr std::uint64_t kDown = 1u << 2;
inline constexpr std::uint64_t kA = 1u << 3;
inline constexpr std::uint64_t kB = 1u << 4;
inline constexpr std::uint64_t kStart = 1u << 5;
inline constexpr std::uint64_t kSelect = 1u << 6;
inline constexpr std::uint64_t kMenuUp = 1u << 7;
inline constexpr std::uint64_t kMenuDown = 1u << 8;
inline constexpr std::uint64_t kMenuLeft = 1u << 9;
inline constexpr std::uint64_t kMenuRight = 1u << 10;
inline constexpr std::uint64_t kConfirm = 1u << 11;
inline constexpr std::uint64_t kBack = 1u << 12;
inline constexpr std::uint64_t kAllBits = (1u << 13) - 1;
// Start, Select, A and B held together reset the game.
inline constexpr std::uint64_t kSoftResetChord = kStart | kSelect | kA | kB;
}  // namespace input

// The first player's current action mask, cut to the 13 bits of the game.
std::uint64_t gameInputBits(travune::InputState const& input);

struct InputWords {
  std::uint64_t held = 0;
  std::uint64_t pressed = 0;  // held now and not on the previous frame
};

// Splits this frame's word into held and newly pressed bits and remembers it
// as the previous word.
InputWords detectPressedBits(std::uint64_t& previous, std::uint64_t current);

// The auto-repeat rule of menus and the falling piece: act on the press, again
// 23 frames later and then every 9 frames while held.
bool autoRepeatStep(std::uint8_t& counter, bool pressed, bool held);

// Runs the game one frame at a time: one handler per game state, then the
// frame hook, then the soft-reset chord or the two countdown timers.
class GameStateDispatcher {
 public:
  using Handler = std::function<void(GameContext&)>;

  // Every state starts with a handler that only logs that it has none.
  GameStateDispatcher();

  // Runs after the state's handler every frame (the sound tick).
  std::function<void()> frameHook;
  // Runs when Start, Select, A and B are held together.
  std::function<void()> softReset;

  // Puts the handler in the state's slot, replacing the one there. Throws
  // std::out_of_range for a state above 0x60, which has no slot.
  void on(GameState state, Handler handler);

  // One frame. A current state above 0x60 is treated like one without a
  // handler: it is logged and nothing runs for it.
  void tick(GameContext& ctx, std::uint64_t input);

  // Every bit held on the next frame then counts as newly pressed.
  void clearPreviousInput() { previousInput_ = 0; }

 private:
  std::array<Handler, kGameStateCount> handlers_;
  std::uint64_t previousInput_ = 0;
};

}  // namespace vastrel::systems
