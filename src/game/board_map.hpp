#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "game/tile_map.hpp"

namespace vastrel {

// The board is rows 0-17, columns 2-11 of a 32-column tile map.
inline constexpr std::size_t kBoardRows = 18;
inline constexpr std::size_t kBoardColumns = 10;
inline constexpr std::size_t kBoardFirstColumn = 2;

inline std::uint8_t* boardRow(TileMap& map, std::size_t row) {
  return map.data() + tileIndex(row, kBoardFirstColumn);
}
inline std::uint8_t const* boardRow(TileMap const& map, std::size_t row) {
  return map.data() + tileIndex(row, kBoardFirstColumn);
}

inline void fillBoardRow(TileMap& map, std::size_t row, std::uint8_t tile) {
  std::fill_n(boardRow(map, row), kBoardColumns, tile);
}

// The ten board cells of a row from one map (or row) to another.
inline void copyBoardRow(TileMap const& from, std::size_t fromRow, TileMap& to, std::size_t toRow) {
  std::copy_n(boardRow(from, fromRow), kBoardColumns, boardRow(to, toRow));
}

}  // namespace vastrel
