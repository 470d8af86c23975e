/*
 * Tests decodeTiles, which turns the bytes a SheetSpec points at into an IndexedImage 128 pixels
 * wide, with tiles laid sixteen to a row and each pixel holding a level where the highest is the
 * lightest. The cases cover the bit order of two-bit and one-bit rows, placement from the spec's
 * offset, the sizes and light empty places of the ROM's own sheets, an empty sheet, and refusal of
 * tiles that run past the bytes.
 */
#include "app/tile_decoding.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace vastrel {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One tile at offset 0; a last field of 1 selects two-bit tiles of 16 bytes, two per row, and 0 on
// the next line selects one-bit tiles of 8 bytes.
constexpr SheetSpec kOneTwoBitTile{"test.png", 0, 1, 1};
constexpr SheetSpec kOneOneBitTile{"test.png", 0, 1, 0};

// Tile 0 sits at the top left, so the image's first eight pixels are that tile's top row.
Bytes firstRow(const IndexedImage& image) {
  return Bytes(image.pixels.begin(), image.pixels.begin() + 8);
}

// Pixel x takes bit 7 - x of the low byte as colour bit 0 and of the high byte as colour bit 1. In
// the last case, pixel 6 has low 0 and high 1, so colour 2 and level 1.
TEST(DecodeTiles, TwoBitRowsGiveThreeMinusTheGameBoyColour) {
  struct Case {
    std::uint8_t low;
    std::uint8_t high;
    Bytes levels;
  };
  const Case cases[] = {
      {0xFF, 0x00, Bytes(8, 2)},               // colour 1
      {0x00, 0xFF, Bytes(8, 1)},               // colour 2
      {0xFF, 0xFF, Bytes(8, 0)},               // colour 3
      {0x00, 0x00, Bytes(8, 3)},               // colour 0
      {0x81, 0x03, {2, 3, 3, 3, 3, 3, 1, 0}},  // bit 7 - x is pixel x
  };
  for (const Case& c : cases) {
    // Only the first row's two bytes are set; the rest of the tile stays colour 0.
    Bytes rom(16, 0);
    rom[0] = c.low;
    rom[1] = c.high;
    EXPECT_EQ(firstRow(decodeTiles(rom, kOneTwoBitTile)), c.levels)
        << int(c.low) << ", " << int(c.high);
  }
}

// One byte per row: 0x80 darkens pixel 0 of row 0, and byte 7 is row 7, whose pixels start 7 * 128
// into the image.
TEST(DecodeTiles, OneBitRowsGiveOneMinusTheBit) {
  Bytes rom(8, 0);
  rom[0] = 0x80;
  rom[7] = 0x0F;
  const IndexedImage image = decodeTiles(rom, kOneOneBitTile);
  EXPECT_EQ(firstRow(image), (Bytes{0, 1, 1, 1, 1, 1, 1, 1}));
  EXPECT_EQ(Bytes(image.pixels.begin() + 7 * 128, image.pixels.begin() + 7 * 128 + 8),
            (Bytes{1, 1, 1, 1, 0, 0, 0, 0}));
}

// The 0xEE fill before offset 4 would show as wrong levels if decoding started anywhere but the
// offset.
TEST(DecodeTiles, LaysTilesOutSixteenToARowFromTheSheetsOffset) {
  // 17 two-bit tiles from offset 4: tile i is solid colour (i mod 4).
  Bytes rom(4 + 17 * 16, 0xEE);
  for (int tile = 0; tile < 17; ++tile) {
    const int colour = tile % 4;
    for (int row = 0; row < 8; ++row) {
      rom[4 + tile * 16 + row * 2] = colour & 1 ? 0xFF : 0x00;
      rom[4 + tile * 16 + row * 2 + 1] = colour & 2 ? 0xFF : 0x00;
    }
  }
  // Seventeen tiles need two rows of sixteen, so the height is 16.
  const IndexedImage image = decodeTiles(rom, SheetSpec{"test.png", 4, 17, 1});
  ASSERT_EQ(image.width, 128);
  ASSERT_EQ(image.height, 16);
  const auto levelAt = [&](int x, int y) { return image.pixels[y * 128 + x]; };
  for (int tile = 0; tile < 17; ++tile) {
    // Tile 16 wraps to left 0, top 8.
    const int left = tile % 16 * 8;
    const int top = tile / 16 * 8;
    EXPECT_EQ(levelAt(left, top), 3 - tile % 4) << tile;
    EXPECT_EQ(levelAt(left + 7, top + 7), 3 - tile % 4) << tile;
  }
  // The second row's fifteen empty places keep the lightest level.
  for (int x = 8; x < 128; ++x) {
    // Row 12 lies in the second tile row, and starting at x 8 skips tile 16.
    EXPECT_EQ(levelAt(x, 12), 3) << x;
  }
}

// With every byte 0xFF each tile pixel is level 0, so only empty places keep the lightest level: 1
// for a one-bit sheet, 3 for a two-bit one. For example, 24 high is 3 rows, or 48 places, of which
// 9 are empty.
TEST(DecodeTiles, SheetsOfTheRomHaveTheirSizesAndLightEmptyPlaces) {
  struct Case {
    const SheetSpec& sheet;
    std::int32_t height;
    int unusedPlaces;
    std::uint8_t lightest;
  };
  const Case cases[] = {
      {romSheets[0], 24, 9, 1},
      {romSheets[1], 64, 9, 3},
      {romSheets[2], 104, 11, 3},
      {romSheets[3], 104, 1, 3},
  };
  // All bits set: every covered pixel is the darkest level.
  const Bytes rom(kRomSize, 0xFF);
  for (const Case& c : cases) {
    const IndexedImage image = decodeTiles(rom, c.sheet);
    EXPECT_EQ(image.width, 128) << c.sheet.fileName;
    EXPECT_EQ(image.height, c.height) << c.sheet.fileName;
    ASSERT_EQ(image.pixels.size(), 128u * c.height) << c.sheet.fileName;
    const auto light = std::count(image.pixels.begin(), image.pixels.end(), c.lightest);
    // Each empty place is 8 by 8, or 64 pixels.
    EXPECT_EQ(light, c.unusedPlaces * 64) << c.sheet.fileName;
    // The empty places are the last ones of the last row.
    const std::size_t lastRow = (c.height - 8) * 128;
    EXPECT_EQ(image.pixels[lastRow + 127], c.lightest) << c.sheet.fileName;
    // This is the last pixel of the last used place in that row: with 9 empty places it is at x =
    // 7 * 8 - 1 = 55.
    EXPECT_EQ(image.pixels[lastRow + (16 - c.unusedPlaces) * 8 - 1], 0) << c.sheet.fileName;
  }
}

// Even with no tiles the width stays 128.
TEST(DecodeTiles, NoTilesGiveAnEmptyImage) {
  const IndexedImage image = decodeTiles(Bytes{}, SheetSpec{"none.png", 0, 0, 1});
  EXPECT_EQ(image.width, 128);
  EXPECT_EQ(image.height, 0);
  EXPECT_TRUE(image.pixels.empty());
}

// One two-bit tile needs 16 bytes. Sheet 3 needs 0x55AC plus 207 tiles of 16 bytes, and each case
// here is one byte short.
TEST(DecodeTiles, RefusesTilesPastTheEndOfTheBytes) {
  EXPECT_THROW(decodeTiles(Bytes(15, 0), kOneTwoBitTile), std::out_of_range);
  EXPECT_THROW(decodeTiles(Bytes(0x55AC + 207 * 16 - 1, 0), romSheets[3]), std::out_of_range);
  EXPECT_NO_THROW(decodeTiles(Bytes(16, 0), kOneTwoBitTile));
}

}  // namespace
}  // namespace vastrel
