// The input side of the SDL platform: events, pads, the binding list and the binding capture.
#include <SDL3/SDL_keyboard.h>
#include <SDL3/SDL_mouse.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/input_mapping.hpp"
#include "engine/sdl_platform.hpp"
#include "engine/window_drag.hpp"

namespace travune {
namespace {

// An axis event counts as use of the pad only past a fifth of its travel, so a resting stick
// that drifts does not take the player's last device away from the keyboard.
constexpr int kAxisActivityThreshold = 4915;

// Adds amount to the axis of a direction. Up subtracts from y and down adds to it, so y grows
// downward. rightAlso acts like right, and any other direction value leaves the pair unchanged.
void push(AxisPair& value, std::uint8_t direction, float amount) {
  switch (direction) {
    case BindingDirection::right:
    case BindingDirection::rightAlso:
      value.x += amount;
      break;
    case BindingDirection::up:
      value.y -= amount;
      break;
    case BindingDirection::down:
      value.y += amount;
      break;
    case BindingDirection::left:
      value.x -= amount;
      break;
    default:
      break;
  }
}

// Maps SDL's button number to the bit index kept in mouseButtons_. Any other button gets no bit
// and is not tracked.
std::optional<std::uint8_t> mouseButtonBit(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT:
      return MouseButtonBit::left;
    case SDL_BUTTON_RIGHT:
      return MouseButtonBit::right;
    case SDL_BUTTON_MIDDLE:
      return MouseButtonBit::middle;
    default:
      return std::nullopt;
  }
}

// Keeps whichever value has the larger magnitude, sign included. With two pads on one player, a
// stick at -0.8 beats one at 0.3 instead of the two cancelling out.
void keepLarger(float& kept, float candidate) {
  if (std::fabs(candidate) > std::fabs(kept)) {
    kept = candidate;
  }
}

// Reports a digital button as 0 or 1, so right minus left gives -1, 0 or 1 for the d-pad.
float pressed(SDL_Gamepad* pad, SDL_GamepadButton button) {
  return SDL_GetGamepadButton(pad, button) ? 1.0f : 0.0f;
}

}  // namespace

std::vector<ConnectedPad> SdlPlatform::connectedPads() const {
  std::vector<ConnectedPad> result;
  result.reserve(pads_.size());
  for (const PadEntry& entry : pads_) {
    result.push_back({static_cast<std::int32_t>(entry.joystickId), entry.family, entry.player});
  }
  return result;
}

void SdlPlatform::onGamepadAdded(SDL_JoystickID joystickId) {
  SDL_Gamepad* pad = SDL_OpenGamepad(joystickId);
  if (pad == nullptr) {
    return;
  }
  PadEntry entry;
  entry.pad.reset(pad);
  entry.joystickId = joystickId;
  entry.family = padFamilyOf(SDL_GetGamepadType(pad));
  entry.player = 0;
  pads_.push_back(std::move(entry));
}

void SdlPlatform::beginBindingCapture(std::int32_t player) {
  const std::int32_t p = std::clamp(player, 0, kPlayerCount - 1);
  // The capture gets each of that player's pads as it stands at this moment, together with the
  // dead zones.
  std::vector<GamepadSnapshot> snapshots;
  for (const PadEntry& entry : pads_) {
    if (entry.player == p) {
      snapshots.push_back(makeGamepadSnapshot(entry.pad.get(),
                                              static_cast<std::int32_t>(entry.joystickId),
                                              entry.player, entry.family));
    }
  }
  capture_.start(p, snapshots, deadZones_);
}

std::optional<CapturedBinding> SdlPlatform::bindingCaptureResult(std::int32_t player) const {
  return capture_.result(player);
}

// Keyboard and mouse presses are offered as keyboardMousePlayer's. Pad events carry a fresh
// snapshot of the pad that sent them, and events from pads not in pads_ are dropped. Releases and
// all other events are not offered.
void SdlPlatform::feedBindingCapture(const SDL_Event& event) {
  switch (event.type) {
    case SDL_EVENT_KEY_DOWN:
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
      capture_.feed(event, keyboardMousePlayer, std::nullopt, deadZones_);
      return;
    case SDL_EVENT_GAMEPAD_AXIS_MOTION:
    case SDL_EVENT_GAMEPAD_BUTTON_DOWN: {
      const SDL_JoystickID id =
          event.type == SDL_EVENT_GAMEPAD_AXIS_MOTION ? event.gaxis.which : event.gbutton.which;
      const auto entry = std::find_if(pads_.begin(), pads_.end(),
                                      [&](const PadEntry& e) { return e.joystickId == id; });
      if (entry == pads_.end()) {
        return;
      }
      capture_.feed(event, keyboardMousePlayer,
                    makeGamepadSnapshot(entry->pad.get(), static_cast<std::int32_t>(id),
                                        entry->player, entry->family),
                    deadZones_);
      return;
    }
    default:
      return;
  }
}

// Records that the pad's player used a pad during this poll. Unknown ids, and pads whose player is
// outside 0..kPlayerCount-1, are ignored.
void SdlPlatform::markPadActive(SDL_JoystickID joystickId) {
  const auto entry = std::find_if(pads_.begin(), pads_.end(),
                                  [&](const PadEntry& e) { return e.joystickId == joystickId; });
  if (entry == pads_.end() || entry->player < 0 || entry->player >= kPlayerCount) {
    return;
  }
  padActive_[static_cast<std::size_t>(entry->player)] = true;
  activePadFamily_[static_cast<std::size_t>(entry->player)] = entry->family;
}

// Runs for every polled event before the capture sees it. It updates the quit flag, the pad list,
// the mouse state and the per-poll activity flags that mapInput reads afterwards.
void SdlPlatform::handleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_EVENT_QUIT:
    case SDL_EVENT_WINDOW_CLOSE_REQUESTED:
      quitRequestedFlag_ = true;
      break;
    case SDL_EVENT_KEY_DOWN:
      keyboardMouseActive_ = true;
      break;
    case SDL_EVENT_MOUSE_MOTION:
      keyboardMouseActive_ = true;
      mousePosition_ = {event.motion.x, event.motion.y};
      mouseMotion_.x += event.motion.xrel;
      mouseMotion_.y += event.motion.yrel;
      break;
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
      mousePosition_ = {event.button.x, event.button.y};
      if (const auto bit = mouseButtonBit(event.button.button)) {
        // mouseButtons_ carries over between polls, so a button stays held until its up event
        // arrives.
        mouseButtons_ = static_cast<std::uint8_t>(mouseButtons_ | (1u << *bit));
      }
      keyboardMouseActive_ = true;
      break;
    // A button release updates the position and the bits but does not mark keyboard and mouse as
    // active.
    case SDL_EVENT_MOUSE_BUTTON_UP:
      mousePosition_ = {event.button.x, event.button.y};
      if (const auto bit = mouseButtonBit(event.button.button)) {
        mouseButtons_ = static_cast<std::uint8_t>(mouseButtons_ & ~(1u << *bit));
      }
      break;
    case SDL_EVENT_MOUSE_WHEEL:
      wheel_ += event.wheel.y;
      keyboardMouseActive_ = true;
      break;
    case SDL_EVENT_GAMEPAD_AXIS_MOTION:
      // The value is compared by magnitude, so deflection in either direction past the threshold
      // counts.
      if (std::abs(static_cast<int>(event.gaxis.value)) > kAxisActivityThreshold) {
        markPadActive(event.gaxis.which);
      }
      break;
    case SDL_EVENT_GAMEPAD_BUTTON_DOWN:
      markPadActive(event.gbutton.which);
      break;
    case SDL_EVENT_GAMEPAD_ADDED: {
      const SDL_JoystickID id = event.gdevice.which;
      // An added event for a pad already listed is ignored, so a repeated add does not open it
      // twice.
      if (std::none_of(pads_.begin(), pads_.end(),
                       [&](const PadEntry& e) { return e.joystickId == id; })) {
        onGamepadAdded(id);
      }
      break;
    }
    case SDL_EVENT_GAMEPAD_REMOVED: {
      const SDL_JoystickID id = event.gdevice.which;
      // Erasing the entry closes the pad through its deleter.
      std::erase_if(pads_, [&](const PadEntry& e) { return e.joystickId == id; });
      break;
    }
    default:
      break;
  }
}

void SdlPlatform::pumpEvents() {
  // Per-poll values start fresh here, while the mouse position and button bits carry over.
  keyboardMouseActive_ = false;
  padActive_.fill(false);
  mouseMotion_ = {};
  wheel_ = 0.0f;

  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    handleEvent(event);
    // The capture sees each event only while some player waits, and only after handleEvent has
    // applied it.
    if (capture_.anyWaiting()) {
      feedBindingCapture(event);
    }
  }

  // In relative mode the position is left as the events set it; readDevices then never marks the
  // pointer inside.
  if (!relativeMouseModeOn_) {
    // Followed outside the window too, where the window gets no motion events.
    float globalX = 0.0f;
    float globalY = 0.0f;
    SDL_GetGlobalMouseState(&globalX, &globalY);
    // The global desktop position minus the window position gives the position in window units.
    const IntPoint position = windowPosition();
    mousePosition_ = {globalX - static_cast<float>(position.x),
                      globalY - static_cast<float>(position.y)};
  }
  // Mapping runs after all events are handled, so this poll's activity flags, motion and wheel
  // reach the snapshot.
  mapInput();
}

void SdlPlatform::mapInput() {
  int keyCount = 0;
  // SDL's key states are indexed by scancode. A null array maps as an empty keyboard, with every
  // key up.
  const bool* keys = SDL_GetKeyboardState(&keyCount);
  mapInput(keys != nullptr ? std::span<const bool>(keys, static_cast<std::size_t>(keyCount))
                           : std::span<const bool>());
}

void SdlPlatform::mapInput(std::span<const bool> keyboard) {
  // Each action gets one bit per pad family that has a family-specific pad or stick binding. For
  // example, bindings for families 1 and 3 on action 5 give familyMasks[5] = 0b1010, which
  // evaluateBinding receives along with each pad's family.
  std::array<std::uint8_t, kActionCount> familyMasks{};
  for (const Binding& binding : bindings_) {
    const bool padSource =
        binding.source == BindingSource::padCode || binding.source == BindingSource::stick;
    const auto family = static_cast<unsigned>(binding.padFamily);
    // Families 8 and above do not fit the 8-bit mask and are left out, as are actions at or past
    // kActionCount.
    if (binding.familySpecific && padSource && binding.action < kActionCount && family < 8) {
      familyMasks[binding.action] =
          static_cast<std::uint8_t>(familyMasks[binding.action] | (1u << family));
    }
  }
  // Every player is rebuilt on each call, including players with no pads.
  for (std::int32_t player = 0; player < kPlayerCount; ++player) {
    mapPlayerInput(player, keyboard, familyMasks);
  }
}

// Only keyboardMousePlayer gets mouse data. Every player collects the sticks, triggers and d-pad
// of its pads, merged across those pads, and the dead zones are then applied to the merged raw
// values.
DeviceState SdlPlatform::readDevices(std::int32_t player) const {
  DeviceState devices;
  if (player == keyboardMousePlayer) {
    devices.mouseMotion = mouseMotion_;
    devices.wheel = wheel_;
    devices.mouseButtons = mouseButtons_;
    const IntSize pixels = windowPixelSize();
    const std::optional<PicturePoint> pointer = windowPointToGamePixel(
        pixels.width, pixels.height, logicalWidth_, logicalHeight_,
        SDL_GetWindowPixelDensity(window_.get()), mousePosition_.x, mousePosition_.y);
    if (pointer) {
      devices.pointerX = pointer->x;
      devices.pointerY = pointer->y;
      // In relative mode the pointer never counts as inside the picture.
      devices.pointerInside = pointer->inside && !relativeMouseModeOn_;
    }
  }
  for (const PadEntry& entry : pads_) {
    if (entry.player != player) {
      continue;
    }
    SDL_Gamepad* pad = entry.pad.get();
    keepLarger(devices.rawLeftStick.x,
               stickAxisValue(SDL_GetGamepadAxis(pad, SDL_GAMEPAD_AXIS_LEFTX)));
    keepLarger(devices.rawLeftStick.y,
               stickAxisValue(SDL_GetGamepadAxis(pad, SDL_GAMEPAD_AXIS_LEFTY)));
    keepLarger(devices.rawRightStick.x,
               stickAxisValue(SDL_GetGamepadAxis(pad, SDL_GAMEPAD_AXIS_RIGHTX)));
    keepLarger(devices.rawRightStick.y,
               stickAxisValue(SDL_GetGamepadAxis(pad, SDL_GAMEPAD_AXIS_RIGHTY)));
    devices.rawTriggers.left =
        std::max(devices.rawTriggers.left,
                 triggerAxisValue(SDL_GetGamepadAxis(pad, SDL_GAMEPAD_AXIS_LEFT_TRIGGER)));
    devices.rawTriggers.right =
        std::max(devices.rawTriggers.right,
                 triggerAxisValue(SDL_GetGamepadAxis(pad, SDL_GAMEPAD_AXIS_RIGHT_TRIGGER)));
    keepLarger(devices.dpad.x, pressed(pad, SDL_GAMEPAD_BUTTON_DPAD_RIGHT) -
                                   pressed(pad, SDL_GAMEPAD_BUTTON_DPAD_LEFT));
    keepLarger(devices.dpad.y, pressed(pad, SDL_GAMEPAD_BUTTON_DPAD_DOWN) -
                                   pressed(pad, SDL_GAMEPAD_BUTTON_DPAD_UP));
  }
  // Dead zones are applied after merging, to both axes of a stick together.
  devices.leftStick =
      applyStickDeadZone(deadZones_.leftStick, devices.rawLeftStick.x, devices.rawLeftStick.y);
  devices.rightStick =
      applyStickDeadZone(deadZones_.rightStick, devices.rawRightStick.x, devices.rawRightStick.y);
  devices.leftTrigger = applyTriggerDeadZone(deadZones_.leftTrigger, devices.rawTriggers.left);
  devices.rightTrigger = applyTriggerDeadZone(deadZones_.rightTrigger, devices.rawTriggers.right);
  return devices;
}

void SdlPlatform::evaluateBinding(const Binding& binding, std::int32_t player,
                                  std::span<const bool> keyboard, std::uint8_t familyMask,
                                  PlayerInput& out) const {
  // Adds this binding's contribution to its action's value and sets the action's held bit when it
  // passes. Several bindings of one action sum here and are clamped later in mapPlayerInput.
  bool held = false;
  AxisPair& value = out.values[binding.action];
  const float threshold = bindingThreshold(binding);
  switch (binding.source) {
    case BindingSource::key:
      // Keys apply only to keyboardMousePlayer, and a scancode outside the keyboard array reads as
      // up.
      held = player == keyboardMousePlayer && binding.scancode >= 0 &&
             static_cast<std::size_t>(binding.scancode) < keyboard.size() &&
             keyboard[static_cast<std::size_t>(binding.scancode)];
      if (held) {
        push(value, binding.direction, 1.0f);
      }
      break;
    case BindingSource::mouseButton:
      // Reads the button bits already copied into out.devices, so readDevices must run first. Only
      // indices 0 to 7 can be set.
      held = player == keyboardMousePlayer && binding.mouseButton < 8 &&
             (out.devices.mouseButtons >> binding.mouseButton & 1u) != 0;
      if (held) {
        push(value, binding.direction, 1.0f);
      }
      break;
    case BindingSource::padCode:
      for (const PadEntry& entry : pads_) {
        if (entry.player != player || !padFamilyMatches(binding, entry.family, familyMask)) {
          continue;
        }
        SDL_Gamepad* pad = entry.pad.get();
        const GamepadSnapshot snapshot = makeGamepadSnapshot(
            pad, static_cast<std::int32_t>(entry.joystickId), entry.player, entry.family);
        bool padHeld = false;
        // A trigger pushes its dead-zoned strength, so a half pull adds 0.5 in the binding's
        // direction, but it counts as held only at the threshold.
        if (binding.padCode == PadCode::leftTrigger || binding.padCode == PadCode::rightTrigger) {
          const bool left = binding.padCode == PadCode::leftTrigger;
          const float v =
              applyTriggerDeadZone(left ? deadZones_.leftTrigger : deadZones_.rightTrigger,
                                   left ? snapshot.leftTrigger : snapshot.rightTrigger);
          if (v > 0.0f) {
            push(value, binding.direction, v);
          }
          padHeld = v >= threshold;
        } else if (isAnalogPadCode(binding.padCode)) {
          // Unlike triggers, analog codes push a full 1 once their direction amount reaches the
          // threshold.
          const std::array<float, 10> amounts = padDirectionValues(snapshot, deadZones_);
          const auto index = static_cast<std::size_t>(
              std::find(kAnalogPadCodes.begin(), kAnalogPadCodes.end(), binding.padCode) -
              kAnalogPadCodes.begin());
          padHeld = amounts[index] >= threshold;
          if (padHeld) {
            push(value, binding.direction, 1.0f);
          }
        } else {
          // Buttons are resolved per family, so one code can mean different SDL buttons. A code
          // with no button for this family is never held.
          const SDL_GamepadButton button = padButtonForCode(binding.padCode, entry.family);
          padHeld = button != SDL_GAMEPAD_BUTTON_INVALID && SDL_GetGamepadButton(pad, button);
          if (padHeld) {
            push(value, binding.direction, 1.0f);
          }
        }
        // The binding is held when any matching pad holds it.
        held = held || padHeld;
      }
      break;
    case BindingSource::stick:
      for (const PadEntry& entry : pads_) {
        if (entry.player != player || !padFamilyMatches(binding, entry.family, familyMask)) {
          continue;
        }
        SDL_Gamepad* pad = entry.pad.get();
        // Stick 0 is the left stick; any other value reads the right one.
        const bool left = binding.stick == 0;
        const float x = stickAxisValue(
            SDL_GetGamepadAxis(pad, left ? SDL_GAMEPAD_AXIS_LEFTX : SDL_GAMEPAD_AXIS_RIGHTX));
        const float y = stickAxisValue(
            SDL_GetGamepadAxis(pad, left ? SDL_GAMEPAD_AXIS_LEFTY : SDL_GAMEPAD_AXIS_RIGHTY));
        const AxisPair s =
            applyStickDeadZone(left ? deadZones_.leftStick : deadZones_.rightStick, x, y);
        // Stick bindings add both axes directly and ignore binding.direction. Held compares the
        // dead-zoned length with the threshold: for example, (0.6, 0.8) has length 1 and passes a
        // 0.5 threshold.
        value.x += s.x;
        value.y += s.y;
        held = held || s.x * s.x + s.y * s.y >= threshold * threshold;
      }
      break;
  }
  if (held) {
    // mapPlayerInput has already checked that action is below kActionCount. The held set is a
    // 64-bit mask.
    out.held |= std::uint64_t{1} << binding.action;
  }
}

void SdlPlatform::mapPlayerInput(std::int32_t player, std::span<const bool> keyboard,
                                 const std::array<std::uint8_t, kActionCount>& familyMasks) {
  PlayerInput& out = snapshot_.players[static_cast<std::size_t>(player)];
  out.held = 0;
  out.values.fill(AxisPair{});
  // Devices are read before the bindings, because mouse-button bindings read out.devices.
  out.devices = readDevices(player);
  for (const Binding& binding : bindings_) {
    if (binding.action < kActionCount) {
      evaluateBinding(binding, player, keyboard, familyMasks[binding.action], out);
    }
  }
  // Clamping happens after summing: a key pushing right plus a stick at 0.7 right gives 1.7, which
  // is stored as 1.
  for (AxisPair& value : out.values) {
    value.x = std::clamp(value.x, -1.0f, 1.0f);
    value.y = std::clamp(value.y, -1.0f, 1.0f);
  }
  const auto p = static_cast<std::size_t>(player);
  // lastDevice changes only when something was used this poll, so it keeps its value through idle
  // polls. When keyboardMousePlayer used both a pad and the keyboard or mouse, keyboard and mouse
  // win because they are checked last.
  if (padActive_[p]) {
    out.lastDevice = InputDevice::gamepad;
    out.lastPadFamily = activePadFamily_[p];
  }
  if (player == keyboardMousePlayer && keyboardMouseActive_) {
    out.lastDevice = InputDevice::keyboardMouse;
    out.lastPadFamily = PadFamily::other;
  }
}

}  // namespace travune
