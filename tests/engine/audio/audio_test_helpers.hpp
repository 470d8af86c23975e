#pragma once

// Waiting for threaded audio and measuring what it played, for the audio
// system's tests.

#include <chrono>
#include <cmath>
#include <cstddef>
#include <optional>
#include <thread>
#include <vector>

#include "engine/audio_sink.hpp"

namespace vastrel::test {

// Polls until the condition holds; gives up (and fails) after a long while,
// so a broken audio path fails instead of hanging.
template <class Condition>
bool eventually(Condition condition) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// The frequency of the loud stretch of `frames` from `from` on, by counting
// zero crossings (with a little hysteresis) over its middle half; none when
// the stretch is shorter than `minimum` frames.
inline std::optional<double> toneFrequency(const std::vector<travune::AudioFrame>& frames,
                                           std::size_t from, std::size_t minimum = 4800) {
  constexpr int kLoud = 2000;
  std::size_t start = from;
  while (start < frames.size() && std::abs(frames[start].left) < kLoud) ++start;
  std::size_t end = start;
  std::size_t quietRun = 0;
  for (std::size_t i = start; i < frames.size() && quietRun < 480; ++i) {
    quietRun = std::abs(frames[i].left) < kLoud ? quietRun + 1 : 0;
    end = i;
  }
  if (end <= start + minimum) return std::nullopt;
  const std::size_t length = end - start;
  const std::size_t first = start + length / 4;
  const std::size_t last = start + 3 * length / 4;
  int crossings = 0;
  int side = frames[first].left >= 0 ? 1 : -1;
  for (std::size_t i = first; i < last; ++i) {
    const int sample = frames[i].left;
    if (side > 0 && sample < -kLoud / 2) {
      side = -1;
      ++crossings;
    } else if (side < 0 && sample > kLoud / 2) {
      side = 1;
      ++crossings;
    }
  }
  return crossings / 2.0 / (static_cast<double>(last - first) / 48000.0);
}

}  // namespace vastrel::test
