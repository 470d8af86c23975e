#include "engine/parallel_tasks.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace travune {
namespace {

TEST(RunTasksInParallel, RunsEveryTaskOnceWhateverTheThreads) {
  for (const std::size_t threads : {0u, 1u, 3u, 64u}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    std::vector<std::atomic<int>> runs(100);
    runTasksInParallel(
        runs.size(), [&](std::size_t i) { ++runs[i]; }, threads);
    for (std::size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(runs[i].load(), 1) << "task " << i;
  }
  runTasksInParallel(
      0, [](std::size_t) { FAIL() << "a task of none ran"; }, 4);
}

// Two tasks that each wait for the other to have started finish only when
// they run at the same time.
TEST(RunTasksInParallel, RunsTasksAtTheSameTimeOnThreadsOfItsOwn) {
  std::mutex lock;
  std::condition_variable changed;
  int started = 0;
  bool metTheOther[2] = {false, false};
  runTasksInParallel(
      2,
      [&](std::size_t i) {
        std::unique_lock<std::mutex> held(lock);
        ++started;
        changed.notify_all();
        // Only a hang waits this long.
        metTheOther[i] =
            changed.wait_for(held, std::chrono::seconds(60), [&] { return started == 2; });
      },
      2);
  EXPECT_TRUE(metTheOther[0]);
  EXPECT_TRUE(metTheOther[1]);
}

TEST(RunTasksInParallel, TheLowestTaskThatThrowsReachesTheCaller) {
  std::vector<std::atomic<int>> runs(40);
  try {
    runTasksInParallel(
        runs.size(),
        [&](std::size_t i) {
          ++runs[i];
          if (i == 25) throw std::runtime_error("task 25");
          if (i == 7) throw std::invalid_argument("task 7");
        },
        4);
    FAIL() << "no exception reached the caller";
  } catch (const std::invalid_argument& error) {
    EXPECT_STREQ(error.what(), "task 7");
  }
  for (std::size_t i = 0; i <= 7; ++i) EXPECT_EQ(runs[i].load(), 1) << "task " << i;
}

// On one thread the tasks run in order, as a loop would, up to the first
// that throws.
TEST(RunTasksInParallel, OnOneThreadStopsAtTheFirstTaskThatThrows) {
  std::vector<std::size_t> ran;
  EXPECT_THROW(runTasksInParallel(
                   10,
                   [&](std::size_t i) {
                     ran.push_back(i);
                     if (i == 3) throw std::runtime_error("task 3");
                   },
                   1),
               std::runtime_error);
  EXPECT_EQ(ran, (std::vector<std::size_t>{0, 1, 2, 3}));
}

TEST(ParallelThreadsFor, NeverMoreThanTheTasksAndAtLeastOne) {
  EXPECT_EQ(parallelThreadsFor(0), 1u);
  EXPECT_EQ(parallelThreadsFor(1), 1u);
  EXPECT_GE(parallelThreadsFor(1000), 1u);
  EXPECT_LE(parallelThreadsFor(3), 3u);
}

}  // namespace
}  // namespace travune
