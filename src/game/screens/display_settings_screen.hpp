#pragma once

#include "game/dispatcher.hpp"
#include "game/game_context.hpp"
#include "game/settings_wiring.hpp"

namespace vastrel::systems {

// The display settings screen's rows.
inline constexpr std::uint8_t kFullscreenRow = 0;
inline constexpr std::uint8_t kWindowSizeRow = 1;

// Enters the display settings screen on its first row with the cursor
// shown. Requests no sound: the caller does.
void openDisplaySettings(GameContext& ctx);

// The display settings screen (0x59): up and down pick fullscreen or the
// window size, left and right switch fullscreen off and on or make the
// window one scale smaller or larger (1x to 8x); every change is applied and
// saved at once. Back returns to the settings page.
void installDisplaySettingsScreen(GameStateDispatcher& dispatcher, SettingsWiring wiring);

}  // namespace vastrel::systems
