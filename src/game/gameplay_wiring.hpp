#pragma once

#include <cstdint>
#include <functional>

#include "game/falling_block.hpp"
#include "game/game_context.hpp"
#include "game/game_state.hpp"
#include "game/rising_floor.hpp"

namespace vastrel::systems {

// What the play states reach outside the game core through. Every handler
// keeps its own copy; an empty member is skipped wherever it would be
// called.
struct GameplayWiring {
  ByteGenerator nextPieceByte;  // the piece generator, at game start
  std::function<void(GameContext&)> demoEnd;
  std::function<void(GameContext&)> demoReplay;
  std::function<void(GameContext&)> demoRecord;
  std::function<void(GameContext&)> demoRestore;
  vm::InitGarbageHook initGarbage;  // B-type start: (context, height, fixed)
  std::function<void()> softReset;
  std::function<unsigned long()> now;  // steady-clock nanoseconds
  // Maps the state a finished game goes to onto the state actually entered.
  std::function<GameState(GameContext&, GameState)> afterGame;
};

}  // namespace vastrel::systems
