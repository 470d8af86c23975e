#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

#include "engine/vm/gb/core.hpp"

namespace travune::vm::gb {
namespace {

// A cartridge whose program plays A4 (f = 1750, about 439.8 Hz) on channel 1
// on both sides for about half a second, then powers the sound unit off.
std::vector<std::uint8_t> notePlayer() {
  std::vector<std::uint8_t> rom(0x8000, 0x00);
  const std::uint8_t entry[] = {0x00, 0xC3, 0x50, 0x01};  // nop; jp 0x0150
  std::copy(std::begin(entry), std::end(entry), rom.begin() + 0x100);
  const std::uint8_t program[] = {
      0x3E, 0x80, 0xE0, 0x26,  // NR52 = 0x80: power on
      0x3E, 0x77, 0xE0, 0x24,  // NR50 = 0x77
      0x3E, 0x11, 0xE0, 0x25,  // NR51 = 0x11: channel 1 left and right
      0x3E, 0x80, 0xE0, 0x11,  // NR11: duty 50 %
      0x3E, 0xF0, 0xE0, 0x12,  // NR12: volume 15, no envelope
      0x3E, 0xD6, 0xE0, 0x13,  // NR13: frequency low byte
      0x3E, 0x86, 0xE0, 0x14,  // NR14: trigger, frequency high bits
      0x16, 0x02,              // ld d, 2
      0x01, 0x49, 0x92,        // outer: ld bc, 37449
      0x0B,                    // inner: dec bc        (28 cycles a turn)
      0x78,                    // ld a, b
      0xB1,                    // or c
      0x20, 0xFB,              // jr nz, inner
      0x15,                    // dec d
      0x20, 0xF5,              // jr nz, outer
      0xAF,                    // xor a
      0xE0, 0x26,              // NR52 = 0: power off
      0x18, 0xFE,              // jr $
  };
  std::copy(std::begin(program), std::end(program), rom.begin() + 0x150);
  return rom;
}

TEST(ApuCoreTest, AProgramPlaysANoteThroughTheWholeCore) {
  Core core;
  core.loadRom(notePlayer());
  std::vector<std::int16_t> left, right;
  core.setSampleCallback([&](std::int16_t l, std::int16_t r) {
    left.push_back(l);
    right.push_back(r);
  });
  core.setSampleRate(48000);
  while (core.cycles() < 4'194'304) core.step();
  ASSERT_GE(left.size(), 47'980u);
  ASSERT_LE(left.size(), 48'001u);

  // Zero crossings from 50 ms to 450 ms: 0.4 s of a 439.8 Hz square.
  for (const auto* side : {&left, &right}) {
    int crossings = 0;
    for (std::size_t i = 2400; i < 21'600; ++i) {
      if (((*side)[i - 1] < 0) != ((*side)[i] < 0)) ++crossings;
    }
    EXPECT_NEAR(crossings / 2.0 / 0.4, 131072.0 / 298, 3.0);
  }
  // Powered off at about 0.5 s; the high-pass has settled by 0.6 s.
  for (std::size_t i = 28'800; i < left.size(); ++i) {
    ASSERT_EQ(left[i], 0) << i;
    ASSERT_EQ(right[i], 0) << i;
  }
}

// A cartridge whose program power-cycles the sound unit, writes `setup` (pairs
// of a register's low address byte and a value), then counts 40-cycle turns
// in HL until the NR52 status bits in `mask` clear, and stops at `kDone`.
constexpr std::uint16_t kDone = 0x0200;

std::vector<std::uint8_t> statusWaiter(const std::vector<std::uint8_t>& setup, std::uint8_t mask) {
  std::vector<std::uint8_t> rom(0x8000, 0x00);
  const std::uint8_t entry[] = {0x00, 0xC3, 0x50, 0x01};
  std::copy(std::begin(entry), std::end(entry), rom.begin() + 0x100);
  std::vector<std::uint8_t> code = {0xAF, 0xE0, 0x26, 0x3E, 0x80, 0xE0, 0x26};
  for (std::size_t i = 0; i + 1 < setup.size(); i += 2) {
    code.insert(code.end(), {0x3E, setup[i + 1], 0xE0, setup[i]});  // ld a, v; ldh (r), a
  }
  code.insert(code.end(), {
                              0x21, 0x00, 0x00,                // ld hl, 0
                              0x23,                            // turn: inc hl
                              0xF0, 0x26,                      // ldh a, (NR52)
                              0xE6, mask,                      // and mask
                              0x20, 0xF9,                      // jr nz, turn
                              0xC3, kDone & 0xFF, kDone >> 8,  // jp kDone
                          });
  std::copy(code.begin(), code.end(), rom.begin() + 0x150);
  rom[kDone] = 0x18;  // jr $
  rom[kDone + 1] = 0xFE;
  return rom;
}

TEST(ApuCoreTest, TheDividerClocksLengthAndSweepAtTheirRates) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> setup;
    std::uint8_t mask;
    double seconds;  // the status bit clears within the sequencer period before this
    double period;   // the rate of the clock that ends it
  };
  const Case cases[] = {
      {"square 2, length 32", {0x16, 0x20, 0x17, 0xF0, 0x19, 0xC0}, 0x02, 32 / 256.0, 1 / 256.0},
      {"wave, length 100", {0x1A, 0x80, 0x1B, 156, 0x1E, 0xC0}, 0x04, 100 / 256.0, 1 / 256.0},
      {"noise, length 64", {0x20, 0x00, 0x21, 0xF0, 0x23, 0xC0}, 0x08, 64 / 256.0, 1 / 256.0},
      {"square 1, sweep overflow after 5 clocks",
       {0x10, 0x11, 0x12, 0xF0, 0x13, 0x00, 0x14, 0x81},
       0x01,
       5 / 128.0,
       1 / 128.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Core core;
    core.loadRom(statusWaiter(c.setup, c.mask));
    while (core.registers().pc != kDone && core.cycles() < 8'000'000) core.step();
    ASSERT_EQ(core.registers().pc, kDone);
    const double turns = core.registers().hl();
    EXPECT_GE(turns, (c.seconds - c.period) * 4'194'304 / 40);
    EXPECT_LE(turns, c.seconds * 4'194'304 / 40 + 1);
  }
}

TEST(ApuCoreTest, PowerOffClearsTheRegistersTheCpuReads) {
  Core core;
  core.loadRom(statusWaiter({0x24, 0x77, 0x25, 0xFF, 0x12, 0xF3, 0x14, 0x80, 0x26, 0x00}, 0x0F));
  while (core.registers().pc != kDone && core.cycles() < 1'000'000) core.step();
  ASSERT_EQ(core.registers().pc, kDone);
  const DirectAccess io = core.directAccess(MemoryRegion::Io);
  ASSERT_GE(io.size, 0x40u);
  EXPECT_EQ(io.data[0x24], 0x00);
  EXPECT_EQ(io.data[0x25], 0x00);
  EXPECT_EQ(io.data[0x12], 0x00);
  EXPECT_EQ(io.data[0x11], 0x3F);
  EXPECT_EQ(io.data[0x26], 0x70);
}

// A cartridge whose program fills wave RAM with 0x00, 0x11, ..., 0xFF,
// triggers the wave channel at frequency 0x700 | `frequencyLow`, retriggers it
// after `nops` NOPs, stops it and copies wave RAM to 0xC000, ending at `kDone`.
std::vector<std::uint8_t> waveRetrigger(std::uint8_t frequencyLow, int nops) {
  std::vector<std::uint8_t> rom(0x8000, 0x00);
  const std::uint8_t entry[] = {0x00, 0xC3, 0x50, 0x01};
  std::copy(std::begin(entry), std::end(entry), rom.begin() + 0x100);
  std::vector<std::uint8_t> code = {0xAF, 0xE0, 0x26, 0x3E, 0x80, 0xE0, 0x26};  // power cycle
  for (std::uint8_t i = 0; i < 16; ++i) {
    code.insert(code.end(), {0x3E, static_cast<std::uint8_t>(i * 0x11), 0xE0,
                             static_cast<std::uint8_t>(0x30 + i)});  // ld a, v; ldh (wave + i), a
  }
  code.insert(code.end(), {
                              0x3E, 0x80, 0xE0, 0x1A,          // NR30: DAC on
                              0x3E, frequencyLow, 0xE0, 0x1D,  // NR33
                              0x3E, 0x87, 0xE0, 0x1E,          // NR34: trigger
                          });
  code.insert(code.end(), static_cast<std::size_t>(nops), 0x00);
  const auto emit = [&code](std::initializer_list<std::uint8_t> bytes) {
    code.insert(code.end(), bytes);
  };
  emit({0xE0, 0x1E});                      // NR34: trigger again
  emit({0xAF});                            // xor a
  emit({0xE0, 0x1A});                      // NR30: DAC off, the channel stops
  emit({0x21, 0x30, 0xFF});                // ld hl, 0xFF30
  emit({0x11, 0x00, 0xC0});                // ld de, 0xC000
  emit({0x06, 0x10});                      // ld b, 16
  emit({0x2A});                            // copy: ld a, (hl+)
  emit({0x12});                            // ld (de), a
  emit({0x13});                            // inc de
  emit({0x05});                            // dec b
  emit({0x20, 0xFA});                      // jr nz, copy
  emit({0xC3, kDone & 0xFF, kDone >> 8});  // jp kDone
  std::copy(code.begin(), code.end(), rom.begin() + 0x150);
  rom[kDone] = 0x18;  // jr $
  rom[kDone + 1] = 0xFE;
  return rom;
}

// Which wave RAM byte the channel is fetching when a retrigger lands `nops`
// NOPs after the trigger, if any. The trigger's write and the retrigger's are
// 4 * nops + 12 cycles apart (the NOPs, then the second LDH's opcode and
// operand fetches). After a trigger the channel fetches its first byte one
// period and 6 cycles later, then once a period; fetch k reads nibble k + 1.
// The retrigger lands on a fetch that completes within the 2 cycles (one tick
// of the channel's 2 MHz clock) after its write.
std::optional<int> fetchedByte(std::uint32_t period, int nops) {
  const std::uint32_t retrigger = 4 * static_cast<std::uint32_t>(nops) + 12;
  for (std::uint32_t k = 0;; ++k) {
    const std::uint32_t fetch = 6 + period * (k + 1);
    if (fetch > retrigger + 2) return std::nullopt;
    if (fetch > retrigger) return static_cast<int>(((k + 1) & 31) >> 1);
  }
}

TEST(ApuCoreTest, RetriggeringTheWaveChannelCorruptsWaveRamOnlyOnAFetch) {
  for (const std::uint8_t frequencyLow : {0xFE, 0xFD}) {  // periods of 4 and 6 cycles
    const std::uint32_t period = 2 * (2048u - (0x700u | frequencyLow));
    int corrupted = 0;
    for (int nops = 0; nops < 26; ++nops) {
      SCOPED_TRACE(testing::Message() << "period " << period << ", " << nops << " NOPs");
      Core core;
      core.loadRom(waveRetrigger(frequencyLow, nops));
      while (core.registers().pc != kDone && core.cycles() < 100'000) core.step();
      ASSERT_EQ(core.registers().pc, kDone);

      std::array<std::uint8_t, 16> expected;
      for (int i = 0; i < 16; ++i) expected[i] = static_cast<std::uint8_t>(i * 0x11);
      // The byte being fetched goes over byte 0; a byte past the first four
      // takes its aligned block of four over bytes 0-3.
      if (const auto byte = fetchedByte(period, nops)) {
        ++corrupted;
        if (*byte < 4) {
          expected[0] = expected[*byte];
        } else {
          for (int i = 0; i < 4; ++i) expected[i] = expected[(*byte & ~3) + i];
        }
      }
      const DirectAccess wram = core.directAccess(MemoryRegion::Wram);
      for (int i = 0; i < 16; ++i) EXPECT_EQ(wram.data[i], expected[i]) << "byte " << i;
    }
    // The period-4 channel fetches in every M-cycle, the period-6 one in every third.
    EXPECT_EQ(corrupted, period == 4 ? 26 : 9);
  }
}

}  // namespace
}  // namespace travune::vm::gb
