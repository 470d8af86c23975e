// Host calls, nested calls, escapes and watches on the Game Boy backend, run
// on the real core.

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/vm/game_boy_backend.hpp"
#include "game_boy_test_programs.hpp"

namespace travune::vm {
namespace {

using test::callRoutine;
using test::loadProgram;

template <class Exception, class Call>
std::string messageOf(Call&& call) {
  try {
    call();
  } catch (const Exception& error) {
    return error.what();
  }
  return "no error";
}

class CallTest : public ::testing::Test {
 protected:
  std::uint8_t hram(std::uint16_t address) {
    return static_cast<std::uint8_t>(backend.readValue(address, 1));
  }
  GameBoyBackend backend{false};
};

TEST_F(CallTest, ARoutineRunsToItsReturnAndTheParkingBytesComeBack) {
  backend.writeValue(0xFFFD, 0xA55A, 2);
  loadProgram(backend, 0xC000, "ld a,$42\n ld b,a\n inc b\n ret");
  // ld, ld, inc, ret, and the parking jump at the landing.
  EXPECT_EQ(callRoutine(backend, 0xC000), 5u);
  EXPECT_EQ(backend.readRegister(kRegA), 0x42u);
  EXPECT_EQ(backend.readRegister(kRegB), 0x43u);
  EXPECT_EQ(backend.readRegister(kRegPC), GameBoyBackend::kLanding);
  EXPECT_EQ(backend.readValue(0xFFFD, 2), 0xA55Au);
  // The call's return address sits on the call stack.
  EXPECT_EQ(backend.readValue(0xDFFC, 2), 0xFFFDu);
}

TEST_F(CallTest, CallRegistersAreSetAndOthersStartAtZero) {
  loadProgram(backend, 0xC000, "add a,c\n ld d,a\n ret");
  backend.setRegister(kRegE, 0x77);
  callRoutine(backend, 0xC000, {{kRegA, 0x0102}, {kRegC, 3}, {kRegHL, 0x12345}});
  EXPECT_EQ(backend.readRegister(kRegA), 0x05u);  // 0x02 + 3: the value was cut to 8 bits
  EXPECT_EQ(backend.readRegister(kRegD), 0x05u);
  EXPECT_EQ(backend.readRegister(kRegE), 0u);
  EXPECT_EQ(backend.readRegister(kRegHL), 0x2345u);
}

TEST_F(CallTest, ARoutineThatNeverReturnsStopsAfterItsBudget) {
  loadProgram(backend, 0xC000, "spin: jr spin");
  EXPECT_EQ(callRoutine(backend, 0xC000), GameBoyBackend::kCallInstructionBudget);
}

TEST_F(CallTest, AHaltedCpuNeverHangsAHostCall) {
  // HALT with interrupts off and nothing enabled waits forever on hardware;
  // the call still ends, bounded by time.
  loadProgram(backend, 0xC000, "di\n halt\n ret");
  const std::uint64_t instructions = callRoutine(backend, 0xC000);
  EXPECT_LT(instructions, GameBoyBackend::kCallInstructionBudget);
  EXPECT_TRUE(backend.bridge().wait().halted);

  // The next call takes the CPU over and runs.
  loadProgram(backend, 0xC010, "ld a,9\n ret");
  EXPECT_EQ(callRoutine(backend, 0xC010), 3u);
  EXPECT_EQ(backend.readRegister(kRegA), 9u);
}

TEST_F(CallTest, AdvancingTheClockKeepsAHaltedCpuHaltedWhereItWas) {
  loadProgram(backend, 0xC000, "di\n halt\n ret");
  callRoutine(backend, 0xC000);
  const std::uint64_t pc = backend.readRegister(kRegPC);
  const std::uint64_t before = backend.bridge().clockCycles();
  backend.advanceClock(70224);
  EXPECT_EQ(backend.bridge().clockCycles() - before, 70224u / 12 * 12);
  EXPECT_TRUE(backend.bridge().wait().halted);
  EXPECT_EQ(backend.readRegister(kRegPC), pc);
}

// An escape at 0xC200 (patched with RET) stands in for a routine: its sink
// calls the routine at 0xC100 in a nested frame, which itself reaches a
// second escape at 0xC210 whose sink makes one more nested call.
class NestedCallTest : public CallTest {
 protected:
  NestedCallTest() {
    loadProgram(backend, 0xC000, "ld b,5\n call $c200\n inc b\n ld a,b\n ret");
    loadProgram(backend, 0xC100, "add a,a\n ld [$c300],a\n call $c210\n ld [$c302],a\n ret");
    loadProgram(backend, 0xC120, "ld a,$77\n ld [$c301],a\n ret");
    backend.addEscape(0xC200, true);
    backend.addEscape(0xC210, true);
    backend.setEscapeSink([this](std::uint32_t address) {
      escapes.push_back(address);
      if (address == 0xC200) {
        const RegisterValue seven[] = {{kRegA, 7}};
        backend.callInContext(0xC100, seven, true, 1000,
                              [this] { innerA = backend.readRegister(kRegA); });
      } else {
        backend.callInContext(0xC120, {}, false, 1000, [] {});
      }
    });
  }
  std::vector<std::uint32_t> escapes;
  std::uint64_t innerA = 0;
};

TEST_F(NestedCallTest, EachFrameLandsInItsOwnCallerOnly) {
  // The outer call counts only its own instructions: ld, call, the RET at
  // the escape, inc, ld, ret and the parking jump.
  EXPECT_EQ(callRoutine(backend, 0xC000), 7u);
  EXPECT_EQ(escapes, (std::vector<std::uint32_t>{0xC200, 0xC210}));
  EXPECT_EQ(innerA, 14u);
  EXPECT_EQ(backend.readValue(0xC300, 1), 14u);
  EXPECT_EQ(backend.readValue(0xC301, 1), 0x77u);
  // The innermost call's registers were put back before the middle one went on.
  EXPECT_EQ(backend.readValue(0xC302, 1), 14u);
  EXPECT_EQ(backend.readRegister(kRegA), 6u);
  // Escapes with a sink keep the execution hook installed.
  EXPECT_TRUE(backend.bridge().executionHookInstalled());
}

TEST_F(NestedCallTest, AnExceptionFromADeepSinkRestoresEverythingOnItsWayOut) {
  backend.writeValue(0xFFFD, 0x3C3C, 2);
  backend.setEscapeSink([this](std::uint32_t address) {
    if (address == 0xC200) {
      backend.callInContext(0xC100, {}, true, 1000, [] {});
    } else {
      throw std::runtime_error("the sink failed");
    }
  });
  EXPECT_EQ(messageOf<std::runtime_error>([&] { callRoutine(backend, 0xC000); }),
            "the sink failed");
  EXPECT_EQ(backend.readValue(0xFFFD, 2), 0x3C3Cu);
  // The middle call's registers were put back: the outer routine's B.
  EXPECT_EQ(backend.readRegister(kRegB), 5u);

  // The machine runs calls as before.
  backend.setEscapeSink({});
  EXPECT_FALSE(backend.bridge().executionHookInstalled());
  loadProgram(backend, 0xC400, "ld a,3\n ret");
  EXPECT_EQ(callRoutine(backend, 0xC400), 3u);
  EXPECT_EQ(backend.readRegister(kRegA), 3u);
  EXPECT_EQ(backend.readValue(0xFFFD, 2), 0x3C3Cu);
}

TEST_F(CallTest, ANestedCallRunsOnItsOwnBudget) {
  loadProgram(backend, 0xC000, "call $c200\n ld a,$33\n ret");
  loadProgram(backend, 0xC100, "spin: jr spin");
  backend.addEscape(0xC200, true);
  int completions = 0;
  backend.setEscapeSink([&](std::uint32_t) {
    backend.callInContext(0xC100, {}, true, 50, [&] {
      ++completions;
      EXPECT_EQ(backend.readRegister(kRegPC), 0xC100u);
    });
  });
  // call, the RET at the escape, ld, ret and the parking jump: the spinning
  // nested call ended after its 50 instructions and the outer call went on.
  EXPECT_EQ(callRoutine(backend, 0xC000), 5u);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(backend.readRegister(kRegA), 0x33u);
}

TEST_F(CallTest, NestedCallOnTheGuestsStackRestoresItsRegisters) {
  loadProgram(backend, 0xC100, "ld a,$11\n ld c,$22\n ret");
  backend.setRegister(kRegSP, 0xD000);
  backend.setRegister(kRegBC, 0x1234);
  backend.setRegister(kRegPC, 0xC050);
  std::uint64_t seen = 0;
  backend.callInContext(0xC100, {}, false, 100, [&] { seen = backend.readRegister(kRegBC); });
  EXPECT_EQ(seen, 0x1222u);
  EXPECT_EQ(backend.readRegister(kRegBC), 0x1234u);
  EXPECT_EQ(backend.readRegister(kRegSP), 0xD000u);
  EXPECT_EQ(backend.readRegister(kRegPC), 0xC050u);
  // The return address went just below the guest's stack.
  EXPECT_EQ(backend.readValue(0xCFFE, 2), 0xFFFDu);
}

TEST_F(CallTest, AFreshStackOutsideAHostCallStartsAt0xDFFA) {
  loadProgram(backend, 0xC100, "push bc\n pop bc\n ret");
  backend.setRegister(kRegSP, 0xFFFE);
  backend.writeValue(0xDFF8, 0, 4);
  backend.callInContext(0xC100, {}, true, 100, [] {});
  EXPECT_EQ(backend.readValue(0xDFFA, 2), 0xFFFDu);
  EXPECT_EQ(backend.readRegister(kRegSP), 0xFFFEu);
}

TEST_F(CallTest, NestedCallsIntoABankNeedThatBankMapped) {
  std::vector<std::uint8_t> image(0x10000, 0);
  image[0x0147] = 0x01;  // MBC1: bank 1 is mapped at 0x4000 after reset
  image[0x0148] = 0x01;
  test::placeInImage(image, 0x4000, 0x4000, "ld a,$99\n ret");
  backend.hostCartridge(image);
  backend.setRegister(kRegA, 0x10);
  EXPECT_EQ(messageOf<std::logic_error>(
                [&] { backend.callInContext(0x24000, {}, true, 100, [] { FAIL(); }); }),
            "this routine is in ROM bank 2, and bank 1 is the one mapped; the guest's own code "
            "selects the bank it calls into");
  EXPECT_EQ(backend.readRegister(kRegA), 0x10u);
  std::uint64_t a = 0;
  backend.callInContext(0x14000, {}, true, 100, [&] { a = backend.readRegister(kRegA); });
  EXPECT_EQ(a, 0x99u);
  EXPECT_EQ(backend.readRegister(kRegA), 0x10u);
}

// ---- Escapes ---------------------------------------------------------------

TEST_F(CallTest, EscapeAddressesAndPatches) {
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { backend.addEscape(0xFFFD, false); }),
            "escape address 65533 is where this machine lands when a routine returns; it cannot "
            "be escaped");
  EXPECT_THROW(backend.addEscape(0x2FFFD, true), std::invalid_argument);

  backend.writeValue(0xC000, 0x3E, 1);
  backend.addEscape(0xC000, true);
  backend.addEscape(0xC000, true);  // the same escape again: one entry, one patch
  EXPECT_EQ(backend.readValue(0xC000, 1), 0xC9u);
  backend.removeEscape(0xC000);
  EXPECT_EQ(backend.readValue(0xC000, 1), 0x3Eu);
  backend.removeEscape(0xC000);  // nothing left to remove
  EXPECT_EQ(backend.readValue(0xC000, 1), 0x3Eu);
  EXPECT_FALSE(backend.bridge().executionHookInstalled());

  // A patched escape must be directly accessible.
  EXPECT_THROW(backend.addEscape(0xA000, true), std::out_of_range);
  backend.addEscape(0xA000, false);
}

TEST_F(CallTest, AnEscapeStandsInForARoutine) {
  loadProgram(backend, 0xC000, "call $c100\n inc a\n ret");
  backend.addEscape(0xC100, true);
  backend.setEscapeSink([&](std::uint32_t) { backend.setRegister(kRegA, 0x40); });
  callRoutine(backend, 0xC000);
  EXPECT_EQ(backend.readRegister(kRegA), 0x41u);
}

TEST_F(CallTest, BankedEscapesFireForTheMappedBankOnly) {
  std::vector<std::uint8_t> image(0x10000, 0);
  image[0x0147] = 0x01;
  image[0x0148] = 0x01;
  // Code in bank 0 selects bank 2 or 3 and calls 0x4000 in it.
  test::placeInImage(image, 0x0200, 0x0200,
                     "ld [$2000],a\n call $4000\n ld a,1\n ld [$2000],a\n ret");
  image[0x8000] = 0xC9;  // bank 2, 0x4000: RET
  image[0xC000] = 0xC9;  // bank 3, 0x4000: RET
  backend.hostCartridge(image);
  std::vector<std::uint32_t> seen;
  backend.setEscapeSink([&](std::uint32_t address) { seen.push_back(address); });
  backend.addEscape(0x24000, false);
  backend.addEscape(0x34000, false);
  callRoutine(backend, 0x0200, {{kRegA, 3}});
  callRoutine(backend, 0x0200, {{kRegA, 2}});
  EXPECT_EQ(seen, (std::vector<std::uint32_t>{0x34000, 0x24000}));

  // Removing one keeps the hook for the pc the other still uses.
  backend.removeEscape(0x34000);
  EXPECT_TRUE(backend.bridge().executionHookInstalled());
  seen.clear();
  callRoutine(backend, 0x0200, {{kRegA, 3}});
  callRoutine(backend, 0x0200, {{kRegA, 2}});
  EXPECT_EQ(seen, (std::vector<std::uint32_t>{0x24000}));
  backend.removeEscape(0x24000);
  EXPECT_FALSE(backend.bridge().executionHookInstalled());
}

// ---- Watches ---------------------------------------------------------------

struct WatchCall {
  std::uint32_t place;
  std::uint32_t address;
  VmBackend::AccessKind kind;
  std::uint8_t value;
  friend bool operator==(const WatchCall&, const WatchCall&) = default;
};

TEST_F(CallTest, WatchRefusals) {
  const std::pair<Place, std::string> cases[] = {
      {{0xC000, 0, 1},
       "a watched place must fit the machine's 16-bit address space; this one runs from 49152 "
       "for 0 bytes"},
      {{0xFFFF, 2, 1},
       "a watched place must fit the machine's 16-bit address space; this one runs from 65535 "
       "for 2 bytes"},
      {{0x13FFF, 1, 1},
       "a bank-qualified watched place must lie in the switchable window 0x4000-0x7FFF, where "
       "its bank is what the CPU sees; this one runs from 16383 for 1 bytes"},
      {{0x17FFF, 2, 1},
       "a bank-qualified watched place must lie in the switchable window 0x4000-0x7FFF, where "
       "its bank is what the CPU sees; this one runs from 32767 for 2 bytes"},
  };
  for (const auto& [place, message] : cases) {
    EXPECT_EQ(messageOf<std::invalid_argument>([&] { backend.addWatch(place, true, false); }),
              message);
  }
  // Neither read nor write: nothing is checked or added.
  backend.addWatch(Place{0xFFFF, 2, 1}, false, false);
}

TEST_F(CallTest, WatchVerdictsOnTheCpusAccesses) {
  loadProgram(backend, 0xC000,
              "ld a,[$c100]\n ld b,a\n ld a,[$c101]\n ld c,a\n"
              "ld a,$11\n ld [$c102],a\n ld a,$22\n ld [$c103],a\n ld a,$33\n ld [$c104],a\n ret");
  backend.writeValue(0xC100, 0x0201, 2);
  std::vector<WatchCall> calls;
  backend.setWatchSink([&](std::uint32_t place, std::uint32_t address, VmBackend::AccessKind kind,
                           std::uint8_t value) {
    calls.push_back({place, address, kind, value});
    if (address == 0xC101) return AccessVerdict{AccessVerdict::Replace, 0x99};
    if (address == 0xC102) return AccessVerdict{AccessVerdict::Block, 0};
    if (address == 0xC103) return AccessVerdict{AccessVerdict::Replace, 0x44};
    if (address == 0xC104) return AccessVerdict{7, 0x55};  // unknown: Allow
    return AccessVerdict{};
  });
  backend.addWatch(Place{0xC100, 1, 5}, true, true);
  callRoutine(backend, 0xC000);
  using K = VmBackend::AccessKind;
  EXPECT_EQ(calls, (std::vector<WatchCall>{{0xC100, 0xC100, K::Read, 0x01},
                                           {0xC100, 0xC101, K::Read, 0x02},
                                           {0xC100, 0xC102, K::Write, 0x11},
                                           {0xC100, 0xC103, K::Write, 0x22},
                                           {0xC100, 0xC104, K::Write, 0x33}}));
  EXPECT_EQ(backend.readRegister(kRegB), 0x01u);
  EXPECT_EQ(backend.readRegister(kRegC), 0x99u);
  EXPECT_EQ(backend.readValue(0xC102, 1), 0x00u);
  EXPECT_EQ(backend.readValue(0xC103, 1), 0x44u);
  EXPECT_EQ(backend.readValue(0xC104, 1), 0x33u);
  // Memory holds the bytes the reads saw replaced.
  EXPECT_EQ(backend.readValue(0xC101, 1), 0x02u);
}

TEST_F(CallTest, OverlappingWatchesKeepTheirSharedBytesArmed) {
  loadProgram(backend, 0xC000, "ld a,1\n ld [$c100],a\n ld [$c102],a\n ld [$c104],a\n ret");
  std::vector<std::uint32_t> written;
  backend.setWatchSink(
      [&](std::uint32_t, std::uint32_t address, VmBackend::AccessKind, std::uint8_t) {
        written.push_back(address);
        return AccessVerdict{};
      });
  backend.addWatch(Place{0xC100, 1, 3}, false, true);  // 0xC100-0xC102
  backend.addWatch(Place{0xC102, 1, 3}, false, true);  // 0xC102-0xC104
  backend.addWatch(Place{0xC102, 3, 1}, true, true);   // same place and size: ignored
  backend.removeWatch(Place{0xC100, 3, 1}, false, true);
  callRoutine(backend, 0xC000);
  EXPECT_EQ(written, (std::vector<std::uint32_t>{0xC102, 0xC104}));
  backend.removeWatch(Place{0xC102, 1, 3}, false, true);
  EXPECT_FALSE(backend.bridge().writeCallbackInstalled());
}

TEST_F(CallTest, AWatchHookExceptionLeavesTheMachineUsable) {
  loadProgram(backend, 0xC000, "ld a,[$c100]\n ret");
  backend.writeValue(0xFFFD, 0x1234, 2);
  backend.setWatchSink([](std::uint32_t, std::uint32_t, VmBackend::AccessKind,
                          std::uint8_t) -> AccessVerdict { throw std::runtime_error("no"); });
  backend.addWatch(Place{0xC100, 1, 1}, true, false);
  EXPECT_THROW(callRoutine(backend, 0xC000), std::runtime_error);
  EXPECT_EQ(backend.readValue(0xFFFD, 2), 0x1234u);
  EXPECT_FALSE(backend.bridge().executionHookInstalled());
  // A state can still be taken: the unfinished instruction is finished first.
  EXPECT_FALSE(backend.saveState().empty());
  EXPECT_FALSE(backend.bridge().midInstruction());
}

// ---- Routine arena -------------------------------------------------------------

TEST_F(CallTest, ArenaFirstFitAndRefusals) {
  const std::vector<std::uint8_t> full(160, 0x00);
  const std::vector<std::uint8_t> one(1, 0xC9);
  EXPECT_EQ(backend.placeRoutine(full, std::nullopt), 0x0160);
  EXPECT_EQ(messageOf<std::runtime_error>([&] { backend.placeRoutine(one, std::nullopt); }),
            "Game Boy routine arena exhausted (the boot-safe window 0x0160-0x01FF holds the "
            "registered routines; this one does not fit)");

  GameBoyBackend fresh(false);
  const std::vector<std::uint8_t> sixteen(16, 0xAA);
  const std::vector<std::uint8_t> seventeen(17, 0xBB);
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { fresh.placeRoutine(one, 0x015F); }),
            "a routine assembled for 0x015F cannot be placed: the arena is 0x0160-0x01FF");
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { fresh.placeRoutine(seventeen, 0x01F0); }),
            "a routine assembled for 0x01F0 cannot be placed: the arena is 0x0160-0x01FF");
  EXPECT_EQ(fresh.placeRoutine(sixteen, 0x01F0), 0x01F0);
  EXPECT_EQ(fresh.placeRoutine(sixteen, 0x0170), 0x0170);
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { fresh.placeRoutine(one, 0x017F); }),
            "a routine at 0x017F would overlap the routine placed at 0x0170");
  // First fit: the gap before 0x0170, then after it.
  EXPECT_EQ(fresh.placeRoutine(sixteen, std::nullopt), 0x0160);
  EXPECT_EQ(fresh.placeRoutine(sixteen, std::nullopt), 0x0180);
  EXPECT_EQ(fresh.readValue(0x0170, 1), 0xAAu);
  // The assembler chooses the same first fit.
  EXPECT_EQ(fresh.assembleRoutine("ld a,1\n ret").origin, 0x0190u);

  std::vector<std::uint8_t> image(0x8000, 0);
  fresh.hostCartridge(image);
  EXPECT_THROW(fresh.placeRoutine(one, std::nullopt), std::logic_error);
}

TEST_F(CallTest, APlacedRoutineRuns) {
  const std::vector<std::uint8_t> bytes = test::assembleAt(0, "ld a,$5a\n ret");
  const std::uint16_t at = backend.placeRoutine(bytes, std::nullopt);
  callRoutine(backend, at);
  EXPECT_EQ(backend.readRegister(kRegA), 0x5Au);
}

}  // namespace
}  // namespace travune::vm
