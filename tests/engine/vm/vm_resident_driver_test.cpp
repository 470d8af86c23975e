/*
 * Exercises the Vm's resident-driver calls against a recording backend, whose every call appends
 * one text line, with numbers in decimal, to a shared log. Hosting a binding loads its images and
 * then runs an optional init gesture. tickDriver performs queued gestures and then the tick entry,
 * all within one cycle budget. readSlot reads the slots the binding declared, and startDriver
 * accepts only hardware-speed routines installed on the same Vm. Tests clear the log after setup,
 * so the expected lists hold only the calls under test, in order.
 */
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/vm/vm.hpp"
#include "support/recording_vm_backend.hpp"

namespace travune::vm {
namespace {

using vastrel::test::BackendAnswers;
using vastrel::test::BackendLog;
using vastrel::test::RecordingVmBackend;

// The image bytes never reach the log; only how many images there are shows, as the leading 2 in
// configureResidentImage.
const std::array<std::uint8_t, 4> kImage{0xC9, 0xC9, 0xC9, 0xC9};

// Builds a write gesture; an empty value is performed as a write of 0 (see the gesture-order
// test's log).
Gesture write(std::uint32_t address, std::optional<std::uint64_t> value, std::uint32_t width = 1) {
  Gesture gesture;
  gesture.kind = Gesture::kWrite;
  gesture.target = address;
  gesture.width = width;
  gesture.value = value;
  return gesture;
}

// Builds a call gesture: target is the register that receives value, and the extra registers are
// set before it, so a target also listed there is overwritten by value.
Gesture call(std::uint32_t entry, std::uint16_t targetRegister, std::uint64_t value,
             std::vector<RegisterValue> registers = {}) {
  Gesture gesture;
  gesture.kind = Gesture::kCall;
  gesture.entry = entry;
  gesture.target = targetRegister;
  gesture.value = value;
  gesture.registers = std::move(registers);
  return gesture;
}

// Two images, tick entry 0x7FF0 (32752 in the logs) and stack top 0xCFFF (53247); slot i is one
// byte at 0xDF00 + i, so slot 2 reads address 57090.
DriverBinding binding(std::size_t slotCount = 6) {
  DriverBinding result;
  result.images.push_back({kImage, 0x6480});
  result.images.push_back({kImage, 0x6000});
  result.tickEntry = 0x7FF0;
  result.stackTop = 0xCFFF;
  for (std::size_t i = 0; i < slotCount; ++i) {
    result.slots.push_back({static_cast<std::uint32_t>(0xDF00 + i), 1, SlotDirection::ReadWrite});
  }
  return result;
}

// The log is shared between the test and the backend the factory builds, so both see the same
// calls; clearing it after the Vm is built drops the construction calls.
struct Machine {
  explicit Machine(BackendAnswers answers = {}, VmOptions options = {},
                   VMPlatform platform = VMPlatform::GameBoy)
      : log(std::make_shared<BackendLog>()),
        vm(platform, RecordingVmBackend::factory(log, answers), std::move(options),
           EngineTiming{}) {
    log->calls.clear();
  }
  std::shared_ptr<BackendLog> log;
  Vm vm;
};

TEST(VmDriver, HostingLoadsTheImageThenPerformsTheInitGestureOnce) {
  Machine machine;
  DriverBinding declared = binding();
  // The init call appears in the log with a budget of 16777216 and no advanceClock after it,
  // unlike a tick.
  declared.init = call(0x6000, kRegA, 0);
  machine.vm.hostDriver(declared);
  // configureResidentImage receives the image count 2, a 0 and the stack top 53247; the init
  // gesture runs only after the images are loaded.
  EXPECT_EQ(machine.log->calls,
            (std::vector<std::string>{"configureResidentImage(2, 0, 53247)",
                                      "callResident(24576, [0=0 ], 16777216)"}));
  EXPECT_TRUE(machine.vm.driverHosted());
  EXPECT_EQ(machine.vm.driverTickEntry(), 0x7FF0U);
}

TEST(VmDriver, HostingWithoutAStackTopPassesZero) {
  Machine machine;
  DriverBinding declared = binding();
  // The stack top is optional; an absent one reaches the backend as 0.
  declared.stackTop.reset();
  machine.vm.hostDriver(declared);
  EXPECT_EQ(machine.log->calls, (std::vector<std::string>{"configureResidentImage(2, 0, 0)"}));
}

// The first refusal, on a keyed machine, is about the ISA, so the ISA check runs before the key
// check; neither refusal may host anything.
TEST(VmDriver, HostingRefusesAWrongIsaBeforeAKeyAndChangesNothing) {
  VmOptions keyed;
  keyed.key = "game";
  DriverBinding snesBinding = binding();
  snesBinding.snes = true;

  Machine keyedMachine({}, keyed);
  try {
    keyedMachine.vm.hostDriver(snesBinding);
    FAIL() << "accepted";
  } catch (const std::invalid_argument& error) {
    EXPECT_STREQ(error.what(), "hostDriver: the binding's ISA does not match this VM's platform");
  }
  try {
    keyedMachine.vm.hostDriver(binding());
    FAIL() << "accepted";
  } catch (const std::logic_error& error) {
    EXPECT_STREQ(error.what(),
                 "hostDriver: this machine carries a key, and a key is for keeping the data a "
                 "GAME's own cartridge holds; the image a driver runs in belongs to the platform");
  }
  EXPECT_FALSE(keyedMachine.vm.driverHosted());
  // rfind with position 0 is a prefix test, so any configureResidentImage line in the log fails
  // here.
  for (const std::string& made : keyedMachine.log->calls) {
    EXPECT_NE(made.rfind("configureResidentImage", 0), 0U) << "a refusal loads nothing";
  }
}

// Both tickDriver and readSlot throw logic_error until hostDriver has succeeded.
TEST(VmDriver, TickingBeforeHostingIsRefused) {
  Machine machine;
  try {
    machine.vm.tickDriver({}, 70224);
    FAIL() << "accepted";
  } catch (const std::logic_error& error) {
    EXPECT_STREQ(error.what(),
                 "tickDriver: no driver is hosted on this VM (call hostDriver first)");
  }
  try {
    machine.vm.readSlot(0);
    FAIL() << "accepted";
  } catch (const std::logic_error& error) {
    EXPECT_STREQ(error.what(), "readSlot: no driver is hosted on this VM");
  }
}

// The tick entry reports 1000 cycles used, and the rest of the 70224 budget (70224 − 1000 = 69224)
// is handed to advanceClock.
TEST(VmDriver, ATickWithoutGesturesLetsTheHardwareRunWhatTheEntryLeaves) {
  BackendAnswers answers;
  answers.callResidentResult = 1000;
  Machine machine(answers);
  machine.vm.hostDriver(binding());
  machine.log->calls.clear();
  EXPECT_EQ(machine.vm.tickDriver({}, 70224), 1000U);
  EXPECT_EQ(machine.log->calls,
            (std::vector<std::string>{"callResident(32752, [], 70224)", "advanceClock(69224)"}));
}

TEST(VmDriver, GesturesRunInOrderBeforeTheTickEntryAndShareItsBudget) {
  BackendAnswers answers;
  answers.callResidentResult = 50000;
  Machine machine(answers);
  machine.vm.hostDriver(binding());
  machine.log->calls.clear();
  // From the log, kRegA is register 0, kRegB is 2 and kRegC is 3; writes take no share of the
  // budget.
  const std::vector<Gesture> gestures{
      write(0xDFE8, 3),
      call(0x7FF3, kRegA, 1),
      write(0xC000, std::nullopt, 2),
      call(0x7FF3, kRegB, 9, {{kRegB, 1}, {kRegC, 2}}),
  };
  // 50000 + 50000 leaves 20224 for the second call; the tick entry gets 1.
  EXPECT_EQ(machine.vm.tickDriver(gestures, 70224), 150000U);
  // The return value is the sum of the backend's answers (3 × 50000 = 150000), even past the
  // budget; no advanceClock follows once the budget is spent.
  EXPECT_EQ(machine.log->calls,
            (std::vector<std::string>{
                "writeValue(57320, 3, 1)",
                "callResident(32755, [0=1 ], 70224)",
                "writeValue(49152, 0, 2)",                     // a write without a value writes 0
                "callResident(32755, [2=1 3=2 2=9 ], 20224)",  // the target comes last and wins
                "callResident(32752, [], 1)",
            }));
}

// Slot 5 is replaced by a 2-byte slot at 0xFFE4 (65508); being WriteOnly does not stop readSlot
// from reading it.
TEST(VmDriver, ReadSlotReadsTheDeclaredBytesAndNamesBothNumbersWhenOutOfRange) {
  BackendAnswers answers;
  answers.readValueResult = 0x42;
  Machine machine(answers);
  DriverBinding declared = binding(6);
  declared.slots[5] = {0xFFE4, 2, SlotDirection::WriteOnly};
  machine.vm.hostDriver(declared);
  machine.log->calls.clear();
  EXPECT_EQ(machine.vm.readSlot(5), 0x42U);
  EXPECT_EQ(machine.log->calls, (std::vector<std::string>{"readValue(65508, 2)"}));
  try {
    machine.vm.readSlot(6);
    FAIL() << "accepted";
  } catch (const std::out_of_range& error) {
    EXPECT_STREQ(error.what(), "readSlot: slot index 6 is out of range (6 slots declared)");
  }

  // Hosting a second binding replaces the slot list.
  machine.vm.hostDriver(binding(2));
  // After re-hosting with 2 slots, index 2 is past the end and index 1 is still valid.
  EXPECT_THROW(machine.vm.readSlot(2), std::out_of_range);
  EXPECT_NO_THROW(machine.vm.readSlot(1));
}

// The log outlives the move because it is shared, so machine.log still records the calls made by
// the moved-to Vm.
TEST(VmDriver, AMovedMachineCarriesItsHostedDriver) {
  BackendAnswers answers;
  answers.callResidentResult = 1000;
  answers.readValueResult = 0x42;
  Machine machine(answers);
  machine.vm.hostDriver(binding(3));
  // Cleared after the move so only driven's reads and tick appear below.
  Vm driven(std::move(machine.vm));
  machine.log->calls.clear();

  EXPECT_TRUE(driven.driverHosted());
  EXPECT_EQ(driven.driverTickEntry(), 0x7FF0U);
  EXPECT_EQ(driven.readSlot(2), 0x42U);
  EXPECT_THROW(driven.readSlot(3), std::out_of_range);
  EXPECT_EQ(driven.tickDriver({}, 70224), 1000U);
  EXPECT_EQ(machine.log->calls,
            (std::vector<std::string>{"readValue(57090, 1)", "callResident(32752, [], 70224)",
                                      "advanceClock(69224)"}));
}

// startDriver passes the routine's install address 0x0180 to startAt, which appears as 384.
TEST(VmDriver, StartsOnlyItsOwnHardwareSpeedRoutines) {
  Machine machine;
  Machine other;
  const std::array<std::uint8_t, 2> loop{0x18, 0xFE};  // jr -2
  RoutineBinding driven;
  driven.throttle = Throttle::HardwareSpeed;
  const std::uint64_t drivenIndex =
      machine.vm.installRoutine(loop, driven, {}, 0, kSingleInstanceRouting, 0x0180);
  const std::uint64_t calledIndex =
      machine.vm.installRoutine(loop, RoutineBinding{}, {}, 0, kSingleInstanceRouting, 0x0190);
  machine.log->calls.clear();

  machine.vm.startDriver(Routine<void()>(machine.vm, drivenIndex));
  EXPECT_EQ(machine.log->calls, (std::vector<std::string>{"startAt(384)"}));

  // The foreign routine reuses drivenIndex, so that refusal comes from the Vm it was made on, not
  // from its index.
  const struct {
    const char* name;
    Routine<void()> routine;
    const char* message;
  } refusals[] = {
      {"another machine's routine", Routine<void()>(other.vm, drivenIndex),
       "startDriver: the routine was not registered on this Vm"},
      {"a routine that returns", Routine<void()>(machine.vm, calledIndex),
       "startDriver: only a Throttle::HardwareSpeed routine can be driven as an audio driver"},
  };
  // ADD_FAILURE, unlike FAIL, does not return, so every case in the table is still checked after
  // one is wrongly accepted.
  for (const auto& refusal : refusals) {
    try {
      machine.vm.startDriver(refusal.routine);
      ADD_FAILURE() << refusal.name << " accepted";
    } catch (const std::invalid_argument& error) {
      EXPECT_STREQ(error.what(), refusal.message) << refusal.name;
    }
  }
}

}  // namespace
}  // namespace travune::vm
