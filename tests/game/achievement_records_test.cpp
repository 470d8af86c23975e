/*
 * Checks the byte form of achievement records. encodeAchievements writes a fixed 324-byte payload
 * of 9 bytes per id, and decodeAchievements reads it back into an AchievementState, returning
 * false and leaving the target untouched when the length is wrong.
 */
#include "game/achievement_records.hpp"

#include <gtest/gtest.h>

namespace vastrel {
namespace {

TEST(AchievementRecords, StoresNineBytesPerIdAndReadsAnyEarnedByteAsOne) {
  AchievementState state;
  state.records[1] = {1, {}, 20261214, 3600};
  state.records[35] = {1, {}, -1, 7};
  auto payload = encodeAchievements(state);
  // 36 ids at 9 bytes each give 324 bytes. Id 1 starts at offset 9, with its earned byte first,
  // then the date from offset 10 and the seconds from offset 14, low byte first.
  ASSERT_EQ(payload.size(), 324u);
  EXPECT_EQ(payload[9], 1);
  EXPECT_EQ(payload[10], 20261214 & 0xFF);
  EXPECT_EQ(payload[14], 3600 & 0xFF);
  EXPECT_EQ(payload[15], 3600 >> 8);
  // A nonzero earned byte of 2 still decodes as 1, so the decoded state compares equal to the
  // original.
  payload[9] = 2;
  AchievementState decoded;
  ASSERT_TRUE(decodeAchievements(payload, decoded));
  EXPECT_EQ(decoded, state);
}

TEST(AchievementRecords, RefusesWrongLengthsWithoutWriting) {
  AchievementState state;
  state.records[0].earned = 1;
  EXPECT_FALSE(decodeAchievements(std::vector<std::uint8_t>(323, 0), state));
  EXPECT_FALSE(decodeAchievements(std::vector<std::uint8_t>(325, 0), state));
  EXPECT_EQ(state.records[0].earned, 1);
}

}  // namespace
}  // namespace vastrel
