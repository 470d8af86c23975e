/*
 * Checks the byte layout of saved statistics. A row holds 17 32-bit counters, 68 bytes, stored
 * with the 60 type B rows first, then 10 type A and 60 type C, 130 rows in 8840 bytes; the normal
 * document adds 20 bytes of totals for 8860, while the heart document holds the heart rows only.
 * Decoding refuses any other length, and migrateStatsV1 widens 40-byte version-one rows.
 */
#include "game/stats_records.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "game/little_endian.hpp"

namespace vastrel {
namespace {

StatsEntry numberedEntry(std::uint32_t base) {
  StatsEntry entry;
  for (std::size_t i = 0; i < kStatsCounterCount; ++i) {
    // Each counter gets base plus its index, so a decoded value shows which position it came from.
    statsCounter(entry, i) = base + static_cast<std::uint32_t>(i);
  }
  return entry;
}

TEST(StatsRecords, CountersFollowTheirStoredOrder) {
  StatsEntry entry = numberedEntry(100);
  EXPECT_EQ(entry.games, 100u);
  // Index 9 is nemlors and 16 the last of dropsByType; 17 is past the end and throws.
  EXPECT_EQ(entry.nemlors, 109u);
  EXPECT_EQ(entry.dropsByType[6], 116u);
  EXPECT_THROW(statsCounter(entry, 17), std::out_of_range);
}

TEST(StatsRecords, StoresTypeBRowsFirstThenTypeAThenTypeC) {
  StatsState stats;
  stats.rows[kTypeARowsFirst + 3] = numberedEntry(1000);          // A, level 3
  stats.rows[kTypeBRowsFirst + 2 * 6 + 1] = numberedEntry(2000);  // B, level 2 height 1
  stats.rows[kTypeCRowsFirst + 59] = numberedEntry(3000);         // C, level 9 rise 5
  stats.totals = {77, {1, 2, 3, 4}};
  auto payload = encodeStats(stats);
  ASSERT_EQ(payload.size(), 8860u);
  // Type B level 2 height 1 is row 2 * 6 + 1 = 13, at 13 * 68 bytes; type A follows the 60 B rows
  // and type C the 10 A rows.
  std::size_t cursor = 13 * 68;  // B row 13
  EXPECT_EQ(decodeStatsEntry(payload, cursor), numberedEntry(2000));
  cursor = (60 + 3) * 68;
  EXPECT_EQ(decodeStatsEntry(payload, cursor), numberedEntry(1000));
  cursor = (70 + 59) * 68;
  EXPECT_EQ(decodeStatsEntry(payload, cursor), numberedEntry(3000));
  // The totals follow the 130 rows: secondsPlayed at 8840, then four musicGames counters, the last
  // at 8856.
  cursor = 8840;
  EXPECT_EQ(readU32LE(payload, cursor), 77u);
  cursor = 8856;
  EXPECT_EQ(readU32LE(payload, cursor), 4u);

  StatsState decoded;
  ASSERT_TRUE(decodeStats(payload, decoded));
  EXPECT_EQ(decoded.rows, stats.rows);
  EXPECT_EQ(decoded.totals, stats.totals);
}

TEST(StatsRecords, HeartDocumentHoldsTheHeartRowsOnly) {
  StatsState stats;
  stats.rows[kHeartRowsFirst + kTypeCRowsFirst] = numberedEntry(5);
  stats.rows[kTypeCRowsFirst] = numberedEntry(9);
  auto payload = encodeHeartStats(stats);
  ASSERT_EQ(payload.size(), 8840u);
  StatsState decoded;
  ASSERT_TRUE(decodeHeartStats(payload, decoded));
  EXPECT_EQ(decoded.rows[kHeartRowsFirst + kTypeCRowsFirst], numberedEntry(5));
  EXPECT_EQ(decoded.rows[kTypeCRowsFirst], StatsEntry{});
}

TEST(StatsRecords, RefusesWrongLengthsWithoutWriting) {
  StatsState stats;
  stats.rows[0].games = 3;
  StatsState const before = stats;
  // Each decoder wants its own document length and leaves the state untouched on the other.
  EXPECT_FALSE(decodeStats(std::vector<std::uint8_t>(8840, 0), stats));
  EXPECT_FALSE(decodeHeartStats(std::vector<std::uint8_t>(8860, 0), stats));
  EXPECT_EQ(stats, before);
}

TEST(StatsRecords, VersionOneRowsGainZeroPieceAndMusicCounters) {
  // 130 rows of 10 counters, 40 bytes each, then a 4-byte secondsPlayed: 5204 bytes.
  std::vector<std::uint8_t> v1(5204, 0);
  for (std::size_t row = 0; row < 130; ++row) {
    std::size_t cursor = row * 40;
    for (std::uint32_t c = 0; c < 10; ++c)
      writeU32LE(v1, cursor, static_cast<std::uint32_t>(row * 100 + c));
  }
  std::size_t cursor = 5200;
  writeU32LE(v1, cursor, 4242);
  auto v2 = migrateStatsV1(v1);
  ASSERT_EQ(v2.size(), 8860u);
  StatsState stats;
  ASSERT_TRUE(decodeStats(v2, stats));
  StatsEntry const& bRow0 = stats.rows[kTypeBRowsFirst];
  EXPECT_EQ(bRow0.games, 0u);
  EXPECT_EQ(bRow0.nemlors, 9u);
  StatsEntry const& aRow0 = stats.rows[kTypeARowsFirst];  // stored row 60
  EXPECT_EQ(aRow0.games, 6000u);
  EXPECT_EQ(aRow0.dropsByType, (std::array<std::uint32_t, 7>{}));
  EXPECT_EQ(stats.rows[kTypeCRowsFirst + 59].lines, 12905u);
  EXPECT_EQ(stats.totals.secondsPlayed, 4242u);
  EXPECT_EQ(stats.totals.musicGames, (std::array<std::uint32_t, 4>{}));

  // A 5200-byte buffer comes back at its own length, not widened.
  EXPECT_EQ(migrateStatsV1(std::vector<std::uint8_t>(5200, 1)).size(), 5200u);
}

}  // namespace
}  // namespace vastrel
