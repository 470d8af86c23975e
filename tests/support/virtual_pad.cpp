/*
 * Attaches a virtual SDL gamepad and opens it as a joystick, then closes and detaches it on
 * destruction. SDL's rumble requests go through callbacks into a RumbleLog held on the heap.
 * setTrigger and setStick turn normalised values into raw setAxis calls.
 */
#include "support/virtual_pad.hpp"

#include <SDL3/SDL_error.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace vastrel::test {
namespace {

struct PadIds {
  std::uint16_t vendor;
  std::uint16_t product;
  const char* name;
};

PadIds idsOf(VirtualPadKind kind) {
  switch (kind) {
    case VirtualPadKind::xbox:
      return {0x045E, 0x02EA, "Virtual Xbox One S pad"};
    case VirtualPadKind::playStation:
      return {0x054C, 0x09CC, "Virtual DualShock 4 pad"};
    case VirtualPadKind::nintendo:
      return {0x057E, 0x2009, "Virtual Switch Pro pad"};
  }
  // Reached only for a value outside the three named kinds, such as one cast from an integer.
  return {0, 0, "Virtual pad"};
}

// Counts every request but keeps only the latest strengths. Returning true reports the rumble as
// carried out.
bool SDLCALL onRumble(void* userdata, Uint16 low, Uint16 high) {
  auto* log = static_cast<VirtualPad::RumbleLog*>(userdata);
  ++log->calls;
  log->low = low;
  log->high = high;
  return true;
}

bool SDLCALL onTriggerRumble(void* userdata, Uint16 left, Uint16 right) {
  auto* log = static_cast<VirtualPad::RumbleLog*>(userdata);
  ++log->triggerCalls;
  log->left = left;
  log->right = right;
  return true;
}

}  // namespace

bool displayAvailable() {
  const char* display = std::getenv("DISPLAY");
  return display != nullptr && *display != '\0';
}

VirtualPad::VirtualPad(VirtualPadKind kind, bool triggerRumble)
    : rumble_(std::make_unique<RumbleLog>()) {
  const PadIds ids = idsOf(kind);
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
  // The log is freed only after the destructor body has detached the joystick, so the pointer SDL
  // holds stays valid while it is attached.
  desc.userdata = rumble_.get();
  desc.Rumble = &onRumble;
  // With no trigger callback registered, triggerCalls stays 0.
  desc.RumbleTriggers = triggerRumble ? &onTriggerRumble : nullptr;
  id_ = SDL_AttachVirtualJoystick(&desc);
  if (id_ == 0) {
    throw std::runtime_error(std::string("VirtualPad: SDL_AttachVirtualJoystick failed: ") +
                             SDL_GetError());
  }
  joystick_ = SDL_OpenJoystick(id_);
  if (joystick_ == nullptr) {
    // A throwing constructor runs no destructor, so the attached joystick must be detached here.
    SDL_DetachVirtualJoystick(id_);
    throw std::runtime_error(std::string("VirtualPad: SDL_OpenJoystick failed: ") + SDL_GetError());
  }
  // Triggers rest at the bottom of their travel, which the joystick reads as its minimum.
  setAxis(SDL_GAMEPAD_AXIS_LEFT_TRIGGER, SDL_JOYSTICK_AXIS_MIN);
  setAxis(SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, SDL_JOYSTICK_AXIS_MIN);
}

VirtualPad::~VirtualPad() {
  SDL_CloseJoystick(joystick_);
  SDL_DetachVirtualJoystick(id_);
}

void VirtualPad::setButton(SDL_GamepadButton button, bool down) {
  SDL_SetJoystickVirtualButton(joystick_, static_cast<int>(button), down);
}

void VirtualPad::setAxis(SDL_GamepadAxis axis, std::int16_t value) {
  SDL_SetJoystickVirtualAxis(joystick_, static_cast<int>(axis), value);
}

void VirtualPad::setTrigger(SDL_GamepadAxis trigger, float fraction) {
  // The gamepad maps the joystick's full range onto the trigger's 0..32767.
  const double raw = std::lround(fraction * 65535.0) - 32768.0;
  // Fraction 0 gives -32768, 1 gives 65535 - 32768 = 32767 and 0.5 gives 32768 - 32768 = 0.
  // Outside [0, 1] the result is clamped, e.g. 2 gives 98302 and is clamped to 32767.
  setAxis(trigger, static_cast<std::int16_t>(std::clamp(raw, -32768.0, 32767.0)));
}

void VirtualPad::setStick(SDL_GamepadAxis axis, float value) {
  // Clamps before scaling by 32767, so -1 reads -32767 and 0.5 rounds 16383.5 to 16384.
  setAxis(axis, static_cast<std::int16_t>(std::lround(std::clamp(value, -1.0f, 1.0f) * 32767.0f)));
}

}  // namespace vastrel::test
