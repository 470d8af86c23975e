// The machine facade over a recording backend: construction and its
// refusals, the key, the audio output sequences, forwarding and places.

#include "engine/vm/vm.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/vm/game_boy_backend.hpp"
#include "support/recording_vm_backend.hpp"

namespace travune {
namespace {

using vastrel::test::BackendAnswers;
using vastrel::test::BackendLog;
using vastrel::test::RecordingVmBackend;
using Calls = std::vector<std::string>;

// Returns what() of an exception of the given type, or "no error" if nothing was thrown;
// exceptions of other types propagate and fail the test.
template <class Exception, class Call>
std::string messageOf(Call&& call) {
  try {
    call();
  } catch (const Exception& error) {
    return error.what();
  }
  return "no error";
}

// Tests may replace log between cases; each machine records to whichever log was current when it
// was built.
class VmTest : public ::testing::Test {
 protected:
  // The factory captures the log when makeVm is called, so assigning a fresh log before makeVm
  // isolates a case.
  Vm makeVm(VmOptions options = {}, BackendAnswers answers = {}) {
    return Vm(VMPlatform::GameBoy, RecordingVmBackend::factory(log, answers), std::move(options),
              EngineTiming{});
  }
  // The calls after construction.
  Calls callsSince(std::size_t first) const {
    // first is the log size taken just before the operation, so setup calls such as factory(0) are
    // left out.
    return Calls(log->calls.begin() + static_cast<std::ptrdiff_t>(first), log->calls.end());
  }

  std::shared_ptr<BackendLog> log = std::make_shared<BackendLog>();
};

// An empty factory with an unknown platform value makes construction throw runtime_error naming
// the number 7.
TEST_F(VmTest, WithoutAFactoryConstructionNamesThePlatform) {
  EXPECT_EQ(messageOf<std::runtime_error>([] {
              Vm(static_cast<VMPlatform>(7), BackendFactory{}, VmOptions{}, EngineTiming{});
            }),
            "VMPlatform (7): no backend built in v1 (only GameBoy / GameBoyColor / Snes)");
}

// The factory receives the platform as its number (GameBoyColor is 1); the key defaults to empty.
TEST_F(VmTest, ConstructionCallsTheFactoryWithThePlatformAndKeepsIt) {
  Vm machine(VMPlatform::GameBoyColor, RecordingVmBackend::factory(log), VmOptions{},
             EngineTiming{});
  EXPECT_EQ(log->calls, Calls{"factory(1)"});
  EXPECT_EQ(machine.platform(), VMPlatform::GameBoyColor);
  EXPECT_EQ(machine.key(), "");
}

// Only "." and ".." exactly are refused as names, so "..." is accepted; any of ':', '/' or '\\' is
// refused as a separator.
TEST_F(VmTest, KeysAreCheckedAsOneName) {
  struct Case {
    std::string key;
    std::string message;  // empty: accepted
  };
  const Case cases[] = {
      {"slot1", ""},
      {"...", ""},
      {".", "the machine's key is \".\", which names a directory rather than a thing in one"},
      {"..", "the machine's key is \"..\", which names a directory rather than a thing in one"},
      {"a:b", "the machine's key \"a:b\" contains a path separator — it is one name, not a path"},
      {"a/b", "the machine's key \"a/b\" contains a path separator — it is one name, not a path"},
      {"a\\b", "the machine's key \"a\\b\" contains a path separator — it is one name, not a path"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    auto caseLog = std::make_shared<BackendLog>();
    const auto build = [&] {
      Vm machine(VMPlatform::GameBoy, RecordingVmBackend::factory(caseLog), VmOptions{c.key},
                 EngineTiming{});
      EXPECT_EQ(machine.key(), c.key);
    };
    if (c.message.empty()) {
      build();
    } else {
      EXPECT_EQ(messageOf<std::invalid_argument>(build), c.message);
      // The backend the factory built did not outlive the refusal.
      EXPECT_TRUE(caseLog->destroyed);
    }
  }
}

// The backend is asked keepsSaveData; a keyed machine on a backend answering false is refused, and
// the built backend is destroyed.
TEST_F(VmTest, AKeyNeedsABackendThatKeepsSaveData) {
  BackendAnswers answers;
  answers.keepsSaveData = false;
  EXPECT_EQ(messageOf<std::logic_error>([&] { makeVm(VmOptions{"game"}, answers); }),
            "Vm: this machine's core keeps nothing when the power goes off, so a key here would "
            "stand for nothing");
  EXPECT_TRUE(log->destroyed);
}

TEST_F(VmTest, AKeyIsKeptOnTheGameBoyBackend) {
  Vm machine(VMPlatform::GameBoy, vm::makeGameBoyBackend, VmOptions{"Save2"}, EngineTiming{});
  EXPECT_EQ(machine.key(), "Save2");
}

// The key check (keepsSaveData) runs first, then video, then audio at the default rate of 48000
// with no sink.
TEST_F(VmTest, SwitchesActAfterTheKeyVideoBeforeAudio) {
  makeVm(VmOptions{"k", true, true});
  EXPECT_EQ(log->calls, (Calls{"factory(0)", "keepsSaveData()", "setVideoEnabled(true)",
                               "setAudioOutput(48000, no sink)"}));
}

// Each step compares only the calls it caused; switching off keeps the rate and sink, and sends
// them back with no sink.
TEST_F(VmTest, AudioSequences) {
  int samples = 0;
  const auto sink = [&samples](std::int16_t, std::int16_t) { ++samples; };
  struct Step {
    bool enabled;
    std::optional<std::uint32_t> rate;
    bool withSink;
    Calls expected;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"on with empty options", {{true, {}, false, {"setAudioOutput(48000, no sink)"}}}},
      {"off while off calls nothing", {{false, {}, false, {}}}},
      {"on, off, on again restores rate and sink",
       {{true, 44100, true, {"setAudioOutput(44100, sink)"}},
        {false, {}, false, {"setAudioOutput(44100, no sink)"}},
        {true, {}, false, {"setAudioOutput(44100, sink)"}}}},
      {"off with options remembers them for the next on",
       {{false, 22050, false, {}}, {true, {}, false, {"setAudioOutput(22050, no sink)"}}}},
      {"on twice calls twice",
       {{true, {}, false, {"setAudioOutput(48000, no sink)"}},
        {true, 8000, false, {"setAudioOutput(8000, no sink)"}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh log per case, so one case's calls cannot reach the next.
    log = std::make_shared<BackendLog>();
    Vm machine = makeVm();
    for (const Step& step : c.steps) {
      const std::size_t first = log->calls.size();
      AudioOptions options;
      options.rate = step.rate;
      if (step.withSink) options.sink = sink;
      machine.audio(step.enabled, options);
      EXPECT_EQ(callsSince(first), step.expected);
    }
  }
  // The sink given back after switching on again is a copy of the first.
  log = std::make_shared<BackendLog>();
  Vm machine = makeVm();
  machine.audio(true, AudioOptions{44100, sink});
  machine.audio(false, {});
  machine.audio(true, {});
  // audioSink holds the sink last passed to the backend; calling it bumps samples, so it still
  // reaches the original lambda.
  ASSERT_TRUE(log->audioSink);
  log->audioSink(1, 2);
  EXPECT_EQ(samples, 1);
}

// The zero rate is refused before any backend call, and the remembered 44100 and sink survive for
// the next switch-on.
TEST_F(VmTest, AZeroRateIsRefusedAndChangesNothing) {
  Vm machine = makeVm();
  machine.audio(true, AudioOptions{44100, [](std::int16_t, std::int16_t) {}});
  machine.audio(false, {});
  const std::size_t first = log->calls.size();
  EXPECT_EQ(messageOf<std::invalid_argument>([&] {
              machine.audio(true, AudioOptions{0, [](std::int16_t, std::int16_t) {}});
            }),
            "audio: the rate is zero");
  EXPECT_TRUE(callsSince(first).empty());
  machine.audio(true, {});
  EXPECT_EQ(callsSince(first), Calls{"setAudioOutput(44100, sink)"});
}

// Each forwarded operation is exactly one backend call, and runFor returns the backend's answer
// unchanged.
TEST_F(VmTest, ForwardingOperationsAreOneBackendCallEach) {
  BackendAnswers answers;
  answers.runForResult = 1234;
  Vm machine = makeVm({}, answers);
  const std::size_t first = log->calls.size();
  machine.advanceClock(70224);
  EXPECT_EQ(machine.runFor(1000), 1234u);
  EXPECT_EQ(machine.sampleAt(3), 1003);
  EXPECT_EQ(callsSince(first), (Calls{"advanceClock(70224)", "runFor(1000)", "sampleAt(3)"}));
}

// forAudioUnit builds the backend for Snes (factory(2)) and then asks it to become an audio unit;
// the Game Boy backend's logic_error passes through unchanged.
TEST_F(VmTest, ForAudioUnitAsksTheBackendAndPassesItsRefusalOn) {
  BackendAnswers answers;
  answers.isAudioUnit = true;
  Vm unit =
      Vm::forAudioUnit(VMPlatform::Snes, RecordingVmBackend::factory(log, answers), EngineTiming{});
  EXPECT_EQ(log->calls, (Calls{"factory(2)", "becomeAudioUnit()"}));

  EXPECT_EQ(messageOf<std::logic_error>([] {
              Vm::forAudioUnit(VMPlatform::GameBoy, vm::makeGameBoyBackend, EngineTiming{});
            }),
            "this core's audio is not a unit of its own");
}

// The backend is destroyed only when the moved-to machine goes out of scope, so exactly one owner
// remains.
TEST_F(VmTest, MovingLeavesTheOtherEmptyAndOneBackend) {
  {
    Vm first = makeVm();
    Vm second(std::move(first));
    EXPECT_EQ(second.platform(), VMPlatform::GameBoy);
    EXPECT_FALSE(log->destroyed);
  }  // the moved-from handle's destruction does nothing; the second one destroys the backend
  EXPECT_TRUE(log->destroyed);
}

TEST_F(VmTest, PlacesPassToTheBackendUnchecked) {
  BackendAnswers answers;
  answers.fillByte = 0x5A;
  Vm machine = makeVm({}, answers);
  const std::size_t first = log->calls.size();
  // read returns the 3-byte entry filled with fillByte; the backend sees the place, entry 1 and
  // the byte count 3.
  EXPECT_EQ(machine.read(vm::Place{0xC000, 3, 2}, 1),
            (std::vector<std::uint8_t>{0x5A, 0x5A, 0x5A}));
  const std::uint8_t bytes[] = {1, 2, 3, 4, 5, 6, 7, 8};
  // Eight bytes against a place declaring 9 still pass through; the facade does not check sizes.
  machine.write(vm::Place{0x4000000, 9, 1}, bytes, 0);
  EXPECT_EQ(callsSince(first), (Calls{"readRegionEntry({49152, 3, 2}, 1, 3)",
                                      "writeRegionEntry({67108864, 9, 1}, 0, 8)"}));
}

// Places on a real Game Boy machine: the backend's refusals come through
// unchanged and a refused write changes nothing.
TEST_F(VmTest, PlacesOnTheGameBoyBackend) {
  // On the real backend a fresh machine reads zeros, which the refused write below relies on.
  Vm machine(VMPlatform::GameBoy, vm::makeGameBoyBackend, VmOptions{}, EngineTiming{});
  EXPECT_EQ(machine.read(vm::Place{0xC000, 1, 1}, 0).size(), 1u);
  EXPECT_EQ(messageOf<std::out_of_range>([&] {
              machine.read(vm::Place{0xC000, 1, 2}, 2);
            }),
            "entry 2 is past the 2 this place declares");
  const std::vector<std::uint8_t> eight(8, 0xAB);
  EXPECT_THROW(machine.write(vm::Place{0xC100, 9, 1}, eight, 0), std::invalid_argument);
  EXPECT_EQ(machine.read(vm::Place{0xC100, 9, 1}, 0), std::vector<std::uint8_t>(9, 0));
  const std::vector<std::uint8_t> nine{1, 2, 3, 4, 5, 6, 7, 8, 9};
  // Entry 1 of two 9-byte entries at 0xC100 starts at 0xC100 + 9 = 0xC109, which is where the read
  // checks.
  machine.write(vm::Place{0xC100, 9, 2}, nine, 1);
  EXPECT_EQ(machine.read(vm::Place{0xC109, 9, 1}, 0), nine);
}

}  // namespace
}  // namespace travune
