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

struct TopScoreEntry {
  std::uint32_t score = 0;                // 0..999999
  std::array<std::uint8_t, 6> name{};     // tile codes of the name-entry wheel
  std::array<std::uint8_t, 2> padding{};  // keeps the record free of hidden bytes

  friend bool operator==(TopScoreEntry const&, TopScoreEntry const&) = default;
};

// Three entries, best first.
struct TopScoreTable {
  std::array<TopScoreEntry, 3> entries{};

  friend bool operator==(TopScoreTable const&, TopScoreTable const&) = default;
};

inline constexpr std::size_t kTablesPerHalf = 130;
inline constexpr std::size_t kTypeBTablesFirst = 0;   // level x 6 + height
inline constexpr std::size_t kTypeATablesFirst = 60;  // level
inline constexpr std::size_t kTypeCTablesFirst = 70;  // level x 6 + rise speed
inline constexpr std::size_t kHeartTablesFirst = 130;

// The top-3 tables of every mode, level and height: the normal half, then the
// heart-mode half in the same order.
struct HighScoreState {
  std::array<TopScoreTable, 2 * kTablesPerHalf> tables{};

  std::span<TopScoreTable, kTablesPerHalf> normalHalf() {
    return std::span<TopScoreTable, kTablesPerHalf>(tables.data(), kTablesPerHalf);
  }
  std::span<TopScoreTable, kTablesPerHalf> heartHalf() {
    return std::span<TopScoreTable, kTablesPerHalf>(tables.data() + kTablesPerHalf, kTablesPerHalf);
  }
  std::span<const TopScoreTable, kTablesPerHalf> normalHalf() const {
    return std::span<const TopScoreTable, kTablesPerHalf>(tables.data(), kTablesPerHalf);
  }
  std::span<const TopScoreTable, kTablesPerHalf> heartHalf() const {
    return std::span<const TopScoreTable, kTablesPerHalf>(tables.data() + kTablesPerHalf,
                                                          kTablesPerHalf);
  }

  friend bool operator==(HighScoreState const&, HighScoreState const&) = default;
};

inline constexpr std::size_t kTopScoreTableSize = 27;
inline constexpr std::size_t kTopScoresPayloadSize = kTablesPerHalf * kTopScoreTableSize;  // 3510
inline constexpr std::uint32_t kTopScoresSchemaVersion = 3;
inline constexpr std::uint32_t kHeartTopScoresSchemaVersion = 1;

// A score as three packed-BCD bytes, least significant pair first; scores
// above 999999 are stored as 999999.
std::array<std::uint8_t, 3> encodeScoreBcd(std::uint32_t score);
// Every nibble times its decimal weight, unchecked, so a nibble of 10..15
// simply counts as 10..15.
std::uint32_t decodeScoreBcd(std::span<const std::uint8_t, 3> bytes);

std::vector<std::uint8_t> encodeTopScores(std::span<const TopScoreTable, kTablesPerHalf> half);
// Accepts exactly 3510 bytes; anything else writes nothing.
bool decodeTopScores(std::span<const std::uint8_t> payload,
                     std::span<TopScoreTable, kTablesPerHalf> half);

// "topscores" version 1 to 2: ten empty tables appended, whatever the length.
std::vector<std::uint8_t> growTopScoresRecord(std::vector<std::uint8_t> payload);
// "topscores" version 2 to 3: a 2160-byte payload gets the type-C tables,
// its last ten tables becoming the rise-speed-3 tables of levels 0..9; any
// other length passes unchanged.
std::vector<std::uint8_t> restrideTopScoresRecord(std::vector<std::uint8_t> payload);

bool saveTopScores(HighScoreState const& scores, travune::SaveStore& store);
bool saveHeartTopScores(HighScoreState const& scores, travune::SaveStore& store);
bool loadTopScores(travune::SaveStore& store, HighScoreState& scores);
bool loadHeartTopScores(travune::SaveStore& store, HighScoreState& scores);

}  // namespace vastrel
