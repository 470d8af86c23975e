#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace vastrel {

// Encodes a greyscale image as a PNG file: one byte per pixel in `pixels`
// (row-major, width x height of them), each a grey level below 2^bitDepth,
// which is 1, 2, 4 or 8. The file holds only IHDR, one IDAT and IEND, and
// its data are stored uncompressed, so any decoder reads back exactly these
// levels. Throws std::invalid_argument for a negative size, another depth or
// a pixel count that does not match the size.
std::vector<std::uint8_t> encodePng(std::span<const std::uint8_t> pixels, std::int32_t width,
                                    std::int32_t height, int bitDepth);

// Appends one chunk: data length, the four type letters, the data and the
// CRC-32 of type and data, numbers big-endian. Throws std::invalid_argument
// when the type is not four characters.
void appendPngChunk(std::vector<std::uint8_t>& out, std::string_view type,
                    std::span<const std::uint8_t> data);

// Appends the value as four bytes, most significant first.
void appendU32BE(std::vector<std::uint8_t>& out, std::uint32_t value);

}  // namespace vastrel
