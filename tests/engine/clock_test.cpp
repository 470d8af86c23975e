/*
 * Checks that SteadyClock counts in nanoseconds, never goes backwards, and reads the same time
 * base as std::chrono::steady_clock.
 */
#include "engine/clock.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace travune {
namespace {

TEST(SteadyClockTest, NeverGoesBackwardsAndUsesNanoseconds) {
  std::unique_ptr<Clock> clock = std::make_unique<SteadyClock>();
  std::int64_t previous = clock->now();
  for (int i = 0; i < 10000; ++i) {
    const std::int64_t current = clock->now();
    ASSERT_GE(current, previous);
    previous = current;
  }
  // Same origin and unit as the system's steady clock.
  const auto reference = std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count();
  // The last clock reading precedes the reference and the next follows it, so the two must share
  // origin and unit.
  EXPECT_LE(previous, reference);
  EXPECT_GE(clock->now(), reference);
}

}  // namespace
}  // namespace travune
