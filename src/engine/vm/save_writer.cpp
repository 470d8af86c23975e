#include "engine/vm/save_writer.hpp"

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
  awaitIdle(guard, [&] { return !pending_.contains(full) && inFlight_ != full; });
}

bool SaveWriter::writeNow(const UserFiles& store, std::string_view name,
                          std::span<const std::uint8_t> bytes) {
  const std::filesystem::path full = store.filePath(name);
  {
    std::unique_lock guard(lock_);
    pending_.erase(full);
    awaitIdle(guard, [&] { return inFlight_ != full; });
  }
  return writeFile_(store, name, bytes);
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

void SaveWriter::workerLoop() {
  std::unique_lock guard(lock_);
  for (;;) {
    work_.wait(guard, [&] { return stop_ || !pending_.empty(); });
    if (pending_.empty()) {
      return;  // stopping, and everything queued is written
    }
    auto first = pending_.begin();
    PendingWrite write = std::move(first->second);
    inFlight_ = first->first;
    pending_.erase(first);

    guard.unlock();
    // A failed write leaves the file as it was; nobody waits for a verdict,
    // and one bad file must not end the worker or the process.
    try {
      writeFile_(UserFiles::atPath(write.root), write.name, write.bytes);
    } catch (...) {
    }
    guard.lock();

    inFlight_.reset();
    idle_.notify_all();
  }
}

}  // namespace travune::vm
