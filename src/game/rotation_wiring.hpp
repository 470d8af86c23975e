#pragma once

#include <functional>

#include "game/rotation_records.hpp"

namespace vastrel::systems {

// What the rotation screens reach outside the game through: the live custom
// rotations and the application's save callback, skipped when not set.
struct RotationWiring {
  CustomRotations* rotations = nullptr;
  std::function<void(CustomRotations const&)> saveRotations;
};

}  // namespace vastrel::systems
