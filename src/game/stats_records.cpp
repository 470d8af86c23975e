/*
 * Stores the statistics rows and totals in the save store and reads them back, as two records: the
 * normal half with its play time and music counts, and the heart half alone. Each row is written
 * as its counters, in statsCounter's index order, as little-endian 32-bit words. Each half is
 * stored as its type-B rows, then type A, then type C, an order that encodeHalf and
 * decodeStatsTables must keep in step. Loading goes through loadRecordPayload, and version-1
 * statistics payloads are widened by migrateStatsV1 before decoding. A payload of the wrong length
 * is reported and leaves the tables as they were.
 */
#include "game/stats_records.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "engine/save_store.hpp"
#include "game/little_endian.hpp"
#include "game/record_loading.hpp"

namespace vastrel {
namespace {

// A version-1 row is ten 32-bit counters, the fields before dropsByType; the 4 bytes after the
// rows hold the seconds played.
constexpr std::size_t kVersion1RowSize = 40;
constexpr std::size_t kVersion1Size = kStatsRowsPerHalf * kVersion1RowSize + 4;  // 5204

// Fixes each counter's index, which is both its place in the stored row and the index
// mergeStatsEntry relies on, so reordering cases would scramble existing saves. Indexes from 10 up
// to kStatsCounterCount map to dropsByType[index - 10], and anything past that throws.
template <class Entry, class Counter>
Counter& counterOf(Entry& entry, std::size_t index) {
  switch (index) {
    case 0:
      return entry.games;
    case 1:
      return entry.seconds;
    case 2:
      return entry.longest;
    case 3:
      return entry.drops;
    case 4:
      return entry.score;
    case 5:
      return entry.lines;
    case 6:
      return entry.singles;
    case 7:
      return entry.doubles;
    case 8:
      return entry.triples;
    case 9:
      return entry.nemlors;
    default:
      if (index < kStatsCounterCount) return entry.dropsByType[index - 10];
      throw std::out_of_range("statsCounter: counter " + std::to_string(index) +
                              " does not exist; a statistics row has counters 0 to 16");
  }
}

// Fixed-size views of one half's type-B, A and C blocks, shared by encoding and decoding so both
// address the same rows.
template <class Half>
auto typeBRows(Half half) {
  return half.template subspan<kTypeBRowsFirst, 60>();
}
template <class Half>
auto typeARows(Half half) {
  return half.template subspan<kTypeARowsFirst, 10>();
}
template <class Half>
auto typeCRows(Half half) {
  return half.template subspan<kTypeCRowsFirst, 60>();
}

// `first` is 0 for the normal half or kHeartRowsFirst for the heart half.
std::span<const StatsEntry, kStatsRowsPerHalf> half(StatsState const& stats, std::size_t first) {
  return std::span<const StatsEntry, kStatsRowsPerHalf>(stats.rows.data() + first,
                                                        kStatsRowsPerHalf);
}
std::span<StatsEntry, kStatsRowsPerHalf> half(StatsState& stats, std::size_t first) {
  return std::span<StatsEntry, kStatsRowsPerHalf>(stats.rows.data() + first, kStatsRowsPerHalf);
}

// Stored order of one half: the type-B rows, then type A, then type C.
void encodeHalf(std::span<const StatsEntry, kStatsRowsPerHalf> rows, std::span<std::uint8_t> out,
                std::size_t& cursor) {
  for (auto const& entry : typeBRows(rows)) encodeStatsEntry(entry, out, cursor);
  for (auto const& entry : typeARows(rows)) encodeStatsEntry(entry, out, cursor);
  for (auto const& entry : typeCRows(rows)) encodeStatsEntry(entry, out, cursor);
}

}  // namespace

std::uint32_t& statsCounter(StatsEntry& entry, std::size_t index) {
  return counterOf<StatsEntry, std::uint32_t>(entry, index);
}

std::uint32_t statsCounter(StatsEntry const& entry, std::size_t index) {
  return counterOf<StatsEntry const, std::uint32_t const>(entry, index);
}

// Advances cursor by four bytes per counter; the callers size `out` before writing.
void encodeStatsEntry(StatsEntry const& entry, std::span<std::uint8_t> out, std::size_t& cursor) {
  for (std::size_t i = 0; i < kStatsCounterCount; ++i)
    writeU32LE(out, cursor, statsCounter(entry, i));
}

StatsEntry decodeStatsEntry(std::span<const std::uint8_t> bytes, std::size_t& cursor) {
  StatsEntry entry;
  for (std::size_t i = 0; i < kStatsCounterCount; ++i)
    statsCounter(entry, i) = readU32LE(bytes, cursor);
  return entry;
}

// Reads in the order encodeHalf writes; swapping the blocks here would load type-B counts into
// type-A rows.
void decodeStatsTables(std::span<const std::uint8_t> bytes, std::size_t& cursor,
                       std::span<StatsEntry, 60> typeB, std::span<StatsEntry, 10> typeA,
                       std::span<StatsEntry, 60> typeC) {
  for (auto& entry : typeB) entry = decodeStatsEntry(bytes, cursor);
  for (auto& entry : typeA) entry = decodeStatsEntry(bytes, cursor);
  for (auto& entry : typeC) entry = decodeStatsEntry(bytes, cursor);
}

std::vector<std::uint8_t> encodeStats(StatsState const& stats) {
  // Sized and zeroed up front so the writes fill fixed slots: the normal half's rows, then
  // secondsPlayed, then each musicGames count.
  std::vector<std::uint8_t> payload(kStatsPayloadSize, 0);
  std::size_t cursor = 0;
  encodeHalf(half(stats, 0), payload, cursor);
  writeU32LE(payload, cursor, stats.totals.secondsPlayed);
  for (auto count : stats.totals.musicGames) writeU32LE(payload, cursor, count);
  return payload;
}

// The heart record holds rows only; the totals live in the normal record.
std::vector<std::uint8_t> encodeHeartStats(StatsState const& stats) {
  std::vector<std::uint8_t> payload(kHeartStatsPayloadSize, 0);
  std::size_t cursor = 0;
  encodeHalf(half(stats, kHeartRowsFirst), payload, cursor);
  return payload;
}

bool decodeStats(std::span<const std::uint8_t> payload, StatsState& stats) {
  // The exact length is checked before anything is written, so a rejected payload leaves stats
  // untouched.
  if (payload.size() != kStatsPayloadSize) return false;
  std::size_t cursor = 0;
  auto rows = half(stats, 0);
  decodeStatsTables(payload, cursor, typeBRows(rows), typeARows(rows), typeCRows(rows));
  stats.totals.secondsPlayed = readU32LE(payload, cursor);
  for (auto& count : stats.totals.musicGames) count = readU32LE(payload, cursor);
  return true;
}

bool decodeHeartStats(std::span<const std::uint8_t> payload, StatsState& stats) {
  if (payload.size() != kHeartStatsPayloadSize) return false;
  std::size_t cursor = 0;
  auto rows = half(stats, kHeartRowsFirst);
  decodeStatsTables(payload, cursor, typeBRows(rows), typeARows(rows), typeCRows(rows));
  return true;
}

// Payloads of any other size pass through unchanged and meet decodeStats's length check. A
// version-1 payload has each 40-byte row padded with zeros to kStatsEntrySize, so the piece-type
// counters start at 0. Its last 4 bytes, the seconds played, are kept, and 16 zero bytes add four
// music counts of 0.
std::vector<std::uint8_t> migrateStatsV1(std::vector<std::uint8_t> payload) {
  if (payload.size() != kVersion1Size) return payload;
  std::vector<std::uint8_t> result;
  result.reserve(kStatsPayloadSize);
  for (std::size_t row = 0; row < kStatsRowsPerHalf; ++row) {
    auto from = payload.begin() + static_cast<std::ptrdiff_t>(row * kVersion1RowSize);
    result.insert(result.end(), from, from + kVersion1RowSize);
    result.insert(result.end(), kStatsEntrySize - kVersion1RowSize, 0);
  }
  result.insert(result.end(), payload.end() - 4, payload.end());
  result.insert(result.end(), 16, 0);
  return result;
}

namespace {

// Registers the step for version-1 payloads; the heart format lists none, so its payloads decode
// only at the current length.
constexpr std::array<RecordMigration, 1> kStatsMigrations{{{1, &migrateStatsV1}}};

constexpr RecordFormat kStatsFormat{"stats", kStatsSchemaVersion, kStatsMigrations,
                                    "statistics save is corrupt, starting the tables empty: {}"};

constexpr RecordFormat kHeartStatsFormat{
    "stats-heart",
    kHeartStatsSchemaVersion,
    {},
    "heart statistics save is corrupt, starting the heart tables empty: {}"};

}  // namespace

bool saveStats(StatsState const& stats, travune::SaveStore& store) {
  return writeRecordPayload(store, kStatsFormat, encodeStats(stats));
}

bool saveHeartStats(StatsState const& stats, travune::SaveStore& store) {
  return writeRecordPayload(store, kHeartStatsFormat, encodeHeartStats(stats));
}

// Returns false with no further report here when loadRecordPayload yields nothing; a payload of
// the wrong length is reported before returning false.
bool loadStats(travune::SaveStore& store, StatsState& stats) {
  auto payload = loadRecordPayload(store, kStatsFormat);
  if (!payload) return false;
  if (!decodeStats(*payload, stats)) {
    reportUnreadableRecord(
        store, kStatsFormat,
        fmt::format("statistics save has wrong length {} (expected {}), starting the tables empty",
                    payload->size(), kStatsPayloadSize));
    return false;
  }
  return true;
}

bool loadHeartStats(travune::SaveStore& store, StatsState& stats) {
  auto payload = loadRecordPayload(store, kHeartStatsFormat);
  if (!payload) return false;
  if (!decodeHeartStats(*payload, stats)) {
    reportUnreadableRecord(
        store, kHeartStatsFormat,
        fmt::format(
            "heart statistics save has wrong length {} (expected {}), starting the heart tables "
            "empty",
            payload->size(), kHeartStatsPayloadSize));
    return false;
  }
  return true;
}

}  // namespace vastrel
