// The CPU as the machine runs it: step lengths, the 0xCB page, HALT, STOP,
// EI and DI, interrupts and locked CPUs.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/vm/gb/core.hpp"
#include "engine/vm/gb/flat_bus.hpp"

namespace travune::vm::gb {
namespace {

// A 32 KiB ROM-only image with the given code at 0x0100.
std::vector<std::uint8_t> romWithCode(const std::vector<std::uint8_t>& code,
                                      std::uint16_t at = 0x0100) {
  std::vector<std::uint8_t> rom(0x8000, 0x00);
  std::copy(code.begin(), code.end(), rom.begin() + at);
  return rom;
}

Core coreWithCode(const std::vector<std::uint8_t>& code) {
  Core core;
  core.loadRom(romWithCode(code));
  return core;
}

TEST(CoreStep, ReportsTicksOfOneInstruction) {
  const struct {
    const char* name;
    std::vector<std::uint8_t> code;
    std::uint32_t ticks;
  } cases[] = {
      {"NOP", {0x00}, 8},
      {"CALL nn", {0xCD, 0x00, 0x02}, 48},
      {"JP nn", {0xC3, 0x00, 0x02}, 32},
      {"JR e taken", {0x18, 0x00}, 24},
      {"JR NZ e not taken (Z set after boot)", {0x20, 0x00}, 16},
      {"LD A,(HL)", {0x7E}, 16},
      {"LD (nn),SP", {0x08, 0x00, 0xC0}, 40},
      {"PUSH BC", {0xC5}, 32},
      {"POP BC", {0xC1}, 24},
      {"INC (HL) on work RAM", {0x21, 0x00, 0xC0}, 24},  // LD HL,nn first
      {"RST 38", {0xFF}, 32},
      {"ADD SP,e", {0xE8, 0x01}, 32},
      {"CB SWAP A", {0xCB, 0x37}, 16},
      {"CB BIT 0,(HL)", {0xCB, 0x46}, 24},
      {"CB SET 0,(HL)", {0xCB, 0xC6}, 32},
  };
  for (const auto& c : cases) {
    Core core = coreWithCode(c.code);
    EXPECT_EQ(core.step(), c.ticks) << c.name;
  }
}

TEST(CoreStep, RetTakesItsConditionCycle) {
  // CALL 0x0200; at 0x0200 RET NC (carry clear after boot? F=0xB0 has C set) then RET.
  std::vector<std::uint8_t> rom = romWithCode({0xCD, 0x00, 0x02});
  rom[0x200] = 0xD0;  // RET NC: not taken, C is set after boot
  rom[0x201] = 0xC9;  // RET
  Core core;
  core.loadRom(rom);
  core.step();
  EXPECT_EQ(core.step(), 16u);
  EXPECT_EQ(core.step(), 32u);
  EXPECT_EQ(core.registers().pc, 0x0103);
}

// Runs one CB-page instruction on the flat bus with A = in and F = flags;
// (HL) cases use the byte at 0xC000.
struct CbCase {
  std::uint8_t opcode;
  std::uint8_t in;
  std::uint8_t flagsIn;
  std::uint8_t out;
  std::uint8_t flagsOut;
};

TEST(CbPage, RotatesShiftsAndBitOperationsSetResultAndFlags) {
  const CbCase cases[] = {
      {0x07, 0x85, 0x00, 0x0B, kFlagC},             // RLC A
      {0x0F, 0x01, 0x00, 0x80, kFlagC},             // RRC A
      {0x17, 0x80, 0x00, 0x00, kFlagZ | kFlagC},    // RL A, carry out, zero
      {0x17, 0x00, kFlagC, 0x01, 0x00},             // RL A takes the carry in
      {0x1F, 0x01, 0x00, 0x00, kFlagZ | kFlagC},    // RR A
      {0x1F, 0x00, kFlagC, 0x80, 0x00},             // RR A takes the carry in
      {0x27, 0xC0, 0x00, 0x80, kFlagC},             // SLA A
      {0x2F, 0x81, 0x00, 0xC0, kFlagC},             // SRA A keeps bit 7
      {0x37, 0xF1, kFlagC, 0x1F, 0x00},             // SWAP A clears C
      {0x37, 0x00, 0x00, 0x00, kFlagZ},             // SWAP A of zero
      {0x3F, 0x81, 0x00, 0x40, kFlagC},             // SRL A
      {0x7F, 0x80, kFlagC, 0x80, kFlagH | kFlagC},  // BIT 7,A set
      {0x47, 0xFE, 0x00, 0xFE, kFlagZ | kFlagH},    // BIT 0,A clear
      {0x87, 0xFF, 0x00, 0xFE, 0x00},               // RES 0,A
      {0xFF, 0x00, kFlagZ, 0x80, kFlagZ},           // SET 7,A keeps flags
      {0x06, 0x85, 0x00, 0x0B, kFlagC},             // RLC (HL)
      {0x46, 0x01, 0x00, 0x01, kFlagH},             // BIT 0,(HL)
      {0xB6, 0x41, 0x00, 0x01, 0x00},               // RES 6,(HL)
      {0xC6, 0x00, 0x00, 0x01, 0x00},               // SET 0,(HL)
  };
  for (const CbCase& c : cases) {
    FlatBus bus;
    CpuState cpu;
    cpu.regs.pc = 0x0100;
    cpu.regs.setHl(0xC000);
    bus.memory[0x0100] = 0xCB;
    bus.memory[0x0101] = c.opcode;
    const bool memory = (c.opcode & 7) == 6;
    if (memory) {
      bus.memory[0xC000] = c.in;
    } else {
      cpu.regs.a = c.in;
    }
    cpu.regs.f = c.flagsIn;
    const std::size_t cycles = bus.executeInstruction(cpu);
    const std::uint8_t result = memory ? bus.memory[0xC000] : cpu.regs.a;
    EXPECT_EQ(result, c.out) << "CB " << std::hex << int{c.opcode};
    EXPECT_EQ(cpu.regs.f, c.flagsOut) << "CB " << std::hex << int{c.opcode};
    const bool bitTest = c.opcode >= 0x40 && c.opcode < 0x80;
    EXPECT_EQ(cycles, memory ? (bitTest ? 3u : 4u) : 2u) << "CB " << std::hex << int{c.opcode};
    EXPECT_EQ(cpu.regs.pc, 0x0102);
  }
}

TEST(CbPage, EveryRegisterOperandIsTheRightRegister) {
  // SET 0 on each register index; (HL) lands in memory.
  for (int r = 0; r < 8; ++r) {
    FlatBus bus;
    CpuState cpu;
    cpu.regs.pc = 0;
    cpu.regs.setHl(0xC000);
    bus.memory[0] = 0xCB;
    bus.memory[1] = static_cast<std::uint8_t>(0xC0 | r);
    bus.executeInstruction(cpu);
    const std::uint8_t values[8] = {cpu.regs.b, cpu.regs.c, cpu.regs.d,         cpu.regs.e,
                                    cpu.regs.h, cpu.regs.l, bus.memory[0xC000], cpu.regs.a};
    const std::uint8_t before[8] = {0, 0, 0, 0, 0xC0, 0x00, 0, 0};
    EXPECT_EQ(values[r], before[r] | 1) << "register " << r;
  }
}

// Interrupt tests run on the machine: code at 0x0100, handlers at 0x0040+.
class InterruptTest : public ::testing::Test {
 protected:
  void load(const std::vector<std::uint8_t>& code) {
    std::vector<std::uint8_t> rom = romWithCode(code);
    rom[0x50] = 0x3C;  // timer handler: INC A
    rom[0x51] = 0xD9;  // RETI
    core.loadRom(rom);
  }
  void requestTimerInterrupt() {
    core.busWrite(0xFFFF, 0x04);
    core.busWrite(0xFF0F, 0x04);
  }
  Core core;
};

TEST_F(InterruptTest, DispatchPushesPcJumpsToTheVectorAndTakesFiveMCycles) {
  load({0xFB, 0x00, 0x00});  // EI; NOP; NOP
  core.step();               // EI
  requestTimerInterrupt();
  EXPECT_EQ(core.step(), 8u);  // the instruction after EI always runs
  EXPECT_EQ(core.registers().pc, 0x0102);
  const std::uint16_t sp = core.registers().sp;
  EXPECT_EQ(core.step(), 40u);
  EXPECT_EQ(core.registers().pc, 0x0050);
  EXPECT_EQ(core.registers().sp, sp - 2);
  const DirectAccess hram = core.directAccess(MemoryRegion::Hram);
  EXPECT_EQ(hram.data[0x7C], 0x02);  // return address 0x0102 at 0xFFFC
  EXPECT_EQ(hram.data[0x7D], 0x01);
  const DirectAccess io = core.directAccess(MemoryRegion::Io);
  EXPECT_EQ(io.data[0x0F] & 0x04, 0) << "the request is acknowledged";
}

TEST_F(InterruptTest, DiRightAfterEiKeepsInterruptsOff) {
  load({0xFB, 0xF3, 0x00, 0x00});  // EI; DI; NOP; NOP
  requestTimerInterrupt();
  for (int i = 0; i < 4; ++i) core.step();
  EXPECT_EQ(core.registers().pc, 0x0104);
}

TEST_F(InterruptTest, RetiEnablesInterruptsAtOnce) {
  load({0xFB, 0x00, 0x00, 0x00});
  core.step();
  requestTimerInterrupt();
  core.step();  // NOP
  core.step();  // dispatch
  core.step();  // INC A
  requestTimerInterrupt();
  core.step();  // RETI: back to 0x0102 with IME set
  EXPECT_EQ(core.registers().pc, 0x0102);
  core.step();  // dispatched at once, before the NOP
  EXPECT_EQ(core.registers().pc, 0x0050);
}

TEST_F(InterruptTest, HaltWaitsOneMCycleAStepAndWakesOnARequest) {
  load({0x76, 0x3C, 0x00});  // HALT; INC A; NOP (IME off)
  core.busWrite(0xFFFF, 0x04);
  core.step();
  EXPECT_TRUE(core.halted());
  const std::uint64_t before = core.cycles();
  EXPECT_EQ(core.step(), 8u);
  EXPECT_EQ(core.cycles(), before + 4);
  core.busWrite(0xFF0F, 0x04);
  EXPECT_EQ(core.step(), 8u);  // the M-cycle of leaving HALT
  EXPECT_FALSE(core.halted());
  const std::uint8_t a = core.registers().a;
  core.step();  // IME off: no dispatch, execution goes on after HALT
  EXPECT_EQ(core.registers().a, a + 1);
  EXPECT_EQ(core.registers().pc, 0x0102);
}

TEST_F(InterruptTest, HaltWithIrqPendingAndImeOffRunsTheNextByteTwice) {
  load({0x76, 0x3C, 0x00});  // HALT; INC A
  requestTimerInterrupt();
  const std::uint8_t a = core.registers().a;
  core.step();
  EXPECT_FALSE(core.halted());
  core.step();
  core.step();
  EXPECT_EQ(core.registers().a, static_cast<std::uint8_t>(a + 2));
  EXPECT_EQ(core.registers().pc, 0x0102);
}

TEST_F(InterruptTest, AHostCallBetweenHaltAndTheRepeatedByteRunsNormally) {
  std::vector<std::uint8_t> rom = romWithCode({0x76, 0x3C, 0x00});  // HALT; INC A
  rom[0x200] = 0x04;                                                // INC B
  rom[0x201] = 0x00;
  core.loadRom(rom);
  requestTimerInterrupt();
  core.step();  // HALT with the bug pending
  const Registers saved = core.registers();
  core.registers().pc = 0x0200;
  core.step();
  EXPECT_EQ(core.registers().pc, 0x0201) << "the host's instruction is not repeated";
  // The pending repeat was given up for the call: no stale repeat can hit a
  // later visit to that address.
  core.registers() = saved;
  const std::uint8_t a = core.registers().a;
  core.step();
  core.step();
  EXPECT_EQ(core.registers().a, static_cast<std::uint8_t>(a + 1));
}

TEST_F(InterruptTest, HaltWithImeOnDispatchesAndReturnsAfterHalt) {
  load({0xFB, 0x76, 0x00});
  core.busWrite(0xFFFF, 0x04);
  core.step();  // EI
  core.step();  // HALT
  EXPECT_TRUE(core.halted());
  core.busWrite(0xFF0F, 0x04);
  core.step();  // leaves HALT
  core.step();  // dispatch
  EXPECT_EQ(core.registers().pc, 0x0050);
  core.step();  // INC A
  core.step();  // RETI
  EXPECT_EQ(core.registers().pc, 0x0102);
}

TEST_F(InterruptTest, LoadingAnotherPcEndsHaltAndTheHostCanPutItBack) {
  load({0x76, 0x00, 0x00});
  core.step();
  ASSERT_TRUE(core.halted());
  core.registers().pc = 0x0102;
  EXPECT_FALSE(core.halted());
  EXPECT_EQ(core.step(), 8u);
  EXPECT_EQ(core.registers().pc, 0x0103);
  core.registers().pc = 0x0101;
  core.setHalted(true);
  EXPECT_TRUE(core.halted());
  core.step();
  EXPECT_EQ(core.registers().pc, 0x0101) << "a halted CPU does not fetch";
  core.setHalted(false);
  core.step();
  EXPECT_EQ(core.registers().pc, 0x0102);
}

TEST_F(InterruptTest, StopStopsTheClockUntilAKeyLineGoesLow) {
  load({0x10, 0x00, 0x3C});     // STOP; (skipped byte); INC A
  core.busWrite(0xFF00, 0x20);  // select the direction keys
  core.step();
  EXPECT_TRUE(core.stopped());
  const std::uint64_t before = core.cycles();
  EXPECT_EQ(core.step(), 8u);
  EXPECT_EQ(core.cycles(), before) << "nothing runs while stopped";
  core.setKeys(kKeyRight);
  core.step();
  EXPECT_FALSE(core.stopped());
  const std::uint8_t a = core.registers().a;
  core.step();
  EXPECT_EQ(core.registers().a, a + 1);
}

TEST(CoreLock, UnusedOpcodesHangTheCpu) {
  for (const std::uint8_t opcode :
       {0xD3, 0xDB, 0xDD, 0xE3, 0xE4, 0xEB, 0xEC, 0xED, 0xF4, 0xFC, 0xFD}) {
    Core core = coreWithCode({opcode, 0x3C});
    core.busWrite(0xFFFF, 0x1F);
    core.busWrite(0xFF0F, 0x1F);
    core.step();
    EXPECT_TRUE(core.locked()) << std::hex << int{opcode};
    const Registers before = core.registers();
    for (int i = 0; i < 10; ++i) EXPECT_EQ(core.step(), 8u);
    EXPECT_EQ(core.registers().pc, before.pc);
    EXPECT_EQ(core.registers().a, before.a);
  }
}

TEST(CoreDaa, AdjustsAfterAdditionAndSubtraction) {
  const struct {
    std::uint8_t a, f, outA, outF;
  } cases[] = {
      {0x0A, 0x00, 0x10, 0x00},
      {0x9A, 0x00, 0x00, kFlagZ | kFlagC},
      {0x15, kFlagH, 0x1B, 0x00},
      {0x00, kFlagC, 0x60, kFlagC},
      {0x0F, kFlagN | kFlagH, 0x09, kFlagN},
      {0x70, kFlagN | kFlagC, 0x10, kFlagN | kFlagC},
  };
  for (const auto& c : cases) {
    FlatBus bus;
    CpuState cpu;
    bus.memory[0] = 0x27;
    cpu.regs.a = c.a;
    cpu.regs.f = c.f;
    bus.executeInstruction(cpu);
    EXPECT_EQ(cpu.regs.a, c.outA) << std::hex << int{c.a} << "/" << int{c.f};
    EXPECT_EQ(cpu.regs.f, c.outF) << std::hex << int{c.a} << "/" << int{c.f};
  }
}

}  // namespace
}  // namespace travune::vm::gb

namespace travune::vm::gb {
namespace {

TEST(HaltAfterEi, WithARequestPendingTheHandlerReturnsToTheHalt) {
  std::vector<std::uint8_t> rom(0x8000, 0x00);
  rom[0x100] = 0xFB;  // EI
  rom[0x101] = 0x76;  // HALT
  rom[0x40] = 0xD9;   // VBlank handler: RETI
  Core core;
  core.loadRom(rom);
  core.busWrite(0xFFFF, 0x01);
  core.busWrite(0xFF0F, 0x01);
  core.step();  // EI
  core.step();  // HALT: IME is still clear as it runs
  EXPECT_FALSE(core.halted());
  core.step();  // dispatch
  EXPECT_EQ(core.registers().pc, 0x0040);
  core.step();  // RETI
  EXPECT_EQ(core.registers().pc, 0x0101) << "back to the HALT";
  core.step();
  EXPECT_TRUE(core.halted());
}

}  // namespace
}  // namespace travune::vm::gb
