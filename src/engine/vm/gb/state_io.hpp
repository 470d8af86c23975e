#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <vector>

#include "engine/byte_order.hpp"

namespace travune::vm::gb {

namespace state_io_detail {

template <class T>
inline constexpr bool kIsArray = false;
template <class E, std::size_t N>
inline constexpr bool kIsArray<std::array<E, N>> = true;

// An array whose elements are single bytes is stored as it is in memory.
template <class T>
inline constexpr bool kIsByteArray = false;
template <class E, std::size_t N>
inline constexpr bool kIsByteArray<std::array<E, N>> = sizeof(E) == 1 && LittleEndianValue<E>;

}  // namespace state_io_detail

// Appends little-endian bytes; every unit writes the same number of bytes on
// every save so that a machine state has a fixed size for a cartridge.
class StateWriter {
 public:
  void bytes(const void* data, std::size_t size) {
    const auto* first = static_cast<const std::uint8_t*>(data);
    data_.insert(data_.end(), first, first + size);
  }

  // An integer, enumeration or floating-point number in little-endian order,
  // or a std::array of them element by element.
  template <class T>
  void value(const T& v) {
    if constexpr (state_io_detail::kIsByteArray<T>) {
      bytes(v.data(), v.size());
    } else if constexpr (state_io_detail::kIsArray<T>) {
      for (const auto& element : v) value(element);
    } else {
      static_assert(LittleEndianValue<T>,
                    "StateWriter::value takes integers, enumerations, floating-point numbers "
                    "and std::arrays of them; write a structure field by field.");
      std::array<std::uint8_t, sizeof(T)> encoded{};
      storeLittleEndian<T>(encoded, v);
      bytes(encoded.data(), encoded.size());
    }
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
    if constexpr (state_io_detail::kIsByteArray<T>) {
      T v;
      bytes(v.data(), v.size());
      return v;
    } else if constexpr (state_io_detail::kIsArray<T>) {
      T v;
      for (auto& element : v) element = value<typename T::value_type>();
      return v;
    } else {
      static_assert(LittleEndianValue<T>,
                    "StateReader::value takes integers, enumerations, floating-point numbers "
                    "and std::arrays of them; read a structure field by field.");
      std::array<std::uint8_t, sizeof(T)> encoded{};
      bytes(encoded.data(), encoded.size());
      return loadLittleEndian<T>(encoded);
    }
  }

  std::size_t remaining() const { return data_.size() - position_; }

 private:
  std::span<const std::uint8_t> data_;
  std::size_t position_ = 0;
};

}  // namespace travune::vm::gb
