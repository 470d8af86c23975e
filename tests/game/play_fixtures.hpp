#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>

#include "game/board_map.hpp"
#include "game/falling_block.hpp"
#include "game/game_context.hpp"

namespace vastrel::test {

// A context with an empty board (and the two rows above it) and a piece of
// the given layout at the spawn position, as a game start leaves them.
inline std::unique_ptr<systems::GameContext> boardWithPiece(std::uint8_t layout,
                                                            std::uint8_t mode = modes::kTypeA) {
  auto ctx = std::make_unique<systems::GameContext>();
  ctx->mode = mode;
  ctx->state = states::kPlay;
  for (std::size_t row = 0; row < kBoardRows; ++row) fillBoardRow(ctx->boardMap, row, kBlankTile);
  fillBoardRow(ctx->boardMap, 30, kBlankTile);
  fillBoardRow(ctx->boardMap, 31, kBlankTile);
  ctx->spriteObjects[0].y = systems::kSpawnY;
  ctx->spriteObjects[0].x = systems::kSpawnX;
  ctx->spriteObjects[0].layout = layout;
  ctx->spriteObjects[0].attribute = 1;
  return ctx;
}

// Fills a board row in the board and on the game screen, leaving the given
// board-map columns empty.
inline void fillRowExcept(systems::GameContext& ctx, std::size_t row, std::uint8_t tile,
                          std::initializer_list<std::size_t> emptyColumns = {}) {
  for (std::size_t column = kBoardFirstColumn; column < kBoardFirstColumn + kBoardColumns;
       ++column) {
    bool empty = std::find(emptyColumns.begin(), emptyColumns.end(), column) != emptyColumns.end();
    std::uint8_t value = empty ? kBlankTile : tile;
    ctx.boardMap[tileIndex(row, column)] = value;
    ctx.tileMaps[0][tileIndex(row, column)] = value;
  }
}

inline std::uint8_t boardAt(systems::GameContext const& ctx, std::size_t row, std::size_t column) {
  return ctx.boardMap[tileIndex(row, column)];
}
inline std::uint8_t screenAt(systems::GameContext const& ctx, std::size_t row, std::size_t column,
                             std::size_t map = 0) {
  return ctx.tileMaps[map][tileIndex(row, column)];
}

// Layout ids: 4 x type + rotation.
inline constexpr std::uint8_t kLongPiece = 8;     // type 2, flat
inline constexpr std::uint8_t kLongUpright = 9;   // type 2, upright
inline constexpr std::uint8_t kSquarePiece = 12;  // type 3, board columns 6-7

}  // namespace vastrel::test
