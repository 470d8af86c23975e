#include "engine/vm/gb/apu.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace travune::vm::gb {
namespace {

constexpr std::uint16_t NR10 = 0xFF10, NR11 = 0xFF11, NR12 = 0xFF12, NR13 = 0xFF13, NR14 = 0xFF14,
                        NR21 = 0xFF16, NR22 = 0xFF17, NR23 = 0xFF18, NR24 = 0xFF19, NR30 = 0xFF1A,
                        NR31 = 0xFF1B, NR32 = 0xFF1C, NR33 = 0xFF1D, NR34 = 0xFF1E, NR41 = 0xFF20,
                        NR42 = 0xFF21, NR43 = 0xFF22, NR44 = 0xFF23, NR50 = 0xFF24, NR51 = 0xFF25,
                        NR52 = 0xFF26;
constexpr std::uint32_t kSequencerPeriod = 8192;  // cycles between frame sequencer clocks

// A freshly powered unit: the frame sequencer's next step is 0.
Apu poweredUnit() {
  Apu apu;
  apu.write(NR52, 0x00);
  apu.write(NR52, 0x80);
  return apu;
}

bool playing(const Apu& apu, int channel) {
  return (apu.read(NR52) & (1 << channel)) != 0;
}

void sequencerSteps(Apu& apu, int steps) {
  for (int i = 0; i < steps; ++i) {
    apu.advance(kSequencerPeriod);
    apu.frameSequencerClock();
  }
}

// Registers of one channel, for tests that treat the channels alike.
struct ChannelRegs {
  const char* name;
  int index;
  std::uint16_t length;   // NRx1
  std::uint16_t dac;      // NRx2 (NR30 for the wave channel)
  std::uint8_t dacOn;     // a value for `dac` that turns the DAC on
  std::uint16_t control;  // NRx4
  int fullLength;
};

constexpr std::array<ChannelRegs, 4> kChannels = {{
    {"square1", 0, NR11, NR12, 0xF0, NR14, 64},
    {"square2", 1, NR21, NR22, 0xF0, NR24, 64},
    {"wave", 2, NR31, NR30, 0x80, NR34, 256},
    {"noise", 3, NR41, NR42, 0xF0, NR44, 64},
}};

std::uint8_t lengthValue(const ChannelRegs& ch, int length) {
  return static_cast<std::uint8_t>(ch.fullLength - length);
}

TEST(ApuTest, BootStateReadsAsTheBootRomLeavesIt) {
  const Apu apu;
  EXPECT_EQ(apu.read(NR52), 0xF1);
  EXPECT_EQ(apu.read(NR50), 0x77);
  EXPECT_EQ(apu.read(NR51), 0xF3);
  EXPECT_EQ(apu.read(NR10), 0x80);
  EXPECT_EQ(apu.read(NR11), 0xBF);
  EXPECT_EQ(apu.read(NR12), 0xF3);
  EXPECT_EQ(apu.read(NR14), 0xBF);
  EXPECT_EQ(apu.read(NR30), 0x7F);
  EXPECT_EQ(apu.read(NR32), 0x9F);
}

TEST(ApuTest, RegistersReadBackThroughTheirMasks) {
  struct Case {
    std::uint16_t address;
    std::uint8_t afterZero;
    std::uint8_t afterOnes;
  };
  // Writing 0x00 shows the bits that always read 1; writing 0xFF shows the
  // bits that can be read at all.
  const Case cases[] = {
      {NR10, 0x80, 0xFF}, {NR11, 0x3F, 0xFF},   {NR12, 0x00, 0xFF},   {NR13, 0xFF, 0xFF},
      {NR14, 0xBF, 0xFF}, {0xFF15, 0xFF, 0xFF}, {NR21, 0x3F, 0xFF},   {NR22, 0x00, 0xFF},
      {NR23, 0xFF, 0xFF}, {NR24, 0xBF, 0xFF},   {NR30, 0x7F, 0xFF},   {NR31, 0xFF, 0xFF},
      {NR32, 0x9F, 0xFF}, {NR33, 0xFF, 0xFF},   {NR34, 0xBF, 0xFF},   {0xFF1F, 0xFF, 0xFF},
      {NR41, 0xFF, 0xFF}, {NR42, 0x00, 0xFF},   {NR43, 0x00, 0xFF},   {NR44, 0xBF, 0xFF},
      {NR50, 0x00, 0xFF}, {NR51, 0x00, 0xFF},   {0xFF27, 0xFF, 0xFF}, {0xFF2F, 0xFF, 0xFF},
  };
  for (const auto& c : cases) {
    Apu apu = poweredUnit();
    apu.write(c.address, 0x00);
    EXPECT_EQ(apu.read(c.address), c.afterZero) << std::hex << c.address;
    apu.write(c.address, 0xFF);
    EXPECT_EQ(apu.read(c.address), c.afterOnes) << std::hex << c.address;
  }
  Apu apu = poweredUnit();
  EXPECT_EQ(apu.read(NR52), 0xF0);
  apu.write(NR52, 0x00);
  EXPECT_EQ(apu.read(NR52), 0x70);
}

TEST(ApuTest, PowerOffClearsRegistersAndIgnoresWritesButKeepsWaveRam) {
  Apu apu = poweredUnit();
  for (std::uint16_t a = NR10; a <= NR51; ++a) apu.write(a, 0xFF);
  apu.write(0xFF30, 0x12);
  ASSERT_NE(apu.read(NR52) & 0x0F, 0);
  apu.write(NR52, 0x00);
  EXPECT_EQ(apu.read(NR52), 0x70);
  EXPECT_EQ(apu.read(NR10), 0x80);
  EXPECT_EQ(apu.read(NR12), 0x00);
  EXPECT_EQ(apu.read(NR50), 0x00);
  EXPECT_EQ(apu.read(NR51), 0x00);
  EXPECT_EQ(apu.read(NR43), 0x00);
  EXPECT_EQ(apu.read(0xFF30), 0x12);

  apu.write(NR12, 0xF0);
  apu.write(NR50, 0x77);
  apu.write(NR11, 0xC0);
  apu.write(0xFF31, 0x34);
  EXPECT_EQ(apu.read(NR12), 0x00);
  EXPECT_EQ(apu.read(NR50), 0x00);
  EXPECT_EQ(apu.read(NR11), 0x3F);  // the duty is not written while off
  EXPECT_EQ(apu.read(0xFF31), 0x34);
  apu.frameSequencerClock();  // ignored while off

  apu.write(NR52, 0x80);
  EXPECT_EQ(apu.read(NR52), 0xF0);
  EXPECT_EQ(apu.read(NR12), 0x00);
}

TEST(ApuTest, LengthCountersWrittenWhilePoweredOffSurviveAndCount) {
  for (const auto& ch : kChannels) {
    SCOPED_TRACE(ch.name);
    Apu apu = poweredUnit();
    apu.write(NR52, 0x00);
    apu.write(ch.length, lengthValue(ch, 3));
    apu.write(NR52, 0x80);
    apu.write(ch.dac, ch.dacOn);
    apu.write(ch.control, 0xC0);
    sequencerSteps(apu, 5);  // length clocks at steps 0, 2, 4
    EXPECT_FALSE(playing(apu, ch.index));
  }
}

TEST(ApuTest, LengthCounterStopsTheChannelAfterItsCount) {
  const int lengths[] = {1, 2, 17, 64};
  for (const auto& ch : kChannels) {
    for (int length : lengths) {
      SCOPED_TRACE(testing::Message() << ch.name << " length " << length);
      Apu apu = poweredUnit();
      apu.write(ch.length, lengthValue(ch, length));
      apu.write(ch.dac, ch.dacOn);
      apu.write(ch.control, 0xC0);
      ASSERT_TRUE(playing(apu, ch.index));
      // The length is clocked on every other sequencer step, starting with the next.
      sequencerSteps(apu, 2 * length - 2);
      EXPECT_TRUE(playing(apu, ch.index));
      sequencerSteps(apu, 1);
      EXPECT_FALSE(playing(apu, ch.index));
    }
  }
}

TEST(ApuTest, ChannelWithoutLengthEnablePlaysOn) {
  for (const auto& ch : kChannels) {
    SCOPED_TRACE(ch.name);
    Apu apu = poweredUnit();
    apu.write(ch.length, lengthValue(ch, 1));
    apu.write(ch.dac, ch.dacOn);
    apu.write(ch.control, 0x80);
    sequencerSteps(apu, 40);
    EXPECT_TRUE(playing(apu, ch.index));
  }
}

TEST(ApuTest, TriggerWithExpiredLengthLoadsTheFullLength) {
  for (const auto& ch : kChannels) {
    SCOPED_TRACE(ch.name);
    Apu apu = poweredUnit();
    apu.write(ch.length, lengthValue(ch, 1));
    apu.write(ch.dac, ch.dacOn);
    apu.write(ch.control, 0xC0);
    sequencerSteps(apu, 1);
    ASSERT_FALSE(playing(apu, ch.index));
    sequencerSteps(apu, 1);  // the next step clocks the length again
    apu.write(ch.control, 0xC0);
    sequencerSteps(apu, 2 * ch.fullLength - 2);
    EXPECT_TRUE(playing(apu, ch.index));
    sequencerSteps(apu, 1);
    EXPECT_FALSE(playing(apu, ch.index));
  }
}

TEST(ApuTest, EnablingLengthInTheFirstHalfOfAPeriodClocksItOnce) {
  for (const auto& ch : kChannels) {
    SCOPED_TRACE(ch.name);
    // After one sequencer step the next step does not clock the length.
    Apu apu = poweredUnit();
    apu.write(ch.length, lengthValue(ch, 2));
    apu.write(ch.dac, ch.dacOn);
    apu.write(ch.control, 0x80);
    sequencerSteps(apu, 1);
    apu.write(ch.control, 0x40);  // 2 -> 1 at once
    EXPECT_TRUE(playing(apu, ch.index));
    sequencerSteps(apu, 1);  // step 1: no length clock
    EXPECT_TRUE(playing(apu, ch.index));
    sequencerSteps(apu, 1);  // step 2: 1 -> 0
    EXPECT_FALSE(playing(apu, ch.index));

    // Down to zero without a trigger stops the channel at once.
    Apu stops = poweredUnit();
    stops.write(ch.length, lengthValue(ch, 1));
    stops.write(ch.dac, ch.dacOn);
    stops.write(ch.control, 0x80);
    sequencerSteps(stops, 1);
    stops.write(ch.control, 0x40);
    EXPECT_FALSE(playing(stops, ch.index));

    // In the other half nothing extra happens.
    Apu other = poweredUnit();
    other.write(ch.length, lengthValue(ch, 1));
    other.write(ch.dac, ch.dacOn);
    other.write(ch.control, 0x80);
    other.write(ch.control, 0x40);
    EXPECT_TRUE(playing(other, ch.index));
  }
}

TEST(ApuTest, TriggerWithExpiredLengthInTheFirstHalfLoadsOneLess) {
  for (const auto& ch : kChannels) {
    SCOPED_TRACE(ch.name);
    Apu apu = poweredUnit();
    apu.write(ch.length, lengthValue(ch, 1));
    apu.write(ch.dac, ch.dacOn);
    apu.write(ch.control, 0xC0);
    sequencerSteps(apu, 1);  // expires at step 0; next step 1 does not clock
    ASSERT_FALSE(playing(apu, ch.index));
    apu.write(ch.control, 0xC0);  // full - 1
    // Clocks at steps 2, 4, ...: full - 1 of them.
    sequencerSteps(apu, 2 * (ch.fullLength - 1) - 1);
    EXPECT_TRUE(playing(apu, ch.index));
    sequencerSteps(apu, 1);
    EXPECT_FALSE(playing(apu, ch.index));
  }
}

TEST(ApuTest, TurningTheDacOffStopsTheChannelAndTriggerCannotStartIt) {
  for (const auto& ch : kChannels) {
    SCOPED_TRACE(ch.name);
    Apu apu = poweredUnit();
    apu.write(ch.dac, ch.dacOn);
    apu.write(ch.control, 0x80);
    ASSERT_TRUE(playing(apu, ch.index));
    apu.write(ch.dac, ch.index == 2 ? 0x7F : 0x07);
    EXPECT_FALSE(playing(apu, ch.index));
    apu.write(ch.control, 0x80);
    EXPECT_FALSE(playing(apu, ch.index));
    apu.write(ch.dac, ch.dacOn);  // the DAC alone does not restart it
    EXPECT_FALSE(playing(apu, ch.index));
  }
}

TEST(ApuTest, EnvelopeStepsTheVolumeEveryPeriodOfEighthSteps) {
  struct Case {
    std::uint8_t nrx2;
    int envelopeClocks;
    int volume;
  };
  const Case cases[] = {
      {0xF1, 1, 14}, {0xF1, 15, 0}, {0xF1, 20, 0},  {0xF3, 2, 15}, {0xF3, 3, 14},
      {0xF3, 9, 12}, {0x09, 4, 4},  {0x09, 20, 15}, {0x52, 6, 2},  {0xF0, 30, 15},
      {0x80, 10, 8}, {0x0F, 14, 2}, {0x0F, 7, 1},
  };
  for (int channel : {0, 1, 3}) {
    const auto& ch = kChannels[channel];
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message()
                   << ch.name << " NRx2 " << int(c.nrx2) << " clocks " << c.envelopeClocks);
      Apu apu = poweredUnit();
      apu.write(ch.dac, c.nrx2);
      apu.write(ch.control, 0x80);
      ASSERT_EQ(apu.channelVolume(channel), c.nrx2 >> 4);
      sequencerSteps(apu, 8 * c.envelopeClocks);  // the envelope clocks at step 7
      EXPECT_EQ(apu.channelVolume(channel), c.volume);
    }
  }
}

TEST(ApuTest, EnvelopeWriteWhilePlayingChangesVolumeAsTheDmgDoes) {
  struct Case {
    std::uint8_t before;
    std::uint8_t write;
    int volume;
  };
  const Case cases[] = {
      {0x80, 0x80, 9},   // period 0 still running: +1
      {0x81, 0x81, 10},  // decreasing: +2
      {0x89, 0x89, 8},   // increasing with a period: unchanged
      {0x89, 0x81, 8},   // mode flips: 16 - volume
      {0x81, 0x89, 6},   // +2, then 16 - volume
      {0xF0, 0xF0, 0},   // 15 + 1 wraps to 0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.before) << " -> " << int(c.write));
    Apu apu = poweredUnit();
    apu.write(NR22, c.before);
    apu.write(NR24, 0x80);
    apu.write(NR22, c.write);
    EXPECT_EQ(apu.channelVolume(1), c.volume);
    EXPECT_EQ(apu.read(NR22), c.write);
  }
}

// Sweep clocks happen at sequencer steps 2 and 6; returns how many sweep
// clocks channel 1 survives (capped at `limit`).
int sweepClocksUntilStop(Apu& apu, int limit) {
  int clocks = 0;
  for (int step = 0; playing(apu, 0) && clocks < limit; ++step) {
    sequencerSteps(apu, 1);
    if (step % 8 == 2 || step % 8 == 6) ++clocks;
  }
  return clocks;
}

TEST(ApuTest, SweepOverflowStopsChannelOneAtTheExpectedClock) {
  struct Case {
    const char* name;
    std::uint8_t nr10;
    std::uint16_t frequency;
    int clocks;  // sweep clocks until the channel stops; 0 = at trigger; 99 = never
  };
  const Case cases[] = {
      // 0x100 -> 0x180 -> 0x240 -> 0x360 -> 0x510 -> 0x798; the check after
      // writing 0x798 overflows.
      {"adds until overflow", 0x11, 0x100, 5},
      {"period 2 halves the clocks", 0x21, 0x100, 10},
      {"overflow found at trigger", 0x11, 0x7FF, 0},
      {"shift 0 checks but never writes", 0x10, 0x7FF, 1},
      {"subtraction never overflows", 0x19, 0x7FF, 99},
      {"period 0 never sweeps", 0x01, 0x500, 99},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Apu apu = poweredUnit();
    apu.write(NR10, c.nr10);
    apu.write(NR12, 0xF0);
    apu.write(NR13, c.frequency & 0xFF);
    apu.write(NR14, 0x80 | (c.frequency >> 8));
    if (c.clocks == 0) {
      EXPECT_FALSE(playing(apu, 0));
      continue;
    }
    EXPECT_EQ(sweepClocksUntilStop(apu, 99), c.clocks);
  }
}

TEST(ApuTest, LeavingNegateModeAfterASubtractionStopsChannelOne) {
  Apu apu = poweredUnit();
  apu.write(NR10, 0x19);  // negate, shift 1: the trigger computes a subtraction
  apu.write(NR12, 0xF0);
  apu.write(NR14, 0x84);
  ASSERT_TRUE(playing(apu, 0));
  apu.write(NR10, 0x11);
  EXPECT_FALSE(playing(apu, 0));

  Apu unused = poweredUnit();
  unused.write(NR10, 0x08);  // negate with shift 0: nothing computed at trigger
  unused.write(NR12, 0xF0);
  unused.write(NR14, 0x84);
  unused.write(NR10, 0x00);
  EXPECT_TRUE(playing(unused, 0));
}

TEST(ApuTest, SquareStepsThroughItsDutyAtItsFrequency) {
  // Duty 25 % (10000001); the timer runs (2048 - f) × 4 cycles per step.
  Apu apu = poweredUnit();
  apu.write(NR21, 0x40);
  apu.write(NR22, 0xA0);
  apu.write(NR23, 0x00);
  apu.write(NR24, 0x87);  // f = 0x700: 1,024 cycles per step
  std::vector<int> seen;
  for (int i = 0; i < 16; ++i) {
    seen.push_back(apu.channelOutput(1));
    apu.advance(1024);
  }
  const std::vector<int> expected = {10, 0, 0, 0, 0, 0, 0, 10, 10, 0, 0, 0, 0, 0, 0, 10};
  EXPECT_EQ(seen, expected);
}

TEST(ApuTest, ANewFrequencyTakesEffectAtTheNextPeriodAndATriggerRestartsTheTimer) {
  // Duty 12.5 % (00000001): the output is high only on step 7.
  Apu apu = poweredUnit();
  apu.write(NR21, 0x00);
  apu.write(NR22, 0xF0);
  apu.write(NR23, 0x00);
  apu.write(NR24, 0x87);  // 1,024 cycles per step
  apu.advance(500);
  apu.write(NR23, 0x80);  // 512 cycles per step, from the step at 1,024 on
  apu.write(NR24, 0x07);
  apu.advance(4095 - 500);  // step 7 comes at 1,024 + 6 × 512
  EXPECT_EQ(apu.channelOutput(1), 0);
  apu.advance(1);
  EXPECT_EQ(apu.channelOutput(1), 15);
  apu.advance(511);
  EXPECT_EQ(apu.channelOutput(1), 15);
  apu.advance(1);  // step 0 at 4,608
  EXPECT_EQ(apu.channelOutput(1), 0);
  apu.advance(100);
  apu.write(NR24, 0x87);  // the timer restarts: step 7 at 4,708 + 7 × 512
  apu.advance(8291 - 4708);
  EXPECT_EQ(apu.channelOutput(1), 0);
  apu.advance(1);
  EXPECT_EQ(apu.channelOutput(1), 15);
}

TEST(ApuTest, WaveChannelPlaysWaveRamNibblesAtItsVolume) {
  struct Case {
    std::uint8_t nr32;
    int shift;  // 4 = silent
  };
  const Case cases[] = {{0x20, 0}, {0x40, 1}, {0x60, 2}, {0x00, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.nr32));
    Apu apu = poweredUnit();
    for (int i = 0; i < 16; ++i) {
      // Nibble n holds 15 - (n mod 16).
      apu.write(static_cast<std::uint16_t>(0xFF30 + i),
                static_cast<std::uint8_t>(((15 - (2 * i) % 16) << 4) | (15 - (2 * i + 1) % 16)));
    }
    apu.write(NR30, 0x80);
    apu.write(NR32, c.nr32);
    apu.write(NR33, 0x00);
    apu.write(NR34, 0x87);               // f = 0x700: 512 cycles per nibble
    EXPECT_EQ(apu.channelOutput(2), 0);  // the buffer is empty after power-on
    apu.advance(512 + 6 - 1);
    EXPECT_EQ(apu.channelOutput(2), 0);
    // The first nibble read after a trigger is nibble 1.
    for (int n = 1; n < 40; ++n) {
      apu.advance(n == 1 ? 1 : 512);
      ASSERT_EQ(apu.channelOutput(2), (15 - n % 16) >> c.shift) << "nibble " << n;
    }
  }
}

TEST(ApuTest, WaveRamIsReachableDuringPlaybackOnlyWhileTheChannelReadsIt) {
  Apu apu = poweredUnit();
  for (int i = 0; i < 16; ++i) apu.write(static_cast<std::uint16_t>(0xFF30 + i), 0x10 * i + i);
  apu.write(NR30, 0x80);
  apu.write(NR32, 0x20);
  apu.write(NR33, 0x00);
  apu.write(NR34, 0x87);
  apu.advance(100);
  EXPECT_EQ(apu.read(0xFF3A), 0xFF);
  apu.write(0xFF30, 0x55);               // lost
  apu.advance(512 + 6 - 100 + 2 * 512);  // reads of nibbles 1, 2, 3
  EXPECT_EQ(apu.read(0xFF3A), 0x11);     // nibble 3 lies in byte 1
  apu.write(0xFF3F, 0x99);               // lands on byte 1
  apu.advance(1);
  EXPECT_EQ(apu.read(0xFF31), 0x99);
  apu.advance(1);
  EXPECT_EQ(apu.read(0xFF31), 0xFF);

  apu.write(NR30, 0x00);
  EXPECT_EQ(apu.read(0xFF30), 0x00);
  EXPECT_EQ(apu.read(0xFF31), 0x99);
}

TEST(ApuTest, RetriggeringTheWaveChannelAsItFetchesCorruptsTheFirstBytes) {
  // f = 0x700: a fetch every 512 cycles, the first 512 + 6 cycles after the
  // trigger; fetch k reads nibble k + 1, which lies in byte (k + 1) / 2. A
  // retrigger corrupts when a fetch completes within the two cycles after it.
  constexpr std::uint32_t kFetch3 = 512 + 6 + 2 * 512;    // nibble 3, byte 1
  constexpr std::uint32_t kFetch11 = 512 + 6 + 10 * 512;  // nibble 11, byte 5
  using Bytes = std::array<std::uint8_t, 6>;
  constexpr Bytes kClean = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
  struct Case {
    const char* name;
    std::uint32_t delay;  // from the trigger to the retrigger
    Bytes expected;
  };
  const Case cases[] = {
      {"byte 5 two cycles away: block 4-7 over 0-3",
       kFetch11 - 2,
       {0x44, 0x55, 0x66, 0x77, 0x44, 0x55}},
      {"byte 5 one cycle away", kFetch11 - 1, {0x44, 0x55, 0x66, 0x77, 0x44, 0x55}},
      {"byte 1 two cycles away: byte 1 over byte 0",
       kFetch3 - 2,
       {0x11, 0x11, 0x22, 0x33, 0x44, 0x55}},
      {"fetch three cycles away", kFetch11 - 3, kClean},
      {"fetch just made", kFetch11, kClean},
      {"between fetches", kFetch11 - 200, kClean},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Apu apu = poweredUnit();
    for (int i = 0; i < 16; ++i) apu.write(static_cast<std::uint16_t>(0xFF30 + i), 0x10 * i + i);
    apu.write(NR30, 0x80);
    apu.write(NR33, 0x00);
    apu.write(NR34, 0x87);
    apu.advance(c.delay);
    apu.write(NR34, 0x87);
    apu.write(NR30, 0x00);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(apu.read(0xFF30 + i), c.expected[i]) << i;
  }
}

// Digital outputs of the noise channel after each of `steps` shift-register clocks.
std::vector<int> noiseOutputs(std::uint8_t nr43, int steps) {
  Apu apu = poweredUnit();
  apu.write(NR42, 0xF0);
  apu.write(NR43, nr43);
  apu.write(NR44, 0x80);
  std::vector<int> out;
  for (int i = 0; i < steps; ++i) {
    apu.advance(8);  // divisor code 0, shift 0: one clock every 8 cycles
    out.push_back(apu.channelOutput(3));
  }
  return out;
}

TEST(ApuTest, NoiseWidthsGiveSequencesOf127And32767Steps) {
  const auto narrow = noiseOutputs(0x08, 400);
  const auto wide = noiseOutputs(0x00, 40000);
  int narrowHigh = 0;
  for (int i = 0; i < 127; ++i) narrowHigh += narrow[i] != 0;
  EXPECT_EQ(narrowHigh, 63);  // a maximal 7-bit sequence has 63 zeros
  for (int i = 0; i + 127 < 400; ++i) ASSERT_EQ(narrow[i], narrow[i + 127]) << i;
  int wideHigh = 0;
  for (int i = 0; i < 32767; ++i) wideHigh += wide[i] != 0;
  EXPECT_EQ(wideHigh, 16383);  // and a 15-bit one 16,383
  for (int i = 0; i + 32767 < 40000; ++i) ASSERT_EQ(wide[i], wide[i + 32767]) << i;
  bool repeatsEarly = true;
  for (int i = 0; i < 127; ++i) repeatsEarly = repeatsEarly && wide[i] == wide[i + 127];
  EXPECT_FALSE(repeatsEarly);
  // From all ones, the first 1 reaches bit 0 after 15 clocks.
  for (int i = 0; i < 14; ++i) EXPECT_EQ(wide[i], 0) << i;
  EXPECT_EQ(wide[14], 15);
}

TEST(ApuTest, NoiseClockFollowsDivisorAndShift) {
  // Divisor code 3 (48) with shift 2: one clock every 192 cycles.
  Apu apu = poweredUnit();
  apu.write(NR42, 0xF0);
  apu.write(NR43, 0x23);
  apu.write(NR44, 0x80);
  apu.advance(192 * 15 - 1);
  EXPECT_EQ(apu.channelOutput(3), 0);
  apu.advance(1);
  EXPECT_EQ(apu.channelOutput(3), 15);
  // Shifts 14 and 15 leave the register unclocked.
  Apu frozen = poweredUnit();
  frozen.write(NR42, 0xF0);
  frozen.write(NR43, 0xE0);
  frozen.write(NR44, 0x80);
  frozen.advance(8u << 20);
  EXPECT_EQ(frozen.channelOutput(3), 0);
}

TEST(ApuTest, SaveAndLoadRoundTripTheWholeUnit) {
  Apu apu = poweredUnit();
  apu.write(NR10, 0x23);
  apu.write(NR11, 0x85);
  apu.write(NR12, 0xF2);
  apu.write(NR14, 0xC5);
  apu.write(NR30, 0x80);
  apu.write(NR34, 0x86);
  apu.write(NR42, 0x71);
  apu.write(NR43, 0x11);
  apu.write(NR44, 0x80);
  sequencerSteps(apu, 3);
  apu.advance(1234);

  StateWriter first;
  apu.save(first);
  Apu copy;
  StateReader reader(first.data());
  copy.load(reader);
  EXPECT_EQ(reader.remaining(), 0u);
  StateWriter second;
  copy.save(second);
  EXPECT_EQ(first.data(), second.data());

  StateWriter fresh;
  Apu().save(fresh);
  EXPECT_EQ(fresh.data().size(), first.data().size());

  for (int i = 0; i < 5; ++i) {
    sequencerSteps(apu, 1);
    sequencerSteps(copy, 1);
    for (std::uint16_t a = NR10; a <= 0xFF3F; ++a) ASSERT_EQ(apu.read(a), copy.read(a)) << a;
    for (int c = 0; c < 4; ++c) ASSERT_EQ(apu.channelOutput(c), copy.channelOutput(c));
  }
}

TEST(ApuTest, LoadRefusesShortOrImpossibleStatesWithoutChangingTheUnit) {
  Apu source = poweredUnit();
  source.write(NR12, 0xF0);
  source.write(NR14, 0x80);
  StateWriter saved;
  source.save(saved);
  const auto bytes = saved.data();

  Apu target;
  StateWriter before;
  target.save(before);

  std::vector<std::uint8_t> shortState(bytes.begin(), bytes.end() - 1);
  StateReader shortReader(shortState);
  EXPECT_THROW(target.load(shortReader), std::out_of_range);

  std::vector<std::uint8_t> badFlag = bytes;
  badFlag[8] = 2;  // the power flag follows the 8-byte clock
  StateReader badReader(badFlag);
  EXPECT_THROW(target.load(badReader), std::invalid_argument);

  std::vector<std::uint8_t> badStep = bytes;
  badStep[9] = 8;  // frame sequencer step
  StateReader stepReader(badStep);
  EXPECT_THROW(target.load(stepReader), std::invalid_argument);

  StateWriter after;
  target.save(after);
  EXPECT_EQ(before.data(), after.data());
}

}  // namespace
}  // namespace travune::vm::gb
