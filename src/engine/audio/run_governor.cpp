/*
 * Implements the 128-bit multiply-divide and the pacing arithmetic of RunGovernor. setUp validates
 * the timing and sets lead = clock × fillTarget / (rate × divisor); a 1,024,000 Hz clock, divisor
 * 1, a 3,200-frame target and 32,000 Hz give 102,400 cycles. backlog turns wall time into owed
 * cycles, and waitNs inverts that to find a sleep length.
 */
#include "engine/audio/run_governor.hpp"

#include <algorithm>
#include <stdexcept>

namespace travune {

MulDiv mulDiv128(std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t d) {
  // Cannot overflow: (2^64−1)² + (2^64−1) = 2^128 − 2^64.
  const unsigned __int128 dividend = static_cast<unsigned __int128>(a) * b + c;
  return {static_cast<std::uint64_t>(dividend / d), static_cast<std::uint64_t>(dividend % d)};
}

void RunGovernor::setUp(const std::optional<vm::BackendTiming>& timing, std::uint64_t fillTarget,
                        std::uint32_t rate, std::int64_t now) {
  const std::uint32_t timingClock = timing ? timing->clockHz : 0;
  const std::uint32_t timingDivisor = timing ? timing->clockDivisor : 0;
  if (timingClock == 0) {
    throw std::invalid_argument("RunGovernor: the machine's clock rate is zero");
  }
  if (timingDivisor == 0) {
    throw std::invalid_argument("RunGovernor: the machine's clock divisor is zero");
  }
  if (timingDivisor > kMaxDivisor) {
    throw std::invalid_argument("RunGovernor: the clock divisor overflows the owed arithmetic");
  }
  // The lead divides by rate × divisor.
  if (rate == 0) {
    throw std::invalid_argument(
        "RunGovernor: the sample rate is zero, so the lead of the fill target cannot be paced");
  }
  clock = timingClock;
  divisor = timingDivisor;
  lead = std::uint64_t{clock} * fillTarget / (std::uint64_t{rate} * divisor);
  owed = 0;
  remainder = 0;
  last = now;
}

std::uint64_t RunGovernor::backlog(std::uint64_t executed, std::int64_t now) {
  const std::int64_t elapsed = now - last;
  last = now;
  // Elapsed time of zero or less grants nothing, but last still moves to now.
  if (elapsed > 0) {
    const MulDiv grant =
        mulDiv128(clock, static_cast<std::uint64_t>(std::min(elapsed, kGrantCapNs)), remainder,
                  std::uint64_t{divisor} * kNsPerSecond);
    owed += grant.quotient;
    remainder = grant.remainder;
  }
  const std::uint64_t allowed = owed + lead;
  return executed > allowed ? executed - allowed : 0;
}

// Returns the smallest t with clock × t + remainder ≥ ahead × f, rounded up, written as (ahead−1)
// × f + (f + clock − remainder − 1) so the added term stays non-negative since remainder < f.
std::int64_t RunGovernor::waitNs(std::uint64_t executed) const {
  if (executed <= lead) return 0;
  if (owed >= executed - lead) return 0;
  const std::uint64_t ahead = executed - lead - owed;
  const std::uint64_t f = std::uint64_t{divisor} * kNsPerSecond;
  if (mulDiv128(clock, kGrantCapNs, 0, f).quotient < ahead) return kGrantCapNs;
  const std::uint64_t catchUp = mulDiv128(ahead - 1, f, f + clock - remainder - 1, clock).quotient;
  return static_cast<std::int64_t>(std::min<std::uint64_t>(kGrantCapNs, catchUp));
}

}  // namespace travune
