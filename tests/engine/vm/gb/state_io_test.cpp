// Machine states are little-endian on every host: the writer and reader, the
// CPU's registers in a saved state, the sound unit's output block and the
// clock in a cartridge's battery data.

#include "engine/vm/gb/state_io.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "engine/vm/gb/apu.hpp"
#include "engine/vm/gb/core.hpp"

namespace travune::vm::gb {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(StateIoTest, ValuesAndArraysAreWrittenLittleEndianAndReadBack) {
  StateWriter out;
  out.value(std::uint16_t{0x1234});
  out.value(std::uint32_t{0x01020304});
  out.value(std::array<std::uint16_t, 2>{0xA1B2, 0xC3D4});
  out.value(std::array<std::uint8_t, 3>{7, 8, 9});
  out.value(1.0f);
  EXPECT_EQ(out.data(), (Bytes{0x34, 0x12, 0x04, 0x03, 0x02, 0x01, 0xB2, 0xA1, 0xD4, 0xC3, 7, 8, 9,
                               0x00, 0x00, 0x80, 0x3F}));

  StateReader in(out.data());
  EXPECT_EQ(in.value<std::uint16_t>(), 0x1234);
  EXPECT_EQ(in.value<std::uint32_t>(), 0x01020304u);
  EXPECT_EQ((in.value<std::array<std::uint16_t, 2>>()),
            (std::array<std::uint16_t, 2>{0xA1B2, 0xC3D4}));
  EXPECT_EQ((in.value<std::array<std::uint8_t, 3>>()), (std::array<std::uint8_t, 3>{7, 8, 9}));
  EXPECT_EQ(in.value<float>(), 1.0f);
  EXPECT_EQ(in.remaining(), 0u);
  EXPECT_THROW(in.value<std::uint8_t>(), std::out_of_range);
}

TEST(StateIoTest, TheCpuRegistersFollowTheHeaderLowByteFirst) {
  std::vector<std::uint8_t> rom(0x8000, 0x00);
  Core core(Model::Dmg);
  core.loadRom(rom);
  core.registers().sp = 0xFFFE;
  core.registers().pc = 0x1234;
  core.registers().setBc(0xABCD);
  const std::vector<std::uint8_t> state = core.saveState();
  const std::size_t at = Core::kStateHeaderSize;
  // f, a, c, b, e, d, l, h, then sp and pc.
  EXPECT_EQ(state[at + 2], 0xCD);
  EXPECT_EQ(state[at + 3], 0xAB);
  EXPECT_EQ((Bytes{state.begin() + at + 8, state.begin() + at + 12}),
            (Bytes{0xFE, 0xFF, 0x34, 0x12}));
}

TEST(StateIoTest, TheOutputBlockStartsWithItsTagVersionAndRateLowByteFirst) {
  Apu apu;
  apu.setSampleRate(44100);
  std::array<std::uint8_t, Apu::kOutputStateSize> block{};
  apu.saveOutputState(block);
  EXPECT_EQ((Bytes{block.begin(), block.begin() + 12}),
            (Bytes{'G', 'B', 'A', 'O', 4, 0, 0, 0, 0x44, 0xAC, 0x00, 0x00}));
}

TEST(StateIoTest, TheBatteryClocksPartOfASecondIsStoredLowByteFirst) {
  std::vector<std::uint8_t> rom(0x8000, 0x00);
  rom[0x147] = 0x10;  // MBC3 with clock, RAM and battery
  rom[0x149] = 0x02;  // 8 KiB of RAM
  Core core(Model::Dmg);
  core.loadRom(rom);
  std::vector<std::uint8_t> battery = core.readBattery();
  ASSERT_EQ(battery.size(), 0x2000u + 16u);
  const std::size_t at = 0x2000 + 12;
  // 4 194 303 cycles, the last of a second: accepted and stored back as it came.
  battery[at] = 0xFF;
  battery[at + 1] = 0xFF;
  battery[at + 2] = 0x3F;
  battery[at + 3] = 0x00;
  core.writeBattery(battery);
  EXPECT_EQ(core.readBattery(), battery);
  // 4 194 304 cycles is a whole second: refused.
  battery[at] = 0x00;
  battery[at + 1] = 0x00;
  battery[at + 2] = 0x40;
  EXPECT_THROW(core.writeBattery(battery), std::invalid_argument);
}

}  // namespace
}  // namespace travune::vm::gb
