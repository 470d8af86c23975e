#pragma once

#include "game/game_context.hpp"
#include "game/rotation_records.hpp"

namespace vastrel::systems {

// Enters the rotation editor on its preset row at level 0, with nothing
// being picked, named or asked, showing the slot that holds the working
// rotation (slot 1 when none does or there are no custom rotations). Leaves
// the auto-repeat counter alone and requests no sound: the caller does.
void openRotationEditor(GameContext& ctx, CustomRotations const* rotations);

}  // namespace vastrel::systems
