#include "engine/vm/gb/apu_step_table.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace travune::vm::gb {
namespace {

// The low-pass: a sinc cut off at 45 % of the frame rate under a Kaiser
// window 31 frame periods wide. Its stop band begins near 51 % of the frame
// rate, 60 dB down, so what folds back lands above the pass band or below
// the noise.
constexpr double kCutoff = 0.45;
constexpr double kKaiserBeta = 6.0;
constexpr double kHalfWidth = (StepTable::kTaps - 1) / 2.0;

double besselI0(double x) {
  double sum = 1.0;
  double term = 1.0;
  for (int k = 1; k < 60; ++k) {
    term *= (x / (2.0 * k)) * (x / (2.0 * k));
    sum += term;
    if (term < sum * 1e-17) break;
  }
  return sum;
}

double impulse(double x) {
  if (std::fabs(x) >= kHalfWidth) return 0.0;
  const double arg = 2.0 * std::numbers::pi * kCutoff * x;
  const double sinc = x == 0.0 ? 1.0 : std::sin(arg) / arg;
  const double r = x / kHalfWidth;
  return 2.0 * kCutoff * sinc * besselI0(kKaiserBeta * std::sqrt(1.0 - r * r)) /
         besselI0(kKaiserBeta);
}

StepTable build() {
  // The step response on a grid of half phases, by Simpson's rule.
  constexpr int kPerFrame = 2 * StepTable::kPhases;
  const int points = static_cast<int>(2 * kHalfWidth * kPerFrame);
  const double h = 1.0 / kPerFrame;
  std::vector<double> response(points + 1, 0.0);
  for (int i = 1; i <= points; ++i) {
    const double a = -kHalfWidth + (i - 1) * h;
    response[i] =
        response[i - 1] + h / 6.0 * (impulse(a) + 4.0 * impulse(a + h / 2) + impulse(a + h));
  }
  const double total = response[points];
  const auto stepAt = [&](double x) {
    const double i = std::round((x + kHalfWidth) * kPerFrame);
    if (i <= 0) return 0.0;
    if (i >= points) return 1.0;
    return response[static_cast<std::size_t>(i)] / total;
  };

  StepTable table;
  for (std::size_t p = 0; p < StepTable::kPhases; ++p) {
    // A change at fraction f before a frame reaches that frame 1 - f periods
    // later; the filter is centred kHalfWidth periods after the change.
    const double f = static_cast<double>(p) / StepTable::kPhases;
    auto& row = table.rows[p];
    std::int32_t sum = 0;
    std::size_t largest = 0;
    for (std::size_t k = 0; k < StepTable::kTaps; ++k) {
      const double u = 1.0 - f + static_cast<double>(k) - kHalfWidth;
      const double v = (stepAt(u) - stepAt(u - 1.0)) * StepTable::kUnit;
      row[k] = static_cast<std::int16_t>(std::lround(v));
      sum += row[k];
      if (std::abs(row[k]) > std::abs(row[largest])) largest = k;
    }
    row[largest] = static_cast<std::int16_t>(row[largest] + (StepTable::kUnit - sum));
  }
  return table;
}

}  // namespace

const StepTable& stepTable() {
  static const StepTable table = build();
  return table;
}

}  // namespace travune::vm::gb
