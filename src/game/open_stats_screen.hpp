#pragma once

#include "game/game_context.hpp"

namespace vastrel::systems {

// Keeps the shown screen for the way back: the shown tile map, the sprite
// table, the delay timer, the tile-set kind and the demo kind. Then clears
// the sprite table and sets the tile-set kind and the demo kind to 0.
void saveScreenBackup(GameContext& ctx);

// Puts the kept screen back into the shown tile map, the sprite table, the
// delay timer, the tile-set kind and the demo kind. The sprite origins are
// cleared: the restored entries are the table's, not composed objects'.
void restoreScreenBackup(GameContext& ctx);

// Opens the statistics chooser over the title: keeps the title's screen for
// the way back and pushes the current state on the return stack. With a
// full stack the state does not change.
void openStatsScreen(GameContext& ctx);

}  // namespace vastrel::systems
