#pragma once

#include "game/custom_palette_wiring.hpp"
#include "game/dispatcher.hpp"
#include "game/game_context.hpp"
#include "game/palette_records.hpp"
#include "game/settings_wiring.hpp"

namespace vastrel::systems {

// Enters the palette editor on its preset row, showing the slot that holds
// the working palette (slot 1 when none does or there are no custom
// palettes), with nothing being edited or asked. Requests no sound: the
// caller does.
void openPaletteEditor(GameContext& ctx, CustomPalettes const* palettes);

// The palette editor (0x5C): the working palette's twelve channels edited
// digit by digit, up and down repeating while held, and 99 preset slots to
// save it into, load it from or clear, asking first where something would
// be lost. Every change is shown through the palette wiring's applyRamp and
// written through its savePalettes at once. While Select is held the
// picture previews the palette and no key acts. Up on the top row and back
// return to the palette settings screen.
void installPaletteEditor(GameStateDispatcher& dispatcher, SettingsWiring settingsWiring,
                          CustomPaletteWiring paletteWiring);

}  // namespace vastrel::systems
