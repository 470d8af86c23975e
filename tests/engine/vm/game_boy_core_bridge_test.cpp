// The core bridge: its run loops' edges, and the rule that the core's
// callbacks are installed only while something needs them.

#include "engine/vm/game_boy_core_bridge.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game_boy_test_programs.hpp"

namespace travune::vm {
namespace {

using Memory = GameBoyCoreBridge::Memory;
using Kind = VmBackend::AccessKind;

// Each test starts from reset on a 32 KiB ROM of zero bytes. load copies code straight into work
// RAM at origin - 0xC000, so origin must be 0xC000 or above; jumpTo rewrites only PC and keeps the
// other registers.
class BridgeTest : public ::testing::Test {
 protected:
  BridgeTest() {
    bridge.loadRom(std::vector<std::uint8_t>(0x8000, 0));  // all NOPs
    bridge.reset();
  }
  void load(std::uint16_t origin, std::string_view source) {
    const std::vector<std::uint8_t> bytes = test::assembleAt(origin, source);
    const std::span<std::uint8_t> wram = bridge.directAccess(Memory::Wram);
    std::copy(bytes.begin(), bytes.end(), wram.begin() + (origin - 0xC000));
  }
  void jumpTo(std::uint16_t pc) {
    RegisterSet registers = bridge.registers();
    registers.pc = pc;
    bridge.setRegisters(registers);
  }
  // Tests end by checking that this is false: the core's callbacks stay installed only while
  // something armed has a hook or sink.
  bool anyInstalled() const {
    return bridge.executionHookInstalled() || bridge.readCallbackInstalled() ||
           bridge.writeCallbackInstalled();
  }

  GameBoyCoreBridge bridge{false};
};

// A zero budget steps nothing, so every loop returns 0 and the clock stays where it was.
TEST_F(BridgeTest, EmptyRunsTakeNoStep) {
  const std::uint64_t start = bridge.clockCycles();
  EXPECT_EQ(bridge.runCycles(0), 0u);
  EXPECT_EQ(bridge.runUntilLanding(0x0100, 0), 0u);
  EXPECT_EQ(bridge.runCallFrame(0x0100, 0), 0u);
  EXPECT_EQ(bridge.runResident(0x0100, 0), 0u);
  EXPECT_EQ(bridge.finishInstruction(), 0u);
  EXPECT_EQ(bridge.clockCycles(), start);
  EXPECT_FALSE(anyInstalled());
}

// runCycles finishes whole instructions, so 20 ticks runs three NOPs, which is 24 ticks. From
// 0x0100, runUntilLanding counts five instructions including the landing NOP, and runCallFrame
// counts four. runResident returns ticks: 5 NOPs of 8 ticks make 40, and a budget of 10 stops
// after the second NOP, the first instruction end at or past 10.
TEST_F(BridgeTest, RunLoopsCountAndStopWhereTheySay) {
  // NOPs from 0x0100: 8 ticks each.
  EXPECT_EQ(bridge.runCycles(20), 24u);
  jumpTo(0x0100);
  EXPECT_EQ(bridge.runUntilLanding(0x0104, 100), 5u);  // the landing NOP is counted and run
  EXPECT_EQ(bridge.registers().pc, 0x0105);
  jumpTo(0x0100);
  EXPECT_EQ(bridge.runCallFrame(0x0104, 100), 4u);  // stops before the landing
  EXPECT_EQ(bridge.registers().pc, 0x0104);
  jumpTo(0x0100);
  EXPECT_EQ(bridge.runResident(0x0104, 1000), 40u);
  jumpTo(0x0100);
  EXPECT_EQ(bridge.runResident(0x0104, 10), 16u);  // the budget ends it first
  EXPECT_FALSE(anyInstalled());
}

// With interrupts off the halt never ends, yet the run returns after di and halt; the wait is
// charged to the budget, and a halted CPU gives runCallFrame no instruction to run.
TEST_F(BridgeTest, AWaitingCpuCannotHoldACountingRun) {
  load(0xC000, "di\n halt");
  jumpTo(0xC000);
  const std::uint64_t start = bridge.clockCycles();
  EXPECT_EQ(bridge.runUntilLanding(0x0000, 1000), 2u);
  EXPECT_TRUE(bridge.wait().halted);
  // Bounded by 48 ticks (24 cycles) of its own per instruction of budget.
  EXPECT_LE(bridge.clockCycles() - start, 1000u * 24 + 24);
  EXPECT_EQ(bridge.runCallFrame(0x0000, 1000), 0u);
  EXPECT_FALSE(anyInstalled());
}

// The hook needs both an address and an escape sink. 32 ticks from 0x0100 run 0x0100 to 0x0103, so
// 0x0102 escapes once. A second add does not stack, so one removal clears it, and dropping the
// sink uninstalls the hook even though an address remains.
TEST_F(BridgeTest, TheExecutionHookIsInstalledOnlyWhileNeeded) {
  bridge.addExecHook(0x0102);
  EXPECT_FALSE(bridge.executionHookInstalled());  // no sink
  std::vector<std::uint16_t> escapes;
  bridge.setEscapeSink([&](std::uint16_t pc) {
    escapes.push_back(pc);
    EXPECT_TRUE(bridge.executionHookInstalled());
  });
  EXPECT_TRUE(bridge.executionHookInstalled());
  jumpTo(0x0100);
  bridge.runCycles(32);
  EXPECT_EQ(escapes, std::vector<std::uint16_t>{0x0102});
  bridge.addExecHook(0x0102);  // once only
  bridge.removeExecHook(0x0102);
  EXPECT_FALSE(bridge.executionHookInstalled());
  bridge.addExecHook(0x0102);
  bridge.setEscapeSink({});
  EXPECT_FALSE(bridge.executionHookInstalled());
}

// A callback needs an armed bit of its kind and the matching hook. The program's read of 0xC001
// goes unseen because only writes are armed there, the store fires once, and 0xC002 is never
// armed. Clearing the hooks removes every callback, although the write bit stays armed.
TEST_F(BridgeTest, MemoryCallbacksFollowArmedBitsAndHooks) {
  bridge.armWatch(Kind::Read, 0xC000);
  EXPECT_FALSE(bridge.readCallbackInstalled());  // no hook yet
  int reads = 0;
  int writes = 0;
  bridge.setWatchHooks(
      [&](std::uint16_t, std::uint8_t value) {
        ++reads;
        return value;
      },
      [&](std::uint16_t, std::uint8_t, std::uint8_t&) -> std::uint8_t {
        ++writes;
        return AccessVerdict::Allow;
      });
  EXPECT_TRUE(bridge.readCallbackInstalled());
  EXPECT_FALSE(bridge.writeCallbackInstalled());
  // Arming twice and disarming once leaves the bit clear.
  bridge.armWatch(Kind::Read, 0xC000);
  bridge.disarmWatch(Kind::Read, 0xC000);
  EXPECT_FALSE(bridge.readCallbackInstalled());
  bridge.disarmWatch(Kind::Read, 0xC000);   // already clear: nothing
  bridge.disarmWatch(Kind::Write, 0xC000);  // never armed: nothing

  bridge.armWatch(Kind::Write, 0xC001);
  EXPECT_TRUE(bridge.writeCallbackInstalled());
  bridge.writeUnwatched(0xC001, 5);  // the bridge's own writes fire no watch
  EXPECT_EQ(writes, 0);
  load(0xC010, "ld a,[$c001]\n ld [$c001],a\n ld [$c002],a");
  jumpTo(0xC010);
  bridge.runUntilLanding(0xC016, 10);
  EXPECT_EQ(reads, 0);
  EXPECT_EQ(writes, 1);
  bridge.setWatchHooks({}, {});
  EXPECT_FALSE(anyInstalled());
}

// Ticks are half cycles, so 2 * 70224 * 3 ticks is three frames of cycles, about 3 * 70224 * 48000
// / 4194304 ≈ 2411 samples. Pixels are four bytes each, the last one 0xFF. Neither sink gets
// anything before video is on and a rate is set.
TEST_F(BridgeTest, FramesAndSamplesReachTheirSinks) {
  int frames = 0;
  bridge.setFrameSink([&](std::span<const std::uint8_t> pixels, int width, int height) {
    ++frames;
    EXPECT_EQ(width, 160);
    EXPECT_EQ(height, 144);
    ASSERT_EQ(pixels.size(), 160u * 144 * 4);
    EXPECT_EQ(pixels[3], 0xFF);  // R, G, B, 0xFF
  });
  std::size_t samples = 0;
  bridge.setAudioSink([&](std::int16_t, std::int16_t) { ++samples; });
  bridge.runCycles(2 * 70224);
  EXPECT_EQ(frames, 0);  // rendering is off until video is switched on
  EXPECT_EQ(samples, 0u);
  bridge.setVideo(true);
  bridge.setSampleRate(48000);
  bridge.runCycles(2 * 70224 * 3);
  EXPECT_GE(frames, 2);
  EXPECT_NEAR(static_cast<double>(samples), 3 * 70224.0 * 48000 / 4194304, 64);
  bridge.setVideo(false);
  const int seen = frames;
  bridge.runCycles(2 * 70224 * 2);
  EXPECT_EQ(frames, seen);
}

// A state is the extra block of kExtraBlockSize bytes followed by the machine. One byte more or
// less, or a changed model byte, is refused. A good load undoes the 0x42 poke.
TEST_F(BridgeTest, StatesHoldTheOutputBlockAndTheMachine) {
  const std::vector<std::uint8_t> state = bridge.saveState();
  EXPECT_GT(state.size(), gb::Core::kExtraBlockSize);
  std::vector<std::uint8_t> longer = state;
  longer.push_back(0);
  EXPECT_FALSE(bridge.loadState(longer));
  EXPECT_FALSE(bridge.loadState(std::span(state).first(state.size() - 1)));
  std::vector<std::uint8_t> otherHeader = state;
  otherHeader[gb::Core::kExtraBlockSize + 2] ^= 1;  // the model byte
  EXPECT_FALSE(bridge.loadState(otherHeader));
  bridge.directAccess(Memory::Wram)[0] = 0x42;
  ASSERT_TRUE(bridge.loadState(state));
  EXPECT_EQ(bridge.directAccess(Memory::Wram)[0], 0);
}

}  // namespace
}  // namespace travune::vm
