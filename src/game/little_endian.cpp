/*
 * Bounds-checked little-endian reads and writes of 16- and 32-bit fields. Each public function
 * names itself in the error text and shares one template that checks room, converts the value and
 * advances the cursor.
 */
#include "game/little_endian.hpp"

#include <stdexcept>
#include <string>

#include "engine/byte_order.hpp"

namespace vastrel {
namespace {

void requireRoom(char const* operation, std::size_t size, std::size_t cursor, std::size_t width) {
  // cursor > size is tested first so size - cursor cannot wrap. For example, size 6, cursor 4 and
  // width 4 leave only 2 bytes, so the call throws.
  if (cursor > size || size - cursor < width) {
    throw std::out_of_range(std::string(operation) + ": a " + std::to_string(width) +
                            "-byte field at offset " + std::to_string(cursor) +
                            " runs past the end of a " + std::to_string(size) + "-byte buffer");
  }
}

// Reads or writes one field of type T at the cursor, after checking that it
// fits; the cursor then moves past it.
template <class T>
T readField(char const* operation, std::span<const std::uint8_t> bytes, std::size_t& cursor) {
  requireRoom(operation, bytes.size(), cursor, sizeof(T));
  // first<sizeof(T)>() gives a fixed-size span, so the load sees exactly sizeof(T) bytes once the
  // check has passed.
  const T value = travune::loadLittleEndian<T>(bytes.subspan(cursor).first<sizeof(T)>());
  cursor += sizeof(T);
  return value;
}

template <class T>
void writeField(char const* operation, std::span<std::uint8_t> bytes, std::size_t& cursor,
                T value) {
  requireRoom(operation, bytes.size(), cursor, sizeof(T));
  travune::storeLittleEndian<T>(bytes.subspan(cursor).first<sizeof(T)>(), value);
  cursor += sizeof(T);
}

}  // namespace

std::uint32_t readU32LE(std::span<const std::uint8_t> bytes, std::size_t& cursor) {
  return readField<std::uint32_t>("readU32LE", bytes, cursor);
}

void writeU32LE(std::span<std::uint8_t> bytes, std::size_t& cursor, std::uint32_t value) {
  writeField<std::uint32_t>("writeU32LE", bytes, cursor, value);
}

std::uint16_t readU16LE(std::span<const std::uint8_t> bytes, std::size_t& cursor) {
  return readField<std::uint16_t>("readU16LE", bytes, cursor);
}

void writeU16LE(std::span<std::uint8_t> bytes, std::size_t& cursor, std::uint16_t value) {
  writeField<std::uint16_t>("writeU16LE", bytes, cursor, value);
}

}  // namespace vastrel
