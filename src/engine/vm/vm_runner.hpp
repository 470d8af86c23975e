#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/spsc_ring.hpp"
#include "engine/vm/gesture.hpp"
#include "engine/vm/vm.hpp"

namespace travune::vm {

// What one runner tick does.
enum class RunnerKind : std::uint32_t {
  // Runs the machine for the quantum; it runs a routine that never returns.
  StartedDriver = 0,
  // Performs the gestures queued since the last tick, then the driver's tick
  // entry, within the quantum.
  ResidentMachine = 1,
};

// Drives one machine on a thread of its own, the only thread that touches
// the machine once started. It ticks in a fixed cycle quantum while a
// backlog function says the machine is not far enough ahead, and otherwise
// waits at most 4 ms, a wait that wake() cuts short. Other threads reach a
// resident machine through a lock-free ring of gestures.
//
// Calling order: construct; set the hooks; start() once; then enqueue() from
// one producer thread and wake() from any; requestStop() and wake() to wind
// down; destroy (which stops and joins the thread, then destroys the machine).
//
// An exception from a hook, a tick or a pacing function ends the thread's
// loop instead of the process: the runner stops, counts as failed and hands
// the message to the failure hook (or, without one, logs it once through
// SDL's log).
class VmRunner {
 public:
  using Hook = std::function<void()>;
  using FailureHook = std::function<void(const std::string& message)>;
  using Backlog = std::function<std::uint64_t()>;
  using WaitNs = std::function<std::int64_t()>;

  static constexpr std::size_t kGestureSlots = 512;  // holds 511 gestures
  static constexpr std::size_t kDrainSlots = 256;    // gestures one tick takes at most
  static constexpr std::int64_t kMaxWaitNs = 4'000'000;

  VmRunner(Vm machine, RunnerKind kind, std::uint64_t quantum, bool threaded);
  ~VmRunner();

  VmRunner(const VmRunner&) = delete;
  VmRunner& operator=(const VmRunner&) = delete;

  // Producer thread only. False, queuing nothing, when the ring is full.
  // Throws std::logic_error on a started-driver runner, which has no entries
  // to perform gestures through.
  bool enqueue(const Gesture& gesture);

  // One tick of `quantum` cycles on the calling thread; returns the cycles
  // the tick reported.
  std::uint64_t tick(std::uint64_t quantum);
  // A tick of the runner's own quantum.
  std::uint64_t step();

  // Hooks run on the runner's thread. An unthreaded runner runs the on-start
  // hook at once on the caller's thread instead.
  void setOnStart(Hook hook);
  void setOnIteration(Hook hook);
  void setAfterTick(Hook hook);
  // Runs on the runner's thread when the loop ends with an exception.
  void setOnFailure(FailureHook hook);

  // Starts the thread. The loop ticks while `backlog` is below `threshold`
  // (or absent) and otherwise waits for `waitNs` nanoseconds, at most 4 ms
  // (4 ms when absent).
  void start(Backlog backlog, std::uint64_t threshold, WaitNs waitNs);

  // How long one pacing wait lasts: the wait function's answer, or 4 ms
  // without one, kept within 0 to 4 ms.
  static std::int64_t pacingWaitNs(const WaitNs& waitNs);

  // Cuts a pacing wait short. Any thread.
  void wake();
  // Asks the loop to end at its next check; follow it with wake().
  void requestStop();
  // True before start() and once the loop has ended.
  bool hasExited() const { return exited_.load(std::memory_order_acquire); }
  // True once the loop has ended with an exception.
  bool hasFailed() const { return failed_.load(std::memory_order_acquire); }

  // Cycles the ticks have reported in all. Any thread.
  std::uint64_t executed() const { return executed_.load(std::memory_order_relaxed); }
  // Pacing waits begun so far, each after the backlog said the machine was
  // far enough ahead. Any thread; what executed() said before a wait began
  // is seen by whoever sees the count that includes it.
  std::uint64_t pacingWaits() const { return pacingWaits_.load(std::memory_order_acquire); }

  // The machine, with its driver state; the runner's thread alone uses it
  // once the runner has started.
  Vm& machine() { return machine_; }
  RunnerKind kind() const { return kind_; }
  std::uint64_t quantum() const { return quantum_; }

 private:
  void threadLoop();
  void loop();
  void fail(const std::string& message);

  // Declared first so it is destroyed last, after the thread has been joined.
  Vm machine_;
  RunnerKind kind_;
  bool threaded_;
  std::uint64_t quantum_;
  SpscRing<Gesture> gestures_{kGestureSlots};
  std::vector<Gesture> drain_;
  Hook onStart_;
  Hook onIteration_;
  Hook afterTick_;
  FailureHook onFailure_;
  std::atomic<std::uint64_t> executed_{0};
  std::atomic<std::uint64_t> pacingWaits_{0};
  std::atomic<std::uint64_t> wakeGeneration_{0};
  Backlog backlog_;
  WaitNs waitNs_;
  std::uint64_t threshold_ = 0;
  std::mutex mutex_;
  std::condition_variable wakeCondition_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> exited_{true};
  std::atomic<bool> failed_{false};
  std::thread thread_;
};

}  // namespace travune::vm
