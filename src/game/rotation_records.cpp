/*
 * Keeps the 99 custom rotation slots and the working rotation, and moves them to and from a
 * 12800-byte save record. Each of the record's 100 entries is 128 bytes: a used byte, seven name
 * bytes, then ten ramps of twelve RGB bytes each. Entry 0 holds the working rotation and entry s
 * holds slot s. The search helpers compare slots with the working rotation by their full ramps,
 * and the choice and editor code build on them.
 */
#include "game/rotation_records.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "engine/save_store.hpp"
#include "game/record_loading.hpp"

namespace vastrel {
namespace {

constexpr std::size_t kRampsOffset = 8;
constexpr std::size_t kStoredRampSize = 12;

char cleanNameByte(std::uint8_t byte) {
  // Upper-case letters are lowered rather than replaced, so "AB" reads back as "ab".
  if (byte >= 'A' && byte <= 'Z') return static_cast<char>(byte - 'A' + 'a');
  bool kept = (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || byte == ' ' ||
              byte == '-' || byte == '.';
  return kept ? static_cast<char>(byte) : ' ';
}

void writeEntry(std::uint8_t used, RotationName const& name, RotationRamps const& ramps,
                std::uint8_t* entry) {
  entry[0] = used;
  std::copy(name.begin(), name.end(), entry + 1);
  std::uint8_t* out = entry + kRampsOffset;
  for (auto const& ramp : ramps) {
    // Only the first three bytes of each colour, its RGB, are stored; alpha and the ramp's flag
    // are dropped and come back as 0xFF and 0 when decoded.
    for (auto const& colour : ramp.colours) out = std::copy_n(colour.begin(), 3, out);
  }
}

}  // namespace

std::optional<std::uint8_t> findRotationPreset(CustomRotations const& rotations) {
  for (std::size_t i = 0; i < rotations.slots.size(); ++i) {
    auto const& slot = rotations.slots[i];
    if (slot.used != 0 && slot.ramps == rotations.working) return static_cast<std::uint8_t>(i + 1);
  }
  return std::nullopt;
}

bool isWorkingRotationUnsaved(CustomRotations const& rotations) {
  // An all-grey working rotation counts as saved even when no slot matches it.
  return !findRotationPreset(rotations) && rotations.working != kGreyRotation;
}

std::optional<std::uint8_t> nextRotationPreset(CustomRotations const& rotations,
                                               std::uint8_t slot) {
  // Slot 0 gives the first used slot; slot 99 or above gives nothing.
  for (std::size_t s = slot + 1u; s <= rotations.slots.size(); ++s) {
    if (rotations.slots[s - 1].used != 0) return static_cast<std::uint8_t>(s);
  }
  return std::nullopt;
}

std::optional<std::uint8_t> previousRotationPreset(CustomRotations const& rotations,
                                                   std::uint8_t slot) {
  // The clamp makes any slot above 100 search from 99 down. The loop then checks slot - 1 down to
  // 1, so slot 5 checks 4, 3, 2, 1, and slot 0 or 1 finds nothing.
  std::size_t from = std::min<std::size_t>(slot, rotations.slots.size() + 1);
  for (std::size_t s = from; s-- > 1;) {
    if (rotations.slots[s - 1].used != 0) return static_cast<std::uint8_t>(s);
  }
  return std::nullopt;
}

std::string rotationName(RotationName const& name) {
  std::string text(name.begin(), name.end());
  // For an all-space name find_last_not_of gives npos, npos + 1 wraps to 0, and the whole text is
  // erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

RotationRamps decodeRotationRamps(std::span<const std::uint8_t, kRotationEntrySize> entry) {
  RotationRamps ramps;
  std::uint8_t const* in = entry.data() + kRampsOffset;
  for (auto& ramp : ramps) {
    for (auto& colour : ramp.colours) {
      std::copy_n(in, 3, colour.begin());
      colour[3] = 0xFF;
      in += 3;
    }
    ramp.flag = 0;
  }
  static_assert(kRampsOffset + kRotationLevels * kStoredRampSize == kRotationEntrySize);
  return ramps;
}

std::vector<std::uint8_t> encodeRotations(CustomRotations const& rotations) {
  std::vector<std::uint8_t> payload(kRotationsPayloadSize, 0);
  // The working entry is always written as used with a blank name; decoding ignores both of these
  // bytes in entry 0.
  writeEntry(1, kBlankRotationName, rotations.working, payload.data());
  for (std::size_t i = 0; i < rotations.slots.size(); ++i) {
    auto const& slot = rotations.slots[i];
    writeEntry(slot.used, slot.name, slot.ramps, payload.data() + (i + 1) * kRotationEntrySize);
  }
  return payload;
}

bool decodeRotations(std::span<const std::uint8_t> payload, CustomRotations& rotations) {
  if (payload.size() != kRotationsPayloadSize) return false;
  CustomRotations decoded;
  decoded.working = decodeRotationRamps(payload.first<kRotationEntrySize>());
  for (std::size_t i = 0; i < decoded.slots.size(); ++i) {
    auto entry = payload.subspan((i + 1) * kRotationEntrySize).first<kRotationEntrySize>();
    auto& slot = decoded.slots[i];
    // Any non-zero used byte is read as 1.
    slot.used = entry[0] != 0 ? 1 : 0;
    for (std::size_t c = 0; c < kRotationNameLength; ++c)
      slot.name[c] = cleanNameByte(entry[1 + c]);
    slot.ramps = decodeRotationRamps(entry);
  }
  // Only a wrong length fails, and it fails before the caller's record is touched.
  rotations = decoded;
  return true;
}

namespace {

constexpr RecordFormat kRotationsFormat{"rotations",
                                        kRotationsSchemaVersion,
                                        {},
                                        "rotations save is corrupt, running with the defaults: {}"};

}  // namespace

bool saveRotations(CustomRotations const& rotations, travune::SaveStore& store) {
  return writeRecordPayload(store, kRotationsFormat, encodeRotations(rotations));
}

bool loadRotations(travune::SaveStore& store, CustomRotations& rotations) {
  auto payload = loadRecordPayload(store, kRotationsFormat);
  if (!payload) return false;
  if (!decodeRotations(*payload, rotations)) {
    reportUnreadableRecord(
        store, kRotationsFormat,
        fmt::format("rotations save has wrong length {} (expected {}), running with the defaults",
                    payload->size(), kRotationsPayloadSize));
    return false;
  }
  return true;
}

}  // namespace vastrel
