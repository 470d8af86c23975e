#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/user_files.hpp"

namespace travune::vm {

// Writes whole raw files off the caller's thread, each durably through
// UserFiles::write, on one worker thread that starts with the first queued
// write. At most one write per file is pending: a burst of saves of one file
// costs one disk write, and the newest bytes win. A file is never written by
// two threads at once, and bytes queued after a write of the file began are
// written after it. The destructor writes everything still queued before it
// joins the worker.
class SaveWriter {
 public:
  // How one file is written; the default is UserFiles::write.
  using WriteFile = std::function<bool(const UserFiles& store, std::string_view name,
                                       std::span<const std::uint8_t> bytes)>;

  // Called with the writer's lock held when a thread is about to block
  // until a file is idle: a caller of waitIdle or writeNow, or the worker
  // when every pending file is being written by writeNow. A test learns so
  // that the thread really waits. It must not call into the writer.
  using WaitHook = std::function<void()>;

  // The process-wide writer, created on first use.
  static SaveWriter& instance();

  SaveWriter();
  explicit SaveWriter(WriteFile writeFile, WaitHook onWait = {});
  ~SaveWriter();

  SaveWriter(const SaveWriter&) = delete;
  SaveWriter& operator=(const SaveWriter&) = delete;

  // Queues the bytes for `name` in `store`, replacing a write of that file
  // still pending, and returns at once. Throws std::invalid_argument, queuing
  // nothing, for a name the store refuses.
  void enqueue(const UserFiles& store, std::string_view name, std::vector<std::uint8_t> bytes);

  // Blocks until the file is neither pending nor being written.
  void waitIdle(const UserFiles& store, std::string_view name);

  // Writes the file on the calling thread, dropping its pending write and
  // waiting for one in flight; returns the write's result. A write of the
  // file queued meanwhile waits for this one and goes to disk after it.
  bool writeNow(const UserFiles& store, std::string_view name, std::span<const std::uint8_t> bytes);

 private:
  struct PendingWrite {
    std::filesystem::path root;
    std::string name;
    std::vector<std::uint8_t> bytes;
  };

  // Starts the worker when it is not running; the lock is held.
  void ensureThread();
  // The first pending write, in path order, whose file is not being
  // written; the lock is held.
  std::map<std::filesystem::path, PendingWrite>::iterator firstWritable();
  // Ends writeNow's write of `full`: the file is idle again unless queued.
  void finishWriteNow(const std::filesystem::path& full);
  // Blocks until `idle` holds, telling the wait hook first when it does not.
  void awaitIdle(std::unique_lock<std::mutex>& guard, const std::function<bool()>& idle);
  void workerLoop();

  WriteFile writeFile_;
  WaitHook onWait_;
  std::mutex lock_;
  std::condition_variable work_;
  std::condition_variable idle_;
  std::map<std::filesystem::path, PendingWrite> pending_;
  // The files being written: by the worker (one at most) and by writeNow.
  std::set<std::filesystem::path> inFlight_;
  bool stop_ = false;
  std::thread worker_;
};

}  // namespace travune::vm
