#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace travune {

// The slot values a hosted driver last published, behind a sequence lock:
// one writer (the voice's runner thread) and readers on other threads. The
// writer never waits; a reader that catches a write in progress copies again.
// The values are relaxed atomics, so a copy that overlaps a write is merely
// discarded, never a data race. The number of values is fixed at creation.
class DriverSnapshot {
 public:
  explicit DriverSnapshot(std::size_t valueCount);

  DriverSnapshot(const DriverSnapshot&) = delete;
  DriverSnapshot& operator=(const DriverSnapshot&) = delete;

  std::size_t size() const { return size_; }

  // Odd while a write is in progress; starts at 0.
  std::uint32_t sequence() const { return sequence_.load(std::memory_order_acquire); }

  // Writer only. Stores min(size(), values.size()) values from index 0; the
  // rest keep what they hold.
  void publish(std::span<const std::uint64_t> values);

  // Writer only. Sets every value to 0, as for a driver that no longer runs.
  void publishZeros();

  // Any thread. A consistent copy of every value; spins (without sleeping)
  // while a write is in progress.
  std::vector<std::uint64_t> read() const;

 private:
  template <class Store>
  void write(Store&& store);

  std::atomic<std::uint32_t> sequence_{0};
  std::size_t size_;
  std::unique_ptr<std::atomic<std::uint64_t>[]> values_;
};

}  // namespace travune
