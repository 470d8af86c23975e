/*
 * Implements a sequence lock over a fixed array of atomic values. The writer bumps the counter to
 * odd, stores, then bumps it back to even. A reader keeps a copy only if it saw the same even
 * number before and after copying.
 */
#include "engine/audio/driver_snapshot.hpp"

#include <algorithm>

namespace travune {

DriverSnapshot::DriverSnapshot(std::size_t valueCount)
    : size_(valueCount), values_(std::make_unique<std::atomic<std::uint64_t>[]>(valueCount)) {
  // Every value starts at 0, which is what publishZeros would leave.
  for (std::size_t i = 0; i < size_; ++i) {
    values_[i].store(0, std::memory_order_relaxed);
  }
}

template <class Store>
void DriverSnapshot::write(Store&& store) {
  // Odd: readers that start now, or that finish after this, retry.
  sequence_.fetch_add(1, std::memory_order_seq_cst);
  std::atomic_thread_fence(std::memory_order_release);
  store();
  // Even again, and the values are visible to whoever sees this number.
  sequence_.fetch_add(1, std::memory_order_seq_cst);
}

void DriverSnapshot::publish(std::span<const std::uint64_t> values) {
  write([&] {
    const std::size_t count = std::min(size_, values.size());
    for (std::size_t i = 0; i < count; ++i) {
      values_[i].store(values[i], std::memory_order_relaxed);
    }
  });
}

void DriverSnapshot::publishZeros() {
  write([&] {
    for (std::size_t i = 0; i < size_; ++i) {
      values_[i].store(0, std::memory_order_relaxed);
    }
  });
}

std::vector<std::uint64_t> DriverSnapshot::read() const {
  std::vector<std::uint64_t> copy(size_);
  for (;;) {
    const std::uint32_t before = sequence_.load(std::memory_order_acquire);
    // An odd number means a write is under way, so the reader loops again at once without
    // sleeping.
    if ((before & 1U) != 0) {
      continue;
    }
    for (std::size_t i = 0; i < size_; ++i) {
      copy[i] = values_[i].load(std::memory_order_relaxed);
    }
    // The fence keeps the value loads ahead of the second sequence load. Example: before is 4 and
    // a write moves it to 6, so the copy is discarded and taken again.
    std::atomic_thread_fence(std::memory_order_acquire);
    if (sequence_.load(std::memory_order_relaxed) == before) {
      return copy;
    }
  }
}

}  // namespace travune
