#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "game/shade_ramp.hpp"

namespace travune {
class SaveStore;
}

namespace vastrel {

struct PaletteSlot {
  std::uint8_t used = 0;
  render::ShadeRamp ramp = render::kGreyShadeRamp;

  friend bool operator==(PaletteSlot const&, PaletteSlot const&) = default;
};

inline constexpr std::size_t kPresetSlotCount = 99;

// The palette being edited (and in use while the custom palette is chosen)
// and the 99 presets, slot s (1..99) at slots[s - 1].
struct CustomPalettes {
  render::ShadeRamp working = render::kGreyShadeRamp;
  std::array<PaletteSlot, kPresetSlotCount> slots{};

  friend bool operator==(CustomPalettes const&, CustomPalettes const&) = default;
};

// Channel 1 green, 2 blue, anything else red; colour indices above 3 read
// colour 3.
std::uint8_t shadeComponent(render::ShadeRamp const& ramp, std::uint8_t colour,
                            std::uint8_t channel);
void setShadeComponent(render::ShadeRamp& ramp, std::uint8_t colour, std::uint8_t channel,
                       std::uint8_t value);

// Slot numbers 1..99; a given slot number 0 stands before slot 1.
std::optional<std::uint8_t> findPalettePreset(CustomPalettes const& palettes);
bool isWorkingPaletteUnsaved(CustomPalettes const& palettes);
std::optional<std::uint8_t> nextPalettePreset(CustomPalettes const& palettes, std::uint8_t slot);
std::optional<std::uint8_t> previousPalettePreset(CustomPalettes const& palettes,
                                                  std::uint8_t slot);

inline constexpr std::size_t kPalettesPayloadSize = 1300;
inline constexpr std::uint32_t kPalettesSchemaVersion = 1;

std::vector<std::uint8_t> encodePalettes(CustomPalettes const& palettes);
// Exactly 1300 bytes; builds the whole record (alpha FF, flag 0) before it
// replaces the caller's.
bool decodePalettes(std::span<const std::uint8_t> payload, CustomPalettes& palettes);

bool savePalettes(CustomPalettes const& palettes, travune::SaveStore& store);
bool loadPalettes(travune::SaveStore& store, CustomPalettes& palettes);

}  // namespace vastrel
