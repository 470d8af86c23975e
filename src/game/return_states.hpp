#pragma once

#include "game/game_context.hpp"
#include "game/game_state.hpp"

namespace vastrel::systems {

// The return-state stack of the screens that open one another: up to six
// states to come back to.

// Remembers the current state and enters the target. With six states
// already kept nothing is kept and the state does not change.
void pushReturnState(GameContext& ctx, GameState target);

// Back to the state kept last, or to the title menu when none is kept.
// Requests no sound.
void leaveToReturnState(GameContext& ctx);

// The same, with the confirm sound.
void popReturnState(GameContext& ctx);

}  // namespace vastrel::systems
