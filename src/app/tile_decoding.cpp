/*
 * Turns a run of Game Boy tiles in the ROM into an indexed grey image. It checks that the run lies
 * inside the ROM, sizes the image 16 tiles wide, and fills it with the lightest level. Then it
 * writes each tile's eight rows from its bit planes.
 */
#include "app/tile_decoding.hpp"

#include <stdexcept>
#include <string>

namespace vastrel {

namespace {

constexpr int kTilesPerRow = 16;
constexpr int kTileSide = 8;

}  // namespace

IndexedImage decodeTiles(std::span<const std::uint8_t> rom, const SheetSpec& sheet) {
  const bool twoBits = sheet.twoBitsPerPixel != 0;
  const std::size_t tileBytes = twoBits ? 16 : 8;
  // For example, the font's 39 one-bit tiles span 312 bytes from 0x415F.
  const std::size_t end = sheet.romOffset + sheet.tileCount * tileBytes;
  if (end > rom.size()) {
    throw std::out_of_range("decodeTiles: the tiles of " + std::string(sheet.fileName) +
                            " end at byte " + std::to_string(end) + ", past the " +
                            std::to_string(rom.size()) + " bytes given.");
  }

  const int lightest = twoBits ? 3 : 1;
  IndexedImage image;
  image.width = kTilesPerRow * kTileSide;
  // Rows are rounded up: 39 tiles need 3 rows, so the image is 24 pixels high.
  image.height = kTileSide * ((sheet.tileCount + kTilesPerRow - 1) / kTilesPerRow);
  image.pixels.assign(static_cast<std::size_t>(image.width) * image.height,
                      static_cast<std::uint8_t>(lightest));

  for (int tile = 0; tile < sheet.tileCount; ++tile) {
    const std::uint8_t* source = rom.data() + sheet.romOffset + tile * tileBytes;
    const int left = tile % kTilesPerRow * kTileSide;
    const int top = tile / kTilesPerRow * kTileSide;
    for (int row = 0; row < kTileSide; ++row) {
      // A two-bit row is two bytes, the low plane then the high plane. A one-bit row is one byte
      // with no high plane.
      const std::uint8_t low = twoBits ? source[row * 2] : source[row];
      const std::uint8_t high = twoBits ? source[row * 2 + 1] : 0;
      std::uint8_t* out = image.pixels.data() + (top + row) * image.width + left;
      for (int x = 0; x < kTileSide; ++x) {
        // Bit 7 is the leftmost pixel.
        const int lowBit = low >> (7 - x) & 1;
        const int highBit = high >> (7 - x) & 1;
        // The colour (0 to 3) is subtracted from the lightest level, so colour 0 is lightest. A
        // set font bit gives 1 - 1 = 0.
        out[x] = static_cast<std::uint8_t>(lightest - (lowBit + 2 * highBit));
      }
    }
  }
  return image;
}

}  // namespace vastrel
