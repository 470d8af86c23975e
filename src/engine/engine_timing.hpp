#pragma once

#include <cstdint>

namespace travune {

// The pacing of the game and the clock of its machines. The defaults are the
// Game Boy's frame timing: 70224 cycles of a 4194304 Hz clock last 16742706 ns.
struct EngineTiming {
  std::int64_t framePeriodNs = 16742706;
  std::uint32_t clockHz = 4194304;
  std::uint32_t cyclesPerFrame = 70224;
  std::uint32_t doubleSpeedCyclesPerFrame = 140448;
  std::uint32_t clockDivisor = 1;
  // When false a game step advances the main machine by 0 cycles.
  bool advanceMachineClock = true;

  friend bool operator==(const EngineTiming&, const EngineTiming&) = default;
};

}  // namespace travune
