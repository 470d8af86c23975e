/*
 * Builds a greyscale PNG in memory without compressing it. encodePng checks its arguments, then
 * writes the signature, an IHDR chunk, one IDAT chunk and an empty IEND chunk. The IDAT data take
 * two steps: packScanlines packs the one-byte levels into rows, and storeInZlib wraps those rows
 * in a zlib stream of stored deflate blocks closed by an Adler-32 checksum. appendPngChunk frames
 * each chunk with its CRC-32 from lodepng.
 */
#include "app/png_writer.hpp"

#include <lodepng.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>

namespace vastrel {

namespace {

constexpr std::array<std::uint8_t, 8> kSignature{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

// zlib header: deflate with a 32 KiB window, no preset dictionary, the
// lowest level; the pair is a multiple of 31 as the format requires.
constexpr std::array<std::uint8_t, 2> kZlibHeader{0x78, 0x01};

// The most a deflate stored block can hold.
constexpr std::size_t kStoredBlockMax = 65535;

// Adler-32 as zlib closes a stream with: low sums the bytes plus one, high sums each running low,
// both reduced at every step. No bytes give 1, the low half alone.
std::uint32_t adler32(std::span<const std::uint8_t> bytes) {
  constexpr std::uint32_t kModulus = 65521;
  std::uint32_t low = 1;
  std::uint32_t high = 0;
  for (const std::uint8_t byte : bytes) {
    low = (low + byte) % kModulus;
    high = (high + low) % kModulus;
  }
  return high << 16 | low;
}

// The scanlines as PNG stores them before compression: each row is a filter
// byte 0 and the row's levels packed leftmost pixel first, high bits first.
std::vector<std::uint8_t> packScanlines(std::span<const std::uint8_t> pixels, std::size_t width,
                                        std::size_t height, unsigned depth) {
  // Bits per row rounded up to whole bytes; width 5 at depth 2 is 10 bits, so (10 + 7) / 8 = 2
  // bytes.
  const std::size_t rowBytes = (width * depth + 7) / 8;
  const unsigned mask = (1u << depth) - 1;
  // Zero-filled, so each row's filter byte is already 0 and the levels can be ORed in.
  std::vector<std::uint8_t> raw(height * (rowBytes + 1), 0);
  for (std::size_t y = 0; y < height; ++y) {
    std::uint8_t* row = raw.data() + y * (rowBytes + 1) + 1;
    for (std::size_t x = 0; x < width; ++x) {
      const std::size_t bit = x * depth;
      // Counted from the byte's high end: at depth 2, x = 1 starts at bit 2 and shifts left by 8 -
      // 2 - 2 = 4. The mask drops any bits beyond the depth.
      const unsigned shift = 8 - depth - static_cast<unsigned>(bit % 8);
      row[bit / 8] |= static_cast<std::uint8_t>((pixels[y * width + x] & mask) << shift);
    }
  }
  return raw;
}

// A zlib stream holding `raw` in stored blocks; no data still makes one
// empty final block.
std::vector<std::uint8_t> storeInZlib(std::span<const std::uint8_t> raw) {
  std::vector<std::uint8_t> stream(kZlibHeader.begin(), kZlibHeader.end());
  std::size_t offset = 0;
  // A do-while, so empty input still writes one block; 70000 bytes become a block of 65535 and a
  // final block of 4465.
  do {
    const std::size_t length = std::min(kStoredBlockMax, raw.size() - offset);
    const bool last = offset + length == raw.size();
    const auto len = static_cast<std::uint16_t>(length);
    const auto nlen = static_cast<std::uint16_t>(~len);
    // Block header byte: 1 marks the final stored block, 0 one that more follow.
    stream.push_back(last ? 1 : 0);
    // The length little-endian, then its ones' complement the same way, as stored blocks require.
    stream.push_back(static_cast<std::uint8_t>(len & 0xFF));
    stream.push_back(static_cast<std::uint8_t>(len >> 8));
    stream.push_back(static_cast<std::uint8_t>(nlen & 0xFF));
    stream.push_back(static_cast<std::uint8_t>(nlen >> 8));
    stream.insert(stream.end(), raw.begin() + static_cast<std::ptrdiff_t>(offset),
                  raw.begin() + static_cast<std::ptrdiff_t>(offset + length));
    offset += length;
  } while (offset < raw.size());
  // The checksum covers the packed rows, not the block headers.
  appendU32BE(stream, adler32(raw));
  return stream;
}

}  // namespace

void appendU32BE(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 24));
  out.push_back(static_cast<std::uint8_t>(value >> 16));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value));
}

void appendPngChunk(std::vector<std::uint8_t>& out, std::string_view type,
                    std::span<const std::uint8_t> data) {
  if (type.size() != 4) {
    throw std::invalid_argument("appendPngChunk: a chunk type has exactly four letters, not \"" +
                                std::string(type) + "\".");
  }
  appendU32BE(out, static_cast<std::uint32_t>(data.size()));
  // The CRC starts at the type letters, so the length field stays out of it.
  const std::size_t typeAt = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  appendU32BE(out, lodepng_crc32(out.data() + typeAt, out.size() - typeAt));
}

std::vector<std::uint8_t> encodePng(std::span<const std::uint8_t> pixels, std::int32_t width,
                                    std::int32_t height, int bitDepth) {
  // Checked before the casts to size_t, which would turn a negative size into a huge one.
  if (width < 0 || height < 0) {
    throw std::invalid_argument("encodePng: the width and height must not be negative.");
  }
  if (bitDepth != 1 && bitDepth != 2 && bitDepth != 4 && bitDepth != 8) {
    throw std::invalid_argument("encodePng: the bit depth must be 1, 2, 4 or 8, not " +
                                std::to_string(bitDepth) + ".");
  }
  const auto columns = static_cast<std::size_t>(width);
  const auto rows = static_cast<std::size_t>(height);
  if (pixels.size() != columns * rows) {
    throw std::invalid_argument("encodePng: " + std::to_string(pixels.size()) +
                                " pixels do not fill an image of " + std::to_string(width) + " x " +
                                std::to_string(height) + ".");
  }

  // Thirteen bytes of IHDR data: width, height, depth and four method bytes.
  std::vector<std::uint8_t> header;
  appendU32BE(header, static_cast<std::uint32_t>(width));
  appendU32BE(header, static_cast<std::uint32_t>(height));
  header.push_back(static_cast<std::uint8_t>(bitDepth));
  header.push_back(0);  // greyscale
  header.push_back(0);  // deflate
  header.push_back(0);  // adaptive filtering, every row filter 0
  header.push_back(0);  // no interlace

  std::vector<std::uint8_t> png(kSignature.begin(), kSignature.end());
  appendPngChunk(png, "IHDR", header);
  appendPngChunk(
      png, "IDAT",
      storeInZlib(packScanlines(pixels, columns, rows, static_cast<unsigned>(bitDepth))));
  appendPngChunk(png, "IEND", {});
  return png;
}

}  // namespace vastrel
