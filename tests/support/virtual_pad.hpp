#pragma once

#include <SDL3/SDL_gamepad.h>
#include <SDL3/SDL_joystick.h>

#include <cstdint>
#include <memory>
#include <string>

namespace vastrel::test {

// Whether tests that open a real window can run; they skip with a message when not.
bool displayAvailable();
inline constexpr const char* kNoDisplayMessage =
    "no display: run under xvfb-run -a -s \"-screen 0 1920x1080x24\"";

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

}  // namespace vastrel::test
