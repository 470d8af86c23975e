/*
 * Reads the standard library's steady clock and returns its time since epoch in whole nanoseconds.
 */
#include "engine/clock.hpp"

#include <chrono>

namespace travune {

std::int64_t SteadyClock::now() {
  const auto sinceEpoch = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch).count();
}

}  // namespace travune
