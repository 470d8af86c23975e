#pragma once

#include <cstdint>
#include <string>

#include "game/palette_model.hpp"
#include "game/palette_records.hpp"
#include "game/rotation_records.hpp"
#include "game/screen_state.hpp"

namespace vastrel {

// The rotation editor's rows: the preset, its three actions, the level grid.
namespace rotation_editor_row {
inline constexpr std::uint8_t kPreset = 0;
inline constexpr std::uint8_t kLoad = 1;
inline constexpr std::uint8_t kSave = 2;
inline constexpr std::uint8_t kClear = 3;
inline constexpr std::uint8_t kLevels = 4;
}  // namespace rotation_editor_row

// The rotation editor's preset modes: the three built-in rotations, then a
// custom slot.
inline constexpr std::uint8_t kHotterPreset = 1;
inline constexpr std::uint8_t kRainbowPreset = 3;
inline constexpr std::uint8_t kCustomPreset = 4;

// The questions of the rotation editor, and what each would do on "yes".
enum class EditorQuestion : std::uint8_t {
  none = 0,
  loadOverUnsaved = 1,
  replaceSlot = 2,
  clearSlot = 3,
};

// The three stored bytes of a palette choice and the packed choice; a
// stored choice without its valid byte is no choice.
PaletteChoice unpackPaletteChoice(StoredPaletteChoice stored);
StoredPaletteChoice packPaletteChoice(PaletteChoice choice);

// The ten ramps a preset stands for: a built-in rotation for modes 1-3, the
// slot's for mode 4 with a slot 1-99; null for anything else.
RotationRamps const* rotationPresetRampsOf(RotationChoice preset, CustomRotations const& rotations);

// Whether the preset can move one step back (direction < 0) or forward
// through "hotter", "colder", "rainbow", slot 1 .. slot 99; never without a
// record.
bool canStepRotationPreset(RotationChoice preset, CustomRotations const* rotations, int direction);

// Whether load (row 1), save (row 2) or clear (row 3) would do anything for
// the preset; false for any other row and without a record.
bool rotationEditorRowEnabled(std::uint8_t row, RotationChoice preset,
                              CustomRotations const* rotations);

// "hotter", "colder", "rainbow", or a slot's name without its trailing
// spaces (its number when the name is blank); empty for anything else.
std::string rotationPresetLabel(RotationChoice preset, CustomRotations const* rotations);

// The palette a level shows: the one being picked for the level under the
// cursor, else the palette whose colours the level's ramp has.
PaletteChoice rotationLevelChoice(RotationEditorState const& state, RotationRamps const& working,
                                  CustomPalettes const* palettes, std::uint8_t level);

// Whether the palette being picked can move one step in the direction;
// false while nothing is picked.
bool canStepRotationLevelChoice(RotationEditorState const& state, CustomPalettes const* palettes,
                                int direction);

}  // namespace vastrel
