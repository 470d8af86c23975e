#pragma once

#include <cstdint>

#include "game/dispatcher.hpp"
#include "game/game_context.hpp"
#include "game/rotation_wiring.hpp"
#include "game/settings_wiring.hpp"

namespace vastrel::systems {

// The rotation screen's rows.
inline constexpr std::uint8_t kEditRotationRow = 0;
inline constexpr std::uint8_t kRotationChoiceRow = 1;

// Enters the rotation screen on the row with the cursor shown and no preview
// running. Requests no sound: the caller does.
void openRotationScreen(GameContext& ctx, std::uint8_t row);

// One step of the rotation choice in the direction (+1 next, -1 previous)
// from the one the settings make: a custom slot's ten ramps become the
// working rotation, which is saved; the settings are applied and saved when
// their rotation byte changed. A step past either end does nothing, with no
// sound. Without a settings record the step starts from the default settings
// and nothing is written into them.
void applyRotationStep(GameContext& ctx, SettingsWiring const& settingsWiring,
                       RotationWiring const& rotationWiring, int direction);

// The rotation screen (0x5D): left and right on the "rotation" row step
// through off, the three built-in rotations and the stored custom ones;
// confirm on "edit rotation" opens the rotation editor; down on "rotation"
// and back return to the palette settings screen. While Select is held the
// picture previews the chosen rotation, up and right, down and left choosing
// the level shown, and nothing else acts.
void installRotationScreen(GameStateDispatcher& dispatcher, SettingsWiring settingsWiring,
                           RotationWiring rotationWiring);

}  // namespace vastrel::systems
