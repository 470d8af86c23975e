// The video unit's timing as programs see it through the whole machine: the
// first line after the LCD is switched on. Each case is a hand-assembled
// program that switches the LCD off and on and then, a chosen number of
// M-cycles after that write, reads a register; the expected values follow
// from the hardware's rules, written out beside each table.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/vm/gb/core.hpp"

namespace travune::vm::gb {
namespace {

constexpr std::uint16_t kDone = 0x1000;

// A cartridge running `setup`, then switching the LCD off and on (LCDC 0x91),
// then `nops` NOPs, then `body`, and ending at kDone. The write that switches
// the LCD on is the third M-cycle of its LDH; the first NOP's fetch follows it.
std::vector<std::uint8_t> afterSwitchingOn(const std::vector<std::uint8_t>& setup, int nops,
                                           const std::vector<std::uint8_t>& body) {
  std::vector<std::uint8_t> rom(0x8000, 0x00);
  const std::uint8_t entry[] = {0x00, 0xC3, 0x50, 0x01};  // nop; jp 0x0150
  std::copy(std::begin(entry), std::end(entry), rom.begin() + 0x100);
  std::vector<std::uint8_t> code = setup;
  code.insert(code.end(), {
                              0xAF, 0xE0, 0x40,        // xor a; ldh (LCDC), a: off
                              0x3E, 0x91, 0xE0, 0x40,  // ld a, 0x91; ldh (LCDC), a: on
                          });
  code.insert(code.end(), static_cast<std::size_t>(nops), 0x00);
  code.insert(code.end(), body.begin(), body.end());
  code.insert(code.end(), {0xC3, kDone & 0xFF, kDone >> 8});  // jp kDone
  std::copy(code.begin(), code.end(), rom.begin() + 0x150);
  rom[kDone] = 0x18;  // jr $
  rom[kDone + 1] = 0xFE;
  return rom;
}

void runToDone(Core& core) {
  while (core.registers().pc != kDone && core.cycles() < 200'000) core.step();
  ASSERT_EQ(core.registers().pc, kDone);
}

// ---- The first line after switching on --------------------------------------

// After LCDC bit 7 is set, line 0 has no OAM scan: STAT reads mode 0 for the
// first 84 cycles counted from the write (the 80 of a scan and one M-cycle
// more, the line starting late), then mode 3 for 172 cycles (no scroll, no
// window, no object on the line), then mode 0. LY turns 1 at cycle 460,
// where line 1 starts with its 80-cycle OAM scan (mode 2); lines are 456
// cycles long from there.
int expectedLy(std::uint32_t t) {
  return t < 460 ? 0 : t < 916 ? 1 : 2;
}
int expectedMode(std::uint32_t t) {
  if (t < 84) return 0;
  if (t < 84 + 172) return 3;
  if (t < 460) return 0;
  const std::uint32_t cycle = (t - 460) % 456;
  return cycle < 80 ? 2 : cycle < 80 + 172 ? 3 : 0;
}

TEST(PpuCoreTest, TheFirstLineAfterSwitchingOnStartsLateWithoutAnOamScan) {
  // Around each change: mode 0 to 3, 3 to 0, LY 0 to 1 with mode 2, mode 2 to
  // 3 on line 1, and LY 1 to 2.
  const std::vector<std::pair<int, int>> ranges = {
      {15, 20}, {58, 63}, {108, 113}, {128, 133}, {223, 227}};
  for (const auto& [first, last] : ranges) {
    for (int nops = first; nops <= last; ++nops) {
      // LDH A,(n) reads in its third M-cycle: 4 * nops + 12 cycles after the write.
      const auto t = static_cast<std::uint32_t>(4 * nops + 12);
      for (const std::uint8_t reg : {0x41, 0x44}) {
        SCOPED_TRACE(testing::Message() << "register 0xFF" << std::hex << int(reg) << std::dec
                                        << " read " << t << " cycles after switching on");
        Core core;
        core.loadRom(afterSwitchingOn({}, nops, {0xF0, reg, 0xEA, 0x00, 0xC0}));  // ldh; ld (C000)
        runToDone(core);
        const std::uint8_t value = core.directAccess(MemoryRegion::Wram).data[0];
        if (reg == 0x44) {
          EXPECT_EQ(value, expectedLy(t));
        } else {
          EXPECT_EQ(value & 3, expectedMode(t));
        }
      }
    }
  }
}

}  // namespace
}  // namespace travune::vm::gb
