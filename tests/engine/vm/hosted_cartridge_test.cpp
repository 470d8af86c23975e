// A game cartridge of our own, hosted on the Game Boy backend and run for
// real: it computes a checksum in a loop while the timer interrupts it,
// waits in HALT for more timer interrupts, and prints the checksum over the
// serial port. The host sees the text through a write watch on the serial
// registers.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/vm/game_boy_backend.hpp"
#include "game_boy_test_programs.hpp"

namespace travune::vm {
namespace {

constexpr std::uint16_t kLoopCount = 1000;
constexpr int kTimerTicksToWaitFor = 40;

// The timer interrupt counts its calls in high RAM; it keeps every register.
constexpr std::string_view kTimerHandler = R"(
        push af
        ldh a,[$80]
        inc a
        ldh [$80],a
        pop af
        reti
)";

constexpr std::string_view kEntry = R"(
        nop
        jp $0150
)";

constexpr std::string_view kMain = R"(
        org $0150
        di
        ld sp,$fffe
        xor a
        ldh [$80],a         ; timer interrupts seen
        ldh [rtma],a
        ldh [rtima],a
        ld a,$05            ; timer on, 262144 Hz: an overflow every 4096 cycles
        ldh [rtac],a
        ld a,$04            ; the timer interrupt alone
        ldh [rie],a
        xor a
        ldh [rif],a
        ei
        ld hl,0
        ld bc,1000
loop:   ld a,c              ; hl := rotl1(hl + (c xor b))
        xor b
        ld e,a
        ld d,0
        add hl,de
        add hl,hl
        jr nc,nocarry
        inc hl
nocarry:
        dec bc
        ld a,b
        or c
        jr nz,loop
wait:   halt
        ldh a,[$80]
        cp 40
        jr c,wait
        ld a,$53            ; "S"
        call putc
        ld a,$3d            ; "="
        call putc
        ld a,h
        call puthex
        ld a,l
        call puthex
        ld a,10
        call putc
done:   halt
        jr done

puthex: push af
        swap a
        call putnibble
        pop af
putnibble:
        and $0f
        add a,$30
        cp $3a
        jr c,digit
        add a,7
digit:  call putc
        ret

putc:   ldh [rsb],a
        ld a,$81            ; start a transfer on the internal clock
        ldh [rsc],a
busy:   ldh a,[rsc]
        and $80
        jr nz,busy
        ret
)";

std::string expectedText() {
  std::uint16_t hl = 0;
  for (std::uint16_t bc = kLoopCount; bc != 0; --bc) {
    hl = static_cast<std::uint16_t>(hl + ((bc & 0xFF) ^ (bc >> 8)));
    hl = static_cast<std::uint16_t>(hl << 1 | hl >> 15);
  }
  char text[16];
  std::snprintf(text, sizeof text, "S=%04X\n", hl);
  return text;
}

std::vector<std::uint8_t> image() {
  std::vector<std::uint8_t> rom(0x8000, 0);
  test::placeInImage(rom, 0x0050, 0x0050, kTimerHandler);
  test::placeInImage(rom, 0x0100, 0x0100, kEntry);
  test::placeInImage(rom, 0x0150, 0x0150, kMain);
  return rom;
}

// Collects the bytes the cartridge sends: the serial data register's last
// write, taken when a transfer starts.
class SerialPrinter {
 public:
  void attach(VmBackend& backend) {
    backend.setWatchSink([this](std::uint32_t place, std::uint32_t address,
                                VmBackend::AccessKind kind, std::uint8_t value) {
      EXPECT_EQ(place, 0xFF01u);
      EXPECT_EQ(kind, VmBackend::AccessKind::Write);
      if (address == 0xFF01) data = value;
      if (address == 0xFF02 && (value & 0x80) != 0) text.push_back(static_cast<char>(data));
      return AccessVerdict{};
    });
    backend.addWatch(Place{0xFF01, 1, 2}, false, true);
  }

  std::string text;
  std::uint8_t data = 0;
};

// Runs in slices until the text is complete or the machine has had ample time.
void runUntil(VmBackend& backend, const SerialPrinter& printer, std::size_t length) {
  for (int slice = 0; slice < 400 && printer.text.size() < length; ++slice) {
    backend.runFor(1000);
  }
}

TEST(HostedCartridgeRun, PrintsItsChecksumOverTheSerialPort) {
  const std::string expected = expectedText();
  GameBoyBackend backend(false);
  backend.hostCartridge(image());
  backend.bootHostedRom();
  SerialPrinter printer;
  printer.attach(backend);
  runUntil(backend, printer, expected.size());
  EXPECT_EQ(printer.text, expected);
  // The interrupts really came: the handler counted at least the ticks the
  // program waited for.
  EXPECT_GE(backend.readValue(0xFF80, 1), static_cast<std::uint64_t>(kTimerTicksToWaitFor));
  // The program ends halted, waiting for the next interrupt.
  EXPECT_FALSE(backend.bridge().executionHookInstalled());
  EXPECT_TRUE(backend.bridge().writeCallbackInstalled());
}

TEST(HostedCartridgeRun, AStateSavedHalfwayFinishesTheSameOnAFreshMachine) {
  const std::string expected = expectedText();
  GameBoyBackend first(false);
  first.hostCartridge(image());
  first.bootHostedRom();
  SerialPrinter before;
  before.attach(first);
  runUntil(first, before, 3);
  ASSERT_EQ(before.text, expected.substr(0, 3));
  const std::vector<std::uint8_t> state = first.saveState();

  GameBoyBackend second(false);
  second.hostCartridge(image());
  ASSERT_TRUE(second.loadState(state));
  SerialPrinter after;
  after.attach(second);
  runUntil(second, after, expected.size() - 3);
  EXPECT_EQ(before.text + after.text, expected);

  // The machine that saved goes on to the same end.
  runUntil(first, before, expected.size());
  EXPECT_EQ(before.text, expected);
  EXPECT_EQ(first.readValue(0xC000, 8), second.readValue(0xC000, 8));
}

TEST(HostedCartridgeRun, HostCallsAndClockAdvancesLeaveTheGameWaitingForItsInterrupt) {
  GameBoyBackend backend(false);
  backend.hostCartridge(image());
  backend.bootHostedRom();
  SerialPrinter printer;
  printer.attach(backend);
  runUntil(backend, printer, expectedText().size());
  // On to the final loop, between two timer interrupts.
  backend.runFor(20000);
  for (int i = 0; i < 2000 && !backend.bridge().wait().halted; ++i) backend.runFor(4);
  ASSERT_TRUE(backend.bridge().wait().halted);
  const std::uint64_t pc = backend.readRegister(kRegPC);
  std::uint64_t seenA = 0;
  backend.writeValue(0xC000, 0xC93E, 2);  // at 0xC000: ld a,$c9; then ret at 0xC002
  backend.writeValue(0xC002, 0xC9, 1);
  backend.callInContext(0xC000, {}, true, 100, [&] { seenA = backend.readRegister(kRegA); });
  EXPECT_EQ(seenA, 0xC9u);
  EXPECT_TRUE(backend.bridge().wait().halted);
  EXPECT_EQ(backend.readRegister(kRegPC), pc);
  // A frame's worth: timer interrupts fall due while the CPU is parked.
  backend.advanceClock(70224);
  EXPECT_TRUE(backend.bridge().wait().halted);
  EXPECT_EQ(backend.readRegister(kRegPC), pc);
  // And the next interrupt still wakes it: the handler counts on.
  const std::uint64_t ticks = backend.readValue(0xFF80, 1);
  backend.runFor(10000);
  EXPECT_GT(backend.readValue(0xFF80, 1), ticks);
}

}  // namespace
}  // namespace travune::vm
