#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "game/game_context.hpp"
#include "game/palette_records.hpp"
#include "game/rotation_records.hpp"
#include "game/settings_record.hpp"
#include "game/shade_ramp.hpp"

namespace vastrel {

// Palette ids the game views draw with: 0-79 the built-in ramps, then the two
// live ramps.
inline constexpr std::uint8_t kLastBuiltinPalette = 79;
inline constexpr std::uint8_t kCustomPaletteId = 80;
inline constexpr std::uint8_t kRotationPaletteId = 81;

// One of the palettes the player can choose, packed into 32 bits: bit 16
// valid, bits 8-15 the index (a built-in ramp 0-79, or a custom slot 1-99
// when bit 0 is set), bit 0 custom. A value without the valid bit is "no
// choice" and is all zero.
struct PaletteChoice {
  std::uint32_t bits = 0;

  static constexpr std::uint32_t kValidBit = 1u << 16;
  static constexpr std::uint32_t kCustomBit = 1u;

  static constexpr PaletteChoice none() { return {}; }
  static constexpr PaletteChoice builtin(std::uint8_t index) {
    return {kValidBit | std::uint32_t{index} << 8};
  }
  static constexpr PaletteChoice custom(std::uint8_t slot) {
    return {kValidBit | std::uint32_t{slot} << 8 | kCustomBit};
  }

  constexpr bool valid() const { return (bits & kValidBit) != 0; }
  constexpr bool isCustom() const { return (bits & kCustomBit) != 0; }
  constexpr std::uint8_t index() const { return static_cast<std::uint8_t>(bits >> 8); }

  friend bool operator==(PaletteChoice, PaletteChoice) = default;
};

// The palette the settings use now: the built-in index (read as at most 79),
// or with the custom palette in use the lowest used slot that holds the
// working ramp; no choice when none does or there are no custom palettes.
PaletteChoice currentPaletteChoice(Settings const& settings, CustomPalettes const* palettes);

// One step through built-in 0..79 and then the used custom slots in
// ascending order, without wrapping: forward for delta > 0 (and for 0 from a
// built-in choice), else backward. From no choice, forward gives the first
// used slot and backward built-in 79. Without custom palettes no slot is
// used. A used slot whose ramp (all seventeen bytes) a lower used slot holds
// too is passed over: the current choice names the lower one, so choosing
// the other would lead back to it.
PaletteChoice stepPaletteChoice(PaletteChoice choice, CustomPalettes const* palettes, int delta);

// The choice whose colours equal the ramp's (the flag byte is not compared):
// the first built-in ramp, else the first used custom slot, else no choice.
PaletteChoice findShadeRamp(render::ShadeRamp const& ramp, CustomPalettes const* palettes);

// Whether one step from the settings' current choice in the direction (+1
// or -1) reaches a palette; the palette screen's arrows show exactly these
// steps.
bool canStepPaletteChoice(Settings const& settings, CustomPalettes const* palettes, int direction);

// The colours a choice stands for, flag 0: built-in min(index, 79) when the
// custom bit is clear (no choice reads as built-in 0), a custom slot 1-99
// whether used or not, the grey ramp for any other custom index.
render::ShadeRamp paletteChoiceRamp(PaletteChoice choice, CustomPalettes const& palettes);

// "C" for no choice, "C05" or "C12" for a custom slot, "1" to "80" for a
// built-in palette.
std::string paletteChoiceLabel(PaletteChoice choice);

// The ten ramps of the rotation the settings choose: the built-in tables for
// 1-3, the given custom rotation for 4 (null when none is given), null for
// no rotation.
RotationRamps const* rotationPresetRamps(Settings const& settings,
                                         RotationRamps const* customRotation);

// The palette id a frame of the current state is drawn with: the live
// rotation ramp (81) in the rotation editor while Select previews it, and
// with a rotation chosen on the rotation screen while Select previews it or
// in play, top-out, game over, the type-B ending and the launch scenes;
// otherwise the settings palette (80 for the custom palette, else the
// built-in index).
std::uint8_t paletteIdForState(Settings const& settings, systems::GameContext const& ctx);

// Once a frame: the ramp the live rotation palette must show now (the
// previewed level in the two rotation screens, else the game's level mod 10)
// is passed to apply when it differs from the live ramp in any of its
// seventeen bytes. Nothing is called when there is nothing to show, which
// includes the rotation editor's preview without a custom rotation.
void levelShadeRamp(Settings const& settings, RotationRamps const* customRotation,
                    systems::GameContext const& ctx, render::ShadeRamp const& liveRamp,
                    std::function<void(render::ShadeRamp const&)> const& apply);

}  // namespace vastrel
