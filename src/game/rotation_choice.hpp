#pragma once

#include <optional>

#include "game/rotation_records.hpp"
#include "game/screen_state.hpp"
#include "game/settings_record.hpp"

namespace vastrel {

// The rotation choices in the order the rotation screen steps through them:
// off, "hotter", "colder", "rainbow" (modes 0..3, slot 0), then the custom
// rotations (mode 4) of the used slots in ascending order. A used slot whose
// ten ramps a lower used slot holds too is left out: a custom choice is
// named by the lowest slot holding the working rotation, so choosing the
// other slot would lead back to the lower one and the player could never
// get past it.
inline constexpr std::uint8_t kRotationOff = 0;
inline constexpr std::uint8_t kRotationRainbow = 3;
inline constexpr std::uint8_t kCustomRotation = 4;

// The choice the settings make: (byte 8, 0) for any byte but 4; for 4 the
// lowest used slot holding the working rotation, nothing when none does or
// there are no custom rotations.
std::optional<RotationChoice> currentRotationChoice(Settings const& settings,
                                                    CustomRotations const* rotations);

// The next (direction > 0) or previous choice in the order above, without
// wrapping; nothing past either end. From nothing (or a mode above 4),
// next is the first custom slot and previous "rainbow"; previous from the
// first custom slot is "rainbow". Without custom rotations there is no
// custom slot.
std::optional<RotationChoice> stepRotationChoice(std::optional<RotationChoice> choice,
                                                 CustomRotations const* rotations, int direction);

// Whether a step from the settings' current choice in the direction reaches
// a choice; the rotation screen's arrows show exactly these steps.
bool canStepRotationChoice(Settings const& settings, CustomRotations const* rotations,
                           int direction);

}  // namespace vastrel
