/*
 * Palette records: reads and writes single colour components of a shade ramp, matches the working
 * palette against the 99 presets, and steps between used presets. It also packs the working ramp
 * and every slot into one fixed-size byte payload for the save store. savePalettes encodes and
 * hands the bytes to writeRecordPayload. loadPalettes fetches the payload through
 * loadRecordPayload, then decodes it and replaces the caller's record only when the length is
 * right. Only R, G and B of each colour are stored, so alpha and flag come back as fixed values
 * after a round trip.
 */
#include "game/palette_records.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "engine/save_store.hpp"
#include "game/record_loading.hpp"

namespace vastrel {
namespace {

constexpr std::size_t kStoredRampSize = 12;  // four colours as R, G, B
// The working ramp occupies bytes 1 to 12 after the leading byte, so slot entries begin at byte
// 13.
constexpr std::size_t kSlotsOffset = 1 + kStoredRampSize;
// Each slot entry is its used byte followed by its 12 ramp bytes, so 13 + 99 × 13 gives 1300,
// which is kPalettesPayloadSize.
constexpr std::size_t kSlotSize = 1 + kStoredRampSize;

std::size_t channelIndex(std::uint8_t channel) {
  // Keeps the index within R, G and B: 1 and 2 map to themselves, while 0 and any other value,
  // such as 7, map to 0.
  return channel == 1 || channel == 2 ? channel : 0;
}

}  // namespace

std::uint8_t shadeComponent(render::ShadeRamp const& ramp, std::uint8_t colour,
                            std::uint8_t channel) {
  // The colour index is clamped, so colour 9 reads the same entry as colour 3.
  return ramp.colours[std::min<std::uint8_t>(colour, 3)][channelIndex(channel)];
}

void setShadeComponent(render::ShadeRamp& ramp, std::uint8_t colour, std::uint8_t channel,
                       std::uint8_t value) {
  ramp.colours[std::min<std::uint8_t>(colour, 3)][channelIndex(channel)] = value;
}

std::optional<std::uint8_t> findPalettePreset(CustomPalettes const& palettes) {
  for (std::size_t i = 0; i < kPresetSlotCount; ++i) {
    auto const& slot = palettes.slots[i];
    // Unused slots never match, even when their ramp equals the working one. A match at slots[4]
    // returns slot number 5.
    if (slot.used != 0 && slot.ramp == palettes.working) return static_cast<std::uint8_t>(i + 1);
  }
  return std::nullopt;
}

bool isWorkingPaletteUnsaved(CustomPalettes const& palettes) {
  // The grey default working palette never counts as unsaved, even when no preset holds it.
  return !findPalettePreset(palettes) && palettes.working != render::kGreyShadeRamp;
}

std::optional<std::uint8_t> nextPalettePreset(CustomPalettes const& palettes, std::uint8_t slot) {
  // Slot 0 starts the search at slot 1. Slot 99 or more skips the loop and gives nothing.
  for (std::size_t s = slot + 1u; s <= kPresetSlotCount; ++s) {
    if (palettes.slots[s - 1].used != 0) return static_cast<std::uint8_t>(s);
  }
  return std::nullopt;
}

std::optional<std::uint8_t> previousPalettePreset(CustomPalettes const& palettes,
                                                  std::uint8_t slot) {
  // Clamping to 100 keeps slots[s - 1] in range for any slot value. For slot 200 the loop checks
  // 99 down to 1, and for slot 0 or 1 it checks nothing.
  std::size_t from = std::min<std::size_t>(slot, kPresetSlotCount + 1);
  for (std::size_t s = from; s-- > 1;) {
    if (palettes.slots[s - 1].used != 0) return static_cast<std::uint8_t>(s);
  }
  return std::nullopt;
}

namespace {

void writeStoredRamp(render::ShadeRamp const& ramp, std::uint8_t* out) {
  // Only the first three bytes of each colour are written, four colours giving the 12 stored
  // bytes.
  for (auto const& colour : ramp.colours) out = std::copy_n(colour.begin(), 3, out);
}

render::ShadeRamp readStoredRamp(std::uint8_t const* in) {
  render::ShadeRamp ramp;
  for (auto& colour : ramp.colours) {
    std::copy_n(in, 3, colour.begin());
    // Alpha is not stored, so every decoded colour comes back opaque.
    colour[3] = 0xFF;
    in += 3;
  }
  ramp.flag = 0;
  return ramp;
}

}  // namespace

std::vector<std::uint8_t> encodePalettes(CustomPalettes const& palettes) {
  std::vector<std::uint8_t> payload(kPalettesPayloadSize, 0);
  payload[0] = 1;
  writeStoredRamp(palettes.working, payload.data() + 1);
  for (std::size_t i = 0; i < kPresetSlotCount; ++i) {
    std::uint8_t* entry = payload.data() + kSlotsOffset + kSlotSize * i;
    entry[0] = palettes.slots[i].used;
    writeStoredRamp(palettes.slots[i].ramp, entry + 1);
  }
  return payload;
}

bool decodePalettes(std::span<const std::uint8_t> payload, CustomPalettes& palettes) {
  if (payload.size() != kPalettesPayloadSize) return false;
  CustomPalettes decoded;
  decoded.working = readStoredRamp(payload.data() + 1);
  for (std::size_t i = 0; i < kPresetSlotCount; ++i) {
    std::uint8_t const* entry = payload.data() + kSlotsOffset + kSlotSize * i;
    // Any nonzero used byte is normalised to 1, so re-encoding writes only 0 or 1.
    decoded.slots[i].used = entry[0] != 0 ? 1 : 0;
    decoded.slots[i].ramp = readStoredRamp(entry + 1);
  }
  palettes = decoded;
  return true;
}

namespace {

// Schema version 1 with an empty migration list. The message's one placeholder takes the store's
// error text.
constexpr RecordFormat kPalettesFormat{"palettes",
                                       kPalettesSchemaVersion,
                                       {},
                                       "palettes save is corrupt, running with the defaults: {}"};

}  // namespace

bool savePalettes(CustomPalettes const& palettes, travune::SaveStore& store) {
  return writeRecordPayload(store, kPalettesFormat, encodePalettes(palettes));
}

bool loadPalettes(travune::SaveStore& store, CustomPalettes& palettes) {
  auto payload = loadRecordPayload(store, kPalettesFormat);
  if (!payload) return false;
  // A missing or refused document was already handled inside loadRecordPayload, so only a length
  // mismatch is reported here. On either false return the caller's palettes are untouched.
  if (!decodePalettes(*payload, palettes)) {
    reportUnreadableRecord(
        store, kPalettesFormat,
        fmt::format("palettes save has wrong length {} (expected {}), running with the defaults",
                    payload->size(), kPalettesPayloadSize));
    return false;
  }
  return true;
}

}  // namespace vastrel
