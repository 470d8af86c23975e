#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vastrel {

// Little-endian fields of the save payloads, composed byte by byte so the
// stored form does not depend on the host. The cursor advances past the field;
// a field that would run past the end throws std::out_of_range and leaves the
// cursor where it was.
std::uint32_t readU32LE(std::span<const std::uint8_t> bytes, std::size_t& cursor);
void writeU32LE(std::span<std::uint8_t> bytes, std::size_t& cursor, std::uint32_t value);

std::uint16_t readU16LE(std::span<const std::uint8_t> bytes, std::size_t& cursor);
void writeU16LE(std::span<std::uint8_t> bytes, std::size_t& cursor, std::uint16_t value);

}  // namespace vastrel
