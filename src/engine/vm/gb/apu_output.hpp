#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace travune::vm::gb {

// Turns the sound unit's mixed output, given as integrals of the stereo level
// over spans of clock cycles, into signed 16-bit frames at a host rate.
//
// The cycles are first averaged into bins at four times the output rate (a
// box filter, exact to the cycle), then a Kaiser-windowed sinc low-pass
// decimates the bins to the output rate so square waves do not alias, and a
// high-pass removes the DC the channel DACs produce, as the hardware's output
// capacitor does. Bin boundaries sit at their exact fractional times, so
// exactly `rate` frames come out per emulated second over any run and the
// bins carry no timing jitter.
class ApuOutput {
 public:
  static constexpr std::uint32_t kCyclesPerSecond = 4'194'304;
  static constexpr std::uint32_t kMaxRate = 384'000;
  static constexpr std::uint32_t kBinsPerFrame = 4;
  static constexpr std::size_t kTaps = 96;
  static constexpr std::size_t kStateSize = 4280;

  using Callback = std::function<void(std::int16_t left, std::int16_t right)>;

  // Starts output at `rate` frames per second (0 stops it) with the filters
  // settled on the given constant level, so starting makes no click.
  // Throws std::invalid_argument above kMaxRate.
  void setRate(std::uint32_t rate, int levelLeft, int levelRight);
  std::uint32_t rate() const { return rate_; }
  bool active() const { return rate_ != 0; }
  void setCallback(Callback callback);

  // Whole cycles before the current bin ends. At 0 the next cycle straddles
  // the bin's end and goes to addStraddling() instead of add().
  std::uint32_t cyclesLeftInBin() const { return binLeft_; }
  // Adds a span of `cycles` (1 to cyclesLeftInBin()) whose level integrals are
  // `left` and `right`; a bin that fills up is filtered and may emit a frame.
  void add(std::int64_t left, std::int64_t right, std::uint32_t cycles) {
    binLeft_ -= cycles;
    accLeft_ += left * binRate_;
    accRight_ += right * binRate_;
    if (binLeft_ == 0 && binFraction_ == 0) {
      finishBin();
      startBin(kCyclesPerSecond);
    }
  }
  // Adds the one cycle in which the current bin ends, at the given levels;
  // the cycle is shared between the two bins by where the boundary falls.
  void addStraddling(int left, int right);

  // The resampler and filter state, zero-padded to kStateSize bytes. A block
  // that does not fit the current rate (or is damaged) restarts the output
  // settled on the given level instead.
  void save(std::span<std::uint8_t, kStateSize> out) const;
  void load(std::span<const std::uint8_t, kStateSize> in, int levelLeft, int levelRight);

 private:
  void restart(int levelLeft, int levelRight);
  void startBin(std::uint32_t units);
  void finishBin();
  void emitFrame();

  std::uint32_t rate_ = 0;
  std::uint32_t binRate_ = 0;  // rate_ × kBinsPerFrame
  float capacitorFactor_ = 0;  // high-pass charge factor per frame

  // Running state (saved). Within a bin, time is counted in units of
  // 1 / binRate_ cycle, so every bin is exactly kCyclesPerSecond units long
  // and its boundaries fall where they ideally should, between cycles or not.
  std::uint32_t binLeft_ = 0;                // whole cycles before the boundary's cycle
  std::uint32_t binFraction_ = 0;            // units of the boundary's cycle still in this bin
  std::uint32_t binPhase_ = 0;               // bins since the last frame
  std::int64_t accLeft_ = 0, accRight_ = 0;  // level × units in this bin
  std::uint32_t historyPos_ = 0;
  float capacitorLeft_ = 0, capacitorRight_ = 0;
  // The last kTaps bins as left/right pairs, stored twice so the newest kTaps
  // are always contiguous.
  std::array<float, 4 * kTaps> history_{};
  std::array<float, 2 * kTaps> kernel_{};  // each tap twice, for the pairs

  Callback callback_;
};

}  // namespace travune::vm::gb
