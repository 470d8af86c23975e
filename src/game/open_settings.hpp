#pragma once

#include "game/game_context.hpp"

namespace vastrel::systems {

// Opens the settings screens over the current state, which they return to
// when they close.
void openSettings(GameContext& ctx);

}  // namespace vastrel::systems
