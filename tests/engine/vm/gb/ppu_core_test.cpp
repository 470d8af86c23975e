// The video unit's timing as programs see it through the whole machine: the
// first line after the LCD is switched on, and the DMG's OAM corruption. Each
// case is a hand-assembled program that switches the LCD off and on and
// then, a chosen number of M-cycles after that write, reads a register or
// runs one instruction; the expected values follow from the hardware's rules,
// written out beside each table.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <span>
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

// ---- OAM corruption ---------------------------------------------------------

// The DMG's patterns, on OAM as 20 rows of four 16-bit words. A write (or the
// increment/decrement unit alone) on row r, r >= 1: word 0 becomes
// ((a ^ c) & (b ^ c)) ^ c, a read makes it b | (a & c), with a the row's word
// 0 and b, c words 0 and 2 of row r - 1; words 1-3 become those of row r - 1.
// A read during an increment or decrement on row r, 4 <= r <= 18, first sets
// word 0 of row r - 1 to (b & (a | c | d)) | (a & c & d), with a word 0 of row
// r - 2, b word 0 of row r - 1, c word 0 of row r and d word 2 of row r - 1,
// and copies row r - 1 over rows r and r - 2; a read's corruption follows on
// any row r >= 1.
enum class Pattern { Write, Read, ReadDuringIncDec };
using Oam = std::array<std::uint8_t, 0xA0>;

unsigned wordAt(const Oam& oam, int row, int index) {
  const int at = row * 8 + index * 2;
  return oam[at] | oam[at + 1] << 8;
}
void setWordAt(Oam& oam, int row, int index, unsigned value) {
  const int at = row * 8 + index * 2;
  oam[at] = static_cast<std::uint8_t>(value);
  oam[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void applyPattern(Oam& oam, int row, Pattern pattern) {
  if (row < 1 || row > 19) return;
  if (pattern == Pattern::ReadDuringIncDec && row >= 4 && row <= 18) {
    const unsigned a = wordAt(oam, row - 2, 0), b = wordAt(oam, row - 1, 0),
                   c = wordAt(oam, row, 0), d = wordAt(oam, row - 1, 2);
    setWordAt(oam, row - 1, 0, (b & (a | c | d)) | (a & c & d));
    for (int i = 0; i < 8; ++i) {
      oam[row * 8 + i] = oam[(row - 1) * 8 + i];
      oam[(row - 2) * 8 + i] = oam[(row - 1) * 8 + i];
    }
  }
  const unsigned a = wordAt(oam, row, 0), b = wordAt(oam, row - 1, 0), c = wordAt(oam, row - 1, 2);
  setWordAt(oam, row, 0, pattern == Pattern::Write ? ((a ^ c) & (b ^ c)) ^ c : b | (a & c));
  for (int i = 2; i < 8; ++i) oam[row * 8 + i] = oam[(row - 1) * 8 + i];
}

// Line 1 starts 460 cycles after the write that switched the LCD on; its OAM
// scan reads row r in the M-cycle starting 4 * r cycles later. An instruction
// fetched after `nops` NOPs starts 4 * nops + 4 cycles after the write, so its
// M-cycle m (1 for the opcode fetch) meets row nops + m - 115.
int nopsFor(int row, int mCycle) {
  return row + 115 - mCycle;
}

struct CorruptionCase {
  const char* name;
  std::vector<std::uint8_t> setup;        // sets the register the instruction uses
  std::vector<std::uint8_t> instruction;  // its bytes
  int nops;
  std::vector<std::pair<int, Pattern>> effects;  // the rows it corrupts, in order
  Model model = Model::Dmg;
};

TEST(PpuCoreTest, OamIsCorruptedByAccessesAndIncrementsOnItsBusDuringTheScan) {
  const std::vector<std::uint8_t> hlFe10 = {0x21, 0x10, 0xFE};  // ld hl, 0xFE10
  const std::vector<std::uint8_t> spFe40 = {0x31, 0x40, 0xFE};  // ld sp, 0xFE40
  using enum Pattern;
  const std::vector<CorruptionCase> cases = {
      {"INC HL: the write pattern", hlFe10, {0x23}, nopsFor(7, 2), {{7, Write}}},
      {"DEC BC holding 0xFEFF, on the last row",
       {0x01, 0xFF, 0xFE},
       {0x0B},
       nopsFor(19, 2),
       {{19, Write}}},
      {"INC SP on row 1", spFe40, {0x33}, nopsFor(1, 2), {{1, Write}}},
      {"INC DE on row 0 changes nothing", {0x11, 0x00, 0xFE}, {0x13}, nopsFor(0, 2), {}},
      {"INC HL just after the scan changes nothing", hlFe10, {0x23}, nopsFor(20, 2), {}},
      {"INC HL where the first line after switching on has no scan", hlFe10, {0x23}, 10, {}},
      {"INC HL holding 0xFDFF changes nothing", {0x21, 0xFF, 0xFD}, {0x23}, nopsFor(7, 2), {}},
      {"DEC HL holding 0xFF00 changes nothing", {0x21, 0x00, 0xFF}, {0x2B}, nopsFor(7, 2), {}},
      {"LD A,(HL): the read pattern", hlFe10, {0x7E}, nopsFor(10, 2), {{10, Read}}},
      {"LD (HL),A: the write pattern", hlFe10, {0x77}, nopsFor(10, 2), {{10, Write}}},
      {"LD (HL+),A: one write", hlFe10, {0x22}, nopsFor(6, 2), {{6, Write}}},
      {"LD A,(0xFEA0) in the unusable area: the read pattern",
       {},
       {0xFA, 0xA0, 0xFE},
       nopsFor(9, 4),
       {{9, Read}}},
      {"LD A,(HL+): a read during an increment",
       hlFe10,
       {0x2A},
       nopsFor(10, 2),
       {{10, ReadDuringIncDec}}},
      {"LD A,(HL-) on row 4", hlFe10, {0x3A}, nopsFor(4, 2), {{4, ReadDuringIncDec}}},
      {"LD A,(HL+) on row 3: only the read's pattern",
       hlFe10,
       {0x2A},
       nopsFor(3, 2),
       {{3, ReadDuringIncDec}}},
      {"LD A,(HL+) on the last row: only the read's pattern",
       hlFe10,
       {0x2A},
       nopsFor(19, 2),
       {{19, ReadDuringIncDec}}},
      {"POP BC: two reads during increments",
       spFe40,
       {0xC1},
       nopsFor(8, 2),
       {{8, ReadDuringIncDec}, {9, ReadDuringIncDec}}},
      {"PUSH DE: the decrement, then two writes",
       spFe40,
       {0xD5},
       nopsFor(12, 2),
       {{12, Write}, {13, Write}, {14, Write}}},
      {"CALL: the decrement, then two writes",
       spFe40,
       {0xCD, kDone & 0xFF, kDone >> 8},
       nopsFor(5, 4),
       {{5, Write}, {6, Write}, {7, Write}}},
      {"RST 0x38 on the last rows: the decrement and a write",
       spFe40,
       {0xFF},
       nopsFor(18, 2),
       {{18, Write}, {19, Write}}},
      {"the colour model has no OAM corruption", hlFe10, {0x23}, nopsFor(7, 2), {}, Model::Colour},
  };
  std::mt19937 random(30);
  for (const CorruptionCase& c : cases) {
    SCOPED_TRACE(c.name);
    Oam initial;
    for (auto& byte : initial) byte = static_cast<std::uint8_t>(random());
    std::vector<std::uint8_t> rom = afterSwitchingOn(c.setup, c.nops, c.instruction);
    rom[0x38] = 0xC3;  // RST 0x38 lands on jp kDone
    rom[0x39] = kDone & 0xFF;
    rom[0x3A] = kDone >> 8;
    Core core(c.model);
    core.loadRom(rom);
    const DirectAccess oam = core.directAccess(MemoryRegion::Oam);
    ASSERT_EQ(oam.size, initial.size());
    std::copy(initial.begin(), initial.end(), oam.data);
    runToDone(core);

    Oam expected = initial;
    for (const auto& [row, pattern] : c.effects) applyPattern(expected, row, pattern);
    const std::span<const std::uint8_t> actual(oam.data, oam.size);
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(actual[i], expected[i]) << "OAM byte " << i << " (row " << i / 8 << ")";
    }
  }
}

}  // namespace
}  // namespace travune::vm::gb
