#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace travune::vm::gb {

// Appends raw little-endian bytes; every unit writes the same number of bytes
// on every save so that a machine state has a fixed size for a cartridge.
class StateWriter {
 public:
  void bytes(const void* data, std::size_t size) {
    const auto* first = static_cast<const std::uint8_t*>(data);
    data_.insert(data_.end(), first, first + size);
  }

  template <class T>
  void value(const T& v) {
    static_assert(std::is_trivially_copyable_v<T>,
                  "StateWriter::value needs a trivially copyable type.");
    bytes(&v, sizeof(T));
  }

  const std::vector<std::uint8_t>& data() const { return data_; }
  std::vector<std::uint8_t>& data() { return data_; }

 private:
  std::vector<std::uint8_t> data_;
};

// Reads back what a StateWriter wrote, refusing to read past the end.
class StateReader {
 public:
  explicit StateReader(std::span<const std::uint8_t> data) : data_(data) {}

  void bytes(void* out, std::size_t size) {
    if (size > data_.size() - position_) {
      throw std::out_of_range("loadState: the machine state ends early.");
    }
    if (size != 0) {
      std::memcpy(out, data_.data() + position_, size);
    }
    position_ += size;
  }

  template <class T>
  T value() {
    static_assert(std::is_trivially_copyable_v<T>,
                  "StateReader::value needs a trivially copyable type.");
    T v;
    bytes(&v, sizeof(T));
    return v;
  }

  std::size_t remaining() const { return data_.size() - position_; }

 private:
  std::span<const std::uint8_t> data_;
  std::size_t position_ = 0;
};

}  // namespace travune::vm::gb
