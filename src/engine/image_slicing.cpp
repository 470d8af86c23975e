/*
 * Lays out a sprite sheet as a list of cells. readOrderCells lists grid positions in the order a
 * ReadOrder gives, optionally capped by a limit. sliceLayout turns each position into an AtlasCell
 * whose index counts 8x8 tiles row by row across the whole image.
 */
#include "engine/image_slicing.hpp"

#include <SDL3/SDL_log.h>

namespace travune {

std::vector<std::pair<std::int32_t, std::int32_t>> readOrderCells(std::int32_t columns,
                                                                  std::int32_t rows,
                                                                  ReadOrder order,
                                                                  std::int32_t limit) {
  std::vector<std::pair<std::int32_t, std::int32_t>> cells;
  if (columns <= 0 || rows <= 0) {
    return cells;
  }
  // The product can exceed 32 bits for a huge grid.
  const std::int64_t total = static_cast<std::int64_t>(columns) * rows;
  std::int64_t count = total;
  // A limit of 0 or less means every cell. A limit beyond the grid is warned about and ignored, so
  // a limit of 10 on a 3x3 grid yields 9 cells.
  if (limit > 0 && total < limit) {
    const int all = static_cast<int>(total);
    SDL_LogWarn(SDL_LOG_CATEGORY_RENDER,
                "travune: readOrderCells asked for %d cells but the %dx%d grid holds only %d; "
                "using all %d",
                limit, columns, rows, all, all);
  } else if (limit > 0) {
    count = limit;
  }

  cells.reserve(static_cast<std::size_t>(count));
  for (std::int64_t i = 0; i < count; ++i) {
    std::int32_t column = 0;
    std::int32_t row = 0;
    if (order.columnMajor != 0) {
      // Column-major order walks down each column first: on a grid of 2 columns and 3 rows, index
      // 4 becomes column 1, row 1.
      column = static_cast<std::int32_t>(i / rows);
      row = static_cast<std::int32_t>(i % rows);
    } else {
      column = static_cast<std::int32_t>(i % columns);
      row = static_cast<std::int32_t>(i / columns);
    }
    if (order.flipX != 0) {
      // Flips mirror each position after ordering, so flipX with row-major order reads every row
      // from right to left.
      column = columns - 1 - column;
    }
    if (order.flipY != 0) {
      row = rows - 1 - row;
    }
    cells.emplace_back(column, row);
  }
  return cells;
}

std::vector<AtlasCell> sliceLayout(std::int32_t imageWidth, std::int32_t imageHeight,
                                   std::int32_t cellWidth, std::int32_t cellHeight,
                                   std::uint8_t slice, ReadOrder order, std::int32_t limit) {
  if (imageWidth <= 0 || imageHeight <= 0) {
    return {};
  }
  // Slice 0 keeps the whole image as one cell at tile 0 and skips the cell-size checks below.
  if (slice == 0) {
    return {AtlasCell{0, imageWidth, imageHeight}};
  }
  // Cells must be whole 8-pixel tiles and must fit in the image at least once; otherwise no cells
  // are returned.
  if (cellWidth <= 0 || cellHeight <= 0 || cellWidth % 8 != 0 || cellHeight % 8 != 0 ||
      cellWidth > imageWidth || cellHeight > imageHeight) {
    return {};
  }

  const std::int32_t columns = imageWidth / cellWidth;
  const std::int32_t rows = imageHeight / cellHeight;
  const std::int32_t remainderX = imageWidth % cellWidth;
  const std::int32_t remainderY = imageHeight % cellHeight;
  if (remainderX != 0 || remainderY != 0) {
    SDL_LogWarn(SDL_LOG_CATEGORY_RENDER,
                "travune: sliceLayout dropped a %dx%d-px trailing remainder of a %dx%d image not "
                "covered by whole %dx%d cells (%d cols x %d rows carved)",
                remainderX, remainderY, imageWidth, imageHeight, cellWidth, cellHeight, columns,
                rows);
  }

  const std::int64_t tilesPerRow = imageWidth / 8;
  std::vector<AtlasCell> cells;
  for (const auto& [column, row] : readOrderCells(columns, rows, order, limit)) {
    // Example: a 32-pixel-wide image has 4 tiles per row, so a 16x16 cell at column 1, row 1
    // starts at tile (16/8)*4 + 16/8 = 10.
    const std::int64_t tile = (static_cast<std::int64_t>(row) * cellHeight / 8) * tilesPerRow +
                              static_cast<std::int64_t>(column) * cellWidth / 8;
    cells.push_back(AtlasCell{static_cast<std::uint16_t>(tile), cellWidth, cellHeight});
  }
  return cells;
}

}  // namespace travune
