/*
 * Captures the next input a waiting player makes and turns it into a binding. start marks the
 * player as waiting and records, for each pad, a baseline of the analog directions that already
 * sit past their default thresholds. feed turns a key, mouse-button, gamepad-button or newly
 * crossed axis event into a CapturedBinding. finish stores that result, ends the wait and drops
 * the player's baselines. Keyboard and mouse events go to the player passed to feed, and pad
 * events go to the player in the pad's snapshot.
 */
#include "engine/binding_capture.hpp"

#include <algorithm>

#include "engine/input_mapping.hpp"

namespace travune {
namespace {

// Out-of-range players are clamped rather than rejected, so -1 acts as player 0 and a player past
// the end acts as the last one.
std::size_t clampPlayer(std::int32_t player) {
  return static_cast<std::size_t>(std::clamp(player, 0, kPlayerCount - 1));
}

// The default threshold of each analog code, as a binding without its own threshold has it.
float defaultThreshold(PadCode code) {
  // A throwaway binding with no threshold of its own, so bindingThreshold returns the default for
  // this code.
  Binding binding;
  binding.source = BindingSource::padCode;
  binding.padCode = code;
  return bindingThreshold(binding);
}

// Bit i is set when direction i has reached the default threshold of kAnalogPadCodes[i].
std::uint16_t crossedBits(const std::array<float, 10>& values) {
  std::uint16_t crossed = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (values[i] >= defaultThreshold(kAnalogPadCodes[i])) {
      crossed = static_cast<std::uint16_t>(crossed | (1u << i));
    }
  }
  return crossed;
}

CapturedBinding capturedPadCode(PadCode code, PadFamily family) {
  CapturedBinding captured;
  captured.binding.source = BindingSource::padCode;
  captured.binding.padCode = code;
  captured.device = InputDevice::gamepad;
  captured.deviceFamily = family;
  return captured;
}

}  // namespace

void BindingCapture::start(std::int32_t player, std::span<const GamepadSnapshot> pads,
                           const DeadZoneSettings& deadZones) {
  const std::size_t p = clampPlayer(player);
  waiting_[p] = true;
  results_[p].reset();
  for (const GamepadSnapshot& pad : pads) {
    // Any earlier baseline for the same joystick is replaced, so each pad keeps one entry, now
    // owned by this player.
    std::erase_if(baselines_, [&](const CaptureBaseline& baseline) {
      return baseline.joystickId == pad.joystickId;
    });
    baselines_.push_back({pad.joystickId, static_cast<std::int32_t>(p),
                          crossedBits(padDirectionValues(pad, deadZones))});
  }
}

std::optional<CapturedBinding> BindingCapture::result(std::int32_t player) const {
  return results_[clampPlayer(player)];
}

bool BindingCapture::waiting(std::int32_t player) const {
  return waiting_[clampPlayer(player)];
}

bool BindingCapture::anyWaiting() const {
  return std::any_of(waiting_.begin(), waiting_.end(), [](bool w) { return w; });
}

void BindingCapture::feed(const SDL_Event& event, std::int32_t keyboardMousePlayer,
                          const std::optional<GamepadSnapshot>& pad,
                          const DeadZoneSettings& deadZones) {
  const std::size_t keyboardPlayer = clampPlayer(keyboardMousePlayer);
  switch (event.type) {
    case SDL_EVENT_KEY_DOWN: {
      // Key repeats and unknown scancodes are ignored, and the player keeps waiting.
      if (!waiting_[keyboardPlayer] || event.key.repeat ||
          event.key.scancode == SDL_SCANCODE_UNKNOWN) {
        return;
      }
      CapturedBinding captured;
      captured.binding.source = BindingSource::key;
      captured.binding.scancode = static_cast<std::int32_t>(event.key.scancode);
      captured.device = InputDevice::keyboardMouse;
      finish(static_cast<std::int32_t>(keyboardPlayer), captured);
      return;
    }
    case SDL_EVENT_MOUSE_BUTTON_DOWN: {
      if (!waiting_[keyboardPlayer]) {
        return;
      }
      std::uint8_t bit = 0;
      switch (event.button.button) {
        case SDL_BUTTON_LEFT:
          bit = MouseButtonBit::left;
          break;
        case SDL_BUTTON_MIDDLE:
          bit = MouseButtonBit::middle;
          break;
        case SDL_BUTTON_RIGHT:
          bit = MouseButtonBit::right;
          break;
        // Other mouse buttons are ignored, and the player keeps waiting.
        default:
          return;
      }
      CapturedBinding captured;
      captured.binding.source = BindingSource::mouseButton;
      captured.binding.mouseButton = bit;
      captured.device = InputDevice::keyboardMouse;
      finish(static_cast<std::int32_t>(keyboardPlayer), captured);
      return;
    }
    case SDL_EVENT_GAMEPAD_BUTTON_DOWN: {
      if (!pad || !waiting_[clampPlayer(pad->player)]) {
        return;
      }
      const std::optional<PadCode> code =
          padCodeForButton(static_cast<SDL_GamepadButton>(event.gbutton.button));
      if (!code) {
        return;
      }
      finish(static_cast<std::int32_t>(clampPlayer(pad->player)),
             capturedPadCode(*code, pad->family));
      return;
    }
    case SDL_EVENT_GAMEPAD_AXIS_MOTION: {
      if (!pad) {
        return;
      }
      const std::size_t p = clampPlayer(pad->player);
      if (!waiting_[p]) {
        return;
      }
      const std::array<float, 10> values = padDirectionValues(*pad, deadZones);
      const std::uint16_t crossed = crossedBits(values);
      auto entry =
          std::find_if(baselines_.begin(), baselines_.end(),
                       [&](const CaptureBaseline& b) { return b.joystickId == pad->joystickId; });
      // A pad with no baseline, such as one connected after start, only records one here, so an
      // axis already held when it appears is not captured.
      if (entry == baselines_.end()) {
        baselines_.push_back({pad->joystickId, static_cast<std::int32_t>(p), crossed});
        return;
      }
      // Only directions that crossed since the last event count: a baseline of 0b0001 and a
      // current 0b0011 give newly = 0b0010.
      const auto newly = static_cast<std::uint16_t>(crossed & ~entry->crossed);
      entry->crossed = crossed;
      entry->player = static_cast<std::int32_t>(p);
      if (newly == 0) {
        return;
      }
      // The strongest of the newly crossed directions wins, and on equal values the lower index
      // stays chosen.
      std::size_t chosen = values.size();
      for (std::size_t i = 0; i < values.size(); ++i) {
        if ((newly >> i & 1u) != 0 && (chosen == values.size() || values[i] > values[chosen])) {
          chosen = i;
        }
      }
      finish(static_cast<std::int32_t>(p), capturedPadCode(kAnalogPadCodes[chosen], pad->family));
      return;
    }
    default:
      return;
  }
}

void BindingCapture::finish(std::int32_t player, const CapturedBinding& captured) {
  const std::size_t p = clampPlayer(player);
  results_[p] = captured;
  waiting_[p] = false;
  // Only this player's baselines are removed, so pads tracked for players who are still waiting
  // keep theirs.
  std::erase_if(baselines_, [&](const CaptureBaseline& baseline) {
    return baseline.player == static_cast<std::int32_t>(p);
  });
}

}  // namespace travune
