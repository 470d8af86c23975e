#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace travune {

// Runs task(0) to task(count - 1) on threads of its own, taking the tasks in
// index order, while its owner goes on with other work. A task that throws
// ends the run: tasks of a higher index that have not started by then are
// not run, so what the owner is told is what running the tasks one after
// another would have told it, for tasks that fail the same way whenever they
// run. Destruction lets running tasks finish, skips the rest and joins the
// threads.
class ParallelTasks {
 public:
  ParallelTasks(std::size_t count, std::function<void(std::size_t)> task, std::size_t threads);
  ~ParallelTasks();
  ParallelTasks(const ParallelTasks&) = delete;
  ParallelTasks& operator=(const ParallelTasks&) = delete;

  // Blocks until task i has run, and from then on returns at once, whatever
  // fails later. Throws the exception of the lowest task that threw when
  // task i threw, or when one before it threw while task i had not run (so
  // task i may never run). A failure after task i ran is left to
  // rethrowFailure and waitAll.
  void wait(std::size_t i);
  // Blocks until every task has run or been skipped; throws the exception of
  // the lowest task that threw.
  void waitAll();
  // Throws the exception of the lowest task that has thrown so far, without
  // waiting for the others.
  void rethrowFailure();

 private:
  void work();

  const std::size_t count_;
  const std::function<void(std::size_t)> task_;
  std::mutex lock_;
  std::condition_variable finished_;
  std::size_t next_ = 0;    // the next task to start
  std::vector<bool> done_;  // per task: ran, threw or was skipped
  std::vector<bool> ran_;   // per task: ran without throwing
  std::size_t failedAt_;    // the lowest task that threw; count_ when none
  std::exception_ptr failure_;
  bool stopping_ = false;
  std::vector<std::jthread> threads_;  // last: joined before the rest goes
};

// The threads worth using for `count` tasks on this machine: no more than
// there are tasks or cores, at least one.
std::size_t parallelThreadsFor(std::size_t count);

}  // namespace travune
