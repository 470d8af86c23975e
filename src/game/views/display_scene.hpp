#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/frame.hpp"
#include "game/settings_record.hpp"
#include "game/views/game_textures.hpp"

namespace vastrel::render {

// The display settings screen (0x59) in the settings' palette: the blank
// backdrop ("display-backdrop"), then the title, the fullscreen and size
// rows with an arrow on each side the value can still move to, and the
// blinking cursor on `row` (0 fullscreen, 1 size) ("display-content").
std::vector<travune::Layer> buildDisplayScene(std::uint8_t row, Settings const& settings,
                                              bool cursorVisible, GameTextures const& textures);

}  // namespace vastrel::render
