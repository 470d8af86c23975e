#include "engine/vm/gb/apu_output.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <stdexcept>
#include <string>
#include <utility>

namespace travune::vm::gb {
namespace {

constexpr std::uint32_t kStateMagic = 0x4F414247;  // "GBAO"
constexpr std::uint32_t kStateVersion = 1;

// Output samples per unit of mixed level. The mix spans ±480 (four channels
// of ±15 times a master volume of 8); a DC step of the whole mix through the
// high-pass can swing twice that, which still fits 16 bits at this gain.
constexpr float kGain = 32.0f;

// The pass band ends at 45 % of the output rate; with 96 taps and the Kaiser
// window below, what folds back under 20 kHz at 48 kHz is 60 dB down.
constexpr double kCutoff = 0.45;
constexpr double kKaiserBeta = 5.65;

// The output capacitor of the DMG loses this fraction of its charge difference
// per clock cycle.
constexpr double kCapacitorChargePerCycle = 0.999958;

double besselI0(double x) {
  double sum = 1.0;
  double term = 1.0;
  for (int k = 1; k < 40; ++k) {
    term *= (x / (2.0 * k)) * (x / (2.0 * k));
    sum += term;
    if (term < sum * 1e-17) break;
  }
  return sum;
}

class ByteWriter {
 public:
  explicit ByteWriter(std::span<std::uint8_t> out) : out_(out) {}
  template <class T>
  void put(const T& value) {
    std::memcpy(out_.data() + pos_, &value, sizeof(T));
    pos_ += sizeof(T);
  }

 private:
  std::span<std::uint8_t> out_;
  std::size_t pos_ = 0;
};

class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> in) : in_(in) {}
  template <class T>
  T get() {
    T value;
    std::memcpy(&value, in_.data() + pos_, sizeof(T));
    pos_ += sizeof(T);
    return value;
  }

 private:
  std::span<const std::uint8_t> in_;
  std::size_t pos_ = 0;
};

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
    binRate_ = 0;
    binLeft_ = binFraction_ = 0;
    return;
  }
  binRate_ = rate * kBinsPerFrame;
  capacitorFactor_ = static_cast<float>(
      std::pow(kCapacitorChargePerCycle, static_cast<double>(kCyclesPerSecond) / rate));

  const double cutoff = kCutoff * 0.5 / kBinsPerFrame;  // in cycles per bin
  const double centre = (kTaps - 1) / 2.0;
  std::array<double, kTaps> taps{};
  double sum = 0;
  for (std::size_t k = 0; k < kTaps; ++k) {
    const double x = static_cast<double>(k) - centre;
    const double arg = 2.0 * std::numbers::pi * cutoff * x;
    const double sinc = x == 0 ? 1.0 : std::sin(arg) / arg;
    const double r = x / centre;
    const double window =
        besselI0(kKaiserBeta * std::sqrt(std::max(0.0, 1.0 - r * r))) / besselI0(kKaiserBeta);
    taps[k] = sinc * window;
    sum += taps[k];
  }
  for (std::size_t k = 0; k < kTaps; ++k) {
    kernel_[2 * k] = kernel_[2 * k + 1] = static_cast<float>(taps[k] / sum);
  }
  restart(levelLeft, levelRight);
}

void ApuOutput::setCallback(Callback callback) {
  callback_ = std::move(callback);
}

void ApuOutput::restart(int levelLeft, int levelRight) {
  binPhase_ = 0;
  accLeft_ = accRight_ = 0;
  startBin(kCyclesPerSecond);
  historyPos_ = 0;
  for (std::size_t i = 0; i < history_.size(); i += 2) {
    history_[i] = static_cast<float>(levelLeft);
    history_[i + 1] = static_cast<float>(levelRight);
  }
  capacitorLeft_ = static_cast<float>(levelLeft);
  capacitorRight_ = static_cast<float>(levelRight);
}

void ApuOutput::startBin(std::uint32_t units) {
  binLeft_ = units / binRate_;
  binFraction_ = units % binRate_;
}

void ApuOutput::addStraddling(int left, int right) {
  accLeft_ += static_cast<std::int64_t>(left) * binFraction_;
  accRight_ += static_cast<std::int64_t>(right) * binFraction_;
  const std::uint32_t rest = binRate_ - binFraction_;
  finishBin();
  accLeft_ = static_cast<std::int64_t>(left) * rest;
  accRight_ = static_cast<std::int64_t>(right) * rest;
  startBin(kCyclesPerSecond - rest);
}

void ApuOutput::finishBin() {
  constexpr double kPerUnit = 1.0 / kCyclesPerSecond;
  const auto left = static_cast<float>(static_cast<double>(accLeft_) * kPerUnit);
  const auto right = static_cast<float>(static_cast<double>(accRight_) * kPerUnit);
  accLeft_ = accRight_ = 0;
  history_[2 * historyPos_] = history_[2 * (historyPos_ + kTaps)] = left;
  history_[2 * historyPos_ + 1] = history_[2 * (historyPos_ + kTaps) + 1] = right;
  if (++historyPos_ == kTaps) historyPos_ = 0;
  if (++binPhase_ == kBinsPerFrame) {
    binPhase_ = 0;
    emitFrame();
  }
}

void ApuOutput::emitFrame() {
  // Eight independent sums (even lanes left, odd lanes right) let the
  // compiler vectorise the filter without reordering float additions.
  std::array<float, 8> lanes{};
  const float* x = history_.data() + 2 * historyPos_;
  const float* h = kernel_.data();
  for (std::size_t i = 0; i < 2 * kTaps; i += 8) {
    for (std::size_t j = 0; j < 8; ++j) lanes[j] += h[i + j] * x[i + j];
  }
  const float left = (lanes[0] + lanes[2]) + (lanes[4] + lanes[6]);
  const float right = (lanes[1] + lanes[3]) + (lanes[5] + lanes[7]);

  const float outLeft = left - capacitorLeft_;
  capacitorLeft_ = left - outLeft * capacitorFactor_;
  const float outRight = right - capacitorRight_;
  capacitorRight_ = right - outRight * capacitorFactor_;

  if (!callback_) return;
  const auto toSample = [](float v) {
    const long s = std::lrint(v * kGain);
    return static_cast<std::int16_t>(std::clamp<long>(s, -32768, 32767));
  };
  callback_(toSample(outLeft), toSample(outRight));
}

void ApuOutput::save(std::span<std::uint8_t, kStateSize> out) const {
  std::fill(out.begin(), out.end(), std::uint8_t{0});
  if (rate_ == 0) return;
  ByteWriter w(out);
  w.put(kStateMagic);
  w.put(kStateVersion);
  w.put(rate_);
  w.put(binLeft_);
  w.put(binFraction_);
  w.put(binPhase_);
  w.put(accLeft_);
  w.put(accRight_);
  w.put(capacitorLeft_);
  w.put(capacitorRight_);
  // History oldest first, so the block does not depend on the ring position.
  for (std::size_t i = 0; i < 2 * kTaps; ++i) w.put(history_[2 * historyPos_ + i]);
}

void ApuOutput::load(std::span<const std::uint8_t, kStateSize> in, int levelLeft, int levelRight) {
  if (rate_ == 0) return;
  ByteReader r(in);
  const auto magic = r.get<std::uint32_t>();
  const auto version = r.get<std::uint32_t>();
  const auto rate = r.get<std::uint32_t>();
  const auto binLeft = r.get<std::uint32_t>();
  const auto binFraction = r.get<std::uint32_t>();
  const auto binPhase = r.get<std::uint32_t>();
  const auto accLeft = r.get<std::int64_t>();
  const auto accRight = r.get<std::int64_t>();
  const auto capacitorLeft = r.get<float>();
  const auto capacitorRight = r.get<float>();
  std::array<float, 2 * kTaps> history{};
  bool finite = std::isfinite(capacitorLeft) && std::isfinite(capacitorRight);
  for (auto& v : history) {
    v = r.get<float>();
    finite = finite && std::isfinite(v) && std::fabs(v) < 1e6f;
  }
  const std::int64_t accLimit = 480LL * kCyclesPerSecond;
  const bool valid = magic == kStateMagic && version == kStateVersion && rate == rate_ &&
                     binFraction < binRate_ && (binLeft >= 1 || binFraction != 0) &&
                     std::uint64_t{binLeft} * binRate_ + binFraction <= kCyclesPerSecond &&
                     binPhase < kBinsPerFrame && accLeft >= -accLimit && accLeft <= accLimit &&
                     accRight >= -accLimit && accRight <= accLimit && finite &&
                     std::fabs(capacitorLeft) < 1e6f && std::fabs(capacitorRight) < 1e6f;
  if (!valid) {
    restart(levelLeft, levelRight);
    return;
  }
  binLeft_ = binLeft;
  binFraction_ = binFraction;
  binPhase_ = binPhase;
  accLeft_ = accLeft;
  accRight_ = accRight;
  capacitorLeft_ = capacitorLeft;
  capacitorRight_ = capacitorRight;
  historyPos_ = 0;
  for (std::size_t i = 0; i < 2 * kTaps; ++i) history_[i] = history_[i + 2 * kTaps] = history[i];
}

}  // namespace travune::vm::gb
