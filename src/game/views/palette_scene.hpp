#pragma once

#include <vector>

#include "engine/render/frame.hpp"
#include "game/palette_records.hpp"
#include "game/settings_record.hpp"
#include "game/views/game_textures.hpp"

namespace vastrel::render {

// The palette settings screen (0x5A), drawn entirely in the palette being
// chosen so that every step previews itself: the blank backdrop
// ("palette-backdrop"), then the title, the chosen palette's name with an
// arrow on each side a step can go, the blinking cursor, the seven pieces
// and the arrows up to the rotation screen and down to the palette editor
// ("palette-content"), whose regions are the palette's four colours.
std::vector<travune::Layer> buildPaletteScene(Settings const& settings,
                                              CustomPalettes const& palettes, bool blinkOn,
                                              GameTextures const& textures);

}  // namespace vastrel::render
