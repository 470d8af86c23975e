/*
 * Checks the chip helpers that turn engine settings into register values, one table of inputs per
 * helper, each compared with an exact expected value. The tables include zero, negative, NaN and
 * out-of-range inputs, so they also fix how each helper clamps.
 */
#include "engine/audio/chip_arithmetic.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace travune {
namespace {

// Pitch 1.0 is 4096 and results stay within 1..0x3FFF: 4.0 would be 16384 and gives 0x3FFF, while
// zero, negative and NaN give 1.
TEST(ChipArithmetic, PitchIsA14BitMultipleOf4096) {
  const struct {
    float pitch;
    std::uint16_t value;
  } cases[] = {
      {1.0f, 0x1000}, {0.5f, 0x0800}, {2.0f, 0x2000},  {0.0f, 1},
      {4.0f, 0x3FFF}, {-3.0f, 1},     {1e30f, 0x3FFF}, {std::nanf(""), 1},
  };
  for (const auto& c : cases) EXPECT_EQ(chip::pitchValue(c.pitch), c.value) << c.pitch;
}

TEST(ChipArithmetic, VolumeAndPanGiveTheTwoChannelVolumes) {
  const struct {
    float volume;
    float pan;
    chip::Volumes expected;
  } cases[] = {
      {1.0f, 0.0f, {127, 127}}, {1.0f, 0.5f, {64, 127}},  // lroundf(63.5)
      {1.0f, -0.5f, {127, 64}}, {1.0f, 1.0f, {0, 127}},  {1.0f, -1.0f, {127, 0}},
      {1.0f, -2.0f, {127, 0}},  {1.0f, 2.0f, {0, 127}},  {0.5f, 0.0f, {64, 64}},
      {3.0f, 0.0f, {127, 127}}, {-1.0f, 0.0f, {0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(chip::volumes(c.volume, c.pan), c.expected) << c.volume << " " << c.pan;
  }
}

TEST(ChipArithmetic, TheRepeatPeriodCountsMachineFramesPerBeat) {
  const EngineTiming gameBoy;  // 4194304 Hz, divisor 1, 70224 cycles a frame
  const struct {
    float tempo;
    std::uint16_t period;
  } cases[] = {
      {120.0f, 30},  // lround(59.7275 × 0.5)
      {60.0f, 60},  {3600.0f, 1}, {100000.0f, 1}, {0.0f, 1}, {-5.0f, 1}, {0.01f, 65535},
  };
  for (const auto& c : cases) EXPECT_EQ(chip::repeatPeriod(gameBoy, c.tempo), c.period) << c.tempo;
}

TEST(ChipArithmetic, TheStartStatusFollowsTheModeAndWhereTheSampleLives) {
  EXPECT_EQ(chip::startStatus(ChipCue::kAsSampled, true), 0);
  EXPECT_EQ(chip::startStatus(ChipCue::kOnce, true), 1);
  EXPECT_EQ(chip::startStatus(ChipCue::kOnce, false), 0);
  EXPECT_EQ(chip::startStatus(ChipCue::kRepeat, true), 2);
  EXPECT_EQ(chip::startStatus(ChipCue::kRepeat, false), 3);
  EXPECT_EQ(chip::startStatus(9, true), 0);
}

// The buffer start is 0xFF00 less 0x800 per delay unit in every case, e.g. delay 15 gives 0x8700
// and delay 1 gives 0xF700; feedback 0.25 × 127 = 31.75 rounds to 32.
TEST(ChipArithmetic, EchoSettingsBecomeDelayFeedbackVolumeFilterAndBufferStart) {
  const struct {
    EchoSetting setting;
    chip::EchoParameters expected;
  } cases[] = {
      {EchoDelay{0.5f, 0.25f, 0.5f}, {15, 32, 64, {127, 0, 0, 0, 0, 0, 0, 0}, 0x8700}},
      {EchoDelay{0.0f, 1.0f, 1.0f}, {1, 127, 127, {127, 0, 0, 0, 0, 0, 0, 0}, 0xF700}},
      {EchoDelay{0.064f, 2.0f, -1.0f}, {4, 127, 0, {127, 0, 0, 0, 0, 0, 0, 0}, 0xDF00}},
      {EchoDelay{}, {8, 32, 64, {127, 0, 0, 0, 0, 0, 0, 0}, 0xBF00}},
      {ShortEcho{0.5f, 1.0f}, {2, 50, 127, {58, 32, 16, 8, 4, 2, 1, 0}, 0xEF00}},
  };
  for (const auto& c : cases) {
    const chip::EchoParameters got = chip::echoParameters(c.setting);
    EXPECT_EQ(got.edl, c.expected.edl);
    EXPECT_EQ(got.feedback, c.expected.feedback);
    EXPECT_EQ(got.volume, c.expected.volume);
    EXPECT_EQ(got.fir, c.expected.fir);
    EXPECT_EQ(got.esa, c.expected.esa);
  }
}

// From the lowest byte: 1, then 8, then 0x1234 low byte first, then 0x40 and 0x7F, then 2 in the
// top two bytes.
TEST(ChipArithmetic, AChannelRecordIsLittleEndian) {
  EXPECT_EQ(chip::channelRecord(1, 8, 0x1234, {0x40, 0x7F}, 2), 0x0002'7F40'1234'0801ULL);
}

}  // namespace
}  // namespace travune
