/*
 * A tick either drains queued gestures into the fixed drain buffer and runs them with the driver's
 * tick through Vm::tickDriver, or runs the machine for the quantum; either way it adds the
 * reported cycles to the executed count. The thread's loop ticks while the backlog function
 * reports less than the threshold, and otherwise waits on a condition variable with a bounded
 * deadline. A generation counter, bumped under the mutex by wake() and the destructor, ends a wait
 * without a lost notification. Exceptions escaping the loop go to fail(), and the exited flag is
 * set afterwards either way.
 */
#include "engine/vm/vm_runner.hpp"

#include <SDL3/SDL_log.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <span>
#include <stdexcept>
#include <utility>

namespace travune::vm {

// drain_ is sized once to kDrainSlots so ticks never allocate for gestures.
VmRunner::VmRunner(Vm machine, RunnerKind kind, std::uint64_t quantum, bool threaded)
    : machine_(std::move(machine)),
      kind_(kind),
      threaded_(threaded),
      quantum_(quantum),
      drain_(kDrainSlots) {}

// The stop flag is raised first, then the generation is bumped so a waiting loop's predicate turns
// true; the join finishes before any member, the machine included, is destroyed.
VmRunner::~VmRunner() {
  stop_.store(true, std::memory_order_release);
  {
    const std::lock_guard guard(mutex_);
    // Bumping under the mutex means the loop cannot check its predicate and then miss this
    // notification.
    wakeGeneration_.fetch_add(1, std::memory_order_relaxed);
  }
  wakeCondition_.notify_one();
  if (thread_.joinable()) {
    thread_.join();
  }
}

bool VmRunner::enqueue(const Gesture& gesture) {
  if (kind_ != RunnerKind::ResidentMachine) {
    throw std::logic_error(
        "VmRunner::enqueue: a gesture is performed through a resident machine's declared entries "
        "— this runner drives a started driver, which has none");
  }
  return gestures_.push(gesture);
}

std::uint64_t VmRunner::tick(std::uint64_t quantum) {
  std::uint64_t cycles = 0;
  if (kind_ == RunnerKind::ResidentMachine) {
    // At most kDrainSlots (256) gestures are taken per tick; the rest stay queued for later ticks.
    const std::size_t taken = gestures_.popInto(std::span(drain_));
    cycles = machine_.tickDriver(std::span(drain_.data(), taken), quantum);
  } else {
    cycles = machine_.runFor(quantum);
  }
  executed_.fetch_add(cycles, std::memory_order_relaxed);
  if (afterTick_) {
    afterTick_();
  }
  return cycles;
}

std::uint64_t VmRunner::step() {
  return tick(quantum_);
}

void VmRunner::setOnStart(Hook hook) {
  // Without a thread the hook runs now and is not stored, since only loop() reads onStart_.
  if (!threaded_) {
    if (hook) {
      hook();
    }
    return;
  }
  onStart_ = std::move(hook);
}

void VmRunner::setOnIteration(Hook hook) {
  onIteration_ = std::move(hook);
}

void VmRunner::setAfterTick(Hook hook) {
  afterTick_ = std::move(hook);
}

void VmRunner::setOnFailure(FailureHook hook) {
  onFailure_ = std::move(hook);
}

void VmRunner::start(Backlog backlog, std::uint64_t threshold, WaitNs waitNs) {
  // thread_ stays joinable until the destructor joins it, so a second start() always throws.
  if (thread_.joinable()) {
    throw std::logic_error("VmRunner::start: this runner's thread was started before");
  }
  backlog_ = std::move(backlog);
  threshold_ = threshold;
  waitNs_ = std::move(waitNs);
  // Cleared before the thread exists so hasExited() is false from here on; it is restored if
  // thread creation throws.
  exited_.store(false, std::memory_order_release);
  try {
    thread_ = std::thread([this] { threadLoop(); });
  } catch (...) {
    exited_.store(true, std::memory_order_release);
    throw;
  }
}

std::int64_t VmRunner::pacingWaitNs(const WaitNs& waitNs) {
  // A wait function answering -5 gives 0, so no wait, and one answering 10'000'000 gives
  // 4'000'000.
  return std::clamp<std::int64_t>(waitNs ? waitNs() : kMaxWaitNs, 0, kMaxWaitNs);
}

void VmRunner::wake() {
  {
    const std::lock_guard guard(mutex_);
    wakeGeneration_.fetch_add(1, std::memory_order_relaxed);
  }
  wakeCondition_.notify_one();
}

void VmRunner::requestStop() {
  stop_.store(true, std::memory_order_release);
}

void VmRunner::threadLoop() {
  try {
    loop();
  } catch (const std::exception& error) {
    fail(error.what());
  } catch (...) {
    fail("an exception of unknown type");
  }
  exited_.store(true, std::memory_order_release);
}

void VmRunner::loop() {
  if (onStart_) {
    onStart_();
  }
  for (;;) {
    // Read before the checks, so a wake() arriving any time after this ends the coming wait at
    // once.
    const std::uint64_t generation = wakeGeneration_.load(std::memory_order_relaxed);
    if (stop_.load(std::memory_order_acquire)) {
      return;
    }
    if (onIteration_) {
      onIteration_();
    }
    if (backlog_ && backlog_() >= threshold_) {
      const std::int64_t waitNs = pacingWaitNs(waitNs_);
      std::unique_lock guard(mutex_);
      // Rechecked under the lock so a stop raised since the first check returns without waiting.
      if (stop_.load(std::memory_order_acquire)) {
        return;
      }
      // The release pairs with pacingWaits()'s acquire, publishing the executed count reached so
      // far.
      pacingWaits_.fetch_add(1, std::memory_order_release);
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::nanoseconds(waitNs);
      wakeCondition_.wait_until(guard, deadline, [&] {
        return stop_.load(std::memory_order_acquire) ||
               wakeGeneration_.load(std::memory_order_relaxed) != generation;
      });
    } else {
      tick(quantum_);
    }
  }
}

void VmRunner::fail(const std::string& message) {
  // Set before the report, so the flag is already visible when the hook or the log runs.
  failed_.store(true, std::memory_order_release);
  if (onFailure_) {
    // A hook that returns replaces the SDL log; one that throws falls back to the log.
    try {
      onFailure_(message);
      return;
    } catch (...) {
      // Fall through to the plain report: the failure must still be heard.
    }
  }
  SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "travune: a machine runner stopped: %s",
               message.c_str());
}

}  // namespace travune::vm
