#pragma once

#include <array>
#include <cstdint>

namespace travune {

inline constexpr int kPlayerCount = 4;
inline constexpr int kActionCount = 64;

// Keyboard, mouse and their bindings feed only this player; the others get pad input alone.
inline constexpr int keyboardMousePlayer = 0;

// Two components of an analog value: x grows to the right, y grows downward.
struct AxisPair {
  float x = 0.0f;
  float y = 0.0f;

  friend bool operator==(const AxisPair&, const AxisPair&) = default;
};

// Gamepads are grouped by family so that labelled face buttons land on the right physical
// button and a binding can be made for one family only.
enum class PadFamily : std::uint8_t {
  other = 0,
  xbox = 1,
  playStation = 2,
  nintendo = 3,
  standard = 4,
};

inline constexpr int kPadFamilyCount = 5;

// A pad input by position (face buttons), by label (A, B, X, Y, which move between families),
// or an analog direction (triggers and stick directions).
enum class PadCode : std::uint8_t {
  faceBottom = 0,
  faceRight = 1,
  faceLeft = 2,
  faceTop = 3,
  labelA = 4,
  labelB = 5,
  labelX = 6,
  labelY = 7,
  dpadUp = 8,
  dpadDown = 9,
  dpadLeft = 10,
  dpadRight = 11,
  leftShoulder = 12,
  rightShoulder = 13,
  leftTrigger = 14,
  rightTrigger = 15,
  leftStickClick = 16,
  rightStickClick = 17,
  start = 18,
  back = 19,
  guide = 20,
  misc = 21,
  leftStickUp = 22,
  leftStickDown = 23,
  leftStickLeft = 24,
  leftStickRight = 25,
  rightStickUp = 26,
  rightStickDown = 27,
  rightStickLeft = 28,
  rightStickRight = 29,
};

inline constexpr int kPadCodeCount = 30;

// The analog codes in the order in which their values are computed and compared.
inline constexpr std::array<PadCode, 10> kAnalogPadCodes{
    PadCode::leftTrigger,    PadCode::rightTrigger,   PadCode::leftStickUp,
    PadCode::leftStickDown,  PadCode::leftStickLeft,  PadCode::leftStickRight,
    PadCode::rightStickUp,   PadCode::rightStickDown, PadCode::rightStickLeft,
    PadCode::rightStickRight};

enum class BindingSource : std::uint8_t {
  key = 0,
  padCode = 1,
  mouseButton = 2,
  stick = 3,
};

// Where a held binding pushes its action's value; values above `left` push nothing.
struct BindingDirection {
  static constexpr std::uint8_t right = 0;
  static constexpr std::uint8_t up = 1;
  static constexpr std::uint8_t down = 2;
  static constexpr std::uint8_t left = 3;
  static constexpr std::uint8_t rightAlso = 4;
};

// `lastDevice` values.
struct InputDevice {
  static constexpr std::uint8_t none = 0;
  static constexpr std::uint8_t keyboardMouse = 1;
  static constexpr std::uint8_t gamepad = 2;
};

// Bits of `DeviceState::mouseButtons`.
struct MouseButtonBit {
  static constexpr std::uint8_t left = 0;
  static constexpr std::uint8_t right = 1;
  static constexpr std::uint8_t middle = 2;
};

// One physical input driving one action.
struct Binding {
  std::uint8_t action = 0;  // 0-63: bit of `held`, slot of `values`
  BindingSource source = BindingSource::key;
  std::int32_t scancode = 0;              // key: SDL scancode
  PadCode padCode = PadCode::faceBottom;  // pad code
  std::uint8_t mouseButton = 0;           // mouse button: bit index into `mouseButtons`
  std::uint8_t stick = 0;                 // stick: 0 left, 1 right
  PadFamily padFamily = PadFamily::other;
  bool familySpecific = false;  // applies only to pads of `padFamily`
  float threshold = 0.0f;       // 0 or less: the default (`bindingThreshold`)
  std::uint8_t direction = BindingDirection::right;

  friend bool operator==(const Binding&, const Binding&) = default;
};

struct TriggerPair {
  float left = 0.0f;
  float right = 0.0f;
};

// The devices of one player at one poll, raw and after the dead zones.
struct DeviceState {
  std::int32_t pointerX = 0;  // game pixels, clamped into the picture
  std::int32_t pointerY = 0;
  bool pointerInside = false;  // over the picture, relative mouse mode off
  AxisPair mouseMotion;        // window units
  float wheel = 0.0f;
  std::uint8_t mouseButtons = 0;  // see MouseButtonBit
  AxisPair leftStick;             // after the dead zones
  AxisPair rightStick;
  float leftTrigger = 0.0f;  // [0, 1], after the dead zones
  float rightTrigger = 0.0f;
  AxisPair dpad;  // x = right - left, y = down - up
  AxisPair rawLeftStick;
  AxisPair rawRightStick;
  TriggerPair rawTriggers;
};

struct PlayerInput {
  std::uint64_t held = 0;                       // bit i set while action i is held
  std::array<AxisPair, kActionCount> values{};  // each component in [-1, 1]
  DeviceState devices;
  std::uint8_t lastDevice = InputDevice::none;  // kept until other input arrives
  PadFamily lastPadFamily = PadFamily::other;   // of the pad last used; other after keyboard
};

// What the platform has seen at its last poll, for each of the four players.
struct InputSnapshot {
  std::array<PlayerInput, kPlayerCount> players{};
};

// Dead zones of one stick.
struct StickDeadZone {
  float inner = 0.15f;
  bool axial = false;             // false: radial
  std::uint8_t diagonalMode = 0;  // 0 none, 1 full, other partial
  float diagonalReach = 1.0f;
};

struct TriggerDeadZone {
  float inner = 0.06f;
};

struct DeadZoneSettings {
  StickDeadZone leftStick;
  StickDeadZone rightStick;
  TriggerDeadZone leftTrigger;
  TriggerDeadZone rightTrigger;
};

// One pad at one moment; sticks in [-1, 1], triggers in [0, 1].
struct GamepadSnapshot {
  std::int32_t joystickId = 0;
  std::int32_t player = 0;
  PadFamily family = PadFamily::other;
  float leftX = 0.0f;
  float leftY = 0.0f;
  float rightX = 0.0f;
  float rightY = 0.0f;
  float leftTrigger = 0.0f;
  float rightTrigger = 0.0f;
};

struct ConnectedPad {
  std::int32_t joystickId = 0;
  PadFamily family = PadFamily::other;
  std::int32_t player = 0;

  friend bool operator==(const ConnectedPad&, const ConnectedPad&) = default;
};

}  // namespace travune
