#pragma once

#include <cstdint>

#include "game/palette_records.hpp"

namespace vastrel {

// The rules the palette editor and its picture share.

// The editor's rows (PaletteEditorState::row): the preset slot, the three
// preset actions, then the four shades, darkest first.
namespace palette_row {
inline constexpr std::uint8_t kSlot = 0;
inline constexpr std::uint8_t kLoad = 1;
inline constexpr std::uint8_t kSave = 2;
inline constexpr std::uint8_t kClear = 3;
inline constexpr std::uint8_t kFirstShade = 4;
inline constexpr std::uint8_t kLastShade = 7;
}  // namespace palette_row

// The question the editor asks (PaletteEditorState::question).
namespace palette_question {
inline constexpr std::uint8_t kNone = 0;
inline constexpr std::uint8_t kLoadOverUnsaved = 1;
inline constexpr std::uint8_t kReplaceSlot = 2;
inline constexpr std::uint8_t kClearSlot = 3;
}  // namespace palette_question

// The preset actions, numbered as their rows.
namespace palette_action {
inline constexpr std::uint8_t kLoad = palette_row::kLoad;
inline constexpr std::uint8_t kSave = palette_row::kSave;
inline constexpr std::uint8_t kClear = palette_row::kClear;
}  // namespace palette_action

// Whether the slot shown can move by delta and stay within 1..99; never
// without custom palettes.
bool canStepPaletteSlot(std::uint8_t slot, CustomPalettes const* palettes, int delta);

// The channel value after a step of the digit under the cursor (0 hundreds,
// 1 tens, 2 or more ones), held to 0..255.
std::uint8_t steppedShadeValue(std::uint8_t value, std::uint8_t digit, int step);

// Whether a preset action on the slot does anything: loading a used slot
// whose ramp is not the working one, saving into an empty slot or over a
// different ramp, clearing a used slot. Never for a slot outside 1..99,
// another kind, or without custom palettes. Ramps compare in all seventeen
// bytes.
bool paletteSlotActionApplies(std::uint8_t kind, std::uint8_t slot, CustomPalettes const* palettes);

}  // namespace vastrel
