/*
 * Tests SampleMemory, which places samples in a region from 0x86F8 up to a movable top (0xFFC0 by
 * default) and hands out directory indices from 8, since 0 to 7 start in use. allocate(id, size,
 * use) either returns a resident sample's place with its last use refreshed, or finds room,
 * evicting idle samples (use count 0) when space or indices run out. acquire and release move the
 * use count that protects a sample from eviction. loopIndex gives a resident sample a second
 * index, and lowerTop evicts idle samples above a new top and reports ones in use.
 */
#include "engine/audio/sample_memory.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace travune {
namespace {

// The lowest address allocate hands out; the default region is 0xFFC0 − 0x86F8 = 30920 bytes.
constexpr std::uint16_t kStart = 0x86F8;

TEST(SampleMemory, PlacesSamplesFromTheStartOfTheResidentRegionWithIndicesFrom8) {
  SampleMemory memory;
  EXPECT_EQ(memory.top(), 0xFFC0);
  for (int index = 0; index < 8; ++index) EXPECT_TRUE(memory.indexInUse(index));
  EXPECT_FALSE(memory.indexInUse(8));

  const SamplePlacement first = memory.allocate(1, 4095, 1);
  EXPECT_TRUE(first.ok);
  EXPECT_EQ(first.address, kStart);
  EXPECT_EQ(first.directoryIndex, 8);
  const SamplePlacement second = memory.allocate(2, 100, 2);
  // Placement is packed: the second sample starts right where the 4095-byte first one ends, and
  // takes the next index.
  EXPECT_EQ(second.address, kStart + 4095);
  EXPECT_EQ(second.directoryIndex, 9);

  // Already resident: the same place, only its last use moves.
  const SamplePlacement again = memory.allocate(1, 4095, 7);
  EXPECT_EQ(again.address, first.address);
  EXPECT_EQ(again.directoryIndex, first.directoryIndex);
  ASSERT_EQ(memory.entries().size(), 2U);
  EXPECT_EQ(memory.entries()[0].lastUse, 7U);
  EXPECT_TRUE(memory.find(2));
  EXPECT_FALSE(memory.find(3));
}

TEST(SampleMemory, TheWholeRegionFitsAndOneByteMoreDoesNot) {
  SampleMemory fits;
  // 30920 bytes fill the default region exactly, and 30921 are refused.
  EXPECT_TRUE(fits.allocate(1, 0xFFC0 - kStart, 1).ok);
  SampleMemory tooLong;
  EXPECT_FALSE(tooLong.allocate(1, 0xFFC0 - kStart + 1, 1).ok);
}

TEST(SampleMemory, SamplesInUseAreNeverEvicted) {
  SampleMemory memory;
  // A 200-byte region, so two 100-byte samples fill it.
  memory.setTop(kStart + 200);
  ASSERT_TRUE(memory.allocate(1, 100, 1).ok);
  ASSERT_TRUE(memory.allocate(2, 100, 2).ok);
  memory.acquire(1);
  memory.acquire(2);
  // Both samples are in use, so the 10-byte sample fails instead of evicting, and both entries
  // remain.
  EXPECT_FALSE(memory.allocate(3, 10, 3).ok);
  EXPECT_EQ(memory.entries().size(), 2U);
}

TEST(SampleMemory, EvictsTheGapWhoseNewestIdleSampleIsOldest) {
  SampleMemory memory;
  memory.setTop(kStart + 400);
  // Idle 1, in use 2, idle 3, in use 4: two gaps of 100 bytes.
  for (AudioId id = 1; id <= 4; ++id) ASSERT_TRUE(memory.allocate(id, 100, id).ok);
  memory.acquire(2);
  memory.acquire(4);
  // Sample 1's last use moves from 1 to 5, so the idle samples now stand at 5 in the first gap and
  // 3 in the second.
  memory.allocate(1, 100, 5);  // the first gap's sample is now the newer

  // No room is left, so one idle gap must go: sample 3's last use, 3, is older than sample 1's 5.
  const SamplePlacement placed = memory.allocate(5, 100, 6);
  ASSERT_TRUE(placed.ok);
  EXPECT_EQ(placed.address, kStart + 200) << "sample 3's gap";
  EXPECT_EQ(placed.directoryIndex, 10) << "sample 3's index, freed";
  EXPECT_TRUE(memory.find(1));
  EXPECT_FALSE(memory.find(3));
}

TEST(SampleMemory, RunningOutOfIndicesEvictsIdleSamples) {
  SampleMemory memory;
  // Indices 8 to 255 are 248, so this takes every one, while the 248 one-byte samples leave space
  // to spare.
  for (AudioId id = 0; id < 248; ++id) ASSERT_TRUE(memory.allocate(id, 1, id).ok);
  memory.acquire(0);  // in use: it stays
  // Index 8 stays with sample 0, which is in use, so the lowest index eviction frees is sample
  // 1's, 9.
  const SamplePlacement placed = memory.allocate(1000, 1, 1000);
  ASSERT_TRUE(placed.ok);
  EXPECT_EQ(placed.directoryIndex, 9) << "the first index the eviction freed";
  EXPECT_TRUE(memory.find(0));
  EXPECT_FALSE(memory.find(1));
}

TEST(SampleMemory, UseCountsAndLoopIndices) {
  SampleMemory memory;
  ASSERT_TRUE(memory.allocate(1, 90, 1).ok);
  // Releasing at zero leaves the count at zero.
  memory.release(1);
  EXPECT_EQ(memory.entries()[0].useCount, 0U) << "never below 0";
  memory.acquire(1);
  memory.acquire(1);
  memory.release(1);
  EXPECT_EQ(memory.entries()[0].useCount, 1U);
  memory.acquire(9);  // not resident: nothing
  memory.release(9);

  // Sample 1 holds index 8, so its loop index is the next free one, 9; asking again returns it
  // instead of taking another.
  EXPECT_EQ(memory.loopIndex(1), 9);
  EXPECT_EQ(memory.loopIndex(1), 9) << "kept";
  EXPECT_TRUE(memory.indexInUse(9));
  EXPECT_EQ(memory.loopIndex(2), 0) << "not resident";
}

TEST(SampleMemory, LoweringTheTopEvictsIdleSamplesAboveAndReportsOnesInUse) {
  SampleMemory memory;
  // With nothing resident, lowering the top reports no sample in use and still moves it.
  EXPECT_FALSE(memory.lowerTop(0xF000));
  EXPECT_EQ(memory.top(), 0xF000);
  memory.setTop(0xFFC0);

  // 0x86F8 + 4000 = 34552 + 4000 = 38552 = 0x9698; each further sample adds 4000 (0xFA0).
  ASSERT_TRUE(memory.allocate(1, 4000, 1).ok);  // up to 0x9698
  ASSERT_TRUE(memory.allocate(2, 4000, 2).ok);  // up to 0xA638
  ASSERT_TRUE(memory.allocate(3, 4000, 3).ok);  // up to 0xB5D8
  memory.acquire(2);
  // Sample 3 takes loop index 11 (8, 9 and 10 are the three samples' own) but stays idle.
  memory.loopIndex(3);
  EXPECT_TRUE(memory.anyInUseAbove(0x9000));
  // Sample 2 ends exactly at 0xA638, which does not count as above it, and sample 3's loop index
  // does not make it in use.
  EXPECT_FALSE(memory.anyInUseAbove(0xA638));

  // True because sample 2, in use, crosses 0xA000; it stays resident above the new top.
  EXPECT_TRUE(memory.lowerTop(0xA000));
  EXPECT_EQ(memory.top(), 0xA000);
  EXPECT_TRUE(memory.find(1)) << "it ends below the new top";
  EXPECT_TRUE(memory.find(2)) << "in use: it stays, and was reported";
  EXPECT_FALSE(memory.find(3)) << "idle above the top: evicted";
  EXPECT_FALSE(memory.indexInUse(10));
  EXPECT_FALSE(memory.indexInUse(11)) << "its loop index went with it";
}

}  // namespace
}  // namespace travune
