/*
 * Turns the 36 achievement records into a flat 324-byte payload and back, and stores or loads that
 * payload through the save store under the achievements record format. Saving encodes the records
 * and hands the bytes to writeRecordPayload; loading fetches the payload, decodes it, and reports
 * a length mismatch as an unreadable record.
 */
#include "game/achievement_records.hpp"

#include <fmt/format.h>

#include "engine/save_store.hpp"
#include "game/little_endian.hpp"
#include "game/record_loading.hpp"

namespace vastrel {

std::vector<std::uint8_t> encodeAchievements(AchievementState const& achievements) {
  // Each entry takes 9 bytes: the earned byte, then date and seconds as 32-bit little-endian
  // values, so the padding bytes never reach the payload.
  std::vector<std::uint8_t> payload(kAchievementsPayloadSize, 0);
  std::size_t cursor = 0;
  for (auto const& record : achievements.records) {
    payload[cursor++] = record.earned;
    writeU32LE(payload, cursor, static_cast<std::uint32_t>(record.date));
    writeU32LE(payload, cursor, static_cast<std::uint32_t>(record.seconds));
  }
  return payload;
}

bool decodeAchievements(std::span<const std::uint8_t> payload, AchievementState& achievements) {
  // The length is checked before any record is touched, so a rejected payload leaves the state as
  // it was.
  if (payload.size() != kAchievementsPayloadSize) return false;
  std::size_t cursor = 0;
  for (auto& record : achievements.records) {
    record.earned = payload[cursor++] != 0 ? 1 : 0;
    record.date = static_cast<std::int32_t>(readU32LE(payload, cursor));
    record.seconds = static_cast<std::int32_t>(readU32LE(payload, cursor));
  }
  return true;
}

namespace {

constexpr RecordFormat kAchievementsFormat{
    "achievements",
    kAchievementsSchemaVersion,
    {},
    "achievements save is corrupt, starting the records empty: {}"};

}  // namespace

bool saveAchievements(AchievementState const& achievements, travune::SaveStore& store) {
  return writeRecordPayload(store, kAchievementsFormat, encodeAchievements(achievements));
}

bool loadAchievements(travune::SaveStore& store, AchievementState& achievements) {
  auto payload = loadRecordPayload(store, kAchievementsFormat);
  if (!payload) return false;
  if (!decodeAchievements(*payload, achievements)) {
    reportUnreadableRecord(
        store, kAchievementsFormat,
        fmt::format(
            "achievements save has wrong length {} (expected {}), starting the records empty",
            payload->size(), kAchievementsPayloadSize));
    return false;
  }
  return true;
}

}  // namespace vastrel
