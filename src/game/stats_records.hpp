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

// One statistics row. Every counter saturates at 2^32 - 1; `longest` keeps a
// maximum instead of a sum.
struct StatsEntry {
  std::uint32_t games = 0;
  std::uint32_t seconds = 0;  // play time of those games
  std::uint32_t longest = 0;  // seconds of the longest game
  std::uint32_t drops = 0;    // pieces locked
  std::uint32_t score = 0;    // sum of final scores
  std::uint32_t lines = 0;
  std::uint32_t singles = 0;
  std::uint32_t doubles = 0;
  std::uint32_t triples = 0;
  std::uint32_t nemlors = 0;                   // four-line clears
  std::array<std::uint32_t, 7> dropsByType{};  // pieces locked per piece type 0..6

  friend bool operator==(StatsEntry const&, StatsEntry const&) = default;
};
static_assert(sizeof(StatsEntry) == 68);

inline constexpr std::size_t kStatsCounterCount = 17;

// Counter i of a row in stored order (0 games .. 9 nemlors, 10..16 the piece
// types); i must be below 17.
std::uint32_t& statsCounter(StatsEntry& entry, std::size_t index);
std::uint32_t statsCounter(StatsEntry const& entry, std::size_t index);

struct StatsTotals {
  std::uint32_t secondsPlayed = 0;            // the program's total running time
  std::array<std::uint32_t, 4> musicGames{};  // games started with music 0x1C..0x1F

  friend bool operator==(StatsTotals const&, StatsTotals const&) = default;
};

// The running game's statistics; never stored.
struct StatsTracking {
  std::uint8_t tracking = 0;
  std::uint8_t mode = 0;
  std::uint8_t level = 0;
  std::uint8_t height = 0;
  std::uint8_t hasHeight = 0;
  std::uint8_t heart = 0;
  std::array<std::uint8_t, 2> padding{};
  std::uint64_t stamp = 0;        // steady-clock ns when the game clock last ran
  std::uint64_t accumulated = 0;  // ns of play counted so far

  friend bool operator==(StatsTracking const&, StatsTracking const&) = default;
};

// The program's running time not yet credited; never stored.
struct PlayClock {
  std::uint64_t stamp = 0;
  std::uint64_t remainder = 0;  // ns below one whole second

  friend bool operator==(PlayClock const&, PlayClock const&) = default;
};

inline constexpr std::size_t kStatsRowsPerHalf = 130;
inline constexpr std::size_t kTypeARowsFirst = 0;   // level
inline constexpr std::size_t kTypeBRowsFirst = 10;  // 10 + level x 6 + height
inline constexpr std::size_t kTypeCRowsFirst = 70;  // 70 + level x 6 + rise speed
inline constexpr std::size_t kHeartRowsFirst = 130;

struct StatsState {
  std::array<StatsEntry, 2 * kStatsRowsPerHalf> rows{};
  StatsTotals totals;
  std::array<std::uint8_t, 4> padding{};
  StatsTracking tracking;
  PlayClock clock;

  friend bool operator==(StatsState const&, StatsState const&) = default;
};

inline constexpr std::size_t kStatsEntrySize = 68;
inline constexpr std::size_t kStatsTablesSize = kStatsRowsPerHalf * kStatsEntrySize;  // 8840
inline constexpr std::size_t kStatsPayloadSize = kStatsTablesSize + 20;               // 8860
inline constexpr std::size_t kHeartStatsPayloadSize = kStatsTablesSize;
inline constexpr std::uint32_t kStatsSchemaVersion = 2;
inline constexpr std::uint32_t kHeartStatsSchemaVersion = 1;

// Appends the row's seventeen counters, 68 bytes; the buffer must have room.
void encodeStatsEntry(StatsEntry const& entry, std::span<std::uint8_t> out, std::size_t& cursor);
StatsEntry decodeStatsEntry(std::span<const std::uint8_t> bytes, std::size_t& cursor);
// Reads the 130 stored rows (type B, then A, then C) into their ranges.
void decodeStatsTables(std::span<const std::uint8_t> bytes, std::size_t& cursor,
                       std::span<StatsEntry, 60> typeB, std::span<StatsEntry, 10> typeA,
                       std::span<StatsEntry, 60> typeC);

std::vector<std::uint8_t> encodeStats(StatsState const& stats);       // "stats", 8860 bytes
std::vector<std::uint8_t> encodeHeartStats(StatsState const& stats);  // "stats-heart", 8840 bytes
// Exact lengths only; a refused payload changes nothing.
bool decodeStats(std::span<const std::uint8_t> payload, StatsState& stats);
bool decodeHeartStats(std::span<const std::uint8_t> payload, StatsState& stats);

// "stats" version 1 to 2: a 5204-byte payload (rows of ten counters and the
// seconds played) gains the per-type drops and the music counters as zeros;
// any other length passes unchanged.
std::vector<std::uint8_t> migrateStatsV1(std::vector<std::uint8_t> payload);

bool saveStats(StatsState const& stats, travune::SaveStore& store);
bool saveHeartStats(StatsState const& stats, travune::SaveStore& store);
bool loadStats(travune::SaveStore& store, StatsState& stats);
bool loadHeartStats(travune::SaveStore& store, StatsState& stats);

}  // namespace vastrel
