#pragma once

#include <SDL3/SDL_error.h>
#include <SDL3/SDL_gamepad.h>
#include <SDL3/SDL_hints.h>
#include <SDL3/SDL_joystick.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

namespace vastrel::test {

// Header-only: the support library is built without SDL's headers, while every test program
// that includes this links the engine, which brings them.

// What tests that open a real window say when they skip for want of a display.
inline constexpr const char* kNoDisplayMessage =
    "no display: run under xvfb-run -a -s \"-noreset -screen 0 1920x1080x24\"";

enum class VirtualPadKind { xbox, playStation, nintendo };

// A gamepad made through SDL's virtual joystick API, with the vendor and product ids of a real
// pad of its kind so that SDL gives it that pad's type. Every gamepad button and axis exists,
// and its buttons and axes are numbered as SDL numbers the gamepad's. Needs SDL's gamepad
// subsystem (a constructed SdlPlatform); detached when destroyed.
class VirtualPad {
 public:
  // The rumble SDL last asked of the pad (16-bit strengths).
  struct RumbleLog {
    int calls = 0;
    int triggerCalls = 0;
    std::uint16_t low = 0;
    std::uint16_t high = 0;
    std::uint16_t left = 0;
    std::uint16_t right = 0;
  };

  explicit VirtualPad(VirtualPadKind kind, bool triggerRumble = true);
  ~VirtualPad();

  VirtualPad(const VirtualPad&) = delete;
  VirtualPad& operator=(const VirtualPad&) = delete;

  SDL_JoystickID id() const { return id_; }
  void setButton(SDL_GamepadButton button, bool down);
  void setAxis(SDL_GamepadAxis axis, std::int16_t value);
  // Sets a trigger so that SDL's gamepad reads it as `fraction` of its travel.
  void setTrigger(SDL_GamepadAxis trigger, float fraction);
  // Sets a stick axis so that it reads as `value` in [-1, 1].
  void setStick(SDL_GamepadAxis axis, float value);
  const RumbleLog& rumble() const { return *rumble_; }

 private:
  SDL_JoystickID id_ = 0;
  SDL_Joystick* joystick_ = nullptr;
  std::unique_ptr<RumbleLog> rumble_;
};

namespace virtual_pad_detail {

struct PadIds {
  std::uint16_t vendor;
  std::uint16_t product;
  const char* name;
};

inline PadIds idsOf(VirtualPadKind kind) {
  switch (kind) {
    case VirtualPadKind::xbox:
      return {0x045E, 0x02EA, "Virtual Xbox One S pad"};
    case VirtualPadKind::playStation:
      return {0x054C, 0x09CC, "Virtual DualShock 4 pad"};
    case VirtualPadKind::nintendo:
      return {0x057E, 0x2009, "Virtual Switch Pro pad"};
  }
  return {0, 0, "Virtual pad"};
}

inline bool SDLCALL onRumble(void* userdata, Uint16 low, Uint16 high) {
  auto* log = static_cast<VirtualPad::RumbleLog*>(userdata);
  ++log->calls;
  log->low = low;
  log->high = high;
  return true;
}

inline bool SDLCALL onTriggerRumble(void* userdata, Uint16 left, Uint16 right) {
  auto* log = static_cast<VirtualPad::RumbleLog*>(userdata);
  ++log->triggerCalls;
  log->left = left;
  log->right = right;
  return true;
}

}  // namespace virtual_pad_detail

// Whether tests that open a real window can run; they skip with kNoDisplayMessage when not.
inline bool displayAvailable() {
  const char* display = std::getenv("DISPLAY");
  return display != nullptr && *display != '\0';
}

inline VirtualPad::VirtualPad(VirtualPadKind kind, bool triggerRumble)
    : rumble_(std::make_unique<RumbleLog>()) {
  // SDL drops pad input while none of the process's windows has the keyboard
  // focus; test programs running side by side on one X server take the focus
  // from one another, so a pad's presses must count in the background too.
  if (!SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1")) {
    throw std::runtime_error(std::string("SDL_SetHint (pad background events) failed: ") +
                             SDL_GetError());
  }
  const virtual_pad_detail::PadIds ids = virtual_pad_detail::idsOf(kind);
  SDL_VirtualJoystickDesc desc;
  SDL_INIT_INTERFACE(&desc);
  desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
  desc.vendor_id = ids.vendor;
  desc.product_id = ids.product;
  desc.naxes = SDL_GAMEPAD_AXIS_COUNT;
  desc.nbuttons = SDL_GAMEPAD_BUTTON_COUNT;
  desc.axis_mask = (1u << SDL_GAMEPAD_AXIS_COUNT) - 1u;
  desc.button_mask = (1u << SDL_GAMEPAD_BUTTON_COUNT) - 1u;
  desc.name = ids.name;
  desc.userdata = rumble_.get();
  desc.Rumble = &virtual_pad_detail::onRumble;
  desc.RumbleTriggers = triggerRumble ? &virtual_pad_detail::onTriggerRumble : nullptr;
  id_ = SDL_AttachVirtualJoystick(&desc);
  if (id_ == 0) {
    throw std::runtime_error(std::string("VirtualPad: SDL_AttachVirtualJoystick failed: ") +
                             SDL_GetError());
  }
  joystick_ = SDL_OpenJoystick(id_);
  if (joystick_ == nullptr) {
    SDL_DetachVirtualJoystick(id_);
    throw std::runtime_error(std::string("VirtualPad: SDL_OpenJoystick failed: ") + SDL_GetError());
  }
  // Triggers rest at the bottom of their travel, which the joystick reads as its minimum.
  setAxis(SDL_GAMEPAD_AXIS_LEFT_TRIGGER, SDL_JOYSTICK_AXIS_MIN);
  setAxis(SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, SDL_JOYSTICK_AXIS_MIN);
}

inline VirtualPad::~VirtualPad() {
  SDL_CloseJoystick(joystick_);
  SDL_DetachVirtualJoystick(id_);
}

inline void VirtualPad::setButton(SDL_GamepadButton button, bool down) {
  SDL_SetJoystickVirtualButton(joystick_, static_cast<int>(button), down);
}

inline void VirtualPad::setAxis(SDL_GamepadAxis axis, std::int16_t value) {
  SDL_SetJoystickVirtualAxis(joystick_, static_cast<int>(axis), value);
}

inline void VirtualPad::setTrigger(SDL_GamepadAxis trigger, float fraction) {
  // The gamepad maps the joystick's full range onto the trigger's 0..32767.
  const double raw = std::lround(fraction * 65535.0) - 32768.0;
  setAxis(trigger, static_cast<std::int16_t>(std::clamp(raw, -32768.0, 32767.0)));
}

inline void VirtualPad::setStick(SDL_GamepadAxis axis, float value) {
  setAxis(axis, static_cast<std::int16_t>(std::lround(std::clamp(value, -1.0f, 1.0f) * 32767.0f)));
}

}  // namespace vastrel::test
