#pragma once

// Sheets shaped like the ones the first run extracts from the player's ROM
// (greyscale PNGs 128 pixels wide: the font at 1 bit with 39 tiles, the
// others at 2 bits with 119, 197 and 207 tiles, the last row of cells filled
// with paper), whose tiles can be told apart pixel by pixel.

#include <gtest/gtest.h>
#include <lodepng.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "game/views/game_textures.hpp"

namespace vastrel::test {

struct SyntheticSheet {
  std::string path;
  unsigned bitDepth = 2;
  std::uint16_t tiles = 0;
  std::uint8_t tag = 0;  // written into every tile, so the sheets differ
};

inline const SyntheticSheet kFontSheet{std::string(render::kFontSheetPath), 1, 39, 0};
inline const SyntheticSheet kTitleSheet{std::string(render::kTitleSheetPath), 2, 119, 1};
inline const SyntheticSheet kGameplaySheet{std::string(render::kGameplaySheetPath), 2, 197, 2};
inline const SyntheticSheet kSpriteSheet{std::string(render::kSpriteSheetPath), 2, 207, 0};

inline constexpr unsigned kSheetWidth = 128;
inline constexpr unsigned kCellsPerRow = kSheetWidth / 8;

// The palette index of pixel (x, y) of a tile. 2-bit tiles: the top half
// spells the tile number in four base-4 digits, two columns each; the bottom
// half holds the sheet's tag, except the bottom-right pixel, which is paper
// (index 3). 1-bit tiles: the top half spells the tile number in six bits
// (ink for a set bit), the bottom half is paper with one ink pixel at the
// bottom right.
inline std::uint8_t syntheticIndex(SyntheticSheet const& sheet, std::uint16_t tile, unsigned x,
                                   unsigned y) {
  if (sheet.bitDepth == 1) {
    if (y < 4) return x < 6 && ((tile >> x) & 1) != 0 ? 0 : 1;
    return x == 7 && y == 7 ? 0 : 1;
  }
  if (y < 4) return static_cast<std::uint8_t>((tile >> (2 * (x / 2))) & 3);
  return x == 7 && y == 7 ? 3 : sheet.tag;
}

// Writes the sheet under `root`, its cells beyond the last tile all paper.
inline void writeSyntheticSheet(std::filesystem::path const& root, SyntheticSheet const& sheet) {
  const unsigned rows = (sheet.tiles + kCellsPerRow - 1) / kCellsPerRow;
  const unsigned height = rows * 8;
  const std::uint8_t paper = sheet.bitDepth == 1 ? 1 : 3;
  const unsigned rowBytes = kSheetWidth * sheet.bitDepth / 8;
  std::vector<std::uint8_t> packed(static_cast<std::size_t>(rowBytes) * height, 0);
  for (unsigned y = 0; y < height; ++y) {
    for (unsigned x = 0; x < kSheetWidth; ++x) {
      const auto tile = static_cast<std::uint16_t>((y / 8) * kCellsPerRow + x / 8);
      const std::uint8_t index =
          tile < sheet.tiles ? syntheticIndex(sheet, tile, x % 8, y % 8) : paper;
      // Samples are packed from the most significant bit of each byte.
      const unsigned bit = x * sheet.bitDepth;
      const unsigned shift = 8 - sheet.bitDepth - bit % 8;
      packed[y * rowBytes + bit / 8] |= static_cast<std::uint8_t>(index << shift);
    }
  }
  lodepng::State state;
  state.encoder.auto_convert = 0;
  for (LodePNGColorMode* mode : {&state.info_raw, &state.info_png.color}) {
    mode->colortype = LCT_GREY;
    mode->bitdepth = sheet.bitDepth;
  }
  std::vector<std::uint8_t> png;
  const unsigned error = lodepng::encode(png, packed, kSheetWidth, height, state);
  ASSERT_EQ(error, 0u) << lodepng_error_text(error);
  const std::filesystem::path file = root / sheet.path;
  std::filesystem::create_directories(file.parent_path());
  ASSERT_EQ(lodepng::save_file(png, file.string()), 0u) << file;
}

inline void writeSyntheticSheets(std::filesystem::path const& root) {
  for (SyntheticSheet const* sheet : {&kFontSheet, &kTitleSheet, &kGameplaySheet, &kSpriteSheet}) {
    writeSyntheticSheet(root, *sheet);
  }
}

}  // namespace vastrel::test
