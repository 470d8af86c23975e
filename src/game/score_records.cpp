/*
 * Converts the top-score tables to and from their save records and upgrades older records. Each
 * table is 27 bytes: three scores as three-byte BCD, then three six-byte names. A payload holds
 * kTablesPerHalf such tables. The normal half uses the migrating "topscores" format and the heart
 * half its own format with no migrations.
 */
#include "game/score_records.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "engine/save_store.hpp"
#include "game/record_loading.hpp"

namespace vastrel {
namespace {

// Six BCD digits fit in three bytes, so larger scores are clamped to 999999.
constexpr std::uint32_t kMaxScore = 999999;
constexpr std::size_t kVersion1Size = 1890;  // 60 type-B and 10 type-A tables
constexpr std::size_t kVersion2Size = 2160;  // the same and ten more
// After restriding, the first 70 tables stay in place. From this offset each of ten levels gets
// six tables, and version 2's table for a level goes to the fourth of them (index 3).
constexpr std::size_t kTypeCOffset = 1890;
constexpr std::size_t kTypeCLevelStride = 6 * kTopScoreTableSize;
constexpr std::size_t kVersion2RiseSpeed = 3;

}  // namespace

// The least significant pair comes first: 123456 becomes 0x56, 0x34, 0x12, each byte holding tens
// in the high nibble and units in the low.
std::array<std::uint8_t, 3> encodeScoreBcd(std::uint32_t score) {
  score = std::min(score, kMaxScore);
  std::array<std::uint8_t, 3> bytes{};
  for (auto& byte : bytes) {
    std::uint32_t units = score % 10;
    std::uint32_t tens = (score / 10) % 10;
    byte = static_cast<std::uint8_t>(tens << 4 | units);
    score /= 100;
  }
  return bytes;
}

std::uint32_t decodeScoreBcd(std::span<const std::uint8_t, 3> bytes) {
  std::uint32_t value = 0;
  std::uint32_t weight = 1;
  for (std::uint8_t byte : bytes) {
    // Reverses the encoder: 0x56, 0x34, 0x12 sums to 56 + 3400 + 120000 = 123456.
    value += (byte & 0x0F) * weight + (byte >> 4) * weight * 10;
    weight *= 100;
  }
  return value;
}

std::vector<std::uint8_t> encodeTopScores(std::span<const TopScoreTable, kTablesPerHalf> half) {
  std::vector<std::uint8_t> payload(kTopScoresPayloadSize, 0);
  auto out = payload.begin();
  for (auto const& table : half) {
    for (auto const& entry : table.entries) {
      auto bcd = encodeScoreBcd(entry.score);
      out = std::copy(bcd.begin(), bcd.end(), out);
    }
    // Within a table all three scores come first, then all three names, matching the offsets
    // decodeTopScores reads.
    for (auto const& entry : table.entries) {
      out = std::copy(entry.name.begin(), entry.name.end(), out);
    }
  }
  return payload;
}

bool decodeTopScores(std::span<const std::uint8_t> payload,
                     std::span<TopScoreTable, kTablesPerHalf> half) {
  // The size is checked before any table is written, so a wrong length leaves the caller's scores
  // as they were.
  if (payload.size() != kTopScoresPayloadSize) return false;
  for (std::size_t t = 0; t < kTablesPerHalf; ++t) {
    auto bytes = payload.subspan(t * kTopScoreTableSize, kTopScoreTableSize);
    for (std::size_t e = 0; e < 3; ++e) {
      auto& entry = half[t].entries[e];
      entry.score = decodeScoreBcd(bytes.subspan(3 * e).first<3>());
      auto name = bytes.subspan(9 + 6 * e, 6);
      std::copy(name.begin(), name.end(), entry.name.begin());
    }
  }
  return true;
}

std::vector<std::uint8_t> growTopScoresRecord(std::vector<std::uint8_t> payload) {
  // Goes from version 1 to 2 by appending ten zero-filled tables: 1890 + 270 = 2160 bytes.
  payload.resize(payload.size() + 10 * kTopScoreTableSize, 0);
  return payload;
}

std::vector<std::uint8_t> restrideTopScoresRecord(std::vector<std::uint8_t> payload) {
  // Any size other than 2160 is passed through unchanged.
  if (payload.size() != kVersion2Size) return payload;
  std::vector<std::uint8_t> result(kTopScoresPayloadSize, 0);
  std::copy_n(payload.begin(), kVersion1Size, result.begin());
  for (std::size_t level = 0; level < 10; ++level) {
    auto from =
        payload.begin() + static_cast<std::ptrdiff_t>(kVersion1Size + level * kTopScoreTableSize);
    // Level 2's table lands at 1890 + 2 x 162 + 3 x 27 = 2295; the other five tables of each level
    // stay zero.
    std::size_t to =
        kTypeCOffset + level * kTypeCLevelStride + kVersion2RiseSpeed * kTopScoreTableSize;
    std::copy_n(from, kTopScoreTableSize, result.begin() + static_cast<std::ptrdiff_t>(to));
  }
  return result;
}

namespace {

// The grow step is paired with version 1 and the restride step with version 2.
constexpr std::array<RecordMigration, 2> kTopScoresMigrations{{
    {1, &growTopScoresRecord},
    {2, &restrideTopScoresRecord},
}};

constexpr RecordFormat kTopScoresFormat{
    "topscores", kTopScoresSchemaVersion, kTopScoresMigrations,
    "top-score save is corrupt, running with no saved scores: {}"};

constexpr RecordFormat kHeartTopScoresFormat{
    "topscores-heart",
    kHeartTopScoresSchemaVersion,
    {},
    "heart top-score save is corrupt, running with no saved heart scores: {}"};

}  // namespace

bool saveTopScores(HighScoreState const& scores, travune::SaveStore& store) {
  return writeRecordPayload(store, kTopScoresFormat, encodeTopScores(scores.normalHalf()));
}

bool saveHeartTopScores(HighScoreState const& scores, travune::SaveStore& store) {
  return writeRecordPayload(store, kHeartTopScoresFormat, encodeTopScores(scores.heartHalf()));
}

bool loadTopScores(travune::SaveStore& store, HighScoreState& scores) {
  auto payload = loadRecordPayload(store, kTopScoresFormat);
  if (!payload) return false;
  if (!decodeTopScores(*payload, scores.normalHalf())) {
    reportUnreadableRecord(
        store, kTopScoresFormat,
        fmt::format(
            "top-score save has wrong length {} (expected {}), running with no saved scores",
            payload->size(), kTopScoresPayloadSize));
    return false;
  }
  return true;
}

bool loadHeartTopScores(travune::SaveStore& store, HighScoreState& scores) {
  auto payload = loadRecordPayload(store, kHeartTopScoresFormat);
  if (!payload) return false;
  if (!decodeTopScores(*payload, scores.heartHalf())) {
    reportUnreadableRecord(
        store, kHeartTopScoresFormat,
        fmt::format(
            "heart top-score save has wrong length {} (expected {}), running with no saved heart "
            "scores",
            payload->size(), kTopScoresPayloadSize));
    return false;
  }
  return true;
}

}  // namespace vastrel
