#include "engine/vm/gb/apu_output.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>

#include "engine/vm/gb/apu_step_table.hpp"
#include "engine/vm/gb/state_io.hpp"

namespace travune::vm::gb {
namespace {

constexpr std::uint32_t kStateMagic = 0x4F414247;  // "GBAO"
constexpr std::uint32_t kStateVersion = 4;

static_assert(ApuOutput::kTaps == StepTable::kTaps);
static_assert(ApuOutput::kRing >= 2 * ApuOutput::kTaps);
constexpr std::uint32_t kUnitShift = 22;  // kCyclesPerSecond = 2^22
constexpr std::uint32_t kPhaseShift = kUnitShift - StepTable::kPhaseBits;

// Output samples per unit of mixed level. The mix spans ±480 (four channels
// of ±15 times a master volume of 8); a DC step of the whole mix through the
// high-pass can swing twice that, which still fits 16 bits at this gain.
constexpr float kGain = 32.0f;
constexpr float kPerUnit = 1.0f / StepTable::kUnit;

// The output capacitor of the DMG loses this fraction of its charge difference
// per clock cycle.
constexpr double kCapacitorChargePerCycle = 0.999958;

}  // namespace

void ApuOutput::setRate(std::uint32_t rate, int levelLeft, int levelRight) {
  if (rate > kMaxRate) {
    throw std::invalid_argument("setSampleRate: " + std::to_string(rate) +
                                " Hz is above the highest output rate of the sound unit (" +
                                std::to_string(kMaxRate) + " Hz).");
  }
  if (rate == rate_) return;
  rate_ = rate;
  if (rate == 0) {
    maxSpan_ = 0;
    return;
  }
  table_ = &stepTable();
  // A step placed maxSpan cycles ahead lands at most kRing - kTaps frames
  // ahead, so its taps never reach the slot of a frame not yet emitted.
  maxSpan_ =
      static_cast<std::uint32_t>((std::uint64_t{kRing - kTaps - 1} * kCyclesPerSecond) / rate);
  capacitorFactor_ = static_cast<float>(
      std::pow(kCapacitorChargePerCycle, static_cast<double>(kCyclesPerSecond) / rate));
  restart(levelLeft, levelRight);
}

void ApuOutput::setCallback(Callback callback) {
  callback_ = std::move(callback);
}

void ApuOutput::restart(int levelLeft, int levelRight) {
  position_ = 0;
  head_ = 0;
  pending_ = {};
  sum_ = {std::int64_t{levelLeft} * StepTable::kUnit, std::int64_t{levelRight} * StepTable::kUnit};
  capacitor_ = {static_cast<float>(levelLeft), static_cast<float>(levelRight)};
}

void ApuOutput::step(std::uint32_t offset, int left, int right) {
  const std::uint64_t at = position_ + std::uint64_t{offset} * rate_;
  const auto& row = table_->rows[(at >> kPhaseShift) & (StepTable::kPhases - 1)];
  const std::size_t first = head_ + static_cast<std::size_t>(at >> kUnitShift);
  // Contributions add modulo 2^32: each frame's total fits 32 bits even when
  // the terms on the way there do not. Changes fit 16 bits, so the products
  // are 16 × 16 bits, which vectorise well.
  const auto place = [&row](std::uint32_t* out, std::int16_t change) {
    for (std::size_t k = 0; k < kTaps; ++k) {
      out[k] += static_cast<std::uint32_t>(change * row[k]);
    }
  };
  // Kept as sum and difference of the sides: a centred change, the usual
  // case, touches only the sum.
  const int sum = left + right;
  const int difference = left - right;
  if (sum != 0) place(pending_[0].data() + first, static_cast<std::int16_t>(sum));
  if (difference != 0) place(pending_[1].data() + first, static_cast<std::int16_t>(difference));
}

void ApuOutput::emitFrame() {
  // Both totals are even: each is twice the contributions to one side.
  const std::int64_t sum = static_cast<std::int32_t>(pending_[0][head_]);
  const std::int64_t difference = static_cast<std::int32_t>(pending_[1][head_]);
  sum_[0] += (sum + difference) / 2;
  sum_[1] += (sum - difference) / 2;
  pending_[0][head_] = pending_[1][head_] = 0;
  if (++head_ == kRing) {
    for (auto& side : pending_) {
      std::copy(side.begin() + kRing, side.end(), side.begin());
      std::fill(side.begin() + kRing, side.end(), 0u);
    }
    head_ = 0;
  }
  const float left = static_cast<float>(sum_[0]) * kPerUnit;
  const float right = static_cast<float>(sum_[1]) * kPerUnit;
  const float outLeft = left - capacitor_[0];
  capacitor_[0] = left - outLeft * capacitorFactor_;
  const float outRight = right - capacitor_[1];
  capacitor_[1] = right - outRight * capacitorFactor_;
  if (!callback_) return;
  const auto toSample = [](float v) {
    const long s = std::lrint(v * kGain);
    return static_cast<std::int16_t>(std::clamp<long>(s, -32768, 32767));
  };
  callback_(toSample(outLeft), toSample(outRight));
}

std::int64_t ApuOutput::settled(std::size_t side) const {
  std::int64_t total = 0;
  for (std::size_t i = head_; i < 2 * kRing; ++i) {
    const std::int64_t sum = static_cast<std::int32_t>(pending_[0][i]);
    const std::int64_t difference = static_cast<std::int32_t>(pending_[1][i]);
    total += side == 0 ? (sum + difference) / 2 : (sum - difference) / 2;
  }
  return sum_[side] + total;
}

void ApuOutput::save(std::span<std::uint8_t, kStateSize> out) const {
  std::fill(out.begin(), out.end(), std::uint8_t{0});
  if (rate_ == 0) return;
  StateWriter w;
  w.value(kStateMagic);
  w.value(kStateVersion);
  w.value(rate_);
  w.value(position_);
  w.value(sum_);
  w.value(capacitor_);
  // Pending contributions from the next frame on, so the block does not
  // depend on where the slots stand.
  for (const auto& side : pending_) {
    for (std::size_t i = 0; i < kRing; ++i) w.value(side[head_ + i]);
  }
  if (w.data().size() > out.size()) {
    throw std::logic_error("ApuOutput::save: the output state outgrew its block.");
  }
  std::copy(w.data().begin(), w.data().end(), out.begin());
}

void ApuOutput::load(std::span<const std::uint8_t, kStateSize> in, int levelLeft, int levelRight) {
  if (rate_ == 0) return;
  StateReader r(in);
  const auto magic = r.value<std::uint32_t>();
  const auto version = r.value<std::uint32_t>();
  const auto rate = r.value<std::uint32_t>();
  const auto position = r.value<std::uint64_t>();
  const auto sum = r.value<std::array<std::int64_t, 2>>();
  const auto capacitor = r.value<std::array<float, 2>>();
  std::array<std::array<std::uint32_t, 2 * kRing>, 2> pending{};
  for (auto& side : pending) {
    for (std::size_t i = 0; i < kRing; ++i) side[i] = r.value<std::uint32_t>();
  }
  constexpr std::int64_t kLimit = std::int64_t{1} << 40;
  const auto sane = [](float v) { return std::isfinite(v) && std::fabs(v) < 1e6f; };
  const bool valid = magic == kStateMagic && version == kStateVersion && rate == rate_ &&
                     position < kCyclesPerSecond && sane(capacitor[0]) && sane(capacitor[1]) &&
                     sum[0] > -kLimit && sum[0] < kLimit && sum[1] > -kLimit && sum[1] < kLimit;
  if (!valid) {
    restart(levelLeft, levelRight);
    return;
  }
  position_ = position;
  sum_ = sum;
  capacitor_ = capacitor;
  pending_ = pending;
  head_ = 0;
  // Where the block would settle must be where the unit stands now.
  const std::int64_t left = std::int64_t{levelLeft} * StepTable::kUnit - settled(0);
  const std::int64_t right = std::int64_t{levelRight} * StepTable::kUnit - settled(1);
  if (left != 0 || right != 0) {
    sum_[0] += left;
    sum_[1] += right;
  }
}

}  // namespace travune::vm::gb
