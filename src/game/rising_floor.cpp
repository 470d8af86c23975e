/*
 * Garbage rows and the C-type rising floor. Cells are written to boardMap and tile map 0 together,
 * so the board and its display agree. placeStartingGarbage fills the bottom of the board when a
 * game starts, reached through the init hook. adjustRiseCounter changes the rise counter by the
 * rows cleared minus one. When the counter reaches zero during C-type play, the hook from
 * makeRiseFloorHook shifts the board up one row, adds a garbage row at the bottom, and reloads the
 * counter from riseSpeedTable.
 */
#include "game/rising_floor.hpp"

#include <algorithm>
#include <utility>

#include "game/board_map.hpp"
#include "game/effect_sounds.hpp"
#include "game/game_state.hpp"
#include "game/play_rules_table.hpp"
#include "game/play_screens_table.hpp"

namespace vastrel::systems {
namespace {

// Cap kept to the two digits drawRiseCounter shows.
constexpr std::uint8_t kRiseCounterMax = 99;
constexpr std::uint8_t kRiseRow = 8;
constexpr std::uint8_t kRiseColumn = 16;
constexpr std::uint8_t kFullHeight = 9;

std::uint8_t risePeriod(GameContext const& ctx) {
  // Speeds above 5 use the last entry, 6 pieces.
  return riseSpeedTable[std::min<std::size_t>(ctx.riseSpeedC, riseSpeedTable.size() - 1)];
}

void putCell(GameContext& ctx, std::size_t row, std::size_t column, std::uint8_t tile) {
  // Column counts from the board's first column.
  std::size_t index = tileIndex(row, kBoardFirstColumn + column);
  ctx.boardMap[index] = tile;
  ctx.tileMaps[0][index] = tile;
}

void restartRiseCount(GameContext& ctx) {
  ctx.riseCounter = risePeriod(ctx);
  drawRiseCounter(ctx, ctx.tileMaps[0]);
}

}  // namespace

void generateGarbageRow(GameContext& ctx, std::uint8_t row, ByteGenerator const& generator) {
  bool holed = false;
  for (std::size_t column = 0; column < kBoardColumns; ++column) {
    // Without a generator every cell is blank.
    std::uint8_t cell = generator ? generator() : kBlankTile;
    // Each row keeps at least one gap: when no blank came before the last column, that cell is
    // forced blank.
    if (column + 1 == kBoardColumns && !holed) cell = kBlankTile;
    holed = holed || cell == kBlankTile;
    putCell(ctx, row, column, cell);
  }
}

void placeStartingGarbage(GameContext& ctx, std::uint8_t height, bool fixed,
                          ByteGenerator const& generator) {
  // Height 0 places nothing, even for the fixed rows.
  if (height == 0) return;
  if (fixed) {
    // Fixed rows come from the table, whatever the nonzero height.
    for (auto const& line : fixedGarbageRows) {
      for (std::size_t column = 0; column < kBoardColumns; ++column) {
        putCell(ctx, line.row, column, line.tiles[column]);
      }
    }
    return;
  }
  // Height h fills the bottom 2h rows, for example 3 gives 6 rows. Height 9 or more fills the
  // whole board.
  std::size_t rows = height >= kFullHeight ? kBoardRows : 2u * height;
  for (std::size_t row = kBoardRows - rows; row < kBoardRows; ++row) {
    generateGarbageRow(ctx, static_cast<std::uint8_t>(row), generator);
  }
}

void resetRiseCounter(GameContext& ctx) {
  if (ctx.mode == modes::kTypeC) {
    restartRiseCount(ctx);
  } else {
    // Other types keep the counter at 0, which the rise hook ignores because of their mode.
    ctx.riseCounter = 0;
  }
}

void adjustRiseCounter(GameContext& ctx, std::uint8_t rowsCleared) {
  if (ctx.mode != modes::kTypeC) return;
  // For example, counter 5 with no rows cleared gives 4, and with 3 rows gives 7. The result is
  // kept within 0 to 99.
  int counter = ctx.riseCounter + rowsCleared - 1;
  ctx.riseCounter = static_cast<std::uint8_t>(std::clamp<int>(counter, 0, kRiseCounterMax));
  drawRiseCounter(ctx, ctx.tileMaps[0]);
}

void raiseFloor(GameContext& ctx, ByteGenerator const& generator) {
  // Rows are copied upward from the top down, so row 0's content is lost and the bottom row is
  // then replaced by new garbage.
  for (std::size_t row = 1; row < kBoardRows; ++row) {
    copyBoardRow(ctx.boardMap, row, ctx.boardMap, row - 1);
    copyBoardRow(ctx.tileMaps[0], row, ctx.tileMaps[0], row - 1);
  }
  generateGarbageRow(ctx, kBoardRows - 1, generator);
  ctx.effectRequest = effect_sounds::kFloorRises;
}

void drawRiseCounter(GameContext const& ctx, TileMap& map) {
  std::uint8_t value = ctx.riseCounter % 100;
  // Values under 10 show a blank tens cell, so 7 shows as blank, 7.
  map[tileIndex(kRiseRow, kRiseColumn)] = value >= 10 ? value / 10 : kBlankTile;
  map[tileIndex(kRiseRow, kRiseColumn + 1)] = value % 10;
}

RiseHook makeRiseFloorHook(ByteGenerator generator) {
  return [generator = std::move(generator)](GameContext& ctx) {
    // Acts only in C-type play with the counter at exactly 0.
    if (ctx.mode != modes::kTypeC || ctx.riseCounter != 0 || ctx.state != states::kPlay) return;
    raiseFloor(ctx, generator);
    // The count restarts from the speed's period and is redrawn.
    restartRiseCount(ctx);
  };
}

}  // namespace vastrel::systems

namespace vastrel::vm {

InitGarbageHook makeInitGarbageHook(systems::ByteGenerator generator) {
  // The generator is moved into the closure and passed to every call.
  return [generator = std::move(generator)](systems::GameContext& ctx, std::uint8_t height,
                                            bool fixed) {
    systems::placeStartingGarbage(ctx, height, fixed, generator);
  };
}

}  // namespace vastrel::vm
