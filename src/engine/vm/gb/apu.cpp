/*
 * Emulates the sound unit's registers, channel timing and mixing, and feeds level changes to an
 * ApuOutput stage. Each register write decodes into the sound::Square, Sweep, Wave and Noise
 * structs, then refresh() rebuilds the cached levels, pan weights, mix and nextEvent_ and steps
 * the output to the new mix. advance() moves time in spans no longer than output_.maxSpan().
 * Within a span, runChannels() takes each channel step whose deadline falls inside it, reporting
 * changes as output steps measured from now_. When the output is off, advanceSilently() only moves
 * the deadlines. save() and load() walk the same field order through visitState(), and load()
 * validates a copy before replacing the unit.
 */
#include "engine/vm/gb/apu.hpp"

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

namespace travune::vm::gb {
namespace {

using sound::kNever;

// Wave RAM spans the 16 bytes 0xFF30-0xFF3F, matching waveRam_.
constexpr std::uint16_t kWaveRamStart = 0xFF30;
// Longest square period, reached at frequency 0: (2048 - 0) * 4 = 8192 cycles. validate() uses it
// to bound how far ahead a playing square channel's deadline may lie.
constexpr std::uint32_t kMaxSquarePeriod = 2048 * 4;
// Longest noise period: the largest divisor, 112, shifted by the largest shift that NR43's top
// nibble can hold, 15.
constexpr std::uint32_t kMaxNoisePeriod = 112u << 15;
// The wave channel reads its first sample a few cycles later than one period
// after a trigger.
constexpr std::uint32_t kWaveTriggerDelay = 6;
// A trigger schedules the first wave step one period plus kWaveTriggerDelay ahead, so the bound is
// 4096 + 6 = 4102 cycles.
constexpr std::uint32_t kMaxWavePeriod = 2048 * 2 + kWaveTriggerDelay;
// On the DMG the CPU reaches wave RAM during playback only in the cycles the
// channel itself is reading it.
constexpr std::uint64_t kWaveAccessWindow = 2;
// A trigger corrupts wave RAM when it lands on a fetch still under way: one
// that completes within the tick of the channel's 2 MHz clock the write falls in.
constexpr std::uint64_t kWaveTriggerWindow = 2;

// Read-back masks of 0xFF10-0xFF2F: bits that read as 1 whatever was written.
constexpr std::array<std::uint8_t, 0x20> kReadMask = {
    0x80, 0x3F, 0x00, 0xFF, 0xBF,  // NR10-NR14
    0xFF, 0x3F, 0x00, 0xFF, 0xBF,  // unused, NR21-NR24
    0x7F, 0xFF, 0x9F, 0xFF, 0xBF,  // NR30-NR34
    0xFF, 0xFF, 0x00, 0x00, 0xBF,  // unused, NR41-NR44
    0x00, 0x00, 0x70,              // NR50-NR52
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
};

// Skipping runs a playing channel up to `to` without looking at its level:
// every step due at or before `to` is taken.

void skipSquare(sound::Square& ch, std::uint64_t to) {
  // The caller guarantees ch.deadline <= to. One step is due at the deadline and one more per
  // whole period up to `to`. Example: deadline 100, period 8, to 116 gives 16 / 8 + 1 = 3 steps
  // (at 100, 108 and 116), leaving the deadline at 124.
  const std::uint32_t period = ch.period();
  const std::uint64_t steps = (to - ch.deadline) / period + 1;
  ch.step = static_cast<std::uint8_t>((ch.step + steps) & 7);
  ch.deadline += steps * period;
}

// Only the final position matters, so the sample is read once from the byte holding that nibble.
// lastRead becomes the cycle of the last step taken. Example: deadline 100, period 10, to 125
// gives 3 steps, lastRead 120 and deadline 130.
void skipWave(sound::Wave& ch, const std::array<std::uint8_t, 16>& ram, std::uint64_t to) {
  const std::uint32_t period = ch.period();
  const std::uint64_t steps = (to - ch.deadline) / period + 1;
  ch.position = static_cast<std::uint8_t>((ch.position + steps) & 31);
  ch.sample = ram[ch.position >> 1];
  ch.lastRead = ch.deadline + (steps - 1) * period;
  ch.deadline += steps * period;
}

// With the register unclocked, only the deadline moves, using the same count as skipSquare.
// Otherwise every clock is taken one by one, because each one depends on the register's current
// bits.
void skipNoise(sound::Noise& ch, std::uint64_t to) {
  const std::uint32_t period = ch.period();
  if (!ch.clocksRegister()) {
    ch.deadline += ((to - ch.deadline) / period + 1) * period;
    return;
  }
  do {
    ch.clock();
    ch.deadline += period;
  } while (ch.deadline <= to);
}

// Running takes the same steps and reports each change of the channel's
// level as emit(cycle, change).

template <class Emit>
void runSquare(sound::Square& ch, std::uint64_t to, Emit&& emit) {
  // The envelope is only clocked by frameSequencerClock(), so the volume, and with it both levels,
  // stays fixed for the whole run. These levels match Square::level() for a playing channel whose
  // DAC is on.
  const std::uint32_t period = ch.period();
  const int high = sound::analogLevel(ch.envelope.volume);
  const int low = sound::analogLevel(0);
  const auto& duty = sound::kDutyTable[ch.duty];
  // The level before the first step comes from the current step. A change is emitted at the cycle
  // of the step that causes it, before the deadline moves on.
  int level = duty[ch.step] != 0 ? high : low;
  do {
    ch.step = static_cast<std::uint8_t>((ch.step + 1) & 7);
    const int next = duty[ch.step] != 0 ? high : low;
    if (next != level) {
      emit(ch.deadline, next - level);
      level = next;
    }
    ch.deadline += period;
  } while (ch.deadline <= to);
}

template <class Emit>
void runWave(sound::Wave& ch, const std::array<std::uint8_t, 16>& ram, std::uint64_t to,
             Emit&& emit) {
  // Each step reads the new nibble's byte and records lastRead, which read() and writeWaveRam()
  // use for their access window. Channel::level() is used here because the wave level depends on
  // the volume code as well as the sample.
  const std::uint32_t period = ch.period();
  int level = ch.level();
  do {
    ch.position = static_cast<std::uint8_t>((ch.position + 1) & 31);
    ch.sample = ram[ch.position >> 1];
    ch.lastRead = ch.deadline;
    const int next = ch.level();
    if (next != level) {
      emit(ch.deadline, next - level);
      level = next;
    }
    ch.deadline += period;
  } while (ch.deadline <= to);
}

template <class Emit>
void runNoise(sound::Noise& ch, std::uint64_t to, Emit&& emit) {
  const std::uint32_t period = ch.period();
  const int high = sound::analogLevel(ch.envelope.volume);
  const int low = sound::analogLevel(0);
  // The eight-clock shortcut holds only in 15-bit mode. NR43 bit 3 selects 7-bit mode, where
  // Noise::clock() also writes bit 6.
  if ((ch.control & 0x08) == 0) {
    // The 15-bit register's next eight clocks depend only on its low nine
    // bits: the outputs are bits 1-8 and the bits fed back are bit k xor
    // bit k + 1, which also mark where the output changes.
    while (ch.deadline + 7 * std::uint64_t{period} <= to) {
      // After clock k the output bit is the starting bit k + 1, so the level changes at clock k
      // exactly when feedback bit k is set. For example, bits ending in binary 0110 give feedback
      // 0101: changes at clocks 0 and 2.
      const unsigned bits = ch.lfsr;
      const unsigned feedback = (bits ^ (bits >> 1)) & 0xFF;
      for (unsigned changes = feedback; changes != 0; changes &= changes - 1) {
        const int k = std::countr_zero(changes);
        const bool silent = ((bits >> (k + 1)) & 1) != 0;
        emit(ch.deadline + std::uint64_t{period} * k, silent ? low - high : high - low);
      }
      // After eight shifts, bits 8-14 land in bits 0-6. Feedback bit k, entered at bit 14 on clock
      // k, has shifted down to bit 7 + k.
      ch.lfsr = static_cast<std::uint16_t>((bits >> 8) | (feedback << 7));
      ch.deadline += 8 * std::uint64_t{period};
    }
    // The loop leaves fewer than eight clocks. Any left that are due fall through to the per-clock
    // path below, which expects at least one to be due.
    if (ch.deadline > to) return;
  }
  // Noise changes at random, which a branch per clock predicts badly: the
  // changes are gathered without branching and reported in batches.
  constexpr int kBatch = 64;
  std::array<std::uint64_t, kBatch> times;
  std::array<int, kBatch> changes;
  // The level is high while bit 0 is 0, as in Noise::digital().
  int level = (ch.lfsr & 1) != 0 ? low : high;
  do {
    int count = 0;
    do {
      ch.clock();
      const int next = (ch.lfsr & 1) != 0 ? low : high;
      // Each slot is written on every clock, but count advances only on a change. A clock without
      // a change is therefore overwritten by the next one.
      times[count] = ch.deadline;
      changes[count] = next - level;
      count += next != level ? 1 : 0;
      level = next;
      ch.deadline += period;
    } while (ch.deadline <= to && count < kBatch);
    for (int i = 0; i < count; ++i) emit(times[i], changes[i]);
  } while (ch.deadline <= to);
}

}  // namespace

// power_ already defaults to true in the class. now_ is 0, so the first step lands one period in:
// (2048 - 0x7C1) * 4 = 252 cycles.
Apu::Apu() {
  // What the boot ROM leaves: channel 1 still enabled after its chime, its
  // envelope run down to silence; the other channels idle.
  masterVolume_ = 0x77;
  panning_ = 0xF3;
  square1_.on = true;
  square1_.duty = 2;
  square1_.frequency = 0x7C1;
  square1_.envelope.control = 0xF3;
  square1_.envelope.volume = 0;
  square1_.envelope.running = false;
  square1_.envelope.timer = 3;
  square1_.length.value = 64;
  square1_.deadline = now_ + square1_.period();
  sweep_.timer = 8;
  // The shadow frequency matches the channel frequency, as a trigger would leave it.
  sweep_.shadow = 0x7C1;
  for (std::size_t i = 0; i < waveRam_.size(); ++i) {
    // Wave RAM alternates 0x00 and 0xFF byte by byte.
    waveRam_[i] = (i & 1) != 0 ? 0xFF : 0x00;
  }
  // Builds the derived fields: levels, pan weights, mix and nextEvent_.
  refresh();
}

// --- registers --------------------------------------------------------------

bool Apu::waveRamBusy() const {
  return wave_.on;
}

// Wave RAM is read directly only while the channel is stopped. While it plays, a read lands on the
// byte under playback only within kWaveAccessWindow cycles of the channel's last read, and
// otherwise returns 0xFF.
std::uint8_t Apu::read(std::uint16_t address) const {
  if (address >= kWaveRamStart && address <= 0xFF3F) {
    if (!waveRamBusy()) return waveRam_[address - kWaveRamStart];
    // While the channel plays, every address reaches the byte it is reading.
    if (now_ - wave_.lastRead < kWaveAccessWindow) return waveRam_[wave_.position >> 1];
    return 0xFF;
  }
  // Addresses 0xFF27-0xFF2F are in the table and read as 0xFF. Write-only registers such as NR13
  // fall through to the default case with value 0, so their mask alone decides what is read.
  if (address < 0xFF10 || address > 0xFF2F) return 0xFF;
  std::uint8_t value = 0;
  switch (address) {
    case 0xFF10:
      value = sweep_.reg();
      break;
    case 0xFF11:
      value = static_cast<std::uint8_t>(square1_.duty << 6);
      break;
    case 0xFF12:
      value = square1_.envelope.control;
      break;
    case 0xFF14:
      value = square1_.length.enabled ? 0x40 : 0;
      break;
    case 0xFF16:
      value = static_cast<std::uint8_t>(square2_.duty << 6);
      break;
    case 0xFF17:
      value = square2_.envelope.control;
      break;
    case 0xFF19:
      value = square2_.length.enabled ? 0x40 : 0;
      break;
    case 0xFF1A:
      value = wave_.dacOn ? 0x80 : 0;
      break;
    case 0xFF1C:
      value = static_cast<std::uint8_t>(wave_.volumeCode << 5);
      break;
    case 0xFF1E:
      value = wave_.length.enabled ? 0x40 : 0;
      break;
    case 0xFF21:
      value = noise_.envelope.control;
      break;
    case 0xFF22:
      value = noise_.control;
      break;
    case 0xFF23:
      value = noise_.length.enabled ? 0x40 : 0;
      break;
    case 0xFF24:
      value = masterVolume_;
      break;
    case 0xFF25:
      value = panning_;
      break;
    case 0xFF26:
      value = static_cast<std::uint8_t>((power_ ? 0x80 : 0) | (square1_.on ? 1 : 0) |
                                        (square2_.on ? 2 : 0) | (wave_.on ? 4 : 0) |
                                        (noise_.on ? 8 : 0));
      break;
    default:
      break;
  }
  // Example: NR11 with duty 2 reads 0x80 | 0x3F = 0xBF.
  return static_cast<std::uint8_t>(value | kReadMask[address - 0xFF10]);
}

void Apu::write(std::uint16_t address, std::uint8_t value) {
  if (address >= kWaveRamStart && address <= 0xFF3F) {
    writeWaveRam(address, value);
    return;
  }
  // Writes to 0xFF27-0xFF2F are dropped. Every other register write, NR52 included, ends in
  // refresh(), so the mix and nextEvent_ follow at once.
  if (address < 0xFF10 || address > 0xFF26) return;
  writeRegister(address, value);
  refresh();
}

// Follows the same window rule as read(). A write outside the window while the channel plays is
// lost.
void Apu::writeWaveRam(std::uint16_t address, std::uint8_t value) {
  if (!waveRamBusy()) {
    waveRam_[address - kWaveRamStart] = value;
  } else if (now_ - wave_.lastRead < kWaveAccessWindow) {
    waveRam_[wave_.position >> 1] = value;
  }
}

void Apu::writeRegister(std::uint16_t address, std::uint8_t value) {
  if (address == 0xFF26) {
    // Only bit 7 of NR52 is writable; the channel bits are status only. Writing the current power
    // state changes nothing.
    const bool on = (value & 0x80) != 0;
    if (on && !power_) powerOn();
    if (!on && power_) powerOff();
    return;
  }
  if (!power_) {
    // Powered off, the DMG still lets the length counters be written.
    switch (address) {
      case 0xFF11:
        // The counter holds 64 minus the written low 6 bits, so 0x3F loads 1 and 0 loads 64. The
        // wave length counter counts from 256 instead.
        square1_.length.value = 64 - (value & 0x3F);
        break;
      case 0xFF16:
        square2_.length.value = 64 - (value & 0x3F);
        break;
      case 0xFF1B:
        wave_.length.value = 256 - value;
        break;
      case 0xFF20:
        noise_.length.value = 64 - (value & 0x3F);
        break;
      default:
        break;
    }
    return;
  }
  switch (address) {
    case 0xFF10: {
      const bool wasNegate = sweep_.negate;
      sweep_.period = (value >> 4) & 7;
      sweep_.negate = (value & 0x08) != 0;
      sweep_.shift = value & 7;
      // Leaving negate mode after a subtraction was computed stops the channel.
      if (wasNegate && !sweep_.negate && sweep_.negateUsed) {
        square1_.on = false;
        square1_.deadline = kNever;
      }
      break;
    }
    case 0xFF11:
      square1_.duty = value >> 6;
      square1_.length.value = 64 - (value & 0x3F);
      break;
    case 0xFF16:
      square2_.duty = value >> 6;
      square2_.length.value = 64 - (value & 0x3F);
      break;
    case 0xFF12:
    case 0xFF17:
    case 0xFF21: {
      // One path serves all three envelope registers by binding references to the matching
      // channel's fields.
      auto& envelope = address == 0xFF12   ? square1_.envelope
                       : address == 0xFF17 ? square2_.envelope
                                           : noise_.envelope;
      bool& on = address == 0xFF12 ? square1_.on : address == 0xFF17 ? square2_.on : noise_.on;
      std::uint64_t& deadline = address == 0xFF12   ? square1_.deadline
                                : address == 0xFF17 ? square2_.deadline
                                                    : noise_.deadline;
      // A playing channel takes the write through writeWhilePlaying(), which adjusts the volume. A
      // stopped one only stores the control byte, which the next trigger reads.
      if (on) {
        envelope.writeWhilePlaying(value);
      } else {
        envelope.control = value;
      }
      // The DAC is off when the upper five bits are all zero. This stops the channel whether or
      // not it was playing.
      if (!envelope.dacOn()) {
        on = false;
        deadline = kNever;
      }
      break;
    }
    case 0xFF13:
      // Only the low 8 bits change. The deadline already scheduled keeps the old period; the new
      // period applies from the following step.
      square1_.frequency = static_cast<std::uint16_t>((square1_.frequency & 0x700) | value);
      break;
    case 0xFF18:
      square2_.frequency = static_cast<std::uint16_t>((square2_.frequency & 0x700) | value);
      break;
    case 0xFF1D:
      wave_.frequency = static_cast<std::uint16_t>((wave_.frequency & 0x700) | value);
      break;
    case 0xFF14:
    case 0xFF19: {
      auto& square = address == 0xFF14 ? square1_ : square2_;
      square.frequency = static_cast<std::uint16_t>((square.frequency & 0xFF) | ((value & 7) << 8));
      // lengthControl() must run before the trigger, since it handles the trigger bit's length
      // reload. The trigger then restarts a channel that the length check just stopped.
      if (lengthControl(square.length, 64, value)) {
        square.on = false;
        square.deadline = kNever;
      }
      if ((value & 0x80) != 0) {
        triggerSquare(square);
        // The sweep is triggered after the channel, so its overflow check can stop a channel that
        // has just been started.
        if (address == 0xFF14) triggerSweep();
      }
      break;
    }
    case 0xFF1A:
      // Turning the DAC on does not start the channel; only an NR34 trigger does.
      wave_.dacOn = (value & 0x80) != 0;
      if (!wave_.dacOn) {
        wave_.on = false;
        wave_.deadline = kNever;
      }
      break;
    case 0xFF1B:
      wave_.length.value = 256 - value;
      break;
    case 0xFF1C:
      wave_.volumeCode = (value >> 5) & 3;
      break;
    case 0xFF1E:
      wave_.frequency = static_cast<std::uint16_t>((wave_.frequency & 0xFF) | ((value & 7) << 8));
      if (lengthControl(wave_.length, 256, value)) {
        wave_.on = false;
        wave_.deadline = kNever;
      }
      if ((value & 0x80) != 0) triggerWave();
      break;
    case 0xFF20:
      noise_.length.value = 64 - (value & 0x3F);
      break;
    case 0xFF22:
      noise_.control = value;
      break;
    case 0xFF23:
      if (lengthControl(noise_.length, 64, value)) {
        noise_.on = false;
        noise_.deadline = kNever;
      }
      if ((value & 0x80) != 0) triggerNoise();
      break;
    case 0xFF24:
      masterVolume_ = value;
      break;
    case 0xFF25:
      panning_ = value;
      break;
    default:
      break;
  }
}

// Applies the length-enable bit of an NRx4 write. Returns true when the
// channel must stop because its length ran out without a trigger.
bool Apu::lengthControl(sound::LengthCounter& length, std::uint16_t full, std::uint8_t value) {
  // In the half of the sequencer period whose next step does not clock the
  // length, enabling the length clocks it once more.
  const bool nextStepSkipsLength = (sequencerStep_ & 1) != 0;
  // The length counter is clocked on even steps, so an odd sequencerStep_ means the next clock
  // skips it. Example: step 1, length disabled, value 1, and a write of 0x40 gives value 0 and
  // expired true. With bit 7 also set, the value reloads to 63 and expired is false.
  const bool wasEnabled = length.enabled;
  length.enabled = (value & 0x40) != 0;
  bool expired = false;
  if (nextStepSkipsLength && !wasEnabled && length.enabled && length.value != 0) {
    expired = --length.value == 0;
  }
  if ((value & 0x80) != 0) {
    // A trigger reloads an expired length; in that same half it is one short.
    if (length.value == 0) {
      // full - 1 applies only when the length is enabled in that half; otherwise the counter gets
      // the full count.
      length.value = nextStepSkipsLength && length.enabled ? full - 1 : full;
    }
    expired = false;
  }
  return expired;
}

void Apu::triggerSquare(sound::Square& square) {
  // Reloads the volume and timer from NRx2. The duty step is not reset; only powerOn() does that.
  // The first step comes one full period after now_.
  square.envelope.trigger();
  if (!square.envelope.dacOn()) {
    square.on = false;
    square.deadline = kNever;
    return;
  }
  square.on = true;
  square.deadline = now_ + square.period();
}

void Apu::triggerSweep() {
  // The shadow starts from the current frequency. A period of 0 loads the timer with 8.
  sweep_.shadow = square1_.frequency;
  sweep_.timer = sweep_.period != 0 ? sweep_.period : 8;
  sweep_.enabled = sweep_.period != 0 || sweep_.shift != 0;
  sweep_.negateUsed = false;
  // With a shift, the trigger already computes the next frequency and its overflow check.
  if (sweep_.shift != 0 && sweep_.calculate() > 2047) {
    square1_.on = false;
    square1_.deadline = kNever;
  }
}

void Apu::triggerWave() {
  // Triggering while the channel fetches a byte corrupts the first bytes of
  // wave RAM on the DMG: the restart moves the fetch to the start of wave RAM
  // while the byte being fetched is still driven, and it is written there.
  // That fetch is the next one, not the one the CPU can still reach.
  if (wave_.on && wave_.deadline > now_ && wave_.deadline - now_ <= kWaveTriggerWindow) {
    // index is the byte of the next nibble. If it lies in the first four bytes, only that byte is
    // copied to byte 0. Otherwise its aligned group of four is copied to bytes 0-3. Example:
    // position 9 gives next position 10, index 5, so bytes 4-7 are copied.
    const unsigned index = ((wave_.position + 1) & 31u) >> 1;
    if (index < 4) {
      waveRam_[0] = waveRam_[index];
    } else {
      std::copy_n(waveRam_.begin() + (index & ~3u), 4, waveRam_.begin());
    }
  }
  // The position restarts but the byte already read keeps playing until the next step.
  wave_.position = 0;
  if (!wave_.dacOn) {
    wave_.on = false;
    wave_.deadline = kNever;
    return;
  }
  wave_.on = true;
  // The first step comes kWaveTriggerDelay cycles later than one period. This is the slack
  // kMaxWavePeriod allows for.
  wave_.deadline = now_ + wave_.period() + kWaveTriggerDelay;
}

void Apu::triggerNoise() {
  noise_.envelope.trigger();
  // The register is reset before the DAC check, so a trigger with the DAC off still reloads it.
  noise_.lfsr = 0x7FFF;
  if (!noise_.envelope.dacOn()) {
    noise_.on = false;
    noise_.deadline = kNever;
    return;
  }
  noise_.on = true;
  noise_.deadline = now_ + noise_.period();
}

void Apu::powerOff() {
  // Every register clears; the DMG keeps the length counters.
  const auto keep1 = square1_.length.value;
  const auto keep2 = square2_.length.value;
  const auto keep3 = wave_.length.value;
  const auto keep4 = noise_.length.value;
  // Assigning {} resets each struct to its member defaults: off, deadline kNever, noise register
  // 0x7FFF. Wave RAM and sequencerStep_ are not touched here.
  square1_ = {};
  square2_ = {};
  sweep_ = {};
  wave_ = {};
  noise_ = {};
  square1_.length.value = keep1;
  square2_.length.value = keep2;
  wave_.length.value = keep3;
  noise_.length.value = keep4;
  masterVolume_ = 0;
  panning_ = 0;
  power_ = false;
}

void Apu::powerOn() {
  // Power-on restarts the frame sequencer, the duty steps and the wave sample buffer.
  power_ = true;
  // The registers stay as powerOff() cleared them; only these counters restart.
  sequencerStep_ = 0;
  square1_.step = 0;
  square2_.step = 0;
  wave_.sample = 0;
}

// --- frame sequencer --------------------------------------------------------

void Apu::frameSequencerClock() {
  // While powered off, the sequencer step does not advance either.
  if (!power_) return;
  const auto step = sequencerStep_;
  sequencerStep_ = static_cast<std::uint8_t>((step + 1) & 7);
  // Even steps clock the length counters, steps 2 and 6 the sweep, and step 7 the envelopes. Only
  // playing channels have their envelopes clocked.
  if ((step & 1) == 0) {
    if (square1_.length.clock()) {
      square1_.on = false;
      square1_.deadline = kNever;
    }
    if (square2_.length.clock()) {
      square2_.on = false;
      square2_.deadline = kNever;
    }
    if (wave_.length.clock()) {
      wave_.on = false;
      wave_.deadline = kNever;
    }
    if (noise_.length.clock()) {
      noise_.on = false;
      noise_.deadline = kNever;
    }
  }
  if (step == 2 || step == 6) clockSweep();
  if (step == 7) {
    if (square1_.on) square1_.envelope.clock();
    if (square2_.on) square2_.envelope.clock();
    if (noise_.on) noise_.envelope.clock();
  }
  // The length, sweep and envelope changes above can alter levels and deadlines, so the derived
  // fields are rebuilt.
  refresh();
}

void Apu::clockSweep() {
  if (sweep_.timer > 0) --sweep_.timer;
  if (sweep_.timer != 0) return;
  sweep_.timer = sweep_.period != 0 ? sweep_.period : 8;
  if (!sweep_.enabled || sweep_.period == 0) return;
  const unsigned next = sweep_.calculate();
  if (next > 2047) {
    square1_.on = false;
    square1_.deadline = kNever;
    return;
  }
  if (sweep_.shift == 0) return;
  sweep_.shadow = static_cast<std::uint16_t>(next);
  square1_.frequency = static_cast<std::uint16_t>(next);
  // The new frequency is checked for overflow once more at once, but not written.
  if (sweep_.calculate() > 2047) {
    square1_.on = false;
    square1_.deadline = kNever;
  }
}

// --- time -------------------------------------------------------------------

void Apu::refresh() {
  // NR50 gives each side a weight of 1-8. Example: the boot values NR50 0x77 and NR51 0xF3 weight
  // all four channels 8 on the left, and only channels 0 and 1 with 8 on the right.
  levels_ = {square1_.level(), square2_.level(), wave_.level(), noise_.level()};
  const int left = ((masterVolume_ >> 4) & 7) + 1;
  const int right = (masterVolume_ & 7) + 1;
  for (int c = 0; c < 4; ++c) {
    panLeft_[c] = (panning_ & (0x10 << c)) != 0 ? left : 0;
    panRight_[c] = (panning_ & (0x01 << c)) != 0 ? right : 0;
  }
  const int oldLeft = mixLeft_;
  const int oldRight = mixRight_;
  remix();
  // The change is placed at offset 0, the current cycle.
  if (output_.active() && (mixLeft_ != oldLeft || mixRight_ != oldRight)) {
    output_.step(0, mixLeft_ - oldLeft, mixRight_ - oldRight);
  }
}

void Apu::remix() {
  int left = 0;
  int right = 0;
  for (int c = 0; c < 4; ++c) {
    // Levels run from -15 to 15 and weights up to 8, so each side stays within ±480.
    left += levels_[c] * panLeft_[c];
    right += levels_[c] * panRight_[c];
  }
  mixLeft_ = left;
  mixRight_ = right;
  // A stopped channel's deadline is kNever. With all channels stopped, nextEvent_ is kNever and
  // advance() never calls runChannels().
  nextEvent_ = std::min({square1_.deadline, square2_.deadline, wave_.deadline, noise_.deadline});
}

void Apu::runChannels(std::uint64_t to) {
  // A channel heard on neither side, or whose level cannot change, is only skipped.
  const auto heard = [this](int c) { return panLeft_[c] != 0 || panRight_[c] != 0; };
  const auto emitter = [this](int c) {
    // Offsets are measured from now_, which runChannels() leaves unmoved. advance() caps `to` at
    // now_ + output_.maxSpan().
    return [this, c](std::uint64_t at, int change) {
      output_.step(static_cast<std::uint32_t>(at - now_), change * panLeft_[c],
                   change * panRight_[c]);
    };
  };
  if (square1_.deadline <= to) {
    if (heard(0) && square1_.envelope.volume != 0) {
      runSquare(square1_, to, emitter(0));
    } else {
      skipSquare(square1_, to);
    }
    // The cached level is updated so that remix() below sees each channel's state at `to`.
    levels_[0] = square1_.level();
  }
  if (square2_.deadline <= to) {
    if (heard(1) && square2_.envelope.volume != 0) {
      runSquare(square2_, to, emitter(1));
    } else {
      skipSquare(square2_, to);
    }
    levels_[1] = square2_.level();
  }
  if (wave_.deadline <= to) {
    if (heard(2) && wave_.volumeCode != 0) {
      runWave(wave_, waveRam_, to, emitter(2));
    } else {
      skipWave(wave_, waveRam_, to);
    }
    levels_[2] = wave_.level();
  }
  if (noise_.deadline <= to) {
    if (heard(3) && noise_.envelope.volume != 0) {
      runNoise(noise_, to, emitter(3));
    } else {
      skipNoise(noise_, to);
    }
    levels_[3] = noise_.level();
  }
  remix();
}

void Apu::advance(std::uint32_t cycles) {
  // The channel steps are taken in spans of at most output_.maxSpan() cycles. Channels run only in
  // a span that holds nextEvent_, then the output and now_ advance together.
  const std::uint64_t target = now_ + cycles;
  if (!output_.active()) {
    advanceSilently(target);
    return;
  }
  while (now_ < target) {
    const std::uint64_t end = std::min<std::uint64_t>(target, now_ + output_.maxSpan());
    if (nextEvent_ <= end) runChannels(end);
    output_.advance(static_cast<std::uint32_t>(end - now_));
    now_ = end;
  }
}

void Apu::advanceSilently(std::uint64_t target) {
  // nextEvent_ lets a span with no due step cost only the assignment to now_.
  if (nextEvent_ <= target) {
    if (square1_.deadline <= target) skipSquare(square1_, target);
    if (square2_.deadline <= target) skipSquare(square2_, target);
    if (wave_.deadline <= target) skipWave(wave_, waveRam_, target);
    if (noise_.deadline <= target) skipNoise(noise_, target);
    // The levels are left stale: nothing reads them while the output is off.
    nextEvent_ = std::min({square1_.deadline, square2_.deadline, wave_.deadline, noise_.deadline});
  }
  now_ = target;
}

// Reports the digital value 0-15, not the analog level, and 0 for a stopped channel.
std::uint8_t Apu::channelOutput(int channel) const {
  switch (channel) {
    case 0:
      return static_cast<std::uint8_t>(square1_.on ? square1_.digital() : 0);
    case 1:
      return static_cast<std::uint8_t>(square2_.on ? square2_.digital() : 0);
    case 2:
      return static_cast<std::uint8_t>(wave_.on ? wave_.digital() : 0);
    case 3:
      return static_cast<std::uint8_t>(noise_.on ? noise_.digital() : 0);
    default:
      return 0;
  }
}

// The wave channel has no envelope, so channel 2 falls to the default and reads 0.
std::uint8_t Apu::channelVolume(int channel) const {
  switch (channel) {
    case 0:
      return square1_.envelope.volume;
    case 1:
      return square2_.envelope.volume;
    case 3:
      return noise_.envelope.volume;
    default:
      return 0;
  }
}

// --- output -----------------------------------------------------------------

void Apu::setSampleRate(std::uint32_t rate) {
  // The output starts from the current mix, so the first frame matches the unit's level.
  output_.setRate(rate, mixLeft_, mixRight_);
}

void Apu::setSampleCallback(std::function<void(std::int16_t, std::int16_t)> callback) {
  output_.setCallback(std::move(callback));
}

void Apu::saveOutputState(std::span<std::uint8_t, kOutputStateSize> out) const {
  output_.save(out);
}

void Apu::loadOutputState(std::span<const std::uint8_t, kOutputStateSize> in) {
  // With the output off, advanceSilently() leaves the levels stale. Refreshing first gives load()
  // a current mix.
  if (!output_.active()) refresh();
  output_.load(in, mixLeft_, mixRight_);
}

// --- machine state ------------------------------------------------------------

template <class Self, class Visit>
void Apu::visitState(Self& self, Visit&& visit) {
  // The visit order is the save format: reordering or adding a visit changes the bytes. Derived
  // fields are not visited; load() rebuilds them with refresh().
  visit(self.now_);
  visit(self.power_);
  visit(self.sequencerStep_);
  visit(self.masterVolume_);
  visit(self.panning_);
  const auto visitLength = [&](auto& l) {
    visit(l.value);
    visit(l.enabled);
  };
  const auto visitEnvelope = [&](auto& e) {
    visit(e.control);
    visit(e.volume);
    visit(e.timer);
    visit(e.running);
  };
  // The pointer list works for both a const and a non-const Self.
  for (auto* s : {&self.square1_, &self.square2_}) {
    visit(s->on);
    visit(s->duty);
    visit(s->step);
    visit(s->frequency);
    visit(s->deadline);
    visitEnvelope(s->envelope);
    visitLength(s->length);
  }
  visit(self.sweep_.period);
  visit(self.sweep_.negate);
  visit(self.sweep_.shift);
  visit(self.sweep_.timer);
  visit(self.sweep_.enabled);
  visit(self.sweep_.negateUsed);
  visit(self.sweep_.shadow);
  visit(self.wave_.on);
  visit(self.wave_.dacOn);
  visit(self.wave_.volumeCode);
  visit(self.wave_.frequency);
  visit(self.wave_.position);
  visit(self.wave_.sample);
  visit(self.wave_.deadline);
  visit(self.wave_.lastRead);
  visitLength(self.wave_.length);
  visit(self.noise_.on);
  visit(self.noise_.control);
  visit(self.noise_.lfsr);
  visit(self.noise_.deadline);
  visitEnvelope(self.noise_.envelope);
  visitLength(self.noise_.length);
  visit(self.waveRam_);
}

void Apu::save(StateWriter& out) const {
  visitState(*this, [&out](auto& field) {
    using T = std::remove_cvref_t<decltype(field)>;
    // bool is written as a single byte 0 or 1. Every other field, wave RAM included, goes through
    // out.value in its own type.
    if constexpr (std::is_same_v<T, bool>) {
      out.value(static_cast<std::uint8_t>(field ? 1 : 0));
    } else {
      out.value(field);
    }
  });
}

void Apu::load(StateReader& in) {
  // Reading into a copy means that a throw from validation, or any exception the reader raises,
  // leaves this unit unchanged.
  Apu next = *this;
  bool flagsValid = true;
  visitState(next, [&](auto& field) {
    using T = std::remove_cvref_t<decltype(field)>;
    if constexpr (std::is_same_v<T, bool>) {
      const auto byte = in.value<std::uint8_t>();
      // The flag check is deferred so that the whole state is read before anything throws.
      flagsValid = flagsValid && byte <= 1;
      field = byte != 0;
    } else {
      field = in.value<T>();
    }
  });
  if (!flagsValid) {
    throw std::invalid_argument(
        "loadState: the sound unit's state holds a flag that is not 0 or 1.");
  }
  next.validate();
  // The output stage is not part of the machine state: it runs on, stepped
  // to the loaded unit's level.
  next.refresh();
  *this = std::move(next);
}

void Apu::validate() const {
  const auto require = [](bool ok, const char* what) {
    if (!ok) {
      throw std::invalid_argument(std::string("loadState: the sound unit's ") + what +
                                  " is out of range.");
    }
  };
  // A playing channel's next step must lie strictly after now_ and no more than one longest
  // period, plus the wave trigger delay, ahead. A stopped channel's deadline must be kNever.
  const auto timed = [&](bool on, std::uint64_t deadline, std::uint32_t maxPeriod,
                         const char* what) {
    if (on) {
      require(deadline > now_ && deadline - now_ <= maxPeriod, what);
    } else {
      require(deadline == kNever, what);
    }
  };
  require(sequencerStep_ < 8, "frame sequencer step");
  for (const sound::Square* s : {&square1_, &square2_}) {
    require(s->duty < 4 && s->step < 8 && s->frequency < 2048, "square channel");
    require(s->envelope.volume < 16 && s->envelope.timer <= 8, "square envelope");
    require(s->length.value <= 64, "square length counter");
    require(!s->on || s->envelope.dacOn(), "square channel");
    timed(s->on, s->deadline, kMaxSquarePeriod, "square timer");
  }
  require(sweep_.period < 8 && sweep_.shift < 8 && sweep_.timer <= 8 && sweep_.shadow < 2048,
          "sweep");
  require(wave_.volumeCode < 4 && wave_.frequency < 2048 && wave_.position < 32, "wave channel");
  // lastRead must not lie ahead of now_, or now_ - lastRead in read() and writeWaveRam() would
  // wrap around.
  require(wave_.length.value <= 256 && wave_.lastRead <= now_, "wave channel");
  require(!wave_.on || wave_.dacOn, "wave channel");
  timed(wave_.on, wave_.deadline, kMaxWavePeriod, "wave timer");
  require(noise_.lfsr <= 0x7FFF && noise_.envelope.volume < 16 && noise_.envelope.timer <= 8,
          "noise channel");
  require(noise_.length.value <= 64 && (!noise_.on || noise_.envelope.dacOn()), "noise channel");
  timed(noise_.on, noise_.deadline, kMaxNoisePeriod, "noise timer");
  // A powered-off unit cannot have a playing channel, since powerOff() stops them all.
  require(power_ || (!square1_.on && !square2_.on && !wave_.on && !noise_.on), "power state");
}

}  // namespace travune::vm::gb
