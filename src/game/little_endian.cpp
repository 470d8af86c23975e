#include "game/little_endian.hpp"

#include <stdexcept>
#include <string>

namespace vastrel {
namespace {

void requireRoom(char const* operation, std::size_t size, std::size_t cursor, std::size_t width) {
  if (cursor > size || size - cursor < width) {
    throw std::out_of_range(std::string(operation) + ": a " + std::to_string(width) +
                            "-byte field at offset " + std::to_string(cursor) +
                            " runs past the end of a " + std::to_string(size) + "-byte buffer");
  }
}

}  // namespace

std::uint32_t readU32LE(std::span<const std::uint8_t> bytes, std::size_t& cursor) {
  requireRoom("readU32LE", bytes.size(), cursor, 4);
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    value |= static_cast<std::uint32_t>(bytes[cursor + i]) << (8 * i);
  }
  cursor += 4;
  return value;
}

void writeU32LE(std::span<std::uint8_t> bytes, std::size_t& cursor, std::uint32_t value) {
  requireRoom("writeU32LE", bytes.size(), cursor, 4);
  for (std::size_t i = 0; i < 4; ++i) {
    bytes[cursor + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
  cursor += 4;
}

std::uint16_t readU16LE(std::span<const std::uint8_t> bytes, std::size_t& cursor) {
  requireRoom("readU16LE", bytes.size(), cursor, 2);
  auto value = static_cast<std::uint16_t>(bytes[cursor] | (bytes[cursor + 1] << 8));
  cursor += 2;
  return value;
}

void writeU16LE(std::span<std::uint8_t> bytes, std::size_t& cursor, std::uint16_t value) {
  requireRoom("writeU16LE", bytes.size(), cursor, 2);
  bytes[cursor] = static_cast<std::uint8_t>(value);
  bytes[cursor + 1] = static_cast<std::uint8_t>(value >> 8);
  cursor += 2;
}

}  // namespace vastrel
