#pragma once

#include <cstddef>
#include <functional>

namespace travune {

// Runs task(0) to task(count - 1) on the calling thread and on up to
// `threads` - 1 threads of its own, which are joined before it returns. Tasks
// are taken in index order. When tasks throw, the exception of the lowest
// index that threw reaches the caller, once every running task has ended;
// tasks of a higher index that have not started by then are not run, so the
// caller sees what running them one after another would have shown, for
// tasks that fail the same way whenever they run.
void runTasksInParallel(std::size_t count, const std::function<void(std::size_t)>& task,
                        std::size_t threads);

// The threads worth using for `count` tasks on this machine: no more than
// there are tasks or cores, at least one.
std::size_t parallelThreadsFor(std::size_t count);

}  // namespace travune
