#pragma once

#include <cstdint>

namespace travune {

// A monotonic time source in nanoseconds from an arbitrary fixed origin;
// successive readings never go backwards.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::int64_t now() = 0;
};

// The system's steady clock.
class SteadyClock final : public Clock {
 public:
  std::int64_t now() override;
};

}  // namespace travune
