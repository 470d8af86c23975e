// The video unit's timing as programs see it through the whole machine: LY
// and STAT along the first line after the LCD is switched on and the frame
// that follows. Each case is a hand-assembled program that switches the LCD
// on and reads registers a counted number of M-cycles after that write; the
// expected values follow from the hardware's timing, written out beside
// each test.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/vm/gb/core.hpp"
#include "lcd_switch_on_program.hpp"

namespace travune::vm::gb {
namespace {

using test::afterSwitchingOn;
using test::runToDone;

// ---- The first line after switching on --------------------------------------

TEST(PpuCoreTest, TheFirstLineAfterSwitchingOnIsOneMCycleShort) {
  // LCD on, delay 109, LDH A,(LY) reads 0; delay 110 reads 1: the read's
  // M-cycle is delay + 3, so LY turns 1 in M-cycle 113 after the write,
  // where a line is 114 M-cycles long.
  struct Case {
    long delay;
    int ly;
  };
  for (const Case c : {Case{109, 0}, Case{110, 1}}) {
    SCOPED_TRACE(testing::Message() << "delay " << c.delay);
    Core core;
    core.loadRom(afterSwitchingOn({}, c.delay, {0xF0, 0x44, 0xEA, 0x00, 0xC0}));  // ldh; ld (C000)
    // ldh a,(LY) 3, ld (nn),a 4, jp 4
    ASSERT_EQ(runToDone(core), c.delay + 1 + 3 + 4 + 4);
    EXPECT_EQ(core.directAccess(MemoryRegion::Wram).data[0], c.ly);
  }
}

// ---- LY and STAT along the first line and the frame ---------------------------

// Where the unit is in M-cycle t after the write that switched the LCD on.
// The write's M-cycle is the first line's second (the line is one M-cycle
// short), so line 1 starts in M-cycle 113 and every line after it is 114
// M-cycles long, 154 lines a frame.
struct LinePlace {
  int line;
  int cycle;   // M-cycles into the line
  bool first;  // the first line after switching on
};
LinePlace placeAt(long t) {
  if (t < 113) return {0, static_cast<int>(t + 1), true};
  const long u = t - 113;
  return {static_cast<int>((1 + u / 114) % 154), static_cast<int>(u % 114), false};
}
// LY reads the line, except that on line 153 it reads 0 from the line's
// second M-cycle on.
int lyAt(long t) {
  const LinePlace p = placeAt(t);
  return p.line == 153 && p.cycle >= 1 ? 0 : p.line;
}
// On lines 0-143: the OAM scan for 20 M-cycles (mode 2; mode 0 on the first
// line, which has no scan), the pixel transfer for 43 (mode 3: no scroll,
// window or object lengthens it), then HBlank (mode 0). Lines 144-153 are
// VBlank (mode 1).
int modeAt(long t) {
  const LinePlace p = placeAt(t);
  if (p.line >= 144) return 1;
  if (p.cycle < 20) return p.first ? 0 : 2;
  return p.cycle < 63 ? 3 : 0;
}

TEST(PpuCoreTest, LyAndStatFollowTheFirstLineAndTheFrameAfterSwitchingOn) {
  // After the delay, a loop samples STAT and LY into work RAM:
  //   LD BC,turns        3
  //   loop: LDH A,(STAT) 3   read in the turn's M-cycle 2
  //         LD (HL+),A   2
  //         LDH A,(LY)   3   read in the turn's M-cycle 7
  //         LD (HL+),A   2
  //         DEC BC       2
  //         LD A,B       1
  //         OR C         1
  //         JR NZ,loop   3   (2 on the last turn)
  // A turn is 17 M-cycles and the first starts in M-cycle delay + 4, so the
  // delays 0-16 together read both registers in every M-cycle from the 11th
  // on, over the first line, a whole frame and the start of the next.
  constexpr long kTurn = 17;
  constexpr long kTurns = (113 + 17556 + 3 * 114) / kTurn;
  for (const int lyc : {0, 1, 144, 153}) {
    for (long delay = 0; delay < kTurn; ++delay) {
      SCOPED_TRACE(testing::Message() << "LYC " << lyc << ", delay " << delay);
      const test::Code setup = {
          0x3E, static_cast<std::uint8_t>(lyc),
          0xE0, 0x45,  // ld a,lyc; ldh (LYC),a
          0x21, 0x00,
          0xC0,  // ld hl,0xC000
      };
      const test::Code sampler = {
          0x01, kTurns & 0xFF, kTurns >> 8,              // ld bc,kTurns
          0xF0, 0x41,          0x22,                     // loop: ldh a,(STAT); ld (hl+),a
          0xF0, 0x44,          0x22,                     // ldh a,(LY); ld (hl+),a
          0x0B, 0x78,          0xB1,        0x20, 0xF5,  // dec bc; ld a,b; or c; jr nz,loop
      };
      Core core;
      core.loadRom(afterSwitchingOn(setup, delay, sampler));
      ASSERT_EQ(runToDone(core), delay + 1 + 3 + kTurn * kTurns - 1 + 4);

      const std::uint8_t* samples = core.directAccess(MemoryRegion::Wram).data;
      std::vector<std::string> wrong;
      for (long turn = 0; turn < kTurns; ++turn) {
        const long start = delay + 4 + kTurn * turn;
        const long statAt = start + 2, lyAtRead = start + 7;
        const int stat = samples[2 * turn], ly = samples[2 * turn + 1];
        const int expectedStat = 0x80 | (lyAt(statAt) == lyc ? 0x04 : 0) | modeAt(statAt);
        if (stat != expectedStat) {
          std::ostringstream out;
          out << "STAT in M-cycle " << statAt << ": 0x" << std::hex << stat << ", expected 0x"
              << expectedStat;
          wrong.push_back(out.str());
        }
        if (ly != lyAt(lyAtRead)) {
          std::ostringstream out;
          out << "LY in M-cycle " << lyAtRead << ": " << ly << ", expected " << lyAt(lyAtRead);
          wrong.push_back(out.str());
        }
      }
      EXPECT_TRUE(wrong.empty()) << wrong.size() << " wrong reads, the first: " << wrong.front();
    }
  }
}

// ---- Waiting for a line or a mode after switching on ------------------------------

TEST(PpuCoreTest, AProgramHaltedOnEachLineAndModeSourceWakesWhereItsConditionReads) {
  // The program sets LYC, the STAT sources and IE, switches the LCD on,
  // clears IF (switching on may raise STAT at once) and halts with
  // interrupts on. The handler reads STAT and LY a few M-cycles after the
  // wake-up, well inside the line or mode that woke it.
  struct Case {
    const char* name;
    std::uint8_t lyc;
    std::uint8_t statSources;
    std::uint8_t enabled;  // IE: bit 0 VBlank, bit 1 STAT
    int ly;
    int stat;
  };
  const Case cases[] = {
      // The first line has no OAM scan: the first mode 2 is line 1's.
      {"the OAM scan source", 0x05, 0x20, 0x02, 1, 0x80 | 0x20 | 2},
      {"the HBlank source", 0x05, 0x08, 0x02, 0, 0x80 | 0x08 | 0},
      {"LY = LYC for line 1", 0x01, 0x40, 0x02, 1, 0x80 | 0x40 | 0x04 | 2},
      {"LY = LYC for line 100", 100, 0x40, 0x02, 100, 0x80 | 0x40 | 0x04 | 2},
      // LY = 0 holds from the switch-on to line 1; it comes again on line
      // 153, which reads LY 0 after its first M-cycle.
      {"LY = LYC for line 0", 0x00, 0x40, 0x02, 0, 0x80 | 0x40 | 0x04 | 1},
      // LY reads 153 for one M-cycle only: the handler already reads 0.
      {"LY = LYC for line 153", 153, 0x40, 0x02, 0, 0x80 | 0x40 | 1},
      {"the VBlank source", 0x05, 0x10, 0x02, 144, 0x80 | 0x10 | 1},
      {"the VBlank interrupt", 0x05, 0x00, 0x01, 144, 0x80 | 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const test::Code setup = {
        0x3E, c.lyc,         0xE0, 0x45,  // ld a,lyc; ldh (LYC),a
        0x3E, c.statSources, 0xE0, 0x41,  // ld a,sources; ldh (STAT),a
        0x3E, c.enabled,     0xE0, 0xFF,  // ld a,enabled; ldh (IE),a
    };
    const test::Code wait = {0xAF, 0xE0, 0x0F, 0xFB, 0x76, 0x00};  // xor a; ldh (IF),a; ei; halt
    test::Code rom = afterSwitchingOn(setup, 0, wait);
    const std::uint8_t handler[] = {
        0xF0,
        0x41,
        0xEA,
        0x00,
        0xC0,  // ldh a,(STAT); ld (C000),a
        0xF0,
        0x44,
        0xEA,
        0x01,
        0xC0,  // ldh a,(LY); ld (C001),a
        0xC3,
        test::kDone & 0xFF,
        test::kDone >> 8,
    };
    std::copy(std::begin(handler), std::end(handler), rom.begin() + 0x60);
    for (const std::size_t vector : {0x40, 0x48}) {  // jp 0x0060
      rom[vector] = 0xC3;
      rom[vector + 1] = 0x60;
      rom[vector + 2] = 0x00;
    }
    Core core;
    core.loadRom(rom);
    ASSERT_TRUE(runToDone(core).has_value()) << "the interrupt never came";
    const std::uint8_t* read = core.directAccess(MemoryRegion::Wram).data;
    EXPECT_EQ(read[1], c.ly);
    EXPECT_EQ(read[0], c.stat);
  }
}

}  // namespace
}  // namespace travune::vm::gb
