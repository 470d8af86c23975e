/*
 * Stores the player's ten settings bytes as a versioned "settings" record and reads them back.
 * Encoding copies each field in kFields order, and decoding walks the same order, clamping every
 * stored byte to its field's range. Saving and loading go through writeRecordPayload and
 * loadRecordPayload with kSettingsFormat. That format maps each older schema version 1 through 7
 * to appendZeroByte.
 */
#include "game/settings_record.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "engine/save_store.hpp"
#include "game/record_loading.hpp"

namespace vastrel {
namespace {

using Field = std::uint8_t Settings::*;

// Payload byte i is always the field kFields[i], so this order is the stored layout and must match
// the struct's declared order.
constexpr std::array<Field, kSettingsPayloadSize> kFields{
    &Settings::fullscreen, &Settings::windowScale,   &Settings::paletteIndex,
    &Settings::ghost,      &Settings::newModes,      &Settings::demoMusic,
    &Settings::titleStats, &Settings::customPalette, &Settings::rotation,
    &Settings::nameDigits,
};

// Clamps by payload index, which follows kFields order. Index 1 (window scale) is clamped to 1..8,
// so 0 reads as 1 and 200 as 8. Index 2 (palette) is capped at 79. Index 8 (rotation) becomes 0
// when above 4. Every other index becomes 0 or 1, so 7 reads as 1.
std::uint8_t clampStoredField(std::size_t index, std::uint8_t stored) {
  switch (index) {
    case 1:
      return static_cast<std::uint8_t>(std::clamp<int>(stored, 1, 8));
    case 2:
      return std::min<std::uint8_t>(stored, 79);
    case 8:
      return stored <= 4 ? stored : 0;
    default:
      return stored != 0 ? 1 : 0;
  }
}

}  // namespace

std::uint8_t effectivePaletteIndex(Settings const& settings) {
  // A set custom palette wins over any stored built-in index.
  if (settings.customPalette != 0) return 80;
  return std::min<std::uint8_t>(settings.paletteIndex, 79);
}

int clampWindowScale(int scale) {
  return std::clamp(scale, 1, 8);
}

std::array<std::uint8_t, kSettingsPayloadSize> encodeSettings(Settings const& settings) {
  std::array<std::uint8_t, kSettingsPayloadSize> bytes{};
  for (std::size_t i = 0; i < kFields.size(); ++i) bytes[i] = settings.*kFields[i];
  return bytes;
}

bool decodeSettings(std::span<const std::uint8_t> payload, Settings& settings) {
  // An empty or too long payload fails and leaves settings untouched. A 6-byte payload sets the
  // first six fields and keeps the caller's last four.
  if (payload.empty() || payload.size() > kSettingsPayloadSize) return false;
  for (std::size_t i = 0; i < payload.size(); ++i) {
    settings.*kFields[i] = clampStoredField(i, payload[i]);
  }
  return true;
}

std::vector<std::uint8_t> appendZeroByte(std::vector<std::uint8_t> payload) {
  payload.push_back(0);
  return payload;
}

namespace {

constexpr std::array<RecordMigration, 7> kSettingsMigrations{{
    {1, &appendZeroByte},
    {2, &appendZeroByte},
    {3, &appendZeroByte},
    {4, &appendZeroByte},
    {5, &appendZeroByte},
    {6, &appendZeroByte},
    {7, &appendZeroByte},
}};

constexpr RecordFormat kSettingsFormat{"settings", kSettingsSchemaVersion, kSettingsMigrations,
                                       "settings save is corrupt, running with the defaults: {}"};

}  // namespace

bool saveSettings(Settings const& settings, travune::SaveStore& store) {
  auto payload = encodeSettings(settings);
  return writeRecordPayload(store, kSettingsFormat, payload);
}

bool loadSettings(travune::SaveStore& store, Settings& settings) {
  auto payload = loadRecordPayload(store, kSettingsFormat);
  // Nothing came back from the store, so settings keep the caller's values.
  if (!payload) return false;
  if (!decodeSettings(*payload, settings)) {
    // Shorter payloads are accepted too, but the full record is what a
    // refusal names.
    reportUnreadableRecord(
        store, kSettingsFormat,
        fmt::format("settings save has wrong length {} (expected {}), running with the defaults",
                    payload->size(), kSettingsPayloadSize));
    // The length check runs before any field is written, so a refused payload leaves the caller's
    // settings as they were.
    return false;
  }
  return true;
}

}  // namespace vastrel
