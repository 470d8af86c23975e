#pragma once

#include <cstdint>

#include "game/controls_wiring.hpp"
#include "game/dispatcher.hpp"
#include "game/game_context.hpp"
#include "game/settings_wiring.hpp"

namespace vastrel::systems {

// The controls screen's rows and columns.
inline constexpr std::uint8_t kRestoreDefaultsRow = 8;
inline constexpr std::uint8_t kKeyColumn = 0;
inline constexpr std::uint8_t kPadColumn = 1;

// Enters the controls screen on its first row and column with the cursor
// shown, no capture waiting and no question open.
void openControlsScreen(GameContext& ctx);

// The controls screen (0x5B): a key and a pad button for each of the eight
// actions. Confirm or Start on an action captures the next key (key column)
// or pad button (pad column) and binds it, swapping with an action that
// held it; Escape cancels. "restore defaults" asks first. Every change is
// applied and saved at once, and nothing acts again until every input is
// released. Back returns to the settings page.
void installControlsScreen(GameStateDispatcher& dispatcher, SettingsWiring settingsWiring,
                           ControlsWiring controlsWiring);

}  // namespace vastrel::systems
