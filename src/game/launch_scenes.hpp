#pragma once

#include <functional>

#include "game/dispatcher.hpp"
#include "game/game_context.hpp"
#include "game/game_state.hpp"

namespace vastrel::systems {

// The two reward scenes in tile map 1 with the sprite sheet's tiles: the
// rocket after an A- or C-type game of 100000 points or more (0x34, 0x2E-0x33;
// its picture is the launch kind the score chose) and the buran after a
// level-9 B-type win at height 5 (0x26-0x29, 0x02, 0x03, 0x2C, 0x2D, then
// the results). Each sets its achievement flag and puts the tile set and the
// shown map back before it hands over. The rocket ends in the level menu of
// the game's type, as the after-game callback maps it (an empty callback
// keeps it).
void installLaunchSceneHandlers(GameStateDispatcher& dispatcher,
                                std::function<GameState(GameContext&, GameState)> afterGame);

// The launch pad and the tower in an otherwise blank tile map 1, shown with
// tile set 2.
void setupLaunchScene(GameContext& ctx);

}  // namespace vastrel::systems
