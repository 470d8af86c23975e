#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace travune {
class SaveStore;
}

namespace vastrel {

// The player's settings, ten bytes in stored order. Every on/off byte holds
// 0 or 1 once decoded.
struct Settings {
  std::uint8_t fullscreen = 0;
  std::uint8_t windowScale = 4;   // 1..8
  std::uint8_t paletteIndex = 0;  // built-in palette 0..79
  std::uint8_t ghost = 0;
  std::uint8_t newModes = 0;
  std::uint8_t demoMusic = 0;
  std::uint8_t titleStats = 0;
  std::uint8_t customPalette = 0;
  std::uint8_t rotation = 0;  // 0 off, 1..3 built-in presets, 4 the custom rotation
  std::uint8_t nameDigits = 0;

  friend bool operator==(Settings const&, Settings const&) = default;
};
static_assert(sizeof(Settings) == 10);

inline constexpr std::size_t kSettingsPayloadSize = 10;
inline constexpr std::uint32_t kSettingsSchemaVersion = 8;

// The palette number in use: 80 for the custom palette, else the built-in
// index with anything above 79 read as 79.
std::uint8_t effectivePaletteIndex(Settings const& settings);

// The window scale range 1..8 applied to a stepped value.
int clampWindowScale(int scale);

std::array<std::uint8_t, kSettingsPayloadSize> encodeSettings(Settings const& settings);

// Accepts 1..10 bytes: sets that many leading fields, clamped to their
// ranges, and keeps the caller's values for the rest.
bool decodeSettings(std::span<const std::uint8_t> payload, Settings& settings);

// Every schema step of "settings" so far appended one field, stored as zero.
std::vector<std::uint8_t> appendZeroByte(std::vector<std::uint8_t> payload);

bool saveSettings(Settings const& settings, travune::SaveStore& store);
bool loadSettings(travune::SaveStore& store, Settings& settings);

}  // namespace vastrel
