/*
 * Answers the rotation editor's questions about a preset and its levels: which ten ramps a preset
 * means, whether it can step, which action rows would have an effect, what label it shows and
 * which palette each level displays. Built-in presets (modes 1-3) index the fixed tables at mode -
 * 1, and custom presets (mode 4) read their slot from the record. Palette choices cross between
 * stored bytes and PaletteChoice through the pack and unpack pair.
 */
#include "game/rotation_editor_model.hpp"

#include "game/rotation_presets_table.hpp"

namespace vastrel {
namespace {

constexpr std::uint8_t kFirstSlot = 1;
constexpr std::uint8_t kLastSlot = kPresetSlotCount;

bool isBuiltinPreset(RotationChoice preset) {
  return preset.mode >= kHotterPreset && preset.mode <= kRainbowPreset;
}

bool isCustomSlot(RotationChoice preset) {
  return preset.mode == kCustomPreset && preset.slot >= kFirstSlot && preset.slot <= kLastSlot;
}

RotationSlot const& slotOf(CustomRotations const& rotations, std::uint8_t slot) {
  return rotations.slots[slot - 1];
}

}  // namespace

PaletteChoice unpackPaletteChoice(StoredPaletteChoice stored) {
  // An unset valid byte wins over the other two bytes.
  if (stored.valid == 0) return PaletteChoice::none();
  return stored.custom != 0 ? PaletteChoice::custom(stored.index)
                            : PaletteChoice::builtin(stored.index);
}

StoredPaletteChoice packPaletteChoice(PaletteChoice choice) {
  return {static_cast<std::uint8_t>(choice.isCustom() ? 1 : 0), choice.index(),
          static_cast<std::uint8_t>(choice.valid() ? 1 : 0)};
}

RotationRamps const* rotationPresetRampsOf(RotationChoice preset,
                                           CustomRotations const& rotations) {
  if (isBuiltinPreset(preset)) return &rotationPresetTables[preset.mode - kHotterPreset];
  if (isCustomSlot(preset)) return &slotOf(rotations, preset.slot).ramps;
  return nullptr;
}

bool canStepRotationPreset(RotationChoice preset, CustomRotations const* rotations, int direction) {
  if (rotations == nullptr) return false;
  // A custom slot can always step back and steps forward until the last slot; a built-in can
  // always step forward, and back unless it is hotter; mode 0 never steps.
  if (preset.mode == kCustomPreset) return direction < 0 || preset.slot < kLastSlot;
  if (isBuiltinPreset(preset)) return direction >= 0 || preset.mode != kHotterPreset;
  return false;
}

bool rotationEditorRowEnabled(std::uint8_t row, RotationChoice preset,
                              CustomRotations const* rotations) {
  if (rotations == nullptr) return false;
  if (isBuiltinPreset(preset)) {
    // A built-in can only be loaded, and only when the working rotation differs from it; saving or
    // clearing needs a custom slot.
    return row == rotation_editor_row::kLoad &&
           rotations->working != rotationPresetTables[preset.mode - kHotterPreset];
  }
  if (!isCustomSlot(preset)) return false;
  RotationSlot const& slot = slotOf(*rotations, preset.slot);
  switch (row) {
    case rotation_editor_row::kLoad:
      return slot.used != 0 && slot.ramps != rotations->working;
    case rotation_editor_row::kSave:
      return true;
    case rotation_editor_row::kClear:
      return slot.used != 0;
    default:
      return false;
  }
}

std::string rotationPresetLabel(RotationChoice preset, CustomRotations const* rotations) {
  switch (preset.mode) {
    case 1:
      return "hotter";
    case 2:
      return "colder";
    case 3:
      return "rainbow";
    default:
      break;
  }
  if (!isCustomSlot(preset)) return {};
  std::string name =
      rotations != nullptr ? rotationName(slotOf(*rotations, preset.slot).name) : std::string{};
  // A slot whose name is all spaces, or any slot when there is no record, is labelled by its
  // number, for example "7".
  return name.empty() ? std::to_string(preset.slot) : name;
}

PaletteChoice rotationLevelChoice(RotationEditorState const& state, RotationRamps const& working,
                                  CustomPalettes const* palettes, std::uint8_t level) {
  if (state.picking == 1 && level == state.level) return unpackPaletteChoice(state.choice);
  // The modulo keeps the index inside the ten ramps: level 12 reads ramp 2.
  return findShadeRamp(working[level % kRotationLevels], palettes);
}

bool canStepRotationLevelChoice(RotationEditorState const& state, CustomPalettes const* palettes,
                                int direction) {
  if (state.picking == 0) return false;
  return stepPaletteChoice(unpackPaletteChoice(state.choice), palettes, direction).valid();
}

}  // namespace vastrel
