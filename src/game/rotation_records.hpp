#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "game/shade_ramp.hpp"

namespace travune {
class SaveStore;
}

namespace vastrel {

inline constexpr std::size_t kRotationLevels = 10;
inline constexpr std::size_t kRotationNameLength = 7;

using RotationRamps = std::array<render::ShadeRamp, kRotationLevels>;
using RotationName = std::array<char, kRotationNameLength>;

inline constexpr RotationRamps kGreyRotation = [] {
  RotationRamps ramps;
  ramps.fill(render::kGreyShadeRamp);
  return ramps;
}();
inline constexpr RotationName kBlankRotationName{' ', ' ', ' ', ' ', ' ', ' ', ' '};

struct RotationSlot {
  std::uint8_t used = 0;
  RotationName name = kBlankRotationName;  // space-padded, no terminator
  RotationRamps ramps = kGreyRotation;

  friend bool operator==(RotationSlot const&, RotationSlot const&) = default;
};

// The rotation being edited (one ramp per level 0..9; in use while settings
// choose rotation 4) and the 99 presets, slot s (1..99) at slots[s - 1].
struct CustomRotations {
  RotationRamps working = kGreyRotation;
  std::array<RotationSlot, 99> slots{};

  friend bool operator==(CustomRotations const&, CustomRotations const&) = default;
};

std::optional<std::uint8_t> findRotationPreset(CustomRotations const& rotations);
bool isWorkingRotationUnsaved(CustomRotations const& rotations);
std::optional<std::uint8_t> nextRotationPreset(CustomRotations const& rotations, std::uint8_t slot);
std::optional<std::uint8_t> previousRotationPreset(CustomRotations const& rotations,
                                                   std::uint8_t slot);

// The name without its trailing spaces.
std::string rotationName(RotationName const& name);

inline constexpr std::size_t kRotationEntrySize = 128;
inline constexpr std::size_t kRotationsPayloadSize = 100 * kRotationEntrySize;  // 12800
inline constexpr std::uint32_t kRotationsSchemaVersion = 1;

// The ten ramps of one stored entry (bytes 8..127), alpha FF and flag 0.
RotationRamps decodeRotationRamps(std::span<const std::uint8_t, kRotationEntrySize> entry);

std::vector<std::uint8_t> encodeRotations(CustomRotations const& rotations);
// Exactly 12800 bytes; builds the whole record before it replaces the
// caller's. Name bytes are cleaned to lower-case letters, digits, space, '-'
// and '.'; upper-case letters are lowered and anything else becomes a space.
bool decodeRotations(std::span<const std::uint8_t> payload, CustomRotations& rotations);

bool saveRotations(CustomRotations const& rotations, travune::SaveStore& store);
bool loadRotations(travune::SaveStore& store, CustomRotations& rotations);

}  // namespace vastrel
