#include "engine/vm/save_writer.hpp"

#include <algorithm>
#include <utility>

namespace travune::vm {

SaveWriter& SaveWriter::instance() {
  static SaveWriter writer;
  return writer;
}

SaveWriter::SaveWriter()
    : SaveWriter([](const UserFiles& store, std::string_view name,
                    std::span<const std::uint8_t> bytes) { return store.write(name, bytes); }) {}

SaveWriter::SaveWriter(WriteFile writeFile, WaitHook onWait)
    : writeFile_(std::move(writeFile)), onWait_(std::move(onWait)) {}

SaveWriter::~SaveWriter() {
  {
    const std::lock_guard guard(lock_);
    stop_ = true;
  }
  work_.notify_all();
  if (worker_.joinable()) {
    worker_.join();
  }
}

void SaveWriter::enqueue(const UserFiles& store, std::string_view name,
                         std::vector<std::uint8_t> bytes) {
  std::filesystem::path full = store.filePath(name);
  {
    const std::lock_guard guard(lock_);
    pending_.insert_or_assign(std::move(full),
                              PendingWrite{store.root(), std::string(name), std::move(bytes)});
    ensureThread();
  }
  work_.notify_one();
}

void SaveWriter::waitIdle(const UserFiles& store, std::string_view name) {
  const std::filesystem::path full = store.filePath(name);
  std::unique_lock guard(lock_);
  awaitIdle(guard, [&] { return !pending_.contains(full) && !inFlight_.contains(full); });
}

bool SaveWriter::writeNow(const UserFiles& store, std::string_view name,
                          std::span<const std::uint8_t> bytes) {
  const std::filesystem::path full = store.filePath(name);
  {
    std::unique_lock guard(lock_);
    pending_.erase(full);
    awaitIdle(guard, [&] { return !inFlight_.contains(full); });
    // Marked, so that the worker holds back a write of the file queued from
    // now on until this one is on disk.
    inFlight_.insert(full);
  }
  bool written = false;
  try {
    written = writeFile_(store, name, bytes);
  } catch (...) {
    finishWriteNow(full);
    throw;
  }
  finishWriteNow(full);
  return written;
}

void SaveWriter::finishWriteNow(const std::filesystem::path& full) {
  {
    const std::lock_guard guard(lock_);
    inFlight_.erase(full);
  }
  // Waiters on the file, and the worker when it holds back a newer write of it.
  idle_.notify_all();
  work_.notify_one();
}

void SaveWriter::awaitIdle(std::unique_lock<std::mutex>& guard, const std::function<bool()>& idle) {
  if (!idle() && onWait_) {
    onWait_();
  }
  idle_.wait(guard, idle);
}

void SaveWriter::ensureThread() {
  if (!worker_.joinable()) {
    worker_ = std::thread([this] { workerLoop(); });
  }
}

std::map<std::filesystem::path, SaveWriter::PendingWrite>::iterator SaveWriter::firstWritable() {
  return std::find_if(pending_.begin(), pending_.end(),
                      [&](const auto& entry) { return !inFlight_.contains(entry.first); });
}

void SaveWriter::workerLoop() {
  std::unique_lock guard(lock_);
  for (;;) {
    const auto next = firstWritable();
    if (next == pending_.end()) {
      if (stop_ && pending_.empty()) {
        return;  // stopping, and everything queued is written
      }
      // Nothing is queued, or every queued file is being written by
      // writeNow, which wakes the worker when it is done.
      if (!pending_.empty() && onWait_) {
        onWait_();
      }
      work_.wait(guard);
      continue;
    }
    const std::filesystem::path full = next->first;
    PendingWrite write = std::move(next->second);
    inFlight_.insert(full);
    pending_.erase(next);

    guard.unlock();
    // A failed write leaves the file as it was; nobody waits for a verdict,
    // and one bad file must not end the worker or the process.
    try {
      writeFile_(UserFiles::atPath(write.root), write.name, write.bytes);
    } catch (...) {
    }
    guard.lock();

    inFlight_.erase(full);
    idle_.notify_all();
  }
}

}  // namespace travune::vm
