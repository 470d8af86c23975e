#pragma once

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace travune {

// A bounded single-producer single-consumer ring. One thread pushes, one
// other thread pops; neither ever blocks or takes a lock. The capacity is a
// power of two and one slot always stays free, so the ring holds at most
// capacity - 1 values. The read and write counts only grow (64 bits do not
// run out) and are masked into slot indices: the ring is empty when
// read == write and full when write - read == capacity - 1.
//
// The slots are allocated once at construction. A push copy-assigns into an
// existing slot and a pop copy-assigns out of one, so values that own memory
// (a vector, say) keep their capacity and, after warming up, the hot paths
// allocate nothing.
template <class T>
class SpscRing {
 public:
  // Throws std::invalid_argument unless `capacity` is a power of two of at
  // least 2.
  explicit SpscRing(std::size_t capacity)
      : slots_(checkedCapacity(capacity)), mask_(capacity - 1) {}

  SpscRing(const SpscRing&) = delete;
  SpscRing& operator=(const SpscRing&) = delete;

  std::size_t capacity() const { return slots_.size(); }

  // Values waiting. Exact on the producer's and the consumer's threads. On
  // any other thread the consumer may move on between the two loads: the
  // write count is loaded first, so the reading is at most what waited when
  // the read count was loaded, never more than capacity - 1.
  std::size_t fill() const {
    const std::uint64_t write = write_.load(std::memory_order_acquire);
    const std::uint64_t read = read_.load(std::memory_order_acquire);
    return write > read ? static_cast<std::size_t>(write - read) : 0;
  }

  bool empty() const { return fill() == 0; }

  // Producer only. False, with nothing stored, when the ring is full.
  bool push(const T& value) {
    const std::uint64_t write = write_.load(std::memory_order_relaxed);
    if (write - read_.load(std::memory_order_acquire) == mask_) {
      return false;
    }
    slots_[write & mask_] = value;
    write_.store(write + 1, std::memory_order_release);
    return true;
  }

  // Consumer only. False when the ring is empty.
  bool pop(T& out) {
    const std::uint64_t read = read_.load(std::memory_order_relaxed);
    if (read == write_.load(std::memory_order_acquire)) {
      return false;
    }
    out = slots_[read & mask_];
    read_.store(read + 1, std::memory_order_release);
    return true;
  }

  // Consumer only. Moves up to out.size() values, oldest first, into `out`
  // and returns how many it moved.
  std::size_t popInto(std::span<T> out) {
    std::uint64_t read = read_.load(std::memory_order_relaxed);
    const std::uint64_t write = write_.load(std::memory_order_acquire);
    std::size_t taken = 0;
    while (taken < out.size() && read != write) {
      out[taken++] = slots_[read & mask_];
      ++read;
    }
    read_.store(read, std::memory_order_release);
    return taken;
  }

 private:
  static std::size_t checkedCapacity(std::size_t capacity) {
    if (capacity < 2 || !std::has_single_bit(capacity)) {
      throw std::invalid_argument(
          "SpscRing: the capacity must be a power of two of at least 2 (got " +
          std::to_string(capacity) + ")");
    }
    return capacity;
  }

  std::vector<T> slots_;
  std::uint64_t mask_;
  // Apart, so the producer's and the consumer's stores do not share a line.
  alignas(64) std::atomic<std::uint64_t> write_{0};
  alignas(64) std::atomic<std::uint64_t> read_{0};
};

// The smallest power of two strictly greater than `value`.
constexpr std::uint64_t powerOfTwoAbove(std::uint64_t value) {
  return std::bit_ceil(value + 1);
}

}  // namespace travune
