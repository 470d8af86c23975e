// The host's hooks into the core: the execution callback (stop, nested
// steps, register changes, exceptions) and the read and write callbacks.

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "engine/vm/gb/core.hpp"

namespace travune::vm::gb {
namespace {

// Builds a 32 KiB ROM with code at the 0x0100 entry point: store 5 at 0xC000, load it back, CALL a
// routine at 0x0200 that increments A and returns, then loop forever on JR -2. The tests rely on
// these exact instruction addresses and lengths.
std::vector<std::uint8_t> program() {
  std::vector<std::uint8_t> rom(0x8000, 0x00);
  const std::uint8_t code[] = {
      0x3E, 0x05,        // 0x0100 LD A,5
      0xEA, 0x00, 0xC0,  // 0x0102 LD (0xC000),A
      0xFA, 0x00, 0xC0,  // 0x0105 LD A,(0xC000)
      0xCD, 0x00, 0x02,  // 0x0108 CALL 0x0200
      0x18, 0xFE,        // 0x010B JR -2
  };
  std::copy(std::begin(code), std::end(code), rom.begin() + 0x100);
  rom[0x200] = 0x3C;  // INC A
  rom[0x201] = 0xC9;  // RET
  return rom;
}

// Each test gets a fresh Core with this ROM loaded, so PC starts at 0x0100 and WRAM starts at
// zero.
class CallbackTest : public ::testing::Test {
 protected:
  CallbackTest() { core.loadRom(program()); }
  Core core;
};

TEST_F(CallbackTest, ExecutionCallbackSeesEveryInstructionPcInOrder) {
  std::vector<std::uint16_t> pcs;
  core.setExecutionCallback([&](std::uint16_t pc) {
    pcs.push_back(pc);
    return false;
  });
  // Six steps reach into the routine: the CALL at 0x0108 moves PC to 0x0200, and the callback
  // reports each PC before the instruction there runs.
  for (int i = 0; i < 6; ++i) core.step();
  EXPECT_EQ(pcs, (std::vector<std::uint16_t>{0x100, 0x102, 0x105, 0x108, 0x200, 0x201}));
}

TEST_F(CallbackTest, StoppingTheStepRunsNothingAndTakesNoTime) {
  // Returning true at 0x0102 vetoes only that step: the first step still runs LD A,5.
  core.setExecutionCallback([](std::uint16_t pc) { return pc == 0x0102; });
  core.step();
  const std::uint64_t cycles = core.cycles();
  // A vetoed step returns 0 and leaves PC, the cycle count and the store to 0xC000 untouched.
  EXPECT_EQ(core.step(), 0u);
  EXPECT_EQ(core.registers().pc, 0x0102);
  EXPECT_EQ(core.cycles(), cycles);
  EXPECT_EQ(core.directAccess(MemoryRegion::Wram).data[0], 0x00);
  core.setExecutionCallback(nullptr);
  // Once the callback is cleared, the held-back LD (0xC000),A runs; per this test that step
  // returns 32.
  EXPECT_EQ(core.step(), 32u);
  EXPECT_EQ(core.directAccess(MemoryRegion::Wram).data[0], 0x05);
}

TEST_F(CallbackTest, CallbackCanChangeRegistersBeforeTheFetch) {
  core.setExecutionCallback([&](std::uint16_t pc) {
    // The callback runs before the opcode fetch, so a PC rewritten here decides which instruction
    // executes: INC A at 0x0200, leaving PC at 0x0201.
    if (pc == 0x0100) core.registers().pc = 0x0200;  // run INC A instead
    return false;
  });
  const std::uint8_t a = core.registers().a;
  core.step();
  EXPECT_EQ(core.registers().a, a + 1);
  EXPECT_EQ(core.registers().pc, 0x0201);
}

TEST_F(CallbackTest, CallbackCanRunNestedStepsThatEndAtTheirOwnLanding) {
  // At 0x0105 the host calls the routine at 0x0200 in a nested frame whose
  // return address is the landing 0x0202 (stopped there), then puts the
  // registers back.
  std::vector<std::uint16_t> nested;
  bool inFrame = false;
  core.setExecutionCallback([&](std::uint16_t pc) {
    if (inFrame) {
      if (pc == 0x0202) return true;  // the frame's landing: stop before it
      nested.push_back(pc);
      return false;
    }
    if (pc == 0x0105) {
      const Registers saved = core.registers();
      core.registers().pc = 0x0200;
      // RET pops the low byte from 0xDFFC and the high byte from 0xDFFD, so writing 0x02 to both
      // makes the routine return to 0x0202.
      core.registers().sp = 0xDFFC;  // the routine returns to the landing 0x0202
      core.busWrite(0xDFFC, 0x02);
      core.busWrite(0xDFFD, 0x02);
      inFrame = true;
      int steps = 0;
      while (core.registers().pc != 0x0202 && steps++ < 10) core.step();
      // This step is vetoed by the inFrame branch, so nothing at 0x0202 runs.
      core.step();  // stopped at the landing
      inFrame = false;
      EXPECT_EQ(core.registers().a, saved.a + 1);
      // Restoring the saved registers lets the outer step carry on at 0x0105 as if nothing ran,
      // ending with A = 5 and PC = 0x0108.
      core.registers() = saved;
    }
    return false;
  });
  core.step();
  core.step();
  core.step();  // 0x0105 with the nested run first
  EXPECT_EQ(nested, (std::vector<std::uint16_t>{0x0200, 0x0201}));
  EXPECT_EQ(core.registers().pc, 0x0108);
  EXPECT_EQ(core.registers().a, 0x05);
}

TEST_F(CallbackTest, ExceptionsFromCallbacksPropagateAndTheCoreRunsOn) {
  core.setExecutionCallback([](std::uint16_t pc) -> bool {
    if (pc == 0x0102) throw std::runtime_error("escape failed");
    return false;
  });
  core.step();
  // The throw happens before the fetch, so the core is not left inside an instruction and PC stays
  // at 0x0102.
  EXPECT_THROW(core.step(), std::runtime_error);
  EXPECT_FALSE(core.midInstruction());
  core.setExecutionCallback(nullptr);
  core.step();
  EXPECT_EQ(core.registers().pc, 0x0105);

  core.setReadCallback([](std::uint16_t address, std::uint8_t value) -> std::uint8_t {
    if (address == 0xC000) throw std::runtime_error("watch failed");
    return value;
  });
  EXPECT_THROW(core.step(), std::runtime_error);
  // Here the throw comes from the data read of LD A,(nn), part-way through the instruction, so the
  // core reports itself as mid-instruction.
  EXPECT_TRUE(core.midInstruction()) << "the read was inside LD A,(nn)";
  core.setReadCallback(nullptr);
  // The test re-points PC at the interrupted instruction and steps it again; that completed step
  // clears the mid-instruction state.
  core.registers().pc = 0x0105;
  core.step();
  EXPECT_FALSE(core.midInstruction());
  EXPECT_EQ(core.registers().a, 0x05);
}

TEST_F(CallbackTest, AReadCallbackCanRunNestedStepsInsideTheInstruction) {
  bool nestedSawOuterMidInstruction = false;
  core.setReadCallback([&](std::uint16_t address, std::uint8_t value) -> std::uint8_t {
    if (address != 0xC000) return value;
    const Registers saved = core.registers();
    core.registers().pc = 0x0200;  // INC A
    core.step();
    // The nested step still sees the outer instruction as unfinished; the value the callback
    // returns becomes A.
    nestedSawOuterMidInstruction = core.midInstruction();
    core.registers() = saved;
    return 0x42;
  });
  core.step();
  core.step();
  core.step();  // LD A,(0xC000) with a nested INC A during its read
  EXPECT_TRUE(nestedSawOuterMidInstruction);
  EXPECT_FALSE(core.midInstruction());
  EXPECT_EQ(core.registers().a, 0x42);
  EXPECT_EQ(core.registers().pc, 0x0108);
}

TEST_F(CallbackTest, ReadCallbackSeesEveryReadAndReplacesTheValue) {
  std::vector<std::uint16_t> reads;
  core.setReadCallback([&](std::uint16_t address, std::uint8_t value) -> std::uint8_t {
    reads.push_back(address);
    return address == 0xC000 ? 0x42 : value;
  });
  core.step();
  core.step();
  core.step();
  EXPECT_EQ(core.registers().a, 0x42);
  // The list holds the opcode and operand fetches of the first three instructions, then the data
  // read at 0xC000; the store to 0xC000 does not appear.
  EXPECT_EQ(reads, (std::vector<std::uint16_t>{0x100, 0x101, 0x102, 0x103, 0x104, 0x105, 0x106,
                                               0x107, 0xC000}));
}

TEST_F(CallbackTest, WriteCallbackSeesWritesAndCanDropThem) {
  std::vector<std::pair<std::uint16_t, std::uint8_t>> writes;
  core.setWriteCallback([&](std::uint16_t address, std::uint8_t value) {
    writes.emplace_back(address, value);
    // Returning false drops the write, so WRAM keeps 0 while the callback still saw the value.
    return address != 0xC000;
  });
  for (int i = 0; i < 4; ++i) core.step();  // through the CALL, which pushes 0x010B
  EXPECT_EQ(core.directAccess(MemoryRegion::Wram).data[0], 0x00);
  // The CALL pushes the return address high byte first, at 0xFFFD then 0xFFFC, starting from SP
  // 0xFFFE.
  const std::vector<std::pair<std::uint16_t, std::uint8_t>> expected = {
      {0xC000, 0x05}, {0xFFFD, 0x01}, {0xFFFC, 0x0B}};
  EXPECT_EQ(writes, expected);
}

TEST_F(CallbackTest, BusWriteBehavesAsACpuWrite) {
  std::vector<std::uint16_t> writes;
  core.setWriteCallback([&](std::uint16_t address, std::uint8_t) {
    writes.push_back(address);
    return address != 0xC001;
  });
  const std::uint64_t cycles = core.cycles();
  core.busWrite(0xC000, 0x12);
  core.busWrite(0xC001, 0x34);
  core.busWrite(0xFF80, 0x56);
  // An echo RAM write at 0xE002 lands in WRAM byte 2, as the check below shows.
  core.busWrite(0xE002, 0x78);  // echo RAM
  // busWrite passes through the write callback like a CPU store but adds no cycles.
  EXPECT_EQ(core.cycles(), cycles);
  const DirectAccess wram = core.directAccess(MemoryRegion::Wram);
  EXPECT_EQ(wram.data[0], 0x12);
  EXPECT_EQ(wram.data[1], 0x00);
  EXPECT_EQ(wram.data[2], 0x78);
  EXPECT_EQ(core.directAccess(MemoryRegion::Hram).data[0], 0x56);
  EXPECT_EQ(writes, (std::vector<std::uint16_t>{0xC000, 0xC001, 0xFF80, 0xE002}));
}

TEST_F(CallbackTest, ACallbackMayReplaceItselfWhileItRuns) {
  int first = 0, second = 0;
  core.setExecutionCallback([&](std::uint16_t) {
    ++first;
    // A replacement set during the call takes over from the next step; the running callback
    // finishes its own call first.
    core.setExecutionCallback([&](std::uint16_t) {
      ++second;
      return false;
    });
    return false;
  });
  core.step();
  core.step();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
}

TEST_F(CallbackTest, NoCallbackIsCalledOnceRemoved) {
  int calls = 0;
  core.setReadCallback([&](std::uint16_t, std::uint8_t v) {
    ++calls;
    return v;
  });
  core.setReadCallback(nullptr);
  core.step();
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace travune::vm::gb
