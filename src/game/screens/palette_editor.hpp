#pragma once

#include "game/game_context.hpp"
#include "game/palette_records.hpp"

namespace vastrel::systems {

// Enters the palette editor on its preset row, showing the slot that holds
// the working palette (slot 1 when none does or there are no custom
// palettes), with nothing being edited or asked. Requests no sound: the
// caller does.
void openPaletteEditor(GameContext& ctx, CustomPalettes const* palettes);

}  // namespace vastrel::systems
