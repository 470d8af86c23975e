#pragma once

#include "game/game_context.hpp"

namespace vastrel::systems {

// Enters the display settings screen on its first row with the cursor
// shown. Requests no sound: the caller does.
void openDisplaySettings(GameContext& ctx);

}  // namespace vastrel::systems
