#pragma once

#include <cstdint>

#include "game/game_context.hpp"

namespace vastrel::systems {

// The rotation screen's rows.
inline constexpr std::uint8_t kEditRotationRow = 0;
inline constexpr std::uint8_t kRotationChoiceRow = 1;

// Enters the rotation screen on the row with the cursor shown and no preview
// running. Requests no sound: the caller does.
void openRotationScreen(GameContext& ctx, std::uint8_t row);

}  // namespace vastrel::systems
