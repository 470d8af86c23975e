#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vastrel {

// A 32 x 32 map of one-byte tile codes, row-major; the visible screen is rows
// 0-17, columns 0-19.
inline constexpr std::size_t kTileMapColumns = 32;
inline constexpr std::size_t kTileMapRows = 32;
inline constexpr std::size_t kScreenColumns = 20;
inline constexpr std::size_t kScreenRows = 18;

// Character tiles the game writes by name: the blank, and the heart that
// marks heart mode beside a level, a score or a statistics row.
inline constexpr std::uint8_t kBlankTile = 0x2F;
inline constexpr std::uint8_t kHeartTile = 39;

using TileMap = std::array<std::uint8_t, kTileMapRows * kTileMapColumns>;

// A screen image: 18 rows of 20 tile codes, as one block or as rows.
using ScreenImage = std::array<std::uint8_t, kScreenRows * kScreenColumns>;
using ScreenRows = std::array<std::array<std::uint8_t, kScreenColumns>, kScreenRows>;

// The cell index of (row, column); both must be below 32.
constexpr std::size_t tileIndex(std::size_t row, std::size_t column) {
  return row * kTileMapColumns + column;
}

constexpr bool insideTileMap(std::size_t row, std::size_t column) {
  return row < kTileMapRows && column < kTileMapColumns;
}

}  // namespace vastrel
