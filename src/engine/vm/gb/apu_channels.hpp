#pragma once

#include <array>
#include <cstdint>
#include <limits>

// The state of the sound unit's four channels and the small bits of logic
// each one clocks: length counters, volume envelopes, the sweep, the noise
// shift register. Time is counted in 4,194,304 Hz clock cycles.
namespace travune::vm::gb::sound {

inline constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();

// Output level of a channel's DAC for a digital value 0-15: the DAC maps the
// digital range onto a symmetric analog range, and a DAC that is off outputs 0.
inline constexpr int kDacOffLevel = 0;
inline constexpr int analogLevel(int digital) {
  return 2 * digital - 15;
}

// Waveforms of the four square duties, one entry per step of the 8-step sequence.
inline constexpr std::array<std::array<std::uint8_t, 8>, 4> kDutyTable = {{
    {0, 0, 0, 0, 0, 0, 0, 1},  // 12.5 %
    {1, 0, 0, 0, 0, 0, 0, 1},  // 25 %
    {1, 0, 0, 0, 0, 1, 1, 1},  // 50 %
    {0, 1, 1, 1, 1, 1, 1, 0},  // 75 %
}};

struct LengthCounter {
  std::uint16_t value = 0;  // counts down to 0; 0 when expired
  bool enabled = false;

  // Returns true when the count expires and the channel must stop.
  bool clock() {
    if (!enabled || value == 0) return false;
    return --value == 0;
  }
};

struct Envelope {
  std::uint8_t control = 0;  // the NRx2 value as written
  std::uint8_t volume = 0;
  std::uint8_t timer = 0;
  bool running = false;  // false once the volume reached its end

  bool dacOn() const { return (control & 0xF8) != 0; }
  int period() const { return control & 0x07; }
  bool increasing() const { return (control & 0x08) != 0; }

  void trigger() {
    volume = control >> 4;
    timer = static_cast<std::uint8_t>(period() == 0 ? 8 : period());
    running = true;
  }

  void clock() {
    if (!running) return;
    if (timer > 0) --timer;
    if (timer != 0) return;
    // A period of 0 reloads the timer with 8 but never changes the volume.
    timer = static_cast<std::uint8_t>(period() == 0 ? 8 : period());
    if (period() == 0) return;
    if (increasing() && volume < 15) {
      ++volume;
    } else if (!increasing() && volume > 0) {
      --volume;
    } else {
      running = false;
    }
  }

  // A write to NRx2 while the channel plays changes the volume directly
  // ("zombie" mode) as the hardware's envelope circuit does.
  void writeWhilePlaying(std::uint8_t value) {
    const bool wasIncreasing = increasing();
    if (period() == 0 && running) {
      volume = static_cast<std::uint8_t>(volume + 1);
    } else if (!wasIncreasing) {
      volume = static_cast<std::uint8_t>(volume + 2);
    }
    if (wasIncreasing != ((value & 0x08) != 0)) {
      volume = static_cast<std::uint8_t>(16 - volume);
    }
    volume &= 0x0F;
    control = value;
  }
};

struct Sweep {
  std::uint8_t period = 0;  // NR10 bits 4-6
  bool negate = false;      // NR10 bit 3
  std::uint8_t shift = 0;   // NR10 bits 0-2
  std::uint8_t timer = 0;
  bool enabled = false;
  bool negateUsed = false;  // a subtraction was computed since the last trigger
  std::uint16_t shadow = 0;

  std::uint8_t reg() const {
    return static_cast<std::uint8_t>(0x80 | (period << 4) | (negate ? 0x08 : 0) | shift);
  }

  // The next frequency; over 2047 means the channel stops.
  unsigned calculate() {
    const unsigned delta = shadow >> shift;
    if (negate) {
      negateUsed = true;
      return shadow - delta;
    }
    return shadow + delta;
  }
};

struct Square {
  bool on = false;
  std::uint8_t duty = 0;
  std::uint8_t step = 0;  // position in the 8-step duty sequence
  std::uint16_t frequency = 0;
  std::uint64_t deadline = kNever;  // cycle of the next step
  Envelope envelope;
  LengthCounter length;

  std::uint32_t period() const { return (2048u - frequency) * 4u; }
  int digital() const { return kDutyTable[duty][step] != 0 ? envelope.volume : 0; }
  int level() const {
    if (!envelope.dacOn()) return kDacOffLevel;
    return analogLevel(on ? digital() : 0);
  }
  void clock() { step = static_cast<std::uint8_t>((step + 1) & 7); }
};

struct Wave {
  bool on = false;
  bool dacOn = false;           // NR30 bit 7
  std::uint8_t volumeCode = 0;  // NR32 bits 5-6
  std::uint16_t frequency = 0;
  std::uint8_t position = 0;  // 0-31, the nibble being played
  std::uint8_t sample = 0;    // the wave RAM byte last read
  std::uint64_t deadline = kNever;
  std::uint64_t lastRead = 0;  // cycle of the last wave RAM read
  LengthCounter length;

  std::uint32_t period() const { return (2048u - frequency) * 2u; }
  int digital() const {
    static constexpr std::array<std::uint8_t, 4> kShift = {4, 0, 1, 2};
    const int nibble = (position & 1) != 0 ? (sample & 0x0F) : (sample >> 4);
    return nibble >> kShift[volumeCode];
  }
  int level() const {
    if (!dacOn) return kDacOffLevel;
    return analogLevel(on ? digital() : 0);
  }
};

struct Noise {
  bool on = false;
  std::uint8_t control = 0;  // NR43
  std::uint16_t lfsr = 0x7FFF;
  std::uint64_t deadline = kNever;
  Envelope envelope;
  LengthCounter length;

  std::uint32_t period() const {
    static constexpr std::array<std::uint32_t, 8> kDivisor = {8, 16, 32, 48, 64, 80, 96, 112};
    return kDivisor[control & 0x07] << (control >> 4);
  }
  // Shifts 14 and 15 leave the shift register unclocked.
  bool clocksRegister() const { return (control >> 4) < 14; }
  void clock() {
    const unsigned bit = (lfsr ^ (lfsr >> 1)) & 1u;
    unsigned next = (lfsr >> 1) | (bit << 14);
    if ((control & 0x08) != 0) next = (next & ~0x40u) | (bit << 6);
    lfsr = static_cast<std::uint16_t>(next);
  }
  int digital() const { return (lfsr & 1) != 0 ? 0 : envelope.volume; }
  int level() const {
    if (!envelope.dacOn()) return kDacOffLevel;
    return analogLevel(on ? digital() : 0);
  }
};

}  // namespace travune::vm::gb::sound
