#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "engine/vm/gb/apu_channels.hpp"
#include "engine/vm/gb/apu_output.hpp"
#include "engine/vm/gb/state_io.hpp"

namespace travune::vm::gb {

// The DMG sound unit (NR10-NR52, wave RAM, four channels, frame sequencer)
// and the stage that turns its output into signed 16-bit stereo frames.
//
// Time moves only through advance(); the frame sequencer moves only through
// frameSequencerClock(), which the timer calls. Between two such calls every
// register is constant, so advance() jumps from one channel step to the next
// instead of ticking every cycle.
class Apu {
 public:
  Apu();  // the state the boot ROM leaves (NR52 = 0xF1, NR50 = 0x77, NR51 = 0xF3, ...)

  std::uint8_t read(std::uint16_t address) const;  // 0xFF10-0xFF3F, unused bits read as 1
  void write(std::uint16_t address, std::uint8_t value);
  void advance(std::uint32_t cycles);
  // Called on each falling edge of bit 12 of the internal divider (DIV bit 4).
  void frameSequencerClock();

  // What channel 0-3 feeds its DAC right now (0-15, 0 while off), and the
  // envelope volume of channels 0, 1 and 3: views for tests and debuggers.
  std::uint8_t channelOutput(int channel) const;
  std::uint8_t channelVolume(int channel) const;

  // 0 turns the output off; nothing is computed for output then. Throws
  // std::invalid_argument above ApuOutput::kMaxRate.
  void setSampleRate(std::uint32_t rate);
  std::uint32_t sampleRate() const { return output_.rate(); }
  void setSampleCallback(std::function<void(std::int16_t left, std::int16_t right)> callback);

  // The unit's whole state, always the same number of bytes. load() throws
  // std::invalid_argument for a state no machine could be in, changing nothing.
  void save(StateWriter& out) const;
  void load(StateReader& in);

  static constexpr std::size_t kOutputStateSize = ApuOutput::kStateSize;
  // Resampler and filter state, zero-padded. A block from another rate, or a
  // damaged one, restarts the output instead of loading.
  void saveOutputState(std::span<std::uint8_t, kOutputStateSize> out) const;
  void loadOutputState(std::span<const std::uint8_t, kOutputStateSize> in);

 private:
  // Calls visit(field) for every field of the machine state, in save order.
  template <class Self, class Visit>
  static void visitState(Self& self, Visit&& visit);
  void validate() const;

  void writeRegister(std::uint16_t address, std::uint8_t value);
  void writeWaveRam(std::uint16_t address, std::uint8_t value);
  bool waveRamBusy() const;
  bool lengthControl(sound::LengthCounter& length, std::uint16_t full, std::uint8_t value);
  void triggerSquare(sound::Square& square);
  void triggerSweep();
  void triggerWave();
  void triggerNoise();
  void clockSweep();
  void powerOff();
  void powerOn();

  void advanceSilently(std::uint64_t target);
  // Takes the channel steps due by `to`, placing each change of the mix as
  // a step of the output; `now_` stays where it is.
  void runChannels(std::uint64_t to);
  // Recomputes the channel levels, the panning, the mix and the next event
  // after a register change, and steps the output to the new mix.
  void refresh();
  void remix();  // recomputes the mix and the next event from the cached levels

  std::uint64_t now_ = 0;
  bool power_ = true;
  std::uint8_t sequencerStep_ = 0;  // the step the next frame sequencer clock runs
  std::uint8_t masterVolume_ = 0;   // NR50
  std::uint8_t panning_ = 0;        // NR51
  sound::Square square1_;
  sound::Sweep sweep_;
  sound::Square square2_;
  sound::Wave wave_;
  sound::Noise noise_;
  std::array<std::uint8_t, 16> waveRam_{};

  // Derived from the above by refresh().
  std::array<int, 4> levels_{};   // each channel's DAC output
  std::array<int, 4> panLeft_{};  // NR51 × (NR50 volume + 1) per channel
  std::array<int, 4> panRight_{};
  std::uint64_t nextEvent_ = sound::kNever;
  int mixLeft_ = 0;
  int mixRight_ = 0;

  ApuOutput output_;
};

}  // namespace travune::vm::gb
