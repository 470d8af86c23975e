/*
 * Workers share one mutex-guarded cursor, next_. Each worker claims the lowest unstarted index,
 * runs the task unlocked, then records the outcome in done_, ran_ and failedAt_. Waiters sleep on
 * finished_ until their condition holds. Because indices are claimed in order, a failure at i
 * skips only indices above i that are claimed after it.
 */
#include "engine/parallel_tasks.hpp"

#include <algorithm>
#include <system_error>

namespace travune {

ParallelTasks::ParallelTasks(std::size_t count, std::function<void(std::size_t)> task,
                             std::size_t threads)
    : count_(count),
      task_(std::move(task)),
      done_(count, false),
      ran_(count, false),
      failedAt_(count) {
  // For example, threads 0 starts one worker, and 8 threads for 3 tasks starts 3. A count of 0
  // still starts one worker, which finds nothing to claim.
  const std::size_t wanted = std::clamp<std::size_t>(threads, 1, std::max<std::size_t>(count, 1));
  threads_.reserve(wanted);
  try {
    for (std::size_t t = 0; t < wanted; ++t) threads_.emplace_back([this] { work(); });
  } catch (const std::system_error&) {
    // No more threads to be had: those started do the work.
    if (threads_.empty()) throw;
  }
}

ParallelTasks::~ParallelTasks() {
  {
    const std::lock_guard<std::mutex> held(lock_);
    // Set under the lock, so each worker sees it at its next claim and marks the remaining tasks
    // done without running them.
    stopping_ = true;
  }
  threads_.clear();  // joins
}

void ParallelTasks::work() {
  std::unique_lock<std::mutex> held(lock_);
  while (next_ < count_) {
    const std::size_t i = next_++;
    // Tasks above the lowest failure are skipped. Lower ones still run, so a lower failure can
    // still be found.
    if (stopping_ || i > failedAt_) {
      done_[i] = true;
      continue;
    }
    held.unlock();
    std::exception_ptr thrown;
    try {
      task_(i);
    } catch (...) {
      thrown = std::current_exception();
    }
    held.lock();
    // Only a lower index replaces the recorded failure. For example, if task 5 throws and then
    // task 2 throws, task 2's exception is kept.
    if (thrown && i < failedAt_) {
      failedAt_ = i;
      failure_ = thrown;
    }
    ran_[i] = !thrown;
    done_[i] = true;
    // Waiters are woken after every task, so wait(i) returns as soon as its own task is done.
    finished_.notify_all();
  }
  finished_.notify_all();
}

void ParallelTasks::wait(std::size_t i) {
  std::unique_lock<std::mutex> held(lock_);
  // failedAt_ < i wakes a waiter whose task may be skipped, and an out-of-range i returns at once.
  finished_.wait(held, [&] { return i >= count_ || done_[i] || failedAt_ < i; });
  // A caller that was told task i ran goes on relying on it, so a later
  // failure of a task before it must not make this wait throw.
  if (i < count_ && ran_[i]) return;
  if (failure_) std::rethrow_exception(failure_);
}

void ParallelTasks::waitAll() {
  std::unique_lock<std::mutex> held(lock_);
  finished_.wait(held,
                 [&] { return std::all_of(done_.begin(), done_.end(), [](bool d) { return d; }); });
  if (failure_) std::rethrow_exception(failure_);
}

void ParallelTasks::rethrowFailure() {
  const std::lock_guard<std::mutex> held(lock_);
  if (failure_) std::rethrow_exception(failure_);
}

std::size_t parallelThreadsFor(std::size_t count) {
  // hardware_concurrency may report 0, hence the floor of 1. For example, 8 cores and 3 tasks give
  // 3, and 0 tasks give 1.
  const std::size_t cores = std::max<std::size_t>(std::thread::hardware_concurrency(), 1);
  return std::max<std::size_t>(std::min(cores, count), 1);
}

}  // namespace travune
