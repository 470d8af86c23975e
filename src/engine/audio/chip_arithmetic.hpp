#pragma once

// The numbers a sample cue, a channel update and an echo setting become on
// the SNES sound chip.

#include <array>
#include <cstdint>

#include "engine/audio/chip_cue.hpp"
#include "engine/engine_timing.hpp"

namespace travune::chip {

// The 14-bit pitch register value (0x1000 = the sample's own rate), 1 to
// 0x3FFF.
std::uint16_t pitchValue(float pitch);

struct Volumes {
  std::uint8_t left = 0;
  std::uint8_t right = 0;

  friend bool operator==(const Volumes&, const Volumes&) = default;
};

// Channel volumes 0-127 for a volume of 0 to 1 and a pan of -1 to 1.
Volumes volumes(float volume, float pan);

// Driver ticks (machine frames of `timing`) between the starts of a
// repeating cue at `tempo` beats per minute, 1 to 65535.
std::uint16_t repeatPeriod(const EngineTiming& timing, float tempo);

// The status byte a channel record starts with.
std::uint8_t startStatus(std::uint8_t mode, bool resident);

struct EchoParameters {
  std::uint8_t edl = 0;
  std::uint8_t feedback = 0;
  std::uint8_t volume = 0;
  std::array<std::uint8_t, 8> fir{};
  // The echo buffer's start: it ends at 0xFF00.
  std::uint16_t esa = 0;

  friend bool operator==(const EchoParameters&, const EchoParameters&) = default;
};

EchoParameters echoParameters(const EchoSetting& setting);

// A channel record as one little-endian value: command, sample number,
// pitch (2 bytes), left, right, status, 0.
std::uint64_t channelRecord(std::uint8_t command, std::uint8_t sample, std::uint16_t pitch,
                            Volumes volumes, std::uint8_t status);

}  // namespace travune::chip
