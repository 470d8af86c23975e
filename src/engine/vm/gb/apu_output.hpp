#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace travune::vm::gb {

// Turns the sound unit's mixed output into signed 16-bit frames at a host rate.
//
// The unit's level is a step function of the clock cycle. Each step is
// placed into the output as a band-limited step (the step response of a
// Kaiser-windowed sinc low-pass at 45 % of the output rate, 32 frames wide,
// at 1/256-frame resolution), so square waves come out without aliasing and
// the cost follows the number of level changes, not the number of cycles or
// frames. A high-pass then removes the DC the channel DACs produce, as the
// hardware's output capacitor does. Frame times follow an exact fractional
// carry, so exactly `rate` frames come out per emulated second over any run.
// The output lags the unit by the filter's half width (about 16 frames).
class ApuOutput {
 public:
  static constexpr std::uint32_t kCyclesPerSecond = 4'194'304;  // 2^22
  static constexpr std::uint32_t kMaxRate = 384'000;
  static constexpr std::size_t kTaps = 32;
  static constexpr std::size_t kRing = 64;  // frames a step may reach ahead
  static constexpr std::size_t kStateSize = 4280;

  using Callback = std::function<void(std::int16_t left, std::int16_t right)>;

  // Starts output at `rate` frames per second (0 stops it) with the filters
  // settled on the given constant level, so starting makes no click.
  // Throws std::invalid_argument above kMaxRate.
  void setRate(std::uint32_t rate, int levelLeft, int levelRight);
  std::uint32_t rate() const { return rate_; }
  bool active() const { return rate_ != 0; }
  void setCallback(Callback callback);

  // The most cycles ahead of now that a step may be placed, and so the
  // longest span the caller may fill with steps before calling advance().
  std::uint32_t maxSpan() const { return maxSpan_; }
  // Changes the level by (left, right) `offset` cycles from now (0 to maxSpan()).
  void step(std::uint32_t offset, int left, int right);
  // Moves now on by `cycles` (at most maxSpan()), emitting the frames that fall due.
  void advance(std::uint32_t cycles) {
    position_ += std::uint64_t{cycles} * rate_;
    while (position_ >= kCyclesPerSecond) {
      position_ -= kCyclesPerSecond;
      emitFrame();
    }
  }

  // The resampler and filter state, zero-padded to kStateSize bytes. A block
  // that does not fit the current rate (or is damaged) restarts the output
  // settled on the given level instead; a block that settles elsewhere is
  // moved to that level with a step.
  void save(std::span<std::uint8_t, kStateSize> out) const;
  void load(std::span<const std::uint8_t, kStateSize> in, int levelLeft, int levelRight);

 private:
  void restart(int levelLeft, int levelRight);
  void emitFrame();
  std::int64_t settled(std::size_t side) const;

  std::uint32_t rate_ = 0;
  std::uint32_t maxSpan_ = 0;
  const struct StepTable* table_ = nullptr;
  float capacitorFactor_ = 0;  // high-pass charge factor per frame

  // Running state (saved). Time within a frame period runs in units of
  // 1 / kCyclesPerSecond frame: a cycle is rate_ units, a frame period 2^22.
  std::uint64_t position_ = 0;  // units since the last frame, < kCyclesPerSecond
  std::uint32_t head_ = 0;      // slot of the next frame, at most kRing
  // Pending contributions to the coming frames, in level × 2^15, as the sum
  // and the difference of the two sides; a frame's value is the running sum
  // of its contributions. The slots past head_ hold the next kRing frames;
  // every kRing frames they move down.
  std::array<std::array<std::uint32_t, 2 * kRing>, 2> pending_{};
  std::array<std::int64_t, 2> sum_{};  // level × 2^15 at the last frame
  std::array<float, 2> capacitor_{};

  Callback callback_;
};

}  // namespace travune::vm::gb
