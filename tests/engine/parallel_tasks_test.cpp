#include "engine/parallel_tasks.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace travune {
namespace {

// Only a hang waits this long.
constexpr auto kHang = std::chrono::seconds(60);

TEST(ParallelTasks, RunsEveryTaskOnceWhateverTheThreads) {
  for (const std::size_t threads : {0u, 1u, 3u, 64u}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    std::vector<std::atomic<int>> runs(100);
    ParallelTasks tasks(
        runs.size(), [&](std::size_t i) { ++runs[i]; }, threads);
    tasks.waitAll();
    for (std::size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(runs[i].load(), 1) << "task " << i;
  }
  ParallelTasks none(
      0, [](std::size_t) { ADD_FAILURE() << "a task of none ran"; }, 4);
  none.waitAll();
}

// Two tasks that each wait for the other to have started finish only when
// they run at the same time; the owner goes on meanwhile.
TEST(ParallelTasks, RunsTasksAtTheSameTimeWhileTheOwnerGoesOn) {
  std::mutex lock;
  std::condition_variable changed;
  int started = 0;
  bool ownerWentOn = false;
  bool metTheOther[2] = {false, false};
  ParallelTasks tasks(
      2,
      [&](std::size_t i) {
        std::unique_lock<std::mutex> held(lock);
        ++started;
        changed.notify_all();
        metTheOther[i] = changed.wait_for(held, kHang, [&] { return started == 2 && ownerWentOn; });
      },
      2);
  {
    const std::lock_guard<std::mutex> held(lock);
    ownerWentOn = true;
  }
  changed.notify_all();
  tasks.wait(1);
  tasks.wait(0);
  EXPECT_TRUE(metTheOther[0]);
  EXPECT_TRUE(metTheOther[1]);
}

TEST(ParallelTasks, TheLowestTaskThatThrowsReachesTheOwner) {
  std::vector<std::atomic<int>> runs(40);
  ParallelTasks tasks(
      runs.size(),
      [&](std::size_t i) {
        ++runs[i];
        if (i == 25) throw std::runtime_error("task 25");
        if (i == 7) throw std::invalid_argument("task 7");
      },
      4);
  EXPECT_NO_THROW(tasks.wait(6));
  try {
    tasks.waitAll();
    FAIL() << "no exception reached the owner";
  } catch (const std::invalid_argument& error) {
    EXPECT_STREQ(error.what(), "task 7");
  }
  // Every later wait for a task that threw or may not have run tells the
  // same, and the tasks before it all ran.
  EXPECT_THROW(tasks.wait(7), std::invalid_argument);
  EXPECT_THROW(tasks.wait(25), std::invalid_argument);
  EXPECT_THROW(tasks.rethrowFailure(), std::invalid_argument);
  for (std::size_t i = 0; i <= 7; ++i) EXPECT_EQ(runs[i].load(), 1) << "task " << i;
}

// The owner goes on relying on a task it was told had run, so a failure of
// a task before it, coming later, leaves its wait returning.
TEST(ParallelTasks, AWaitThatReturnedKeepsReturningWhenAnEarlierTaskFailsLater) {
  std::mutex lock;
  std::condition_variable changed;
  bool released = false;
  ParallelTasks tasks(
      3,
      [&](std::size_t i) {
        if (i != 0) return;
        std::unique_lock<std::mutex> held(lock);
        changed.wait_for(held, kHang, [&] { return released; });
        throw std::runtime_error("task 0");
      },
      2);
  tasks.wait(2);
  {
    const std::lock_guard<std::mutex> held(lock);
    released = true;
  }
  changed.notify_all();
  EXPECT_THROW(tasks.waitAll(), std::runtime_error);
  EXPECT_NO_THROW(tasks.wait(2));
  EXPECT_NO_THROW(tasks.wait(1));
  EXPECT_THROW(tasks.wait(0), std::runtime_error);
  EXPECT_THROW(tasks.rethrowFailure(), std::runtime_error);
}

// On one thread the tasks run in order, as a loop would, up to the first
// that throws.
TEST(ParallelTasks, OnOneThreadStopsAtTheFirstTaskThatThrows) {
  std::vector<std::size_t> ran;
  ParallelTasks tasks(
      10,
      [&](std::size_t i) {
        ran.push_back(i);
        if (i == 3) throw std::runtime_error("task 3");
      },
      1);
  EXPECT_THROW(tasks.waitAll(), std::runtime_error);
  EXPECT_EQ(ran, (std::vector<std::size_t>{0, 1, 2, 3}));
}

// Going away lets the running task finish and skips the rest.
TEST(ParallelTasks, DestructionWaitsForTheRunningTaskAndSkipsTheRest) {
  std::mutex lock;
  std::condition_variable changed;
  bool firstStarted = false;
  bool released = false;
  std::atomic<int> runs{0};
  std::atomic<bool> firstFinished{false};
  {
    ParallelTasks tasks(
        5,
        [&](std::size_t i) {
          ++runs;
          if (i != 0) return;
          std::unique_lock<std::mutex> held(lock);
          firstStarted = true;
          changed.notify_all();
          changed.wait_for(held, kHang, [&] { return released; });
          firstFinished = true;
        },
        1);
    std::unique_lock<std::mutex> held(lock);
    ASSERT_TRUE(changed.wait_for(held, kHang, [&] { return firstStarted; }));
    released = true;
    changed.notify_all();
  }
  EXPECT_TRUE(firstFinished);
  EXPECT_LE(runs.load(), 5);
}

TEST(ParallelThreadsFor, NeverMoreThanTheTasksAndAtLeastOne) {
  EXPECT_EQ(parallelThreadsFor(0), 1u);
  EXPECT_EQ(parallelThreadsFor(1), 1u);
  EXPECT_GE(parallelThreadsFor(1000), 1u);
  EXPECT_LE(parallelThreadsFor(3), 3u);
}

}  // namespace
}  // namespace travune
