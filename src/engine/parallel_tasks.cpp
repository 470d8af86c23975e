#include "engine/parallel_tasks.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace travune {

void runTasksInParallel(std::size_t count, const std::function<void(std::size_t)>& task,
                        std::size_t threads) {
  std::atomic<std::size_t> next{0};
  std::mutex failureLock;
  std::size_t failedAt = count;  // the lowest index that threw, guarded by failureLock
  std::exception_ptr failure;

  const auto work = [&] {
    for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
      {
        const std::lock_guard<std::mutex> lock(failureLock);
        if (i > failedAt) return;
      }
      try {
        task(i);
      } catch (...) {
        const std::lock_guard<std::mutex> lock(failureLock);
        if (i < failedAt) {
          failedAt = i;
          failure = std::current_exception();
        }
      }
    }
  };
  {
    std::vector<std::jthread> helpers;
    const std::size_t extra = std::min(threads, count) > 1 ? std::min(threads, count) - 1 : 0;
    helpers.reserve(extra);
    try {
      for (std::size_t t = 0; t < extra; ++t) helpers.emplace_back(work);
    } catch (const std::system_error&) {
      // No more threads to be had: those started and this one do the work.
    }
    work();
  }  // joins the helpers
  if (failure) std::rethrow_exception(failure);
}

std::size_t parallelThreadsFor(std::size_t count) {
  const std::size_t cores = std::max<std::size_t>(std::thread::hardware_concurrency(), 1);
  return std::max<std::size_t>(std::min(cores, count), 1);
}

}  // namespace travune
