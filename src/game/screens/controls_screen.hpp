#pragma once

#include "game/game_context.hpp"

namespace vastrel::systems {

// Enters the controls screen on its first row and column with the cursor
// shown, no capture waiting and no question open.
void openControlsScreen(GameContext& ctx);

}  // namespace vastrel::systems
