// Routines on a machine: the binding checks in their order, placement and
// the row table, calls through the backend, and loading by name.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/asset_root.hpp"
#include "engine/vm/game_boy_backend.hpp"
#include "engine/vm/vm.hpp"
#include "support/fresh_name.hpp"
#include "support/recording_vm_backend.hpp"
#include "support/sdl_log_capture.hpp"
#include "support/temp_directory.hpp"

namespace travune {
namespace {

using vastrel::test::BackendAnswers;
using vastrel::test::BackendLog;
using vastrel::test::RecordingVmBackend;

// Runs the call and returns the message of the first Exception it throws, or "no error" if it
// returns normally; exceptions of any other type pass through to the test.
template <class Exception, class Call>
std::string messageOf(Call&& call) {
  try {
    call();
  } catch (const Exception& error) {
    return error.what();
  }
  return "no error";
}

// A machine on the real Game Boy backend with default options and timing; the tests that need a
// scripted backend build their own.
Vm gameBoy() {
  return Vm(VMPlatform::GameBoy, vm::makeGameBoyBackend, VmOptions{}, EngineTiming{});
}

// The result comes back in register A (the false marks a register, not an address) and there are
// no inputs, so the binding fits a signature with no arguments and a one-byte return.
RoutineBinding resultInA() {
  RoutineBinding binding;
  binding.output = BindingLocation{false, vm::kRegA};
  return binding;
}

// Three bytes long, which sets the bounds the offset cases test: entryOffset 2 is its last byte
// and 3 is past the end. It also sets the spacing of rows placed one after another.
const std::vector<std::uint8_t> kReturnsFive{0x3E, 0x05, 0xC9};  // ld a,5; ret

// Each case breaks one rule of the binding, and some break two so the order shows. "routing first"
// pairs a wrong ISA with routing 2 and still expects the routing message, so routing is checked
// before the ISA. An empty message means the install must succeed.
TEST(RoutineInstall, ChecksRunInOrderAndTheFirstFailureSpeaks) {
  struct Case {
    const char* name;
    VMPlatform platform;
    RoutineBinding binding;
    std::vector<std::uint32_t> argumentWidths;
    std::uint32_t returnWidth;
    std::uint32_t routing;
    std::vector<std::uint8_t> bytes;
    std::string message;
  };
  // The bindings below each differ from resultInA in one field, except longDriven and noOutput,
  // which start from an empty binding.
  RoutineBinding wrongIsa = resultInA();
  wrongIsa.isa = Isa::W65816;
  RoutineBinding longOnSm83 = resultInA();
  longOnSm83.returns = RoutineReturn::Long;
  RoutineBinding longDriven;
  longDriven.isa = Isa::W65816;
  longDriven.returns = RoutineReturn::Long;
  longDriven.throttle = Throttle::HardwareSpeed;
  RoutineBinding oneInput = resultInA();
  oneInput.inputs = {BindingLocation{false, vm::kRegB}};
  RoutineBinding register14 = resultInA();
  register14.inputs = {BindingLocation{false, 14}};
  RoutineBinding wideInput = resultInA();
  wideInput.inputs = {BindingLocation{false, vm::kRegHL}};
  RoutineBinding unreachable = resultInA();
  unreachable.inputs = {BindingLocation{true, 0xA000}};
  RoutineBinding reachable = resultInA();
  reachable.inputs = {BindingLocation{true, 0xC000}};
  RoutineBinding noOutput;
  RoutineBinding offsetAtEnd = resultInA();
  offsetAtEnd.entryOffset = 3;
  RoutineBinding offsetLast = resultInA();
  offsetLast.entryOffset = 2;
  RoutineBinding otherIsa = resultInA();
  otherIsa.isa = static_cast<Isa>(9);

  // "memory input of any width" shows that a 4-byte argument bound to the address 0xC000 passes,
  // while the register inputs above are width-checked. A memory input at 0xA000 is refused as not
  // directly reachable.
  const Case cases[] = {
      {"routing first",
       VMPlatform::GameBoy,
       wrongIsa,
       {},
       1,
       2,
       kReturnsFive,
       "multi-instance routing (anti-channel-stealing audio) is not built yet"},
      {"isa",
       VMPlatform::GameBoy,
       wrongIsa,
       {},
       1,
       1,
       kReturnsFive,
       "RoutineBinding.isa names 65816, and this machine's CPU runs SM83"},
      {"unnamed isa",
       VMPlatform::GameBoy,
       otherIsa,
       {},
       1,
       1,
       kReturnsFive,
       "RoutineBinding.isa names an ISA this build does not name, and this machine's CPU runs "
       "SM83"},
      {"snes machine",
       VMPlatform::Snes,
       resultInA(),
       {},
       1,
       1,
       kReturnsFive,
       "RoutineBinding.isa names SM83, and this machine's CPU runs 65816"},
      {"long on sm83",
       VMPlatform::GameBoy,
       longOnSm83,
       {},
       1,
       1,
       kReturnsFive,
       "RoutineBinding.returns names Long, and the SM83 has one return"},
      {"long and driven",
       VMPlatform::Snes,
       longDriven,
       {},
       0,
       1,
       kReturnsFive,
       "RoutineBinding.returns names Long for a Throttle::HardwareSpeed routine, which is "
       "driven and never returns"},
      {"input count",
       VMPlatform::GameBoy,
       oneInput,
       {},
       1,
       1,
       kReturnsFive,
       "RoutineBinding.inputs has 1 entries but the routine signature has 0 argument(s)"},
      {"register 14",
       VMPlatform::GameBoy,
       register14,
       {1},
       1,
       1,
       kReturnsFive,
       "argument 0: register id 14 is not a register on this system"},
      {"input width",
       VMPlatform::GameBoy,
       wideInput,
       {1},
       1,
       1,
       kReturnsFive,
       "argument 0: a 8-bit value cannot bind to a 16-bit register"},
      {"memory input",
       VMPlatform::GameBoy,
       unreachable,
       {4},
       1,
       1,
       kReturnsFive,
       "argument 0: address 40960 is not directly accessible on this system"},
      {"memory input of any width", VMPlatform::GameBoy, reachable, {4}, 1, 1, kReturnsFive, ""},
      {"output width",
       VMPlatform::GameBoy,
       resultInA(),
       {},
       2,
       1,
       kReturnsFive,
       "return value 0: a 16-bit value cannot bind to a 8-bit register"},
      {"missing output",
       VMPlatform::GameBoy,
       noOutput,
       {},
       1,
       1,
       kReturnsFive,
       "a value-returning routine signature requires binding.output"},
      {"void with output",
       VMPlatform::GameBoy,
       resultInA(),
       {},
       0,
       1,
       kReturnsFive,
       "a void routine signature cannot bind an output location"},
      {"no bytes", VMPlatform::GameBoy, resultInA(), {}, 1, 1, {}, "routine has no bytes"},
      {"offset at the end",
       VMPlatform::GameBoy,
       offsetAtEnd,
       {},
       1,
       1,
       kReturnsFive,
       "entryOffset is past the end of the routine bytes"},
      {"offset of the last byte", VMPlatform::GameBoy, offsetLast, {}, 1, 1, kReturnsFive, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The SNES cases run on the recording backend, which reports one-byte registers, so no Game
    // Boy hardware is involved in them.
    const bool gameBoy = c.platform != VMPlatform::Snes;
    auto log = std::make_shared<BackendLog>();
    BackendAnswers answers;
    answers.registerWidth = 1;
    Vm machine(c.platform,
               gameBoy ? BackendFactory(vm::makeGameBoyBackend)
                       : RecordingVmBackend::factory(log, answers),
               VmOptions{}, EngineTiming{});
    std::string message = "no error";
    try {
      machine.installRoutine(c.bytes, c.binding, c.argumentWidths, c.returnWidth, c.routing,
                             std::nullopt);
    } catch (const std::exception& error) {
      message = error.what();
    }
    EXPECT_EQ(message, c.message.empty() ? "no error" : c.message);
    // A refused install leaves no row behind: the count stays 0, and it is 1 only for the cases
    // that pass.
    EXPECT_EQ(machine.routineCount(), c.message.empty() ? 1u : 0u);
  }
}

// A routing of 0 is a logic_error and empty bytes are an invalid_argument. Neither one uses arena
// space, because the next routine still lands at the arena's start, 0x0160.
TEST(RoutineInstall, RoutingIsALogicErrorAndARefusalPlacesNothing) {
  Vm machine = gameBoy();
  EXPECT_THROW(machine.installRoutine(kReturnsFive, resultInA(), {}, 1, 0, std::nullopt),
               std::logic_error);
  EXPECT_THROW(machine.installRoutine({}, resultInA(), {}, 1, 1, std::nullopt),
               std::invalid_argument);
  // The arena is still empty: the first routine lands at its start.
  EXPECT_EQ(machine.installRoutine(kReturnsFive, resultInA(), {}, 1, 1, std::nullopt), 0u);
  EXPECT_EQ(machine.routine(0).entryWord, 0x0160u);
}

// Rows are placed back to back. Row 0 takes 0x0160 to 0x0162, and row 1 starts at 0x0160 + 3 =
// 0x0163, so with entryOffset 1 its entry word is 0x0164. Row 2 is placed at the address given as
// the last argument, 0x01F0, and the invoke still returns 5 from there.
TEST(RoutineInstall, RowsAreNumberedAndEntryWordsAddTheOffset) {
  Vm machine = gameBoy();
  RoutineBinding offset = resultInA();
  offset.entryOffset = 1;
  EXPECT_EQ(machine.installRoutine(kReturnsFive, resultInA(), {}, 1, 1, std::nullopt), 0u);
  EXPECT_EQ(machine.installRoutine(kReturnsFive, offset, {}, 1, 1, std::nullopt), 1u);
  EXPECT_EQ(machine.installRoutine(kReturnsFive, resultInA(), {}, 1, 1, 0x01F0), 2u);
  EXPECT_EQ(machine.routine(0).entryWord, 0x0160u);
  EXPECT_EQ(machine.routine(1).entryWord, 0x0164u);
  EXPECT_EQ(machine.routine(2).entryWord, 0x01F0u);
  EXPECT_EQ(machine.invoke(0, {}), 5u);
  EXPECT_EQ(machine.invoke(2, {}), 5u);
}

// The recording backend logs each call. 352 is the entry word 0x0160. The register input is set by
// its id, and the memory input is written as 0xBEEF (48879) at 0xC000 (49152) with width 2. The
// output is read from 0xC010 (49168) with the return width 2. The silent routine has no inputs and
// no output, so it only begins and runs, and invoke returns 0.
TEST(RoutineInvoke, OneBackendCallPerStepAndNoReadWithoutOutput) {
  auto log = std::make_shared<BackendLog>();
  BackendAnswers answers;
  answers.registerWidth = 1;
  answers.readRegisterResult = 0x1234;
  answers.readValueResult = 0x99;
  Vm machine(VMPlatform::GameBoy, RecordingVmBackend::factory(log, answers), VmOptions{},
             EngineTiming{});
  RoutineBinding binding;
  binding.inputs = {BindingLocation{false, vm::kRegB}, BindingLocation{true, 0xC000}};
  binding.output = BindingLocation{true, 0xC010};
  const std::uint32_t widths[] = {1, 2};
  const std::uint64_t withOutput = machine.installRoutine(kReturnsFive, binding, widths, 2, 1, {});
  RoutineBinding silent;
  const std::uint64_t without = machine.installRoutine(kReturnsFive, silent, {}, 0, 1, {});

  // This drops whatever the installs sent to the backend, so the check below sees only the two
  // invokes.
  log->calls.clear();
  const CallValue arguments[] = {{7, 1}, {0xBEEF, 2}};
  EXPECT_EQ(machine.invoke(withOutput, arguments), 0x99u);
  EXPECT_EQ(machine.invoke(without, {}), 0u);
  EXPECT_EQ(log->calls,
            (std::vector<std::string>{"beginCall(352)", "setCallRegister(2, 7, 1)",
                                      "writeValue(49152, 48879, 2)", "runCall()",
                                      "readValue(49168, 2)", "beginCall(352)", "runCall()"}));
}

// The name resolves to baked bytes. A frame's worth of cycles (70224) passes between calls, so the
// routine sees a different divider each time. Every result is a multiple of 4 below 28, that is 0
// to 24.
TEST(RoutineHandle, CallsTheBakedRandomRoutine) {
  Vm machine = gameBoy();
  const auto random = Routine<unsigned char()>::load(machine, "src/vm/random.asm", resultInA());
  EXPECT_EQ(random.index(), 0u);
  EXPECT_EQ(machine.routine(0).entryWord, 0x0160u);
  for (int i = 0; i < 20; ++i) {
    machine.advanceClock(70224);
    const unsigned piece = random();
    EXPECT_EQ(piece % 4, 0u);
    EXPECT_LT(piece, 28u);
  }
  // Loading the same name again installs another row.
  EXPECT_EQ(Routine<unsigned char()>::load(machine, "src/vm/random.asm", resultInA()).index(), 1u);
}

// Each test gets a fresh temporary asset root. The destructor puts the previous root back so later
// tests resolve names as before.
class RoutineFiles : public ::testing::Test {
 protected:
  RoutineFiles() : previousRoot_(assetRoot()) { setAssetRoot(directory.path()); }
  ~RoutineFiles() override { setAssetRoot(previousRoot_); }
  void writeSource(const std::string& name, const std::string& text) {
    const std::filesystem::path path = directory.path() / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }

  vastrel::test::TempDirectory directory;

 private:
  std::filesystem::path previousRoot_;
};

// With kStorageDisk the file written here is assembled, returning 0x2A, even though the same name
// also has baked bytes. Nothing is logged.
TEST_F(RoutineFiles, DiskPolicyReadsTheSourceWithoutAWarningEvenWhenBaked) {
  writeSource("src/vm/random.asm", "ld a,$2a\nret\n");
  Vm machine = gameBoy();
  vastrel::test::SdlLogCapture logs;
  const auto routine =
      Routine<unsigned char()>::load(machine, "src/vm/random.asm", resultInA(), kStorageDisk);
  EXPECT_EQ(routine(), 0x2A);
  EXPECT_TRUE(logs.entries().empty());
}

// Only a fresh name can show the first warning, because an earlier test in the same process could
// already have used up a fixed name's warning.
TEST_F(RoutineFiles, AnEmbedNameWithoutBakedBytesWarnsOnceThenReadsOrFails) {
  Vm machine = gameBoy();
  vastrel::test::SdlLogCapture logs;
  // The warning is given once per name per process: a name of this run's own.
  const std::string name = vastrel::test::freshName("src/vm/unbaked_for_routine_test.asm");
  const std::string missing = (directory.path() / name).string();
  // With no baked bytes and no file, the load fails with the full path it tried, and it logs one
  // warning naming the routine.
  EXPECT_EQ(messageOf<std::runtime_error>(
                [&] { Routine<unsigned char()>::load(machine, name, resultInA()); }),
            "VM: cannot open routine .asm file: " + missing);
  ASSERT_EQ(logs.entries().size(), 1u);
  EXPECT_NE(logs.entries()[0].message.find("travune: routine '" + name + "'"), std::string::npos);

  // The org in the source places the routine at 0x0170 instead of the arena's next free address.
  // Loading the name again after the file exists gives no second warning.
  writeSource(name, "org $0170\nld a,$11\nret\n");
  const auto routine = Routine<unsigned char()>::load(machine, name, resultInA());
  EXPECT_EQ(machine.routine(routine.index()).entryWord, 0x0170u);
  EXPECT_EQ(routine(), 0x11);
  EXPECT_EQ(logs.entries().size(), 1u);  // warned once per name
  // assemble turns source text into bytes without installing anything.
  EXPECT_EQ(machine.assemble("ld a,1\nret"), (std::vector<std::uint8_t>{0x3E, 0x01, 0xC9}));
}

}  // namespace
}  // namespace travune
