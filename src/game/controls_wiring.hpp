#pragma once

#include <functional>
#include <optional>

#include "engine/binding_capture.hpp"
#include "game/controls_record.hpp"

namespace vastrel::systems {

// What the controls screen reaches outside the game through: the live
// controls and the application's callbacks. A callback that is not set is
// skipped.
struct ControlsWiring {
  Controls* controls = nullptr;
  // Starts waiting for the first player's next key or pad press.
  std::function<void()> beginCapture;
  // What the capture took; nothing while nothing has been pressed.
  std::function<std::optional<travune::CapturedBinding>()> captureResult;
  // Makes the controls the live key map.
  std::function<void(Controls const&)> applyControls;
  std::function<void(Controls const&)> saveControls;
};

}  // namespace vastrel::systems
