/*
 * Decides which palette-editor moves are allowed and computes the value a digit step produces. All
 * three checks only read the custom palettes and never change them.
 */
#include "game/palette_editing.hpp"

#include <algorithm>

namespace vastrel {
namespace {

constexpr long long kHighestValue = 255;

bool isSlotNumber(int slot) {
  return slot >= 1 && slot <= static_cast<int>(kPresetSlotCount);
}

}  // namespace

bool canStepPaletteSlot(std::uint8_t slot, CustomPalettes const* palettes, int delta) {
  // The sum slot + delta is computed in int, so slot 99 with delta 1 gives 100 and fails instead
  // of wrapping.
  return palettes != nullptr && isSlotNumber(slot + delta);
}

std::uint8_t steppedShadeValue(std::uint8_t value, std::uint8_t digit, int step) {
  long long const weight = digit == 0 ? 100 : digit == 1 ? 10 : 1;
  // The long long sum is not cut short before clamping: 250 stepped +1 in the tens gives 260,
  // which is held to 255.
  return static_cast<std::uint8_t>(std::clamp<long long>(value + step * weight, 0, kHighestValue));
}

bool paletteSlotActionApplies(std::uint8_t kind, std::uint8_t slot,
                              CustomPalettes const* palettes) {
  if (palettes == nullptr || !isSlotNumber(slot)) return false;
  // Slots are numbered from 1, so slot n is stored at slots[n - 1].
  PaletteSlot const& preset = palettes->slots[slot - 1];
  bool const used = preset.used != 0;
  bool const differs = preset.ramp != palettes->working;
  switch (kind) {
    case palette_action::kLoad:
      return used && differs;
    case palette_action::kSave:
      return !used || differs;
    case palette_action::kClear:
      return used;
    default:
      return false;
  }
}

}  // namespace vastrel
