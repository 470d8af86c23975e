// The DMG's OAM corruption as programs meet it through the whole machine:
// where in the frame an increment on OAM's bus corrupts OAM, a program that
// keeps incrementing just outside that window, and the rows each kind of
// instruction corrupts. Each case is a hand-assembled program that switches
// the LCD on and runs its instructions a counted number of M-cycles after that
// write; the expected OAM rows are written out by hand from the hardware's
// patterns.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/vm/gb/core.hpp"
#include "lcd_switch_on_program.hpp"

namespace travune::vm::gb {
namespace {

using test::afterSwitchingOn;
using test::Code;
using test::kDone;
using test::runToDone;

// OAM as 20 rows of four 16-bit words, each stored low byte first. Every test
// starts from the same OAM: row r, word i holds r in its high byte and, in
// its low byte, one of eight bytes whose bits run through every combination
// of three inputs, so that each pattern's expression shows in them.
using Words = std::array<std::uint16_t, 4>;
constexpr std::array<std::uint8_t, 8> kLowBytes = {0xF0, 0xCC, 0xAA, 0x0F, 0x33, 0x55, 0x96, 0x69};

Words initialRow(int row) {
  Words words;
  for (int i = 0; i < 4; ++i) {
    words[i] = static_cast<std::uint16_t>(row << 8 | kLowBytes[(3 * row + i) % 8]);
  }
  return words;
}

// A row the test expects to differ from its initial words, and its words.
struct RowWords {
  int row;
  Words words;
};

// Loads the program with the initial OAM, runs it to its end (checking that
// it gets there in `endMCycle` when given) and checks that the rows in
// `changed` hold their words and every other row is as it was.
void runAndCheckOam(Core& core, const Code& rom, const std::vector<RowWords>& changed,
                    std::optional<long> endMCycle) {
  core.loadRom(rom);
  const DirectAccess oam = core.directAccess(MemoryRegion::Oam);
  ASSERT_EQ(oam.size, 0xA0u);
  for (int row = 0; row < 20; ++row) {
    const Words words = initialRow(row);
    for (int i = 0; i < 4; ++i) {
      oam.data[row * 8 + 2 * i] = static_cast<std::uint8_t>(words[i]);
      oam.data[row * 8 + 2 * i + 1] = static_cast<std::uint8_t>(words[i] >> 8);
    }
  }
  const std::optional<long> end = runToDone(core);
  ASSERT_TRUE(end.has_value()) << "the program did not reach its end";
  if (endMCycle) {
    ASSERT_EQ(*end, *endMCycle) << "the program's timing is not as counted";
  }
  for (int row = 0; row < 20; ++row) {
    Words expected = initialRow(row);
    for (const RowWords& c : changed) {
      if (c.row == row) expected = c.words;
    }
    for (int i = 0; i < 4; ++i) {
      const unsigned actual = oam.data[row * 8 + 2 * i] | oam.data[row * 8 + 2 * i + 1] << 8;
      EXPECT_EQ(actual, expected[i]) << "row " << row << ", word " << i;
    }
  }
}

// The write pattern (a write on OAM's bus, or an increment or decrement of a
// register holding an address on it) on row r >= 1: word 0 becomes
// ((a ^ c) & (b ^ c)) ^ c, with a the row's word 0 and b, c words 0 and 2 of
// row r - 1; words 1-3 become those of row r - 1. On the initial OAM:
//   row 1:  a 0x010F, b 0x00F0, c 0x00AA: 0x00AA
//   row 10: a 0x0A96, b 0x090F, c 0x0955: 0x0917
//   row 19: a 0x13CC, b 0x1296, c 0x12F0: 0x12D4
const RowWords kRow1Written = {1, {0x00AA, 0x00CC, 0x00AA, 0x000F}};
const RowWords kRow10Written = {10, {0x0917, 0x0933, 0x0955, 0x0996}};
const RowWords kRow19Written = {19, {0x12D4, 0x1269, 0x12F0, 0x12CC}};

// ---- Where the corruption window lies ------------------------------------------

// `LD DE,0xFE00`, LCD on, delay N, `INC DE` (or `DEC DE`): from four frames
// after switching on, OAM is corrupted exactly when N lies in
// 70222 + 114 L + 17556 k ... 70240 + 114 L + 17556 k for a visible line L
// (0-143) and a frame k >= 0. The increment steps DE in M-cycle N + 2; at
// N = 70221 + 114 L + 17556 k that is the M-cycle in which the OAM scan reads
// row 0, and at N + j row j, written over with the write pattern.
constexpr long kFirstRow0 = 70221;  // four frames after switching on, line 0, row 0
constexpr long kLine = 114;
constexpr long kFrame = 17556;

Code incrementOnOamBus(bool decrement) {
  return {decrement ? std::uint8_t{0x1B} : std::uint8_t{0x13}};  // dec de / inc de
}

TEST(OamCorruptionCoreTest, AnIncrementCorruptsOnlyInTheFirst19MCyclesOfAVisibleLine) {
  struct Case {
    const char* name;
    long n;
    std::vector<RowWords> changed;
  };
  const std::vector<Case> cases = {
      {"70221: the line's first M-cycle (row 0)", 70221, {}},
      {"70222: the first that corrupts", 70222, {kRow1Written}},
      {"70231", 70231, {kRow10Written}},
      {"70240: the last that corrupts", 70240, {kRow19Written}},
      {"70241: past the scan", 70241, {}},
      {"second line, row 0", 70221 + kLine, {}},
      {"second line, first that corrupts", 70222 + kLine, {kRow1Written}},
      {"second line, past the scan", 70241 + kLine, {}},
      {"last line, +18", 70222 + kLine * 143 + 18, {kRow19Written}},
      {"last line, past the scan", 70241 + kLine * 143, {}},
      {"the next frame's first line", 70222 + kFrame, {kRow1Written}},
      {"the next frame's last line, +18", 70222 + kFrame + kLine * 143 + 18, {kRow19Written}},
  };
  for (const Case& c : cases) {
    for (const bool decrement : {false, true}) {
      SCOPED_TRACE(testing::Message() << (decrement ? "DEC DE at " : "INC DE at ") << c.name);
      Core core;
      const Code rom = afterSwitchingOn({0x11, 0x00, 0xFE}, c.n, incrementOnOamBus(decrement));
      runAndCheckOam(core, rom, c.changed, c.n + 1 + 2 + 4);
    }
  }
}

TEST(OamCorruptionCoreTest, NoIncrementCorruptsDuringVerticalBlank) {
  // Lines 144-153 have no OAM scan: every M-cycle in which a visible line's
  // scan would read a row, and the ones either side, leaves OAM as it was.
  for (int line = 144; line <= 153; ++line) {
    for (long row = 0; row <= 20; ++row) {
      const long n = kFirstRow0 + kLine * line + row;
      SCOPED_TRACE(testing::Message() << "line " << line << ", N " << n);
      Core core;
      const Code rom = afterSwitchingOn({0x11, 0x00, 0xFE}, n, incrementOnOamBus(row % 2 == 1));
      runAndCheckOam(core, rom, {}, n + 1 + 2 + 4);
    }
  }
}

// ---- A program that keeps incrementing beside the window -------------------------

// From the frame four frames after switching on, for ten frames: on each
// visible line an INC DE at N = 70221 + 114 L (stepping DE in the M-cycle of
// row 0) and a DEC DE at N = 70241 + 114 L (the first M-cycle after the
// scan), and through the ten lines of vertical blank INC DE and DEC DE in
// turn, one every two M-cycles. DE stays 0xFE00-0xFE01. Each frame runs
//   frame: LD H,144              2
//   line:  INC DE                2   fetched in the frame's M-cycle 2 + 114 L
//          delay(a)              a
//          DEC DE                2   fetched in M-cycle 4 + a + 114 L
//          delay(106 - a)  106 - a
//          DEC H                 1
//          JR NZ,line            3   (2 after line 143: the loop is 16417)
//          LD B,141              2
//   vb:    INC DE                2   8 a turn, 7 the last: 1127
//          DEC DE                2
//          DEC B                 1
//          JR NZ,vb              3
//          NOP x 6               6
//          DEC L                 1
//          JR NZ,frame           3   (2 after the tenth frame)
// which is 16417 + 2 + 1127 + 6 + 1 + 3 = 17556 M-cycles, a frame.
Code incrementingFrames(long a) {
  Code code = {0x26, 144};  // frame: ld h,144
  Code line = {0x13};       // line: inc de
  const Code first = test::delay(a);
  line.insert(line.end(), first.begin(), first.end());
  line.push_back(0x1B);  // dec de
  const Code second = test::delay(106 - a);
  line.insert(line.end(), second.begin(), second.end());
  line.insert(line.end(), {0x25, 0x20, static_cast<std::uint8_t>(-(line.size() + 3))});
  code.insert(code.end(), line.begin(), line.end());
  test::append(code, {0x06, 141, 0x13, 0x1B, 0x05, 0x20, 0xFB});  // ld b,141; vb: ...; jr nz,vb
  code.insert(code.end(), 6, 0x00);
  test::append(code, {0x2D, 0x20, static_cast<std::uint8_t>(-(code.size() + 3))});
  return code;
}

TEST(OamCorruptionCoreTest, IncrementsJustOutsideTheWindowForTenFramesLeaveOamAlone) {
  // The frame loop's first fetch comes in M-cycle delay + 1; with delay 70219,
  // INC DE is fetched in M-cycle 70222 + 114 L (N = 70221 + 114 L). One
  // M-cycle closer to the window on either side, every line corrupts its
  // row; the write pattern leaves a row it has corrupted as it is when it
  // comes again, so ten frames of it show as one.
  struct Case {
    const char* name;
    long delay;
    long a;
    std::vector<RowWords> changed;
  };
  const std::vector<Case> cases = {
      {"INC DE at 70221 + 114 L, DEC DE at 70241 + 114 L", 70219, 18, {}},
      {"INC DE at 70222 + 114 L, DEC DE at 70241 + 114 L", 70220, 17, {kRow1Written}},
      {"INC DE at 70221 + 114 L, DEC DE at 70240 + 114 L", 70219, 17, {kRow19Written}},
  };
  const Code setup = {0x11, 0x00, 0xFE, 0x2E, 10};  // ld de,0xFE00; ld l,10
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Core core;
    // The JP to the end is fetched in the tenth frame's M-cycle 17555.
    runAndCheckOam(core, afterSwitchingOn(setup, c.delay, incrementingFrames(c.a)), c.changed,
                   c.delay + 1 + 9 * kFrame + 17555 + 4);
  }
}

// ---- Which rows each kind of instruction corrupts ----------------------------------

// Line 1 starts in M-cycle 113 after the write that switched the LCD on, and
// its OAM scan reads row r in M-cycle 113 + r. An instruction after a delay
// of N has its M-cycle m in M-cycle N + m, so it meets row r in M-cycle m
// after a delay of r + 113 - m.
long delayFor(int row, int mCycle) {
  return row + 113 - mCycle;
}

struct CorruptionCase {
  const char* name;
  Code setup;        // sets the register the instruction uses
  Code instruction;  // its bytes
  long delay;
  std::vector<RowWords> changed;
  Model model = Model::Dmg;
};

// Besides the write pattern above: the read pattern on row r >= 1 sets word
// 0 to b | (a & c) instead. A read while the increment/decrement unit steps
// the address (LD A,(HL+), LD A,(HL-), POP), on row r, 4 <= r <= 18, first
// sets word 0 of row r - 1 to (b & (a | c | d)) | (a & c & d), with a word 0
// of row r - 2, b word 0 of row r - 1, c word 0 of row r and d word 2 of row
// r - 1, and copies row r - 1 over rows r and r - 2; then the read pattern
// follows, on any row r >= 1. A write while the unit steps (LD (HL+),A, the
// writes of PUSH) is one write. The rows below are worked out by hand from
// these rules on the initial OAM, in the order the instruction's M-cycles
// meet them.
TEST(OamCorruptionCoreTest, EachKindOfAccessCorruptsTheRowsOfItsPattern) {
  const Code hlFe10 = {0x21, 0x10, 0xFE};  // ld hl,0xFE10
  const Code spFe40 = {0x31, 0x40, 0xFE};  // ld sp,0xFE40
  const std::vector<CorruptionCase> cases = {
      // Write on row 7: a 0x0755, b 0x06AA, c 0x0633.
      {"INC HL: the write pattern",
       hlFe10,
       {0x23},
       delayFor(7, 2),
       {{7, {0x0633, 0x060F, 0x0633, 0x0655}}}},
      {"DEC BC holding 0xFEFF, on the last row",
       {0x01, 0xFF, 0xFE},
       {0x0B},
       delayFor(19, 2),
       {kRow19Written}},
      {"INC SP on row 1", spFe40, {0x33}, delayFor(1, 2), {kRow1Written}},
      {"INC DE on row 0 changes nothing", {0x11, 0x00, 0xFE}, {0x13}, delayFor(0, 2), {}},
      {"INC HL just after the scan changes nothing", hlFe10, {0x23}, delayFor(20, 2), {}},
      {"INC HL where the first line after switching on has no scan", hlFe10, {0x23}, 10, {}},
      {"INC HL holding 0xFDFF changes nothing", {0x21, 0xFF, 0xFD}, {0x23}, delayFor(7, 2), {}},
      {"DEC HL holding 0xFF00 changes nothing", {0x21, 0x00, 0xFF}, {0x2B}, delayFor(7, 2), {}},
      // Read on row 10: a 0x0A96, b 0x090F, c 0x0955.
      {"LD A,(HL): the read pattern",
       hlFe10,
       {0x7E},
       delayFor(10, 2),
       {{10, {0x091F, 0x0933, 0x0955, 0x0996}}}},
      {"LD (HL),A: the write pattern", hlFe10, {0x77}, delayFor(10, 2), {kRow10Written}},
      // Write on row 6: a 0x06AA, b 0x0569, c 0x05CC.
      {"LD (HL+),A: one write",
       hlFe10,
       {0x22},
       delayFor(6, 2),
       {{6, {0x05E8, 0x05F0, 0x05CC, 0x05AA}}}},
      // Read on row 9: a 0x090F, b 0x08F0, c 0x08AA.
      {"LD A,(0xFEA0) in the unusable area: the read pattern",
       {},
       {0xFA, 0xA0, 0xFE},
       delayFor(9, 4),
       {{9, {0x08FA, 0x08CC, 0x08AA, 0x080F}}}},
      // On row 10: a 0x08F0, b 0x090F, c 0x0A96, d 0x0955 give 0x0917 in row
      // 9, copied to rows 8 and 10; the read then leaves row 10 as it is.
      {"LD A,(HL+): a read during an increment",
       hlFe10,
       {0x2A},
       delayFor(10, 2),
       {{8, {0x0917, 0x0933, 0x0955, 0x0996}},
        {9, {0x0917, 0x0933, 0x0955, 0x0996}},
        {10, {0x0917, 0x0933, 0x0955, 0x0996}}}},
      // On row 4: a 0x0296, b 0x03CC, c 0x0433, d 0x030F give 0x038E in row 3.
      {"LD A,(HL-) on row 4",
       hlFe10,
       {0x3A},
       delayFor(4, 2),
       {{2, {0x038E, 0x03AA, 0x030F, 0x0333}},
        {3, {0x038E, 0x03AA, 0x030F, 0x0333}},
        {4, {0x038E, 0x03AA, 0x030F, 0x0333}}}},
      // Read on row 3: a 0x03CC, b 0x0296, c 0x02F0.
      {"LD A,(HL+) on row 3: only the read's pattern",
       hlFe10,
       {0x2A},
       delayFor(3, 2),
       {{3, {0x02D6, 0x0269, 0x02F0, 0x02CC}}}},
      // Read on row 19: a 0x13CC, b 0x1296, c 0x12F0.
      {"LD A,(HL-) on the last row: only the read's pattern",
       hlFe10,
       {0x3A},
       delayFor(19, 2),
       {{19, {0x12D6, 0x1269, 0x12F0, 0x12CC}}}},
      // On row 8: a 0x06AA, b 0x0755, c 0x08F0, d 0x0769 give 0x0771 in row
      // 7, copied to rows 6 and 8; on row 9 the copies give 0x0771 again,
      // now in rows 7 to 9.
      {"POP BC: two reads during increments",
       spFe40,
       {0xC1},
       delayFor(8, 2),
       {{6, {0x0771, 0x0796, 0x0769, 0x07F0}},
        {7, {0x0771, 0x0796, 0x0769, 0x07F0}},
        {8, {0x0771, 0x0796, 0x0769, 0x07F0}},
        {9, {0x0771, 0x0796, 0x0769, 0x07F0}}}},
      // Write on row 12: a 0x0C33, b 0x0BCC, c 0x0B0F; rows 13 and 14 then
      // take row 12's words (b and c are equal there).
      {"PUSH DE: the decrement, then two writes",
       spFe40,
       {0xD5},
       delayFor(12, 2),
       {{12, {0x0B0F, 0x0BAA, 0x0B0F, 0x0B33}},
        {13, {0x0B0F, 0x0BAA, 0x0B0F, 0x0B33}},
        {14, {0x0B0F, 0x0BAA, 0x0B0F, 0x0B33}}}},
      // Write on row 5: a 0x0569, b 0x0433, c 0x0496; row 6: a 0x06AA, b
      // 0x0433, c 0x0496; row 7: a 0x0755, b 0x04B2, c 0x0496.
      {"CALL: the decrement, then two writes",
       spFe40,
       {0xCD, kDone & 0xFF, kDone >> 8},
       delayFor(5, 4),
       {{5, {0x0433, 0x0455, 0x0496, 0x0469}},
        {6, {0x04B2, 0x0455, 0x0496, 0x0469}},
        {7, {0x0496, 0x0455, 0x0496, 0x0469}}}},
      // Write on row 18: a 0x1296, b 0x110F, c 0x1155; row 19: a 0x13CC, b
      // 0x1117, c 0x1155; the second write comes after the scan.
      {"RST 0x38 on the last rows: the decrement and a write",
       spFe40,
       {0xFF},
       delayFor(18, 2),
       {{18, {0x1117, 0x1133, 0x1155, 0x1196}}, {19, {0x1155, 0x1133, 0x1155, 0x1196}}}},
      {"the colour model has no OAM corruption", hlFe10, {0x23}, delayFor(7, 2), {}, Model::Colour},
  };
  for (const CorruptionCase& c : cases) {
    SCOPED_TRACE(c.name);
    Code rom = afterSwitchingOn(c.setup, c.delay, c.instruction);
    rom[0x38] = 0xC3;  // RST 0x38 lands on jp kDone
    rom[0x39] = kDone & 0xFF;
    rom[0x3A] = kDone >> 8;
    Core core(c.model);
    runAndCheckOam(core, rom, c.changed, std::nullopt);
  }
}

}  // namespace
}  // namespace travune::vm::gb
