#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace travune {

// The order in which the cells of a sheet are numbered. Zero means off.
struct ReadOrder {
  // Down each column, left column first; off: along each row, top row first.
  std::uint8_t columnMajor = 0;
  // Rightmost column first.
  std::uint8_t flipX = 0;
  // Bottom row first.
  std::uint8_t flipY = 0;
};

// One cell of a sliced sheet.
struct AtlasCell {
  // The cell's top-left 8 x 8 tile, counted row-major over the sheet's tile
  // grid (sheet width / 8 tiles a row); kept to its low 16 bits.
  std::uint16_t firstTile = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;

  friend bool operator==(const AtlasCell&, const AtlasCell&) = default;
};

// The (column, row) of the first `limit` cells of a columns x rows grid in
// reading order; all of them when `limit` is 0 or less. A limit above the
// cell count is warned about and gives all cells. Sizes that are not
// positive give an empty list.
std::vector<std::pair<std::int32_t, std::int32_t>> readOrderCells(std::int32_t columns,
                                                                  std::int32_t rows,
                                                                  ReadOrder order,
                                                                  std::int32_t limit);

// Carves an image into whole cells in reading order. With `slice` zero the
// whole image is one cell. Cells that are not positive multiples of 8 or do
// not fit the image give an empty list; a remainder at the right or bottom
// edge is warned about and left out. Never throws for bad sizes.
std::vector<AtlasCell> sliceLayout(std::int32_t imageWidth, std::int32_t imageHeight,
                                   std::int32_t cellWidth, std::int32_t cellHeight,
                                   std::uint8_t slice, ReadOrder order, std::int32_t limit);

}  // namespace travune
