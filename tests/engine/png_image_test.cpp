/*
 * Checks loadPng and loadPngFile on images that lodepng encodes in an exact colour type and depth.
 * RGBA and RGB images come back as direct 16-bit RGBA pixels, widened from 8 bits where needed.
 * Grey, grey-alpha and palette images come back as one byte per pixel in indices, with the palette
 * packed into 32-bit words. 16-bit samples on the indexed path, damaged or foreign bytes,
 * truncated data and unopenable paths all throw std::runtime_error with a message starting
 * "loadPng: ".
 */
#include "engine/png_image.hpp"

#include <gtest/gtest.h>
#include <lodepng.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/temp_directory.hpp"

namespace travune {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Encodes raw samples exactly in the given colour type and depth, with the
// palette (RGBA quadruples) when there is one.
Bytes encodePng(const Bytes& raw, unsigned width, unsigned height, LodePNGColorType type,
                unsigned depth, const std::vector<std::array<std::uint8_t, 4>>& palette = {}) {
  // With auto_convert off, lodepng cannot pick a smaller colour type. Setting both the raw and the
  // file colour modes makes the raw bytes be read and stored in the same type and depth.
  lodepng::State state;
  state.encoder.auto_convert = 0;
  for (LodePNGColorMode* mode : {&state.info_raw, &state.info_png.color}) {
    mode->colortype = type;
    mode->bitdepth = depth;
    for (const auto& entry : palette) {
      lodepng_palette_add(mode, entry[0], entry[1], entry[2], entry[3]);
    }
  }
  Bytes png;
  // An encoding error fails the current test and shows lodepng's text for it.
  const unsigned error = lodepng::encode(png, raw, width, height, state);
  EXPECT_EQ(error, 0u) << lodepng_error_text(error);
  return png;
}

PngImage decode(const Bytes& png) {
  return loadPng(png.data(), png.size());
}

// Returns the runtime_error message from loadPng, or "(no error)" when loading succeeds, so tests
// can compare messages directly.
std::string errorOf(const Bytes& bytes) {
  try {
    loadPng(bytes.data(), bytes.size());
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  return "(no error)";
}

TEST(LoadPngTest, EightBitRgbaWidensEveryChannel) {
  const Bytes raw = {0, 1, 128, 255, 10, 20, 30, 40};
  const PngImage image = decode(encodePng(raw, 2, 1, LCT_RGBA, 8));
  EXPECT_TRUE(image.direct);
  EXPECT_EQ(image.width, 2u);
  EXPECT_EQ(image.height, 1u);
  EXPECT_TRUE(image.indices.empty());
  EXPECT_TRUE(image.palette.empty());
  ASSERT_EQ(image.pixels.size(), 2u);
  // Each 8-bit value v becomes v * 257, so 1 becomes 257 and 255 reaches 65535.
  EXPECT_EQ(image.pixels[0], (std::array<std::uint16_t, 4>{0, 257, 128 * 257, 65535}));
  EXPECT_EQ(image.pixels[1],
            (std::array<std::uint16_t, 4>{10 * 257, 20 * 257, 30 * 257, 40 * 257}));
}

TEST(LoadPngTest, SixteenBitRgbKeepsItsPrecisionWithOpaqueAlpha) {
  // Two pixels of three big-endian 16-bit channels.
  const Bytes raw = {0x12, 0x34, 0x00, 0x01, 0xFF, 0xFE, 0xAB, 0xCD, 0x80, 0x00, 0x00, 0x00};
  const PngImage image = decode(encodePng(raw, 1, 2, LCT_RGB, 16));
  EXPECT_TRUE(image.direct);
  ASSERT_EQ(image.pixels.size(), 2u);
  // 16-bit samples pass through unchanged, and the missing alpha is filled in as 0xFFFF.
  EXPECT_EQ(image.pixels[0], (std::array<std::uint16_t, 4>{0x1234, 0x0001, 0xFFFE, 0xFFFF}));
  EXPECT_EQ(image.pixels[1], (std::array<std::uint16_t, 4>{0xABCD, 0x8000, 0x0000, 0xFFFF}));
}

TEST(LoadPngTest, TwoBitGreyGivesGreyLevelsRowByRow) {
  // 8 x 2 pixels, four to a byte, most significant first.
  const Bytes raw = {0b00011011, 0b11100100, 0b01010101, 0b10101111};
  const PngImage image = decode(encodePng(raw, 8, 2, LCT_GREY, 2));
  EXPECT_FALSE(image.direct);
  EXPECT_EQ(image.width, 8u);
  EXPECT_EQ(image.height, 2u);
  EXPECT_TRUE(image.palette.empty());
  EXPECT_TRUE(image.pixels.empty());
  // Grey levels are kept at their 2-bit values and are not scaled up: 0b00011011 gives 0, 1, 2, 3.
  EXPECT_EQ(image.indices, (Bytes{0, 1, 2, 3, 3, 2, 1, 0, 1, 1, 1, 1, 2, 2, 3, 3}));
}

TEST(LoadPngTest, NarrowOneBitRowsArePackedWithoutSpareBits) {
  // 3 x 3 pixels: inside the file each row is padded to a byte; raw images,
  // on the way in and out, are not.
  const Bytes raw = {0b10101011, 0b10000000};
  const PngImage image = decode(encodePng(raw, 3, 3, LCT_GREY, 1));
  // The nine 1-bit values run straight across the row ends: all eight bits of the first byte, then
  // the top bit of the second.
  EXPECT_EQ(image.indices, (Bytes{1, 0, 1, 0, 1, 0, 1, 1, 1}));
}

TEST(LoadPngTest, FourBitPaletteGivesIndicesAndThePalette) {
  std::vector<std::array<std::uint8_t, 4>> palette;
  for (std::uint8_t i = 0; i < 16; ++i) {
    palette.push_back({static_cast<std::uint8_t>(i * 16), static_cast<std::uint8_t>(i),
                       static_cast<std::uint8_t>(255 - i),
                       static_cast<std::uint8_t>(i == 3 ? 0 : 255)});
  }
  // 16 x 1 pixels with indices 0 to 15.
  const Bytes raw = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
  const PngImage image = decode(encodePng(raw, 16, 1, LCT_PALETTE, 4, palette));
  EXPECT_FALSE(image.direct);
  ASSERT_EQ(image.indices.size(), 16u);
  for (std::uint8_t i = 0; i < 16; ++i) EXPECT_EQ(image.indices[i], i);
  ASSERT_EQ(image.palette.size(), 16u);
  // Each entry packs alpha in the top byte, then blue, green and red. {0, 0, 255, 255} gives
  // 0xFFFF0000, and {32, 2, 253, 255} gives 0xFFFD0220.
  EXPECT_EQ(image.palette[0], 0xFFFF0000u);
  EXPECT_EQ(image.palette[2], 0xFFFD0220u);
  EXPECT_EQ(image.palette[3], 0x00FC0330u) << "a transparent entry keeps its alpha";
}

TEST(LoadPngTest, GreyWithAlphaGivesTheGreyBytes) {
  const Bytes raw = {7, 255, 200, 0, 13, 128};
  const PngImage image = decode(encodePng(raw, 3, 1, LCT_GREY_ALPHA, 8));
  EXPECT_FALSE(image.direct);
  // The alpha byte is dropped and only each pixel's grey byte is kept.
  EXPECT_EQ(image.indices, (Bytes{7, 200, 13}));
  EXPECT_TRUE(image.palette.empty());
}

TEST(LoadPngTest, SixteenBitSamplesAreRefusedOnTheIndexedPath) {
  for (LodePNGColorType type : {LCT_GREY, LCT_GREY_ALPHA}) {
    const Bytes raw(type == LCT_GREY ? 4 : 8, 0x5A);
    EXPECT_EQ(errorOf(encodePng(raw, 2, 1, type, 16)),
              "loadPng: 16-bit samples are not supported on the indexed path");
  }
}

TEST(LoadPngTest, DamagedOrForeignBytesAreRefused) {
  const Bytes png = encodePng(Bytes(64 * 4, 0x33), 8, 8, LCT_GREY, 8);
  ASSERT_FALSE(HasFailure()) << "the file to damage was not encoded";
  Bytes badCrc = png;
  badCrc[20] ^= 0xFF;  // inside the header chunk
  Bytes badData = png;
  badData[png.size() - 20] ^= 0xFF;  // inside the compressed image data
  const Bytes cases[] = {
      {},
      Bytes(png.begin(), png.begin() + 8),
      Bytes(png.begin(), png.begin() + 30),
      Bytes(png.begin(), png.end() - 13),  // no end chunk, data cut short
      Bytes(png.begin(), png.begin() + png.size() / 2),
      badCrc,
      badData,
      {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      Bytes(100, 0),
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string message = errorOf(cases[i]);
    // Each failure must start with the prefix and carry some text after it.
    EXPECT_EQ(message.rfind("loadPng: ", 0), 0u) << "case " << i << ": " << message;
    EXPECT_GT(message.size(), std::string("loadPng: ").size()) << "case " << i;
  }
  // Every prefix of a valid file fails cleanly (an over-read would show under
  // the address sanitizer).
  for (std::size_t length = 0; length < png.size(); ++length) {
    // Each length from 0 up to one byte short of the full file is tried.
    Bytes prefix(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(length));
    EXPECT_EQ(errorOf(prefix).rfind("loadPng: ", 0), 0u) << "prefix " << length;
  }
}

TEST(LoadPngFileTest, ReadsAFileOrSaysWhyNot) {
  vastrel::test::TempDirectory dir;
  const Bytes png = encodePng({0b00011011}, 4, 1, LCT_GREY, 2);
  std::ofstream(dir.path() / "sheet.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  const PngImage image = loadPngFile(dir.path() / "sheet.png");
  EXPECT_EQ(image.indices, (Bytes{0, 1, 2, 3}));

  try {
    loadPngFile(dir.path() / "missing.png");
    FAIL() << "a missing file loaded";
  } catch (const std::runtime_error& error) {
    // A file that cannot be opened gives this exact message.
    EXPECT_STREQ(error.what(), "loadPng: failed to open file for reading");
  }

  std::ofstream(dir.path() / "empty.png").close();
  try {
    loadPngFile(dir.path() / "empty.png");
    FAIL() << "an empty file loaded";
  } catch (const std::runtime_error& error) {
    // An empty file is refused too, and only the prefix of its message is checked.
    EXPECT_EQ(std::string(error.what()).rfind("loadPng: ", 0), 0u);
  }
}

}  // namespace
}  // namespace travune
