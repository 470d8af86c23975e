#pragma once

#include <atomic>
#include <cstdint>

#include "engine/clock.hpp"

namespace vastrel::test {

// A clock that moves only when told to; any thread may read it while
// another moves it.
class FakeClock final : public travune::Clock {
 public:
  explicit FakeClock(std::int64_t startNs = 0) : nowNs_(startNs) {}

  std::int64_t now() override { return nowNs_.load(); }
  void set(std::int64_t nowNs) { nowNs_.store(nowNs); }
  void advance(std::int64_t deltaNs) { nowNs_.fetch_add(deltaNs); }

 private:
  std::atomic<std::int64_t> nowNs_;
};

}  // namespace vastrel::test
