// The timer's counting and its edge behaviours, on the unit alone, and the
// serial port on the machine.

#include "engine/vm/gb/timer.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/vm/gb/core.hpp"

namespace travune::vm::gb {
namespace {

// A timer with DIV reset and the given TAC, TMA and TIMA.
Timer timerWith(std::uint8_t tac, std::uint8_t tma, std::uint8_t tima) {
  // DIV is reset first so the counter starts at 0 and edges fall at known cycles, and TIMA is
  // written last because a DIV reset or a TAC write can itself increment TIMA when the selected
  // bit is high.
  Timer timer;
  timer.write(0xFF04, 0);
  timer.write(0xFF07, tac);
  timer.write(0xFF06, tma);
  timer.write(0xFF05, tima);
  return timer;
}

TEST(Timer, DivIsTheHighByteOfACounterOfEveryCycle) {
  Timer timer;
  // A fresh timer's DIV reads 0xAB, and any write clears it whatever the value written.
  EXPECT_EQ(timer.read(0xFF04), 0xAB);
  timer.write(0xFF04, 0x77);
  EXPECT_EQ(timer.read(0xFF04), 0x00);
  // DIV only steps once the counter reaches 256: 255 cycles still read 0.
  timer.advance(255);
  EXPECT_EQ(timer.read(0xFF04), 0x00);
  timer.advance(1);
  EXPECT_EQ(timer.read(0xFF04), 0x01);
}

TEST(Timer, TimaCountsAtTheRateTacSelects) {
  const struct {
    std::uint8_t tac;
    std::uint32_t period;
  } cases[] = {{0x04, 1024}, {0x05, 16}, {0x06, 64}, {0x07, 256}};
  for (const auto& c : cases) {
    Timer timer = timerWith(c.tac, 0, 0);
    // Four cycles short of ten periods gives nine increments, e.g. 156 cycles at TAC 5, and the
    // last 4 reach the tenth edge at 160.
    timer.advance(c.period * 10 - 4);
    EXPECT_EQ(timer.read(0xFF05), 9) << int{c.tac};
    timer.advance(4);
    EXPECT_EQ(timer.read(0xFF05), 10) << int{c.tac};
  }
  Timer stopped = timerWith(0x01, 0, 0);
  stopped.advance(100000);
  EXPECT_EQ(stopped.read(0xFF05), 0) << "TAC bit 2 off";
}

TEST(Timer, OverflowReadsZeroForOneMCycleThenReloadsAndRequests) {
  Timer timer = timerWith(0x05, 0xF0, 0xFF);
  EXPECT_EQ(timer.cyclesUntilInterrupt(), 20u);
  // The overflow edge at cycle 16 leaves TIMA at 0 with no request yet; the reload and the request
  // come 4 cycles later, at cycle 20.
  EXPECT_EQ(timer.advance(16), 0);
  EXPECT_EQ(timer.read(0xFF05), 0x00);
  EXPECT_EQ(timer.advance(4), Timer::kInterrupt);
  EXPECT_EQ(timer.read(0xFF05), 0xF0);
  // After reloading 0xF0 at counter 20 the next edge is 12 cycles away, 15 more edges of 16 bring
  // TIMA to overflow, and the reload delay adds 4: 12 + 240 + 4 = 256.
  EXPECT_EQ(timer.cyclesUntilInterrupt(), 12u + 15 * 16 + 4)
      << "the counter is 4 cycles past an edge";
}

TEST(Timer, AdvancingInPiecesEqualsAdvancingAtOnce) {
  for (const std::uint32_t piece : {4u, 12u, 100u, 1024u}) {
    Timer whole = timerWith(0x05, 0xFE, 0xFD);
    Timer pieces = whole;
    int wholeIrqs = 0, pieceIrqs = 0;
    // advance reports whether a request happened during the call, not how many times, so the long
    // call counts once even though TIMA, reloading 0xFE, overflows many times in 40000 cycles.
    wholeIrqs += whole.advance(40000) ? 1 : 0;
    for (std::uint32_t done = 0; done < 40000; done += piece) {
      // std::min trims the last piece when the piece size does not divide 40000, e.g. 12 or 1024.
      pieceIrqs += pieces.advance(std::min(piece, 40000 - done)) ? 1 : 0;
    }
    EXPECT_EQ(whole.read(0xFF05), pieces.read(0xFF05));
    EXPECT_EQ(whole.read(0xFF04), pieces.read(0xFF04));
    EXPECT_GE(pieceIrqs, 1);
    EXPECT_EQ(wholeIrqs, 1) << "one call reports the request once";
  }
}

TEST(Timer, WritingTimaInTheZeroCycleCancelsTheReload) {
  Timer timer = timerWith(0x05, 0xF0, 0xFF);
  timer.advance(16);
  // A TIMA write while it reads zero after overflow cancels both the reload and the interrupt.
  timer.write(0xFF05, 0x42);
  EXPECT_EQ(timer.advance(4), 0);
  EXPECT_EQ(timer.read(0xFF05), 0x42);
}

TEST(Timer, InTheReloadCycleTmaWinsOverATimaWriteAndANewTmaIsCopied) {
  Timer timer = timerWith(0x05, 0xF0, 0xFF);
  timer.advance(20);
  // In the reload cycle itself the TIMA write is dropped, while a TMA write reaches TIMA as well.
  timer.write(0xFF05, 0x42);
  EXPECT_EQ(timer.read(0xFF05), 0xF0);
  timer.write(0xFF06, 0x33);
  EXPECT_EQ(timer.read(0xFF05), 0x33);
  timer.advance(4);
  timer.write(0xFF05, 0x42);
  EXPECT_EQ(timer.read(0xFF05), 0x42) << "one M-cycle later writes land again";
}

TEST(Timer, ResettingDivWhileTheSelectedBitIsHighCountsOnce) {
  Timer timer = timerWith(0x05, 0, 0);  // bit 3
  // The counter is 8, so the selected bit 3 is high and clearing it is a falling edge that
  // increments TIMA; at counter 4 the bit is low and nothing happens.
  timer.advance(8);                     // counter 8: bit 3 high
  timer.write(0xFF04, 0);
  EXPECT_EQ(timer.read(0xFF05), 1);
  Timer low = timerWith(0x05, 0, 0);
  low.advance(4);
  low.write(0xFF04, 0);
  EXPECT_EQ(low.read(0xFF05), 0);
}

TEST(Timer, ResettingDivReportsTheFrameSequencerEdgeOfBit12) {
  Timer timer = timerWith(0x00, 0, 0);
  timer.advance(0x1000);
  // The write returns whether the reset drops bit 12: at counter 0x1000 it is high, at 0x0FFC it
  // is low.
  EXPECT_TRUE(timer.write(0xFF04, 0));
  timer.advance(0x0FFC);
  EXPECT_FALSE(timer.write(0xFF04, 0));
}

TEST(Timer, DisablingTheTimerWhileTheBitIsHighCounts) {
  Timer timer = timerWith(0x05, 0, 0);
  timer.advance(8);
  // Switching the timer off while the selected bit is high counts as a falling edge.
  timer.write(0xFF07, 0x01);
  EXPECT_EQ(timer.read(0xFF05), 1);
  timer.write(0xFF07, 0x05);
  timer.write(0xFF07, 0x06);  // bit 3 high -> bit 5 low: a falling edge too
  EXPECT_EQ(timer.read(0xFF05), 2);
  // The unused upper bits of TAC read as ones: 0x06 reads 0xFE.
  EXPECT_EQ(timer.read(0xFF07), 0xFE);
}

TEST(Timer, OverflowRaisesTheInterruptOnTheMachine) {
  // TAC = 5, TIMA = 0xFE; HALT until the timer interrupt, IME off.
  std::vector<std::uint8_t> rom(0x8000, 0);
  const std::uint8_t code[] = {0x3E, 0x04, 0xE0, 0xFF,  // IE = timer
                               0xAF, 0xE0, 0x0F,        // IF = 0
                               0x3E, 0x05, 0xE0, 0x07,  // LD A,5; LDH (TAC),A
                               0x3E, 0xFE, 0xE0, 0x05,  // LD A,0xFE; LDH (TIMA),A
                               0x76, 0x00};             // HALT
  std::copy(std::begin(code), std::end(code), rom.begin() + 0x100);
  Core core;
  core.loadRom(rom);
  // Ten steps are enough to run the setup and reach HALT, which the assert confirms.
  for (int i = 0; i < 10; ++i) core.step();
  ASSERT_TRUE(core.halted());
  int steps = 0;
  // The 100-step cap ends the loop if HALT never exits; TIMA needs two increments from 0xFE to
  // overflow, and with IME off the request only ends HALT.
  while (core.halted() && steps < 100) {
    core.step();
    ++steps;
  }
  EXPECT_FALSE(core.halted());
  EXPECT_GE(steps, 4);
  EXPECT_LE(steps, 10);
}

TEST(Serial, AnInternalClockTransferSendsTheByteAndRequestsTheInterrupt) {
  std::vector<std::uint8_t> rom(0x8000, 0);
  const std::uint8_t code[] = {0x3E, 0x41, 0xE0, 0x01,  // SB = 'A'
                               0x3E, 0x81, 0xE0, 0x02,  // SC = start, internal clock
                               0x18, 0xFE};             // JR -2
  std::copy(std::begin(code), std::end(code), rom.begin() + 0x100);
  Core core;
  core.loadRom(rom);
  std::vector<std::uint8_t> sent;
  core.setSerialCallback([&](std::uint8_t byte) { sent.push_back(byte); });
  // Four steps run both loads and both stores, so start is taken just after the transfer began.
  for (int i = 0; i < 4; ++i) core.step();
  const std::uint64_t start = core.cycles();
  while (sent.empty() && core.cycles() - start < 10000) core.step();
  ASSERT_EQ(sent, std::vector<std::uint8_t>{0x41});
  // The window fits eight bits at 512 cycles each, allowing the first bit to end early depending
  // on the clock phase when the transfer starts.
  EXPECT_GE(core.cycles() - start, 7u * 512);
  EXPECT_LE(core.cycles() - start, 8u * 512 + 16);
  const DirectAccess io = core.directAccess(MemoryRegion::Io);
  // With nothing connected, ones are shifted in, SC bit 7 clears when the transfer ends and IF bit
  // 3 holds the serial request.
  EXPECT_EQ(io.data[0x01], 0xFF) << "no partner: ones shifted in";
  EXPECT_EQ(io.data[0x02] & 0x80, 0);
  EXPECT_EQ(io.data[0x0F] & 0x08, 0x08);
}

TEST(Serial, AnExternalClockTransferNeverFinishes) {
  std::vector<std::uint8_t> rom(0x8000, 0);
  // SC = 0x80 starts a transfer on the external clock, then the program loops on JR -2.
  const std::uint8_t code[] = {0x3E, 0x80, 0xE0, 0x02, 0x18, 0xFE};
  std::copy(std::begin(code), std::end(code), rom.begin() + 0x100);
  Core core;
  core.loadRom(rom);
  int sent = 0;
  core.setSerialCallback([&](std::uint8_t) { ++sent; });
  while (core.cycles() < 20000) core.step();
  EXPECT_EQ(sent, 0);
}

}  // namespace
}  // namespace travune::vm::gb
