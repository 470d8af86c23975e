#pragma once

#include <SDL3/SDL_events.h>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/input_state.hpp"

namespace travune {

// A press captured for rebinding: a binding without its action, and what made it.
struct CapturedBinding {
  Binding binding;  // `action`, `stick`, `padFamily`, `familySpecific`, `threshold`, `direction` 0
  std::uint8_t device = InputDevice::none;  // keyboard-and-mouse or gamepad
  PadFamily deviceFamily = PadFamily::other;

  friend bool operator==(const CapturedBinding&, const CapturedBinding&) = default;
};

// Which analog directions of one pad were past their thresholds when last seen; bit i stands
// for `kAnalogPadCodes[i]`.
struct CaptureBaseline {
  std::int32_t joystickId = 0;
  std::int32_t player = 0;
  std::uint16_t crossed = 0;
};

// Waits for the next new press of a player. A stick resting off-centre or a trigger already
// held when the capture starts does not count: only a direction that newly crosses its
// threshold is captured.
class BindingCapture {
 public:
  // Starts waiting for player (clamped to 0-3), forgetting its last result, and records the
  // analog baseline of each of the player's pads.
  void start(std::int32_t player, std::span<const GamepadSnapshot> pads,
             const DeadZoneSettings& deadZones);

  std::optional<CapturedBinding> result(std::int32_t player) const;
  bool waiting(std::int32_t player) const;
  bool anyWaiting() const;

  // Offers one event. Keys and mouse buttons go to `keyboardMousePlayer`; pad events need the
  // snapshot of the pad that sent them.
  void feed(const SDL_Event& event, std::int32_t keyboardMousePlayer,
            const std::optional<GamepadSnapshot>& pad, const DeadZoneSettings& deadZones);

  void finish(std::int32_t player, const CapturedBinding& captured);

  const std::vector<CaptureBaseline>& baselines() const { return baselines_; }

 private:
  std::array<bool, kPlayerCount> waiting_{};
  std::array<std::optional<CapturedBinding>, kPlayerCount> results_{};
  std::vector<CaptureBaseline> baselines_;
};

}  // namespace travune
