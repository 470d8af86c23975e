/*
 * Tests of DriverSnapshot, a fixed-width row of 64-bit values that one thread publishes and
 * another copies out. A sequence counter guards the row: it is odd while a write is under way and
 * even once it completes. The first test covers width handling and the counter. The second runs a
 * writer thread against a reading loop to show that copies are never torn and never go backwards.
 */
#include "engine/audio/driver_snapshot.hpp"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace travune {
namespace {

TEST(DriverSnapshot, StartsAtZeroAndPublishesWhatFits) {
  DriverSnapshot snapshot(3);
  EXPECT_EQ(snapshot.sequence(), 0U);
  EXPECT_EQ(snapshot.read(), (std::vector<std::uint64_t>{0, 0, 0}));

  const std::array<std::uint64_t, 5> more{1, 2, 3, 4, 5};
  snapshot.publish(more);
  EXPECT_EQ(snapshot.read(), (std::vector<std::uint64_t>{1, 2, 3}));
  EXPECT_EQ(snapshot.sequence(), 2U) << "each write moves the sequence through odd to even";

  const std::array<std::uint64_t, 1> fewer{9};
  snapshot.publish(fewer);
  // A shorter row overwrites only its prefix, so the old values in later positions remain.
  EXPECT_EQ(snapshot.read(), (std::vector<std::uint64_t>{9, 2, 3}));

  snapshot.publishZeros();
  EXPECT_EQ(snapshot.read(), (std::vector<std::uint64_t>{0, 0, 0}));

  // A zero-width snapshot still advances its sequence on each publish.
  DriverSnapshot none(0);
  none.publish(fewer);
  EXPECT_EQ(none.sequence(), 2U);
  EXPECT_TRUE(none.read().empty());
}

// The writer publishes rows whose values are all equal; a torn copy would mix
// two rows.
TEST(DriverSnapshot, AReaderNeverSeesAHalfWrittenRow) {
  constexpr std::size_t kSlots = 6;
  DriverSnapshot snapshot(kSlots);
  std::atomic<bool> done{false};
  std::thread writer([&] {
    std::array<std::uint64_t, kSlots> row{};
    for (std::uint64_t round = 1; round <= 50000; ++round) {
      row.fill(round);
      snapshot.publish(row);
    }
    done.store(true);
  });
  std::uint64_t last = 0;
  std::size_t reads = 0;
  // The loop keeps reading until the writer is done and at least ten reads have been made.
  while (!done.load() || reads < 10) {
    const std::vector<std::uint64_t> copy = snapshot.read();
    ++reads;
    for (std::uint64_t value : copy) {
      ASSERT_EQ(value, copy[0]);
    }
    ASSERT_GE(copy[0], last) << "published values only move forward";
    last = copy[0];
  }
  writer.join();
  EXPECT_EQ(snapshot.read()[0], 50000U);
}

}  // namespace
}  // namespace travune
