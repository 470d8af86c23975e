/*
 * Serialises Controls into a fixed 24-byte payload, three bytes per action in binding order: the
 * scancode as 16 bits little-endian, then the pad code. It reads a payload back only when the
 * whole set is usable. saveControls and loadControls wrap these encoders around the shared record
 * helpers, using the "controls" format at schema version 1. loadControls reports a payload that
 * loads but fails to decode, and leaves the caller's controls as they were.
 */
#include "game/controls_record.hpp"

#include <fmt/format.h>

#include "engine/save_store.hpp"
#include "game/controls_table.hpp"
#include "game/little_endian.hpp"
#include "game/record_loading.hpp"

namespace vastrel {
namespace {

constexpr std::uint16_t kLastScancode = 511;
constexpr std::uint8_t kLastPadCode = 29;
// Two bytes of scancode plus one of pad code. The static_assert below ties eight of these to the
// 24-byte payload.
constexpr std::size_t kEntrySize = 3;

}  // namespace

std::array<std::uint8_t, kControlsPayloadSize> encodeControls(Controls const& controls) {
  std::array<std::uint8_t, kControlsPayloadSize> bytes{};
  std::size_t cursor = 0;
  for (auto const& binding : controls.bindings) {
    // The scancode is narrowed to 16 bits; decoding accepts only 1..511 back.
    writeU16LE(bytes, cursor, static_cast<std::uint16_t>(binding.scancode));
    bytes[cursor++] = binding.padCode;
  }
  return bytes;
}

bool decodeControls(std::span<const std::uint8_t> payload, Controls& controls) {
  if (payload.size() != kControlsPayloadSize) return false;
  // Decoding goes into a local copy, and the caller's record is assigned only at the very end, so
  // every early return leaves it as it was.
  Controls decoded;
  std::size_t cursor = 0;
  for (auto& binding : decoded.bindings) {
    std::uint16_t scancode = readU16LE(payload, cursor);
    std::uint8_t padCode = payload[cursor++];
    // `< 1` refuses 0, which is the value of a default-constructed ControlBinding.
    if (scancode == kEscapeScancode || scancode < 1 || scancode > kLastScancode) return false;
    if (padCode > kLastPadCode) return false;
    binding = {scancode, padCode};
  }
  static_assert(kControlsPayloadSize == kControlActionCount * kEntrySize);
  // Each of the 28 pairs among eight entries is compared, and any repeated scancode refuses the
  // whole set. The pad codes get the same pass below.
  for (std::size_t i = 0; i < kControlActionCount; ++i) {
    for (std::size_t j = i + 1; j < kControlActionCount; ++j) {
      if (decoded.bindings[i].scancode == decoded.bindings[j].scancode) return false;
    }
  }
  for (std::size_t i = 0; i < kControlActionCount; ++i) {
    for (std::size_t j = i + 1; j < kControlActionCount; ++j) {
      if (decoded.bindings[i].padCode == decoded.bindings[j].padCode) return false;
    }
  }
  controls = decoded;
  return true;
}

namespace {

constexpr RecordFormat kControlsFormat{"controls",
                                       kControlsSchemaVersion,
                                       {},
                                       "controls save is corrupt, running with the defaults: {}"};

}  // namespace

bool saveControls(Controls const& controls, travune::SaveStore& store) {
  auto payload = encodeControls(controls);
  return writeRecordPayload(store, kControlsFormat, payload);
}

bool loadControls(travune::SaveStore& store, Controls& controls) {
  auto payload = loadRecordPayload(store, kControlsFormat);
  // When nothing loads, this returns false without touching `controls`.
  if (!payload) return false;
  if (!decodeControls(*payload, controls)) {
    // The payload read but did not form a usable set. It is reported with its byte count, and
    // `controls` is unchanged because decodeControls assigns only on success.
    reportUnreadableRecord(
        store, kControlsFormat,
        fmt::format("controls save is not a usable set ({} bytes), running with the defaults",
                    payload->size()));
    return false;
  }
  return true;
}

}  // namespace vastrel
