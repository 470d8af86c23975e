#include <gtest/gtest.h>

#include <cstdint>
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

}  // namespace
}  // namespace travune::vm::gb
