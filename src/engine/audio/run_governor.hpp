#pragma once

#include <cstdint>
#include <optional>

#include "engine/vm/vm_backend.hpp"

namespace travune {

struct MulDiv {
  std::uint64_t quotient = 0;
  std::uint64_t remainder = 0;

  friend bool operator==(const MulDiv&, const MulDiv&) = default;
};

// (a × b + c) / d with a 128-bit intermediate: the quotient's low 64 bits
// and the remainder.
MulDiv mulDiv128(std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t d);

// Paces a machine that nothing else throttles against wall time: it is
// granted clock / divisor cycles for every second that passes (the fraction
// carried exactly, at most 250 ms per evaluation) and may run ahead of the
// grants only by `lead` cycles, those of the audio system's fill target.
// Set up on the owner's thread, then used only on the machine's runner
// thread.
struct RunGovernor {
  static constexpr std::int64_t kGrantCapNs = 250'000'000;
  static constexpr std::uint64_t kNsPerSecond = 1'000'000'000;
  // The largest divisor whose product with 10^9 stays below 2^54.
  static constexpr std::uint32_t kMaxDivisor = 18014398;

  std::uint32_t clock = 0;
  std::uint32_t divisor = 0;
  std::int64_t last = 0;
  std::uint64_t owed = 0;
  // In units of 1 / (divisor × 10^9) cycle.
  std::uint64_t remainder = 0;
  std::uint64_t lead = 0;

  // Checks the timing (clock, then divisor, then the divisor's size, then
  // the rate; std::invalid_argument for each) before any arithmetic, then
  // starts granting from `now`.
  void setUp(const std::optional<vm::BackendTiming>& timing, std::uint64_t fillTarget,
             std::uint32_t rate, std::int64_t now);

  // Grants the time since the last evaluation and returns how many cycles
  // `executed` is beyond owed + lead (0 while the machine may run).
  std::uint64_t backlog(std::uint64_t executed, std::int64_t now);

  // Nanoseconds after which the grants catch up with `executed`, at most
  // 250 ms; 0 when they already have.
  std::int64_t waitNs(std::uint64_t executed) const;
};

}  // namespace travune
