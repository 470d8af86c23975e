/*
 * Tests encodePng, which writes one byte per pixel as a PNG grey level of depth 1, 2, 4 or 8, and
 * its chunk helpers. The output holds IHDR, a single IDAT and IEND; the IDAT carries a zlib stream
 * of stored, uncompressed deflate blocks. The helpers parse that output back: chunksOf splits the
 * file into chunks, and storedBlocksOf checks each block's framing. storedBlocksOf also joins the
 * blocks' contents, each row being a filter byte then its packed pixels. One test reads the file
 * back through the engine's loader and compares every level.
 */
#include "app/png_writer.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/png_image.hpp"

namespace vastrel {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::ElementsAre;

struct Chunk {
  std::string type;
  Bytes data;
};

std::uint32_t readU32BE(const Bytes& bytes, std::size_t at) {
  // Big-endian; at() throws rather than reading past a truncated file.
  return static_cast<std::uint32_t>(bytes.at(at)) << 24 |
         static_cast<std::uint32_t>(bytes.at(at + 1)) << 16 |
         static_cast<std::uint32_t>(bytes.at(at + 2)) << 8 | bytes.at(at + 3);
}

// The chunks after the signature, in file order.
std::vector<Chunk> chunksOf(const Bytes& png) {
  std::vector<Chunk> chunks;
  // Skips the eight-byte PNG signature.
  std::size_t at = 8;
  while (at < png.size()) {
    const std::uint32_t length = readU32BE(png, at);
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, hence the step of 12 +
    // length; the CRC is not checked here.
    Chunk chunk{std::string(png.begin() + at + 4, png.begin() + at + 8),
                Bytes(png.begin() + at + 8, png.begin() + at + 8 + length)};
    chunks.push_back(chunk);
    at += 12 + length;
  }
  EXPECT_EQ(at, png.size()) << "the last chunk must end the file";
  return chunks;
}

struct StoredStream {
  std::vector<Bytes> blocks;
  std::vector<std::uint8_t> blockHeaders;
  Bytes raw;
};

// Takes the IDAT's zlib stream apart, checking the stored blocks' framing.
StoredStream storedBlocksOf(const Bytes& png) {
  const std::vector<Chunk> chunks = chunksOf(png);
  EXPECT_EQ(chunks.at(1).type, "IDAT");
  const Bytes& stream = chunks.at(1).data;
  // The two zlib header bytes the writer is expected to emit before the first block.
  EXPECT_EQ(stream.at(0), 0x78);
  EXPECT_EQ(stream.at(1), 0x01);
  StoredStream result;
  std::size_t at = 2;
  for (;;) {
    const std::uint8_t header = stream.at(at);
    // LEN and NLEN are little-endian 16-bit values, and NLEN is LEN's one's complement, so their
    // XOR is 0xFFFF.
    const unsigned len = stream.at(at + 1) | stream.at(at + 2) << 8;
    const unsigned nlen = stream.at(at + 3) | stream.at(at + 4) << 8;
    EXPECT_EQ(len ^ nlen, 0xFFFFu);
    result.blockHeaders.push_back(header);
    result.blocks.emplace_back(stream.begin() + at + 5, stream.begin() + at + 5 + len);
    result.raw.insert(result.raw.end(), stream.begin() + at + 5, stream.begin() + at + 5 + len);
    at += 5 + len;
    // Bit 0 of a block header marks the final block.
    if (header & 1) {
      break;
    }
  }
  // After the last block, only the 4-byte Adler-32 may remain; its value is not verified.
  EXPECT_EQ(at + 4, stream.size()) << "the Adler-32 must end the stream";
  return result;
}

TEST(PngWriter, OneGreyPixelIsExactlyTheExpectedFile) {
  // Built independently with zlib's CRC-32 and Adler-32.
  EXPECT_THAT(encodePng(Bytes{2}, 1, 1, 2),
              ElementsAre(0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D,
                          0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01,
                          0x02, 0x00, 0x00, 0x00, 0x00, 0x70, 0xCE, 0x83, 0xF4, 0x00, 0x00, 0x00,
                          0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x01, 0x01, 0x02, 0x00, 0xFD, 0xFF,
                          0x00, 0x80, 0x00, 0x82, 0x00, 0x81, 0xC3, 0x6E, 0x25, 0xE0, 0x00, 0x00,
                          0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82));
}

TEST(PngWriter, WritesOnlyTheHeaderOneDataChunkAndTheEnd) {
  const Bytes png = encodePng(Bytes(128 * 24, 1), 128, 24, 1);
  const std::vector<Chunk> chunks = chunksOf(png);
  ASSERT_EQ(chunks.size(), 3u);
  EXPECT_EQ(chunks[0].type, "IHDR");
  EXPECT_THAT(chunks[0].data, ElementsAre(0, 0, 0, 128, 0, 0, 0, 24, 1, 0, 0, 0, 0));
  EXPECT_EQ(chunks[1].type, "IDAT");
  EXPECT_EQ(chunks[2].type, "IEND");
  EXPECT_TRUE(chunks[2].data.empty());
  EXPECT_THAT(Bytes(png.end() - 12, png.end()),
              ElementsAre(0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82));
  // The font sheet's size: 24 rows of a filter byte and 16 packed bytes.
  EXPECT_EQ(storedBlocksOf(png).raw.size(), 408u);
}

TEST(PngWriter, PacksRowsLeftmostPixelHighestAndPadsWithZeroBits) {
  struct Case {
    const char* name;
    Bytes levels;
    int depth;
    Bytes row;  // filter byte first
  };
  // At depth 2, levels 3, 0, 1, 2 pack as 11 00 01 10 = 0xC6; three one-bit pixels give 111 then
  // five zero bits, 0xE0; 0xFD keeps its low bits 01, giving 0x40.
  const Case cases[] = {
      {"two-bit levels", {3, 0, 1, 2}, 2, {0, 0xC6}},
      {"one-bit levels", {1, 0, 0, 0, 0, 0, 0, 1}, 1, {0, 0x81}},
      {"three one-bit pixels", {1, 1, 1}, 1, {0, 0xE0}},
      {"a level above the depth keeps its low bits", {0xFD}, 2, {0, 0x40}},
      {"four-bit levels", {0xA, 0x5, 0xF}, 4, {0, 0xA5, 0xF0}},
  };
  for (const Case& c : cases) {
    const auto width = static_cast<std::int32_t>(c.levels.size());
    EXPECT_EQ(storedBlocksOf(encodePng(c.levels, width, 1, c.depth)).raw, c.row) << c.name;
  }
}

TEST(PngWriter, SplitsTheDataIntoStoredBlocksOfAtMost65535Bytes) {
  struct Case {
    std::int32_t width;
    std::int32_t height;
    std::vector<std::size_t> blockSizes;
  };
  // Width 254 at depth 8 gives 255-byte rows, and 257 × 255 = 65535 fills exactly one block; width
  // 255 gives 256 × 256 = 65536, one byte over.
  const Case cases[] = {
      {254, 257, {65535}},     // 257 rows of 255 bytes
      {255, 256, {65535, 1}},  // 256 rows of 256 bytes
      {0, 0, {0}},             // no data: one empty last block
      {3, 0, {0}},
  };
  for (const Case& c : cases) {
    const Bytes pixels(static_cast<std::size_t>(c.width) * c.height, 0x5A);
    const StoredStream stream = storedBlocksOf(encodePng(pixels, c.width, c.height, 8));
    std::vector<std::size_t> sizes;
    for (const Bytes& block : stream.blocks) {
      sizes.push_back(block.size());
    }
    EXPECT_EQ(sizes, c.blockSizes) << c.width << " x " << c.height;
    std::vector<std::uint8_t> expectedHeaders(c.blockSizes.size(), 0);
    // Every block's header is 0 except the last one's, which is 1.
    expectedHeaders.back() = 1;
    EXPECT_EQ(stream.blockHeaders, expectedHeaders) << c.width << " x " << c.height;
  }
}

TEST(PngWriter, TheEnginesLoaderReadsBackEveryLevel) {
  struct Case {
    std::int32_t width;
    std::int32_t height;
    int depth;
  };
  const Case cases[] = {{128, 24, 1}, {128, 104, 2}, {3, 5, 1}, {7, 3, 2},
                        {5, 4, 4},    {9, 2, 8},     {1, 1, 2}};
  for (const Case& c : cases) {
    Bytes pixels(static_cast<std::size_t>(c.width) * c.height);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      // Levels vary from pixel to pixel and stay below 2^depth, so every level can survive the
      // round trip unchanged.
      pixels[i] = static_cast<std::uint8_t>((i * 5 + i / 3) % (1u << c.depth));
    }
    const Bytes png = encodePng(pixels, c.width, c.height, c.depth);
    const travune::PngImage image = travune::loadPng(png.data(), png.size());
    // The file is read as grey indices with no palette, not as direct colour.
    EXPECT_FALSE(image.direct);
    EXPECT_EQ(image.width, static_cast<std::uint32_t>(c.width));
    EXPECT_EQ(image.height, static_cast<std::uint32_t>(c.height));
    EXPECT_EQ(image.indices, pixels) << c.width << " x " << c.height << " at depth " << c.depth;
    EXPECT_TRUE(image.palette.empty());
  }
}

TEST(PngWriter, RefusesImagesItCannotWrite) {
  // Depths 3 and 16 are refused; the pixel count must equal width × height; a negative width is
  // refused even with no pixels.
  EXPECT_THROW(encodePng(Bytes(6), 3, 2, 3), std::invalid_argument);
  EXPECT_THROW(encodePng(Bytes(6), 3, 2, 16), std::invalid_argument);
  EXPECT_THROW(encodePng(Bytes(5), 3, 2, 1), std::invalid_argument);
  EXPECT_THROW(encodePng(Bytes(7), 3, 2, 1), std::invalid_argument);
  EXPECT_THROW(encodePng(Bytes{}, -1, 0, 1), std::invalid_argument);
  try {
    encodePng(Bytes(5), 3, 2, 1);
  } catch (const std::invalid_argument& error) {
    // The message gives the pixel count and the size they fail to fill.
    EXPECT_STREQ(error.what(), "encodePng: 5 pixels do not fill an image of 3 x 2.");
  }
}

TEST(PngWriter, ChunksCarryLengthTypeDataAndTheirCrc) {
  Bytes out{0xEE};
  // The chunk is appended after bytes already in the buffer, which stay untouched.
  appendPngChunk(out, "IEND", {});
  EXPECT_THAT(out, ElementsAre(0xEE, 0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82));
  // A chunk type must be four characters.
  EXPECT_THROW(appendPngChunk(out, "IDA", {}), std::invalid_argument);

  Bytes number;
  appendU32BE(number, 0x0A0B0C0D);
  appendU32BE(number, 0xFFFFFFFE);
  EXPECT_THAT(number, ElementsAre(0x0A, 0x0B, 0x0C, 0x0D, 0xFF, 0xFF, 0xFF, 0xFE));
}

}  // namespace
}  // namespace vastrel
