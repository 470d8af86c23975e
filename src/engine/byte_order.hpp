#pragma once

// The one little-endian encoding of everything the engine and the game store:
// save envelopes and payloads, machine states and the sound unit's output
// block. Composed byte by byte, so the stored form is the same on every host.
// Header-only and free of the rest of the engine, so that the Game Boy core,
// which depends on nothing, uses it too.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

namespace travune {

// Integers, enumerations and 32- or 64-bit floating-point numbers; not bool,
// whose stored byte a reader must check for itself.
template <class T>
concept LittleEndianValue =
    (std::is_integral_v<T> && !std::is_same_v<T, bool>) || std::is_enum_v<T> ||
    (std::is_floating_point_v<T> && (sizeof(T) == 4 || sizeof(T) == 8));

namespace byte_order_detail {

template <std::size_t Size>
struct UnsignedOfSize;
template <>
struct UnsignedOfSize<1> {
  using type = std::uint8_t;
};
template <>
struct UnsignedOfSize<2> {
  using type = std::uint16_t;
};
template <>
struct UnsignedOfSize<4> {
  using type = std::uint32_t;
};
template <>
struct UnsignedOfSize<8> {
  using type = std::uint64_t;
};

template <class T>
using Bits = typename UnsignedOfSize<sizeof(T)>::type;

}  // namespace byte_order_detail

// Writes `value` into exactly sizeof(T) bytes, least significant first.
template <LittleEndianValue T>
constexpr void storeLittleEndian(std::span<std::uint8_t, sizeof(T)> out, T value) {
  const auto bits = std::bit_cast<byte_order_detail::Bits<T>>(value);
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    out[i] = static_cast<std::uint8_t>(bits >> (8 * i));
  }
}

// Reads a value from exactly sizeof(T) bytes, least significant first.
template <LittleEndianValue T>
constexpr T loadLittleEndian(std::span<const std::uint8_t, sizeof(T)> in) {
  byte_order_detail::Bits<T> bits = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    bits = static_cast<byte_order_detail::Bits<T>>(bits |
                                                   (byte_order_detail::Bits<T>{in[i]} << (8 * i)));
  }
  return std::bit_cast<T>(bits);
}

}  // namespace travune
