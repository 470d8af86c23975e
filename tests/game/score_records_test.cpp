/*
 * Checks the score record code: scores as three packed BCD bytes, each 27-byte table as three
 * 3-byte scores then three 6-byte names, a 3510-byte half of 130 tables, and the two steps that
 * grow older records, 1890 to 2160 bytes and then 2160 to 3510.
 */
#include "game/score_records.hpp"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace vastrel {
namespace {

TEST(ScoreRecords, PackedBcdStoresLeastSignificantPairFirst) {
  EXPECT_EQ(encodeScoreBcd(123456), (std::array<std::uint8_t, 3>{0x56, 0x34, 0x12}));
  // A million does not fit in six digits and is stored as 999999.
  EXPECT_EQ(encodeScoreBcd(1000000), (std::array<std::uint8_t, 3>{0x99, 0x99, 0x99}));
  EXPECT_EQ(encodeScoreBcd(0), (std::array<std::uint8_t, 3>{0, 0, 0}));
  std::array<std::uint8_t, 3> stored{0x56, 0x34, 0x12};
  EXPECT_EQ(decodeScoreBcd(stored), 123456u);
}

TEST(ScoreRecords, BcdNibblesAreNotChecked) {
  std::array<std::uint8_t, 3> stored{0xFF, 0x00, 0x00};
  // 0xFF reads as 15 * 10 + 15 = 165.
  EXPECT_EQ(decodeScoreBcd(stored), 165u);
  std::array<std::uint8_t, 3> high{0x00, 0x00, 0xFA};
  EXPECT_EQ(decodeScoreBcd(high), 15u * 100000 + 10u * 10000);
}

TEST(ScoreRecords, LaysOutEachTableAsScoresThenNames) {
  HighScoreState scores;
  auto& table = scores.tables[kTypeATablesFirst + 2];  // type A, level 2
  table.entries[0] = {123456, {1, 2, 3, 4, 5, 6}, {}};
  table.entries[2] = {7, {9, 9, 9, 9, 9, 8}, {}};
  auto payload = encodeTopScores(scores.normalHalf());
  ASSERT_EQ(payload.size(), 3510u);
  // Table 62 (type A level 2) starts at 62 * 27; entry 2's score is at +6, entry 0's name at +9 to
  // +14 and entry 2's name ends at +26.
  std::size_t at = 1620 + 2 * 27;
  EXPECT_EQ(payload[at + 0], 0x56);
  EXPECT_EQ(payload[at + 2], 0x12);
  EXPECT_EQ(payload[at + 6], 0x07);
  EXPECT_EQ(payload[at + 9], 1);
  EXPECT_EQ(payload[at + 14], 6);
  EXPECT_EQ(payload[at + 26], 8);

  HighScoreState decoded;
  // Decoding into the heart half leaves the normal tables as they were.
  ASSERT_TRUE(decodeTopScores(payload, decoded.heartHalf()));
  EXPECT_EQ(decoded.tables[kHeartTablesFirst + kTypeATablesFirst + 2], table);
  EXPECT_EQ(decoded.tables[kTypeATablesFirst + 2], TopScoreTable{});
}

TEST(ScoreRecords, RefusesWrongLengthsWithoutWriting) {
  HighScoreState scores;
  scores.tables[0].entries[0].score = 5;
  EXPECT_FALSE(decodeTopScores(std::vector<std::uint8_t>(3509, 0), scores.normalHalf()));
  EXPECT_FALSE(decodeTopScores(std::vector<std::uint8_t>(3511, 0), scores.normalHalf()));
  EXPECT_EQ(scores.tables[0].entries[0].score, 5u);
}

TEST(ScoreRecords, VersionOneGrowsByTenEmptyTables) {
  std::vector<std::uint8_t> v1(1890, 0x11);
  auto v2 = growTopScoresRecord(v1);
  ASSERT_EQ(v2.size(), 2160u);
  EXPECT_EQ(v2[1889], 0x11);
  EXPECT_EQ(v2[1890], 0);
  // Any length gets the 270 zero bytes of ten tables appended.
  EXPECT_EQ(growTopScoresRecord(std::vector<std::uint8_t>(1000, 0)).size(), 1270u);
}

TEST(ScoreRecords, VersionTwoTablesBecomeRiseSpeedThreeTypeCTables) {
  std::vector<std::uint8_t> v2(2160, 0);
  for (std::size_t i = 0; i < 1890; ++i) v2[i] = 0x22;
  for (std::size_t level = 0; level < 10; ++level) {
    for (std::size_t i = 0; i < 27; ++i)
      v2[1890 + level * 27 + i] = static_cast<std::uint8_t>(level + 1);
  }
  auto v3 = restrideTopScoresRecord(v2);
  ASSERT_EQ(v3.size(), 3510u);
  EXPECT_EQ(v3[0], 0x22);
  EXPECT_EQ(v3[1889], 0x22);
  for (std::size_t level = 0; level < 10; ++level) {
    // Version two's ten extra tables move into the type C block from table 70, six rise speeds per
    // level, speed index 3: level 2 goes to table 85, bytes 2295 to 2321, and the other speeds
    // stay zero.
    std::size_t table = 70 + level * 6 + 3;
    for (std::size_t i = 0; i < 27; ++i) {
      ASSERT_EQ(v3[table * 27 + i], level + 1) << "level " << level;
    }
    EXPECT_EQ(v3[(table - 1) * 27], 0);
  }
  // Any length other than 2160 is returned unchanged.
  EXPECT_EQ(restrideTopScoresRecord(std::vector<std::uint8_t>(1270, 3)),
            std::vector<std::uint8_t>(1270, 3));
}

}  // namespace
}  // namespace vastrel
