/*
 * Converts between the engine's pad codes and SDL gamepad buttons, turns SDL axis readings into
 * unit values and shapes them with dead zones. makeGamepadSnapshot stores raw unit axes, and
 * padDirectionValues later runs each stick through applyStickDeadZone and each trigger through
 * applyTriggerDeadZone, then splits each stick into signed directions in kAnalogPadCodes order.
 * padButtonForCode resolves labelled face codes by family, and padCodeForButton inverts its
 * positional part. bindingThreshold and padFamilyMatches decide when and for which pads a binding
 * counts.
 */
#include "engine/input_mapping.hpp"

#include <algorithm>
#include <cmath>

namespace travune {
namespace {

// Dividing by 32767 maps the top reading to exactly 1. The bottom reading, -32768, gives slightly
// below -1, which the clamps below catch.
constexpr float kAxisScale = 32767.0f;

// sqrt(2) - 1: how much longer a diagonal of the unit square is than its side.
constexpr float kDiagonalExcess = 0.41421354f;

}  // namespace

SDL_GamepadButton padButtonForCode(PadCode code, PadFamily family) {
  // Only Nintendo pads move the labels. Every other family reads A as south, B as east, X as west
  // and Y as north.
  const bool nintendo = family == PadFamily::nintendo;
  switch (code) {
    case PadCode::faceBottom:
      return SDL_GAMEPAD_BUTTON_SOUTH;
    case PadCode::faceRight:
      return SDL_GAMEPAD_BUTTON_EAST;
    case PadCode::faceLeft:
      return SDL_GAMEPAD_BUTTON_WEST;
    case PadCode::faceTop:
      return SDL_GAMEPAD_BUTTON_NORTH;
    case PadCode::labelA:
      return nintendo ? SDL_GAMEPAD_BUTTON_EAST : SDL_GAMEPAD_BUTTON_SOUTH;
    case PadCode::labelB:
      return nintendo ? SDL_GAMEPAD_BUTTON_SOUTH : SDL_GAMEPAD_BUTTON_EAST;
    case PadCode::labelX:
      return nintendo ? SDL_GAMEPAD_BUTTON_NORTH : SDL_GAMEPAD_BUTTON_WEST;
    case PadCode::labelY:
      return nintendo ? SDL_GAMEPAD_BUTTON_WEST : SDL_GAMEPAD_BUTTON_NORTH;
    case PadCode::dpadUp:
      return SDL_GAMEPAD_BUTTON_DPAD_UP;
    case PadCode::dpadDown:
      return SDL_GAMEPAD_BUTTON_DPAD_DOWN;
    case PadCode::dpadLeft:
      return SDL_GAMEPAD_BUTTON_DPAD_LEFT;
    case PadCode::dpadRight:
      return SDL_GAMEPAD_BUTTON_DPAD_RIGHT;
    case PadCode::leftShoulder:
      return SDL_GAMEPAD_BUTTON_LEFT_SHOULDER;
    case PadCode::rightShoulder:
      return SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER;
    case PadCode::leftStickClick:
      return SDL_GAMEPAD_BUTTON_LEFT_STICK;
    case PadCode::rightStickClick:
      return SDL_GAMEPAD_BUTTON_RIGHT_STICK;
    case PadCode::start:
      return SDL_GAMEPAD_BUTTON_START;
    case PadCode::back:
      return SDL_GAMEPAD_BUTTON_BACK;
    case PadCode::guide:
      return SDL_GAMEPAD_BUTTON_GUIDE;
    case PadCode::misc:
      return SDL_GAMEPAD_BUTTON_MISC1;
    // The triggers, the stick directions and any value past misc have no case, so they land here.
    default:
      return SDL_GAMEPAD_BUTTON_INVALID;
  }
}

std::optional<PadCode> padCodeForButton(SDL_GamepadButton button) {
  // Lists only the codes whose button is the same on every family, so the search below never
  // yields a labelled code. The listed codes map to distinct buttons, so at most one can match.
  static constexpr std::array<PadCode, 16> kPositionalCodes{
      PadCode::faceBottom,    PadCode::faceRight,      PadCode::faceLeft,
      PadCode::faceTop,       PadCode::dpadUp,         PadCode::dpadDown,
      PadCode::dpadLeft,      PadCode::dpadRight,      PadCode::leftShoulder,
      PadCode::rightShoulder, PadCode::leftStickClick, PadCode::rightStickClick,
      PadCode::start,         PadCode::back,           PadCode::guide,
      PadCode::misc};
  if (button == SDL_GAMEPAD_BUTTON_INVALID) {
    return std::nullopt;
  }
  for (PadCode code : kPositionalCodes) {
    // The standard family is enough, because none of the listed codes depends on the family.
    if (padButtonForCode(code, PadFamily::standard) == button) {
      return code;
    }
  }
  return std::nullopt;
}

bool isAnalogPadCode(PadCode code) {
  return std::find(kAnalogPadCodes.begin(), kAnalogPadCodes.end(), code) != kAnalogPadCodes.end();
}

float bindingThreshold(const Binding& binding) {
  if (binding.threshold > 0.0f) {
    return binding.threshold;
  }
  // Only pad-code bindings on a trigger get the lower default. For example, threshold 0 on
  // leftTrigger gives 0.3, and threshold -1 on a key gives 0.5.
  if (binding.source == BindingSource::padCode &&
      (binding.padCode == PadCode::leftTrigger || binding.padCode == PadCode::rightTrigger)) {
    return 0.3f;
  }
  return 0.5f;
}

bool padFamilyMatches(const Binding& binding, PadFamily family, std::uint8_t actionFamilyMask) {
  if (binding.familySpecific) {
    return family == binding.padFamily;
  }
  const auto bit = static_cast<unsigned>(family);
  // The family's value is its bit in the mask. For example, nintendo (3) with mask 0b1000 finds
  // its bit set, so the generic binding gives way and this returns false. Values of 8 or more have
  // no bit in an 8-bit mask, so a generic binding always applies to them.
  return bit >= 8 || (actionFamilyMask & (1u << bit)) == 0;
}

PadFamily padFamilyOf(SDL_GamepadType type) {
  switch (type) {
    case SDL_GAMEPAD_TYPE_XBOX360:
    case SDL_GAMEPAD_TYPE_XBOXONE:
      return PadFamily::xbox;
    case SDL_GAMEPAD_TYPE_PS3:
    case SDL_GAMEPAD_TYPE_PS4:
    case SDL_GAMEPAD_TYPE_PS5:
      return PadFamily::playStation;
    case SDL_GAMEPAD_TYPE_NINTENDO_SWITCH_PRO:
    case SDL_GAMEPAD_TYPE_NINTENDO_SWITCH_JOYCON_LEFT:
    case SDL_GAMEPAD_TYPE_NINTENDO_SWITCH_JOYCON_RIGHT:
    case SDL_GAMEPAD_TYPE_NINTENDO_SWITCH_JOYCON_PAIR:
      return PadFamily::nintendo;
    case SDL_GAMEPAD_TYPE_STANDARD:
      return PadFamily::standard;
    default:
      return PadFamily::other;
  }
}

float stickAxisValue(std::int16_t raw) {
  // For example, raw -32768 gives about -1.00003, which is clamped to -1, and raw 16384 gives
  // about 0.5.
  return std::clamp(static_cast<float>(raw) / kAxisScale, -1.0f, 1.0f);
}

float triggerAxisValue(std::int16_t raw) {
  // Negative readings clamp to 0, so a trigger never reports below rest.
  return std::clamp(static_cast<float>(raw) / kAxisScale, 0.0f, 1.0f);
}

GamepadSnapshot makeGamepadSnapshot(SDL_Gamepad* pad, std::int32_t joystickId, std::int32_t player,
                                    PadFamily family) {
  GamepadSnapshot snapshot;
  snapshot.joystickId = joystickId;
  snapshot.player = player;
  snapshot.family = family;
  // Values are kept without dead zones; padDirectionValues applies those when the values are read.
  snapshot.leftX = stickAxisValue(SDL_GetGamepadAxis(pad, SDL_GAMEPAD_AXIS_LEFTX));
  snapshot.leftY = stickAxisValue(SDL_GetGamepadAxis(pad, SDL_GAMEPAD_AXIS_LEFTY));
  snapshot.rightX = stickAxisValue(SDL_GetGamepadAxis(pad, SDL_GAMEPAD_AXIS_RIGHTX));
  snapshot.rightY = stickAxisValue(SDL_GetGamepadAxis(pad, SDL_GAMEPAD_AXIS_RIGHTY));
  snapshot.leftTrigger = triggerAxisValue(SDL_GetGamepadAxis(pad, SDL_GAMEPAD_AXIS_LEFT_TRIGGER));
  snapshot.rightTrigger = triggerAxisValue(SDL_GetGamepadAxis(pad, SDL_GAMEPAD_AXIS_RIGHT_TRIGGER));
  return snapshot;
}

std::array<float, 10> padDirectionValues(const GamepadSnapshot& pad,
                                         const DeadZoneSettings& deadZones) {
  const AxisPair left = applyStickDeadZone(deadZones.leftStick, pad.leftX, pad.leftY);
  const AxisPair right = applyStickDeadZone(deadZones.rightStick, pad.rightX, pad.rightY);
  // Each stick axis yields two entries of opposite sign, and up is -y because y grows downward.
  // For example, left y = -0.8 after the dead zone gives leftStickUp 0.8 and leftStickDown -0.8,
  // and a negative entry stays below any positive threshold.
  return {applyTriggerDeadZone(deadZones.leftTrigger, pad.leftTrigger),
          applyTriggerDeadZone(deadZones.rightTrigger, pad.rightTrigger),
          -left.y,
          left.y,
          -left.x,
          left.x,
          -right.y,
          right.y,
          -right.x,
          right.x};
}

AxisPair applyStickDeadZone(const StickDeadZone& zone, float x, float y) {
  x = std::clamp(x, -1.0f, 1.0f);
  y = std::clamp(y, -1.0f, 1.0f);
  // The travel left past the inner zone, used to rescale the rest to [0, 1]. When inner is 1 or
  // more, span is 0 or less and the stick reads zero instead of dividing by it.
  const float span = 1.0f - zone.inner;
  if (!zone.axial) {
    const float r = std::hypot(x, y);
    if (r <= zone.inner || span <= 0.0f) {
      return {};
    }
    // The radial zone rescales the length and keeps the direction. For example, with inner 0.15,
    // (0.3, 0.4) has r = 0.5, so scale = (0.35 / 0.85) / 0.5 ≈ 0.82 and the result is about (0.25,
    // 0.33).
    const float scale = ((r - zone.inner) / span) / r;
    x *= scale;
    y *= scale;
  } else {
    auto axis = [&](float v) {
      const float a = std::fabs(v);
      if (a <= zone.inner || span <= 0.0f) {
        return 0.0f;
      }
      // The axial zone treats each axis alone and keeps its sign. For example, with inner 0.15, v
      // = -0.5 gives -(0.35 / 0.85) ≈ -0.41.
      return std::copysign((a - zone.inner) / span, v);
    };
    x = axis(x);
    y = axis(y);
  }
  const float m = std::max(std::fabs(x), std::fabs(y));
  if (zone.diagonalMode != 0 && m > 0.0f) {
    // h is the length over the larger component: 1 on an axis, up to about 1.414 on an exact
    // diagonal.
    const float h = std::hypot(x, y) / m;
    const float t = zone.diagonalMode == 1
                        ? 1.0f
                        : std::clamp((zone.diagonalReach - 1.0f) / kDiagonalExcess, 0.0f, 1.0f);
    // factor goes from 1 to h as t goes from 0 to 1. In full mode, (0.7, 0.7) has h ≈ 1.414, so it
    // becomes about (0.99, 0.99) and reaches the square's corner. In partial mode, diagonalReach
    // 1.2 gives t ≈ 0.48, and a reach of 1 or less gives no stretch.
    const float factor = (h - 1.0f) * t + 1.0f;
    x *= factor;
    y *= factor;
  }
  // The stretch can push a component past 1, so both components are clamped again.
  return {std::clamp(x, -1.0f, 1.0f), std::clamp(y, -1.0f, 1.0f)};
}

float applyTriggerDeadZone(const TriggerDeadZone& zone, float value) {
  value = std::clamp(value, 0.0f, 1.0f);
  if (value <= zone.inner) {
    return 0.0f;
  }
  // For example, inner 0.06 and value 0.53 give 0.47 / 0.94 = 0.5. An inner of 1 or more returns 0
  // above, because value never exceeds 1, so this line never divides by zero.
  return (value - zone.inner) / (1.0f - zone.inner);
}

}  // namespace travune
