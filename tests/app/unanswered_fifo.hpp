#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace vastrel::test {

// A FIFO that nobody writes to: opening it for reading the usual way waits
// for a writer forever. So that code which does so fails its test instead of
// hanging it, a watcher opens and closes the writing end once a bound that
// only a hang reaches has passed, and remembers that it had to.
class UnansweredFifo {
 public:
  explicit UnansweredFifo(std::filesystem::path path) : path_(std::move(path)) {
    if (::mkfifo(path_.c_str(), 0600) != 0) {
      throw std::runtime_error("UnansweredFifo: mkfifo " + path_.string() + ": " +
                               std::strerror(errno));
    }
    watcher_ = std::thread([this] { watch(); });
  }

  ~UnansweredFifo() { stopWatching(); }

  UnansweredFifo(const UnansweredFifo&) = delete;
  UnansweredFifo& operator=(const UnansweredFifo&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Ends the watch; whether a reader had to be let go by opening the
  // writing end.
  bool stopWatching() {
    {
      const std::lock_guard guard(lock_);
      done_ = true;
    }
    changed_.notify_all();
    if (watcher_.joinable()) watcher_.join();
    return letGo_;
  }

 private:
  void watch() {
    std::unique_lock guard(lock_);
    if (changed_.wait_for(guard, std::chrono::seconds(30), [this] { return done_; })) return;
    guard.unlock();
    const int writer = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0) ::close(writer);
    letGo_ = true;
  }

  std::filesystem::path path_;
  std::mutex lock_;
  std::condition_variable changed_;
  bool done_ = false;
  bool letGo_ = false;
  std::thread watcher_;
};

}  // namespace vastrel::test
