/*
 * Orders the rotation screen's choices and steps through them. The settings give the current
 * choice, stepRotationChoice moves one place through off, the built-in modes and then the custom
 * slots, and canStepRotationChoice combines the two to decide whether a step exists. Custom slots
 * are walked with the record's next and previous used-slot searches, and any slot whose ramps
 * repeat a lower used slot is passed over.
 */
#include "game/rotation_choice.hpp"

namespace vastrel {
namespace {

// Slot is 1-based and must be at least 1. A used slot counts only if no lower used slot holds
// identical ramps; with slots 2 and 5 holding the same rotation, slot 5 is skipped.
bool isNamedSlot(CustomRotations const& rotations, std::uint8_t slot) {
  RotationSlot const& candidate = rotations.slots[slot - 1];
  if (candidate.used == 0) return false;
  for (std::size_t lower = 1; lower < slot; ++lower) {
    RotationSlot const& other = rotations.slots[lower - 1];
    if (other.used != 0 && other.ramps == candidate.ramps) return false;
  }
  return true;
}

std::optional<RotationChoice> customChoice(std::optional<std::uint8_t> slot) {
  if (!slot) return std::nullopt;
  return RotationChoice{kCustomRotation, *slot};
}

// Starting from slot 0 finds the first named slot; nothing when there is no record or no named
// slot lies above.
std::optional<RotationChoice> nextNamedSlot(CustomRotations const* rotations, std::uint8_t slot) {
  if (rotations == nullptr) return std::nullopt;
  for (auto next = nextRotationPreset(*rotations, slot); next;
       next = nextRotationPreset(*rotations, *next)) {
    if (isNamedSlot(*rotations, *next)) return customChoice(next);
  }
  return std::nullopt;
}

std::optional<RotationChoice> previousNamedSlot(CustomRotations const* rotations,
                                                std::uint8_t slot) {
  if (rotations == nullptr) return std::nullopt;
  for (auto previous = previousRotationPreset(*rotations, slot); previous;
       previous = previousRotationPreset(*rotations, *previous)) {
    if (isNamedSlot(*rotations, *previous)) return customChoice(previous);
  }
  return std::nullopt;
}

RotationChoice builtIn(std::uint8_t mode) {
  return RotationChoice{mode, 0};
}

}  // namespace

std::optional<RotationChoice> currentRotationChoice(Settings const& settings,
                                                    CustomRotations const* rotations) {
  if (settings.rotation != kCustomRotation) return builtIn(settings.rotation);
  if (rotations == nullptr) return std::nullopt;
  return customChoice(findRotationPreset(*rotations));
}

std::optional<RotationChoice> stepRotationChoice(std::optional<RotationChoice> choice,
                                                 CustomRotations const* rotations, int direction) {
  bool const next = direction > 0;
  // A mode above 4 is handled as if there were no choice at all.
  if (!choice || choice->mode > kCustomRotation) {
    return next ? nextNamedSlot(rotations, 0) : builtIn(kRotationRainbow);
  }
  std::uint8_t const mode = choice->mode;
  if (mode == kCustomRotation) {
    if (next) return nextNamedSlot(rotations, choice->slot);
    std::optional<RotationChoice> const previous = previousNamedSlot(rotations, choice->slot);
    return previous ? previous : builtIn(kRotationRainbow);
  }
  // Stepping forward from rainbow (3) enters the custom slots; from off, hotter or colder it goes
  // to mode + 1.
  if (next) {
    if (mode == kRotationRainbow) return nextNamedSlot(rotations, 0);
    return builtIn(static_cast<std::uint8_t>(mode + 1));
  }
  // Off is the first choice, so there is nothing before it.
  if (mode == kRotationOff) return std::nullopt;
  return builtIn(static_cast<std::uint8_t>(mode - 1));
}

bool canStepRotationChoice(Settings const& settings, CustomRotations const* rotations,
                           int direction) {
  return stepRotationChoice(currentRotationChoice(settings, rotations), rotations, direction)
      .has_value();
}

}  // namespace vastrel
