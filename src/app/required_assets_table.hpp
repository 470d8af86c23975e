#pragma once

#include <array>
#include <string_view>

namespace vastrel {

// The extracted files the game cannot start without, relative to the asset
// root, in the order they are checked and listed to the player.
inline constexpr std::array<std::string_view, 5> requiredAssets{
    "assets/gfx/default/configandgameplay.png",       "assets/gfx/default/font.png",
    "assets/gfx/default/copyrightandtitlescreen.png", "assets/gfx/default/multiplayerandburan.png",
    "assets/audio/default/sound_driver.bin",
};

}  // namespace vastrel
