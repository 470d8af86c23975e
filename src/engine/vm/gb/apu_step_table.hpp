#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace travune::vm::gb {

// The band-limited step the sound output places for each level change: for a
// change at fraction `phase / kPhases` of a frame period before a frame, the
// contributions of a unit step to that frame and the kTaps - 1 after it, in
// units of 2^-15. Each row sums to exactly 2^15, so steps add up without drift.
struct StepTable {
  static constexpr std::size_t kTaps = 32;
  static constexpr std::size_t kPhaseBits = 8;
  static constexpr std::size_t kPhases = std::size_t{1} << kPhaseBits;
  static constexpr std::int32_t kUnit = 1 << 15;

  std::array<std::array<std::int16_t, kTaps>, kPhases> rows{};
};

// Built once, on first use, and never changed afterwards.
const StepTable& stepTable();

}  // namespace travune::vm::gb
