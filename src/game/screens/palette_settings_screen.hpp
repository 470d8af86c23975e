#pragma once

#include "game/custom_palette_wiring.hpp"
#include "game/dispatcher.hpp"
#include "game/game_context.hpp"
#include "game/settings_wiring.hpp"

namespace vastrel::systems {

// Enters the palette settings screen with the cursor shown and a fresh
// auto-repeat, from the settings menu or back from the palette editor and
// the rotation screen.
void openPaletteSettings(GameContext& ctx);

// The palette settings screen (0x5A): left and right, repeating while held,
// step through the 80 built-in palettes and then the used custom slots;
// each step is shown, applied and saved at once. Up opens the rotation
// screen, down the palette editor, back returns to the settings page.
void installPaletteSettingsScreen(GameStateDispatcher& dispatcher, SettingsWiring settingsWiring,
                                  CustomPaletteWiring paletteWiring);

}  // namespace vastrel::systems
