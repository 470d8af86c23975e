#pragma once

// The arithmetic on samples shared by the mixer, the PCM renderer and the
// voices' sample sinks.

#include <algorithm>
#include <cstdint>

#include "engine/audio_sink.hpp"

namespace travune::frames {

inline std::int16_t clampSample(std::int64_t value) {
  return static_cast<std::int16_t>(std::clamp<std::int64_t>(value, -32768, 32767));
}

// A sample scaled by a 16.16 level: (sample × level) >> 16, clamped.
inline std::int16_t scaled(std::int16_t sample, std::uint32_t level) {
  return clampSample((static_cast<std::int64_t>(sample) * level) >> 16);
}

inline AudioFrame scaled(AudioFrame frame, std::uint32_t level) {
  return {scaled(frame.left, level), scaled(frame.right, level)};
}

// A frame of a fade at `remaining` of `length` frames left, truncated
// toward zero.
inline AudioFrame faded(AudioFrame frame, std::uint64_t remaining, std::uint64_t length) {
  const auto scale = [&](std::int16_t sample) {
    return static_cast<std::int16_t>(static_cast<std::int32_t>(sample) *
                                     static_cast<std::int32_t>(remaining) /
                                     static_cast<std::int32_t>(length));
  };
  return {scale(frame.left), scale(frame.right)};
}

}  // namespace travune::frames
