#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "engine/vm/gb/state_io.hpp"

namespace travune::vm::gb {

// The DMG sound unit (NR10-NR52, wave RAM, four channels, frame sequencer)
// and the stage that turns its output into signed 16-bit stereo frames.
class Apu {
 public:
  Apu();  // the state the boot ROM leaves (NR52 = 0xF1, NR50 = 0x77, NR51 = 0xF3, ...)

  std::uint8_t read(std::uint16_t address) const;  // 0xFF10-0xFF3F, unused bits read as 1
  void write(std::uint16_t address, std::uint8_t value);
  void advance(std::uint32_t cycles);
  // Called on each falling edge of bit 12 of the internal divider (DIV bit 4).
  void frameSequencerClock();

  // 0 turns the output off; nothing is computed for output then.
  void setSampleRate(std::uint32_t rate);
  void setSampleCallback(std::function<void(std::int16_t left, std::int16_t right)> callback);

  void save(StateWriter& out) const;
  void load(StateReader& in);

  static constexpr std::size_t kOutputStateSize = 4280;
  // Resampler and filter state, zero-padded.
  void saveOutputState(std::span<std::uint8_t, kOutputStateSize> out) const;
  void loadOutputState(std::span<const std::uint8_t, kOutputStateSize> in);

 private:
  std::uint8_t registers_[0x30] = {};
  std::uint32_t sampleRate_ = 0;
  std::function<void(std::int16_t, std::int16_t)> sampleCallback_;
};

}  // namespace travune::vm::gb
