#pragma once

#include "game/game_context.hpp"

namespace vastrel::systems {

// Enters the palette settings screen with the cursor shown and a fresh
// auto-repeat, from the settings menu or back from the palette editor and
// the rotation screen.
void openPaletteSettings(GameContext& ctx);

}  // namespace vastrel::systems
