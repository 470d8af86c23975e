#pragma once

#include <array>
#include <cstdint>
#include <variant>

namespace travune {

// The sound-chip fields of a sample cue or a channel update on a SNES audio
// system.
struct ChipCue {
  // Play as the sample says (a looping sample loops).
  static constexpr std::uint8_t kAsSampled = 0;
  static constexpr std::uint8_t kOnce = 1;
  // Start the sample again at a tempo.
  static constexpr std::uint8_t kRepeat = 2;

  // 0-7; a command for a higher channel is ignored.
  std::uint8_t channel = 0;
  std::uint8_t mode = kAsSampled;
  // Beats per minute, for kRepeat.
  float tempo = 0.0f;
  // Playback rate relative to the sample's own (1.0 = 32000 Hz).
  float pitch = 1.0f;
  // 0 to 1.
  float volume = 1.0f;
  // -1 (left) to 1 (right).
  float pan = 0.0f;
  // Either flag set sends the channel through the echo.
  std::array<std::uint8_t, 2> echo{};
};

// An echo with a delay of its own.
struct EchoDelay {
  float delay = 0.128f;  // seconds
  float feedback = 0.25f;
  float volume = 0.5f;
};

// A fixed short echo.
struct ShortEcho {
  float feedback = 0.0f;
  float volume = 0.0f;
};

using EchoSetting = std::variant<EchoDelay, ShortEcho>;

}  // namespace travune
