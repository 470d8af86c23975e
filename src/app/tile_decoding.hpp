#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "app/rom_layout_table.hpp"

namespace vastrel {

// A decoded sheet: one grey level per pixel, row-major, 0 the darkest; up
// to 1 for a one-bit sheet, up to 3 for a two-bit sheet.
struct IndexedImage {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> pixels;
};

// Lays the sheet's tiles out 16 to a row, 128 pixels wide, as many rows of
// 8 pixels as they need. Game Boy colour 0 becomes the lightest level and a
// set font bit the darkest; the places of the last row that no tile covers
// hold the lightest level. Throws std::out_of_range when the sheet's tiles do
// not lie inside `rom`.
IndexedImage decodeTiles(std::span<const std::uint8_t> rom, const SheetSpec& sheet);

}  // namespace vastrel
