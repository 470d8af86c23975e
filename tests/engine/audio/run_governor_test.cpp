/*
 * Tests of RunGovernor, which paces a machine against wall time, and of mulDiv128, the 128-bit
 * helper behind its arithmetic. setUp takes the backend's clock, divisor and quantum, a fill
 * target in frames and a sample rate. backlog(executed, now) adds cycles owed for the time
 * elapsed, carrying the fractional cycle forward, and returns how far executed exceeds owed plus
 * lead. waitNs turns an excess into nanoseconds, rounded up and capped at 250 ms.
 */
#include "engine/audio/run_governor.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace travune {
namespace {

constexpr std::int64_t kMs = 1'000'000;

// mulDiv128(a, b, c, d) gives the quotient and remainder of (a*b + c) / d. For example, 7*6 + 1 =
// 43, and 43 / 4 is 10 remainder 3.
TEST(MulDiv128, KeepsTheWholeProductBeforeDividing) {
  const struct {
    std::uint64_t a, b, c, d;
    MulDiv expected;
  } cases[] = {
      {7, 6, 1, 4, {10, 3}},
      {1ULL << 63, 4, 5, 8, {1ULL << 62, 5}},
      {~0ULL, ~0ULL, 5, ~0ULL, {~0ULL, 5}},  // (2^64-1)^2 + 5 over 2^64-1
      {4194304, 1'000'000, 0, 1'000'000'000, {4194, 304'000'000}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mulDiv128(c.a, c.b, c.c, c.d), c.expected) << c.a << " " << c.b;
  }
}

RunGovernor gameBoyGovernor() {
  RunGovernor governor;
  governor.setUp(vm::BackendTiming{4194304, 1, 70224}, 2400, 48000, 0);
  return governor;
}

TEST(RunGovernor, LeadsByTheCyclesOfTheFillTarget) {
  const RunGovernor governor = gameBoyGovernor();
  // 4194304 * 2400 / 48000 = 209715.2, truncated to 209715.
  EXPECT_EQ(governor.lead, 209715U);
  EXPECT_EQ(governor.owed, 0U);
}

TEST(RunGovernor, CarriesTheFractionOfEveryGrant) {
  RunGovernor governor = gameBoyGovernor();
  // Each millisecond is worth 4194.304 cycles. The carried fraction grows through 0.304, 0.608 and
  // 0.912, then reaches 1.216, which grants one extra cycle and leaves 0.216.
  const std::uint64_t grants[] = {4194, 4194, 4194, 4195};
  const std::uint64_t remainders[] = {304'000'000, 608'000'000, 912'000'000, 216'000'000};
  std::uint64_t owed = 0;
  for (int ms = 1; ms <= 4; ++ms) {
    governor.backlog(0, ms * kMs);
    owed += grants[ms - 1];
    EXPECT_EQ(governor.owed, owed) << ms;
    EXPECT_EQ(governor.remainder, remainders[ms - 1]) << ms;
  }
  governor.backlog(0, 4 * kMs);  // no time passed: no grant
  EXPECT_EQ(governor.owed, owed);
}

TEST(RunGovernor, GrantsAtMost250MsPerEvaluation) {
  RunGovernor governor = gameBoyGovernor();
  // 2000 ms is cut to 250 ms, which is 4194304 / 4 = 1048576 cycles.
  governor.backlog(0, 2000 * kMs);
  EXPECT_EQ(governor.owed, 1048576U);
  governor.backlog(0, 1000 * kMs);  // time going backwards grants nothing
  EXPECT_EQ(governor.owed, 1048576U);
}

TEST(RunGovernor, TheBacklogIsWhatRanBeyondOwedAndLead) {
  RunGovernor governor = gameBoyGovernor();
  governor.backlog(0, 1 * kMs);
  const std::uint64_t allowed = governor.owed + governor.lead;
  // At exactly owed plus lead the backlog is zero; one cycle past that it is one.
  EXPECT_EQ(governor.backlog(allowed, 1 * kMs), 0U) << "the runner ticks";
  EXPECT_EQ(governor.backlog(allowed + 1, 1 * kMs), 1U) << "the runner waits";
  EXPECT_EQ(governor.backlog(0, 1 * kMs), 0U);
}

TEST(RunGovernor, WaitsUntilTheGrantsCatchUp) {
  const RunGovernor governor = gameBoyGovernor();
  EXPECT_EQ(governor.waitNs(governor.lead), 0) << "not past the lead";
  // 4195 cycles past the lead take ceil(4195e9 / 4194304) ns, just over 1 ms. 1048577 cycles is
  // more than 250 ms of clock, so the wait is capped.
  EXPECT_EQ(governor.waitNs(governor.lead + 4195),
            static_cast<std::int64_t>((4195ULL * 1'000'000'000ULL + 4194303) / 4194304))
      << "just over 1 ms";
  EXPECT_EQ(governor.waitNs(governor.lead + 1048577), 250 * kMs) << "more than 250 ms ahead";

  RunGovernor owing = gameBoyGovernor();
  owing.backlog(0, 1 * kMs);  // owed 4194, remainder 0.304 cycle
  EXPECT_EQ(owing.waitNs(owing.lead + 4194), 0);
  // One cycle ahead: the 0.696 cycle still to come takes ceil(0.696e9 / clock) ns.
  EXPECT_EQ(owing.waitNs(owing.lead + 4195),
            static_cast<std::int64_t>((1'000'000'000ULL - 304'000'000ULL + 4194303) / 4194304));
}

// Bad timing is refused before any arithmetic: a zero or missing clock rate, a zero divisor, a
// divisor too large for the owed arithmetic, or a zero sample rate. The two divisor cases mark
// where the overflow limit lies.
TEST(RunGovernor, RefusesTimingItCannotPaceBeforeAnyArithmetic) {
  const struct {
    std::optional<vm::BackendTiming> timing;
    std::uint32_t rate;
    const char* message;  // empty: accepted
  } cases[] = {
      {vm::BackendTiming{4194304, 18014398, 1}, 48000, ""},
      {vm::BackendTiming{4194304, 18014399, 1}, 48000,
       "RunGovernor: the clock divisor overflows the owed arithmetic"},
      {vm::BackendTiming{0, 0, 1}, 48000, "RunGovernor: the machine's clock rate is zero"},
      {std::nullopt, 48000, "RunGovernor: the machine's clock rate is zero"},
      {vm::BackendTiming{4194304, 0, 1}, 48000, "RunGovernor: the machine's clock divisor is zero"},
      {vm::BackendTiming{4194304, 1, 1}, 0,
       "RunGovernor: the sample rate is zero, so the lead of the fill target cannot be paced"},
  };
  for (const auto& c : cases) {
    RunGovernor governor;
    try {
      // The fill target is a twentieth of the rate (2400 frames at 48000), so a zero rate also
      // gives a zero fill target.
      governor.setUp(c.timing, c.rate / 20, c.rate, 0);
      EXPECT_STREQ(c.message, "") << "accepted";
    } catch (const std::invalid_argument& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace travune
