/*
 * Exercises VmRunner, which takes ownership of a Vm and ticks it in one of two ways: as a resident
 * machine (queued gestures, then the tick entry) or as a started driver (runFor). Unthreaded
 * runners are stepped directly by the test through step and tick. Threaded ones loop on their own
 * thread after start, paced by the callbacks passed to start, and end on requestStop followed by
 * wake, or on an exception. Hooks run on the runner's thread, so tests share atomics with them and
 * poll with waitFor.
 */
#include "engine/vm/vm_runner.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/recording_vm_backend.hpp"
#include "support/sdl_log_capture.hpp"

namespace travune::vm {
namespace {

using vastrel::test::BackendAnswers;
using vastrel::test::BackendLog;
using vastrel::test::RecordingVmBackend;

// The image content is never checked; hosting just needs one image and a tick entry.
const std::array<std::uint8_t, 1> kImage{0xC9};

// The Vm is moved into the runner, so hosting goes through runner->machine(). The 70224 is the
// per-step budget, seen in the logs as callResident(32752, [], 70224) and runFor(70224).
std::unique_ptr<VmRunner> makeRunner(const std::shared_ptr<BackendLog>& log, RunnerKind kind,
                                     bool threaded, BackendAnswers answers = {}) {
  Vm machine(VMPlatform::GameBoy, RecordingVmBackend::factory(log, answers), {}, EngineTiming{});
  auto runner = std::make_unique<VmRunner>(std::move(machine), kind, 70224, threaded);
  if (kind == RunnerKind::ResidentMachine) {
    DriverBinding binding;
    binding.images.push_back({kImage, 0x6480});
    binding.tickEntry = 0x7FF0;
    runner->machine().hostDriver(binding);
  }
  log->calls.clear();
  return runner;
}

// Only target and value are set; the default kind is performed as a one-byte write, logged as
// writeValue(address, 1, 1).
Gesture writeAt(std::uint32_t address) {
  Gesture gesture;
  gesture.target = address;
  gesture.value = 1;
  return gesture;
}

// Waits (without a time limit of its own: a hang is the failure) until the
// condition holds.
template <class Condition>
void waitFor(Condition condition) {
  // Polls every 200 µs; the hooks being waited on run on the runner's thread.
  while (!condition()) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

// A full ring is reported by enqueue returning false, not by an exception; 511 gestures fit.
TEST(VmRunner, TheGestureRingHolds511) {
  auto log = std::make_shared<BackendLog>();
  auto runner = makeRunner(log, RunnerKind::ResidentMachine, false);
  for (int i = 0; i < 511; ++i) {
    ASSERT_TRUE(runner->enqueue(writeAt(i)));
  }
  EXPECT_FALSE(runner->enqueue(writeAt(511)));
}

// Of 300 queued gestures, one step performs the first 256, and the next step performs the
// remaining 44 in the same order.
TEST(VmRunner, OneTickPerformsAtMost256GesturesInOrderBeforeTheTickEntry) {
  auto log = std::make_shared<BackendLog>();
  auto runner = makeRunner(log, RunnerKind::ResidentMachine, false);
  for (int i = 0; i < 300; ++i) {
    ASSERT_TRUE(runner->enqueue(writeAt(0xC000 + i)));
  }
  runner->step();
  // The tick entry and the advanceClock for the leftover budget follow the writes.
  ASSERT_EQ(log->calls.size(), 256U + 2U);  // 256 writes, the tick entry, the clock
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(log->calls[i], "writeValue(" + std::to_string(0xC000 + i) + ", 1, 1)");
  }
  EXPECT_EQ(log->calls[256], "callResident(32752, [], 70224)");
  log->calls.clear();
  runner->step();
  ASSERT_EQ(log->calls.size(), 44U + 2U);
  EXPECT_EQ(log->calls[0], "writeValue(" + std::to_string(0xC000 + 256) + ", 1, 1)");
  EXPECT_EQ(log->calls[43], "writeValue(" + std::to_string(0xC000 + 299) + ", 1, 1)");
}

// step uses the runner's 70224 budget and tick uses the one given; each returns the backend's
// answer, executed sums them (2 × 70230 = 140460), and afterTick runs once per tick.
TEST(VmRunner, ATickAddsItsCyclesAndRunsTheAfterTickHook) {
  auto log = std::make_shared<BackendLog>();
  BackendAnswers answers;
  answers.runForResult = 70230;
  auto runner = makeRunner(log, RunnerKind::StartedDriver, false, answers);
  int afterTicks = 0;
  runner->setAfterTick([&] { ++afterTicks; });
  EXPECT_EQ(runner->step(), 70230U);
  EXPECT_EQ(runner->tick(100), 70230U);
  EXPECT_EQ(runner->executed(), 140460U);
  EXPECT_EQ(afterTicks, 2);
  EXPECT_EQ(log->calls, (std::vector<std::string>{"runFor(70224)", "runFor(100)"}));
}

// The refusal depends on the runner kind, not on the ring's state.
TEST(VmRunner, AStartedDriverTakesNoGesturesEvenWithAnEmptyRing) {
  auto log = std::make_shared<BackendLog>();
  auto runner = makeRunner(log, RunnerKind::StartedDriver, false);
  try {
    runner->enqueue(Gesture{});
    FAIL() << "accepted";
  } catch (const std::logic_error& error) {
    EXPECT_STREQ(error.what(),
                 "VmRunner::enqueue: a gesture is performed through a resident machine's declared "
                 "entries — this runner drives a started driver, which has none");
  }
}

// With no thread, setOnStart calls the hook during the call itself.
TEST(VmRunner, AnUnthreadedRunnerRunsItsStartHookAtOnce) {
  auto log = std::make_shared<BackendLog>();
  auto runner = makeRunner(log, RunnerKind::StartedDriver, false);
  bool started = false;
  runner->setOnStart([&] { started = true; });
  EXPECT_TRUE(started);
}

// hasExited is already true before start. wake follows requestStop so a loop sitting in a pacing
// wait notices the request.
TEST(VmRunner, ExitedIsTrueBeforeStartFalseWhileRunningAndTrueAfterStop) {
  auto log = std::make_shared<BackendLog>();
  auto runner = makeRunner(log, RunnerKind::StartedDriver, true);
  EXPECT_TRUE(runner->hasExited());
  std::atomic<int> passes{0};
  runner->setOnIteration([&] { ++passes; });
  // Always behind: the loop waits, but keeps making passes.
  runner->start([] { return 5; }, 1, [] { return std::int64_t{0}; });
  waitFor([&] { return passes.load() > 3; });
  EXPECT_FALSE(runner->hasExited());
  runner->requestStop();
  runner->wake();
  waitFor([&] { return runner->hasExited(); });
  EXPECT_FALSE(runner->hasFailed());
}

// The order counter shows the start hook ran (0) before the first iteration (1); a second start
// throws at once on the calling thread.
TEST(VmRunner, RunsItsStartHookFirstAndRefusesASecondStart) {
  auto log = std::make_shared<BackendLog>();
  auto runner = makeRunner(log, RunnerKind::StartedDriver, true);
  std::atomic<int> order{0};
  std::atomic<int> startSeen{-1};
  std::atomic<int> firstPassSeen{-1};
  runner->setOnStart([&] { startSeen = order++; });
  runner->setOnIteration([&] {
    if (firstPassSeen < 0) firstPassSeen = order++;
  });
  runner->start([] { return 1; }, 1, {});
  EXPECT_THROW(runner->start({}, 0, {}), std::logic_error);
  waitFor([&] { return firstPassSeen.load() >= 0; });
  EXPECT_EQ(startSeen.load(), 0);
  EXPECT_EQ(firstPassSeen.load(), 1);
}

// Each tick answers 10 cycles, so executed ≥ 500 needs at least 50 ticks, and the count of 50
// backlog checks shows one check per tick.
TEST(VmRunner, ABacklogBelowTheThresholdTicksWithoutPause) {
  auto log = std::make_shared<BackendLog>();
  BackendAnswers answers;
  answers.runForResult = 10;
  auto runner = makeRunner(log, RunnerKind::StartedDriver, true, answers);
  std::atomic<int> backlogChecks{0};
  runner->start(
      [&] {
        ++backlogChecks;
        return 0;
      },
      1, {});
  waitFor([&] { return runner->executed() >= 500; });
  EXPECT_GE(backlogChecks.load(), 50);
}

// An empty wait function gives the 4,000,000 ns cap; other answers are clamped into 0 to 4 ms, so
// −5 becomes 0.
TEST(VmRunner, WaitsAreCappedAt4Milliseconds) {
  EXPECT_EQ(VmRunner::pacingWaitNs({}), 4'000'000);
  EXPECT_EQ(VmRunner::pacingWaitNs([] { return std::int64_t{250'000'000}; }), 4'000'000);
  EXPECT_EQ(VmRunner::pacingWaitNs([] { return std::int64_t{1'000'000}; }), 1'000'000);
  EXPECT_EQ(VmRunner::pacingWaitNs([] { return std::int64_t{0}; }), 0);
  EXPECT_EQ(VmRunner::pacingWaitNs([] { return std::int64_t{-5}; }), 0);
}

// A backlog of 100 against a threshold of 1 keeps the runner always ahead, so it only waits;
// destruction must still wake and join that thread.
TEST(VmRunner, DestroyingARunnerInAPacingWaitEndsItsThread) {
  auto log = std::make_shared<BackendLog>();
  auto runner = makeRunner(log, RunnerKind::ResidentMachine, true);
  std::atomic<int> passes{0};
  runner->setOnIteration([&] { ++passes; });
  runner->start([] { return 100; }, 1, {});
  waitFor([&] { return passes.load() > 0; });
  runner.reset();  // joins; a hang here is the failure
  EXPECT_TRUE(log->calls.empty()) << "a runner that is always ahead never ticks";
  EXPECT_TRUE(log->destroyed) << "the runner destroys its machine";
}

// When the ring is full, the producer wakes the runner so it drains, and then retries the same
// gesture.
TEST(VmRunner, GesturesQueuedFromAnotherThreadAllReachTheMachineInOrder) {
  auto log = std::make_shared<BackendLog>();
  auto runner = makeRunner(log, RunnerKind::ResidentMachine, true);
  std::atomic<int> ticks{0};
  runner->setAfterTick([&] { ++ticks; });
  runner->start({}, 0, {});
  for (int i = 0; i < 2000;) {
    if (runner->enqueue(writeAt(i))) {
      ++i;
    } else {
      runner->wake();
    }
  }
  const int ticksAfterQueueing = ticks.load();
  // At most 511 gestures remain queued and a tick performs at most 256, so two more ticks clear
  // the ring; waiting for a third leaves a margin.
  waitFor([&] { return ticks.load() > ticksAfterQueueing + 2; });
  runner->requestStop();
  runner->wake();
  waitFor([&] { return runner->hasExited(); });
  std::vector<std::string> writes;
  // Keeps only the writes; the log also holds the tick entries and advanceClock calls.
  for (const std::string& made : log->calls) {
    if (made.rfind("writeValue", 0) == 0) writes.push_back(made);
  }
  ASSERT_EQ(writes.size(), 2000U);
  for (int i = 0; i < 2000; ++i) {
    ASSERT_EQ(writes[i], "writeValue(" + std::to_string(i) + ", 1, 1)");
  }
}

// The afterTick throw ends the loop, sets hasFailed and hands what() to the failure hook.
TEST(VmRunner, AnExceptionOnTheRunnerThreadStopsTheRunnerAndReachesTheFailureHook) {
  auto log = std::make_shared<BackendLog>();
  auto runner = makeRunner(log, RunnerKind::StartedDriver, true);
  std::string reported;
  runner->setAfterTick([] { throw std::runtime_error("after-tick: the driver went away"); });
  runner->setOnFailure([&](const std::string& message) { reported = message; });
  runner->start({}, 0, {});
  waitFor([&] { return runner->hasExited(); });
  EXPECT_TRUE(runner->hasFailed());
  EXPECT_EQ(reported, "after-tick: the driver went away");
  EXPECT_EQ(runner->executed(), 0U);  // the recording machine reports no cycles
}

// On a threaded runner the start hook runs on the runner's thread, so its throw takes the failure
// path; with no failure hook, that path writes one log line with a fixed prefix.
TEST(VmRunner, WithoutAFailureHookTheFailureIsLoggedOnce) {
  vastrel::test::SdlLogCapture capture;
  auto log = std::make_shared<BackendLog>();
  auto runner = makeRunner(log, RunnerKind::ResidentMachine, true);
  runner->setOnStart([] { throw std::logic_error("hostDriver: no image"); });
  runner->start({}, 0, {});
  waitFor([&] { return runner->hasExited(); });
  // Destroying the runner first shows that its teardown adds no second log line.
  runner.reset();
  std::vector<std::string> messages;
  for (const auto& entry : capture.entries()) messages.push_back(entry.message);
  EXPECT_EQ(messages,
            (std::vector<std::string>{"travune: a machine runner stopped: hostDriver: no image"}));
}

}  // namespace
}  // namespace travune::vm
