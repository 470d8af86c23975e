/*
 * Checks the rotation record code: names shown without trailing spaces, preset lookups that
 * compare the working rotation with the used slots, and a 12800-byte payload of 100 entries of 128
 * bytes (the working rotation, then slots 0 to 98). Decoding lowers and cleans names, clears
 * flags, reads colour bytes from entry offset 8 on and refuses any other length without touching
 * the target.
 */
#include "game/rotation_records.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vastrel {
namespace {

// Gives each level a distinct first byte, base plus level, so numberedRotation(10) and
// numberedRotation(11) differ at all ten levels.
RotationRamps numberedRotation(std::uint8_t base) {
  RotationRamps ramps = kGreyRotation;
  for (std::size_t level = 0; level < ramps.size(); ++level) {
    ramps[level].colours[0][0] = static_cast<std::uint8_t>(base + level);
  }
  return ramps;
}

TEST(RotationRecords, NamesLoseTrailingSpacesOnly) {
  EXPECT_EQ(rotationName(kBlankRotationName), "");
  EXPECT_EQ(rotationName({'a', 'b', 'c', ' ', ' ', ' ', ' '}), "abc");
  EXPECT_EQ(rotationName({'a', ' ', 'c', ' ', ' ', ' ', 'z'}), "a c   z");
}

TEST(RotationRecords, PresetQueriesCompareAllTenRamps) {
  auto rotations = std::make_unique<CustomRotations>();
  EXPECT_FALSE(isWorkingRotationUnsaved(*rotations));
  rotations->working = numberedRotation(10);
  EXPECT_TRUE(isWorkingRotationUnsaved(*rotations));
  // Presets are numbered from one: slot 4 holds the working ramps, so the find below returns 5,
  // while slot 2 (preset 3) holds other ramps and only counts for next and previous.
  rotations->slots[4] = {1, kBlankRotationName, numberedRotation(10)};
  rotations->slots[2] = {1, kBlankRotationName, numberedRotation(11)};
  EXPECT_EQ(findRotationPreset(*rotations), 5);
  EXPECT_FALSE(isWorkingRotationUnsaved(*rotations));
  // Next and previous search strictly past the given number among used slots and give a false
  // result at either end; 200 lies beyond every preset.
  EXPECT_EQ(nextRotationPreset(*rotations, 0), 3);
  EXPECT_EQ(nextRotationPreset(*rotations, 3), 5);
  EXPECT_FALSE(nextRotationPreset(*rotations, 5));
  EXPECT_EQ(previousRotationPreset(*rotations, 200), 5);
  EXPECT_FALSE(previousRotationPreset(*rotations, 3));
}

TEST(RotationRecords, RoundTripsAndCleansNames) {
  auto rotations = std::make_unique<CustomRotations>();
  rotations->working = numberedRotation(1);
  rotations->working[2].flag = 1;
  rotations->slots[0] = {1, {'A', 'b', '#', '9', ' ', '.', 'z'}, numberedRotation(40)};
  rotations->slots[98] = {3, {'-', 'q', 'Q', '\x7F', ' ', ' ', ' '}, numberedRotation(90)};
  auto payload = encodeRotations(*rotations);
  ASSERT_EQ(payload.size(), 12800u);
  EXPECT_EQ(payload[0], 1);
  EXPECT_EQ(payload[1], ' ');
  EXPECT_EQ(payload[8], 1);      // working level 0, red of colour 0
  EXPECT_EQ(payload[128], 1);    // slot 1 used
  EXPECT_EQ(payload[129], 'A');  // names are stored as held
  // Slot 98 is entry 99; its used byte is written as held, 3, but reads back as 1.
  EXPECT_EQ(payload[99 * 128], 3);

  std::fill(payload.begin(), payload.begin() + 8, 0xEE);  // not examined
  auto decoded = std::make_unique<CustomRotations>();
  ASSERT_TRUE(decodeRotations(payload, *decoded));
  auto expectedWorking = numberedRotation(1);
  EXPECT_EQ(decoded->working, expectedWorking);  // flags come back clear
  EXPECT_EQ(decoded->slots[0].used, 1);
  // Upper case is lowered and '#' becomes a space, while digits, '.', '-' and spaces pass; the DEL
  // byte in slot 98 also becomes a space.
  EXPECT_EQ(decoded->slots[0].name, (RotationName{'a', 'b', ' ', '9', ' ', '.', 'z'}));
  EXPECT_EQ(decoded->slots[0].ramps, numberedRotation(40));
  EXPECT_EQ(decoded->slots[98].used, 1);
  EXPECT_EQ(decoded->slots[98].name, (RotationName{'-', 'q', 'q', ' ', ' ', ' ', ' '}));
  EXPECT_EQ(decoded->slots[50], RotationSlot{});
}

TEST(RotationRecords, DecodeRotationRampsReadsBytesEightOnward) {
  std::array<std::uint8_t, kRotationEntrySize> entry{};
  for (std::size_t i = 0; i < entry.size(); ++i) entry[i] = static_cast<std::uint8_t>(i);
  auto ramps = decodeRotationRamps(entry);
  // Each colour takes three payload bytes and gets 0xFF as its fourth: level 9 colour 3 starts at
  // 8 + (9 * 4 + 3) * 3 = 125.
  EXPECT_EQ(ramps[0].colours[0], (std::array<std::uint8_t, 4>{8, 9, 10, 0xFF}));
  EXPECT_EQ(ramps[9].colours[3], (std::array<std::uint8_t, 4>{125, 126, 127, 0xFF}));
  EXPECT_EQ(ramps[9].flag, 0);
}

TEST(RotationRecords, RefusesWrongLengthsKeepingTheRecord) {
  auto rotations = std::make_unique<CustomRotations>();
  rotations->slots[0].used = 1;
  EXPECT_FALSE(decodeRotations(std::vector<std::uint8_t>(12801, 0), *rotations));
  EXPECT_FALSE(decodeRotations(std::vector<std::uint8_t>(12799, 0), *rotations));
  EXPECT_EQ(rotations->slots[0].used, 1);
}

}  // namespace
}  // namespace vastrel
