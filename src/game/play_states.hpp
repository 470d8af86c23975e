#pragma once

#include "game/dispatcher.hpp"
#include "game/game_context.hpp"
#include "game/gameplay_wiring.hpp"

namespace vastrel::systems {

// The game states of one game: 0x0A game start, 0x00 play, 0x01 top-out,
// 0x0D game-over board, 0x04 game over, 0x0B B-type tally and 0x0C.
void installGameplayHandlers(GameStateDispatcher& dispatcher, GameplayWiring wiring);

// The B-type result tally, once a frame after the dispatcher tick: counts
// one clear (then shows it on the next frame) each time state 0x0B arms it,
// then the soft-drop points one a frame, then goes to the game-over state.
void tallyTypeBScore(GameContext& ctx);

}  // namespace vastrel::systems
