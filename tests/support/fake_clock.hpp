#pragma once

#include <cstdint>

#include "engine/clock.hpp"

namespace vastrel::test {

// A clock that moves only when told to.
class FakeClock final : public travune::Clock {
 public:
  explicit FakeClock(std::int64_t startNs = 0) : nowNs_(startNs) {}

  std::int64_t now() override { return nowNs_; }
  void set(std::int64_t nowNs) { nowNs_ = nowNs; }
  void advance(std::int64_t deltaNs) { nowNs_ += deltaNs; }

 private:
  std::int64_t nowNs_;
};

}  // namespace vastrel::test
