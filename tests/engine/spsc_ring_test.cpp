#include "engine/spsc_ring.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <thread>
#include <vector>

namespace travune {
namespace {

TEST(SpscRing, HoldsOneLessThanItsCapacity) {
  SpscRing<int> ring(8);
  for (int i = 0; i < 7; ++i) {
    EXPECT_TRUE(ring.push(i));
  }
  EXPECT_FALSE(ring.push(7));
  EXPECT_EQ(ring.fill(), 7U);

  int value = -1;
  ASSERT_TRUE(ring.pop(value));
  EXPECT_EQ(value, 0);
  EXPECT_TRUE(ring.push(7));  // the freed slot is usable again
  std::array<int, 16> out{};
  EXPECT_EQ(ring.popInto(out), 7U);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[6], 7);
  EXPECT_TRUE(ring.empty());
  EXPECT_FALSE(ring.pop(value));
}

TEST(SpscRing, PopIntoTakesNoMoreThanTheSpanAndLeavesTheRest) {
  SpscRing<int> ring(16);
  for (int i = 0; i < 10; ++i) ring.push(i);
  std::array<int, 4> out{};
  EXPECT_EQ(ring.popInto(out), 4U);
  EXPECT_EQ(out[3], 3);
  EXPECT_EQ(ring.fill(), 6U);
}

TEST(SpscRing, RefusesACapacityThatIsNotAPowerOfTwo) {
  for (std::size_t capacity : {0U, 1U, 3U, 100U}) {
    EXPECT_THROW(SpscRing<int>{capacity}, std::invalid_argument) << capacity;
  }
}

TEST(SpscRing, PowerOfTwoAboveIsStrictlyGreater) {
  EXPECT_EQ(powerOfTwoAbove(0), 1U);
  EXPECT_EQ(powerOfTwoAbove(4006), 4096U);
  EXPECT_EQ(powerOfTwoAbove(4096), 8192U);
  EXPECT_EQ(powerOfTwoAbove(12000), 16384U);
}

TEST(SpscRing, CarriesEveryValueInOrderBetweenTwoThreads) {
  constexpr std::uint32_t kCount = 200000;
  SpscRing<std::uint32_t> ring(64);
  std::thread producer([&] {
    for (std::uint32_t i = 0; i < kCount;) {
      if (ring.push(i)) ++i;
    }
  });
  std::vector<std::uint32_t> received;
  received.reserve(kCount);
  std::array<std::uint32_t, 32> chunk{};
  while (received.size() < kCount) {
    const std::size_t got = ring.popInto(chunk);
    received.insert(received.end(), chunk.begin(), chunk.begin() + got);
  }
  producer.join();
  for (std::uint32_t i = 0; i < kCount; ++i) {
    ASSERT_EQ(received[i], i);
  }
}

// A third thread (an audio runner reading the main ring, say) sees the
// consumer move on between its two loads; its reading must still never
// exceed what waited at some instant.
TEST(SpscRing, AFillReadFromAThirdThreadNeverExceedsWhatWaited) {
  constexpr std::uint32_t kCount = 1000000;
  constexpr std::size_t kMostWaiting = 256;
  SpscRing<std::uint32_t> ring(16384);
  std::atomic<bool> done{false};
  std::size_t highest = 0;
  std::thread reader([&] {
    while (!done.load()) highest = std::max(highest, ring.fill());
  });
  std::thread producer([&] {
    // The producer's own reading is exact or more, so no more than
    // kMostWaiting values ever wait.
    for (std::uint32_t i = 0; i < kCount;) {
      if (ring.fill() < kMostWaiting && ring.push(i)) ++i;
    }
  });
  std::array<std::uint32_t, 16> chunk{};
  for (std::uint32_t received = 0; received < kCount;) {
    received += static_cast<std::uint32_t>(ring.popInto(chunk));
  }
  producer.join();
  done.store(true);
  reader.join();
  EXPECT_LE(highest, kMostWaiting);
  EXPECT_TRUE(ring.empty());
}

}  // namespace
}  // namespace travune
