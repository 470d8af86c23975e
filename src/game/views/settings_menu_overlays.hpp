#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/frame.hpp"
#include "game/settings_record.hpp"
#include "game/views/game_textures.hpp"

namespace vastrel::render {

// What the settings menu shows as sprites over its pages, which the hosted
// screen draws from the shown tile map: the arrows that say more pages lie
// above or below, and the note under "palette" while the palette rotates.
// Fresh lists every frame.

// "settings-page-up" while a page lies above the item's, then
// "settings-page-down" while one lies below it.
std::vector<travune::Sprite> settingsPageArrows(std::uint8_t settingsItem,
                                                GameTextures const& textures,
                                                std::uint8_t paletteId);

// "(rotating)" dimmed at (24, 72), just below the "palette" label, while the
// item is on the first page and a palette rotation is chosen; nothing
// otherwise.
std::vector<travune::Sprite> rotatingNote(std::uint8_t settingsItem, Settings const& settings,
                                          GameTextures const& textures, std::uint8_t paletteId);

}  // namespace vastrel::render
