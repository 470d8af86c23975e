#pragma once

#include <functional>

#include "game/game_context.hpp"
#include "game/palette_records.hpp"
#include "game/rotation_records.hpp"
#include "game/rotation_wiring.hpp"
#include "game/settings_wiring.hpp"
#include "game/dispatcher.hpp"

namespace vastrel::systems {

// What the rotation editor reaches outside the game through: the settings
// wiring (for switching the rotation off when its last slot is cleared),
// the live custom rotations with their save callback, and the custom
// palettes that picking steps through. Each pointer may be null and a
// callback that is not set is skipped.
struct RotationEditorWirings {
  SettingsWiring settings;
  RotationWiring rotation;
  CustomPalettes const* palettes = nullptr;
};

// One frame of the rotation editor (state 0x5E): Select previews the level
// under the cursor; otherwise name entry, an open question, palette picking
// or the main rows take the keys, in that order. Every change to the
// rotations is saved at once; back on the main rows returns to the rotation
// screen.
void handleRotationEditor(GameContext& ctx, RotationEditorWirings const& wirings);

// Registers the rotation editor's handler for state 0x5E, owning both wiring
// records and the palettes pointer.
void installRotationEditor(GameStateDispatcher& dispatcher, SettingsWiring settingsWiring,
                           RotationWiring rotationWiring, CustomPalettes const* palettes);

}  // namespace vastrel::systems
