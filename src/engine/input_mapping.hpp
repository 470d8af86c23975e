#pragma once

#include <SDL3/SDL_gamepad.h>

#include <array>
#include <cstdint>
#include <optional>

#include "engine/input_state.hpp"

namespace travune {

// The SDL button a pad code reads on a pad of the given family; SDL_GAMEPAD_BUTTON_INVALID for
// the analog codes and for values past the last button code. Nintendo pads carry A on the right
// face button and X on the top one, so the labelled codes move with the family.
SDL_GamepadButton padButtonForCode(PadCode code, PadFamily family);

// The positional code of an SDL button (never a labelled code); empty for buttons without one.
std::optional<PadCode> padCodeForButton(SDL_GamepadButton button);

bool isAnalogPadCode(PadCode code);

// The amount at which a binding counts as held: its own threshold when positive, else 0.3 for
// the triggers and 0.5 for everything else.
float bindingThreshold(const Binding& binding);

// Whether a pad of `family` drives `binding`. A family-specific binding takes only its family;
// a generic one steps aside for every family that has a specific binding of the same action
// (`actionFamilyMask` has bit f set for those families).
bool padFamilyMatches(const Binding& binding, PadFamily family, std::uint8_t actionFamilyMask);

PadFamily padFamilyOf(SDL_GamepadType type);

GamepadSnapshot makeGamepadSnapshot(SDL_Gamepad* pad, std::int32_t joystickId, std::int32_t player,
                                    PadFamily family);

// Values of the analog codes in `kAnalogPadCodes` order, after the dead zones.
std::array<float, 10> padDirectionValues(const GamepadSnapshot& pad,
                                         const DeadZoneSettings& deadZones);

AxisPair applyStickDeadZone(const StickDeadZone& zone, float x, float y);
float applyTriggerDeadZone(const TriggerDeadZone& zone, float value);

// Axis readings of SDL (-32768..32767) as unit values.
float stickAxisValue(std::int16_t raw);
float triggerAxisValue(std::int16_t raw);

}  // namespace travune
