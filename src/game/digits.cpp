/*
 * Renders the playfield's numbers as digit tiles, at places chosen by game type. writeNumberDigits
 * does the decimal conversion and blanks leading zeros. The score goes through the scoreChanged
 * and scoreDigitsDirty flags, so it is drawn only after it changed and only during play of non-B
 * games. Level and height go into both tile maps and lines only into map 0; copyHudToPauseMap
 * later copies the lines cells into map 1.
 */
#include "game/digits.hpp"

#include <algorithm>

#include "game/game_state.hpp"
#include "game/tile_map.hpp"

namespace vastrel::systems {
namespace {

constexpr std::uint8_t kLinesRow = 10;
constexpr std::uint8_t kRiseRow = 8;

struct Place {
  std::uint8_t row;
  std::uint8_t column;
};

// Where the score's six digits start, by game type (none for type B).
Place scorePlace(std::uint8_t mode) {
  // Type B also lands on row 3 here, but every caller checks for B before drawing the score.
  return mode == modes::kTypeC ? Place{2, 13} : Place{3, 13};
}

// The ones digit of the level, by game type; the tens digit stands left of
// it and the heart marker right of it.
Place levelPlace(std::uint8_t mode) {
  if (mode == modes::kTypeB) return {2, 16};
  if (mode == modes::kTypeC) return {6, 16};
  return {7, 17};
}

void put(TileMap& map, Place place, std::uint8_t tile) {
  map[tileIndex(place.row, place.column)] = tile;
}

Place leftOf(Place place) {
  return {place.row, static_cast<std::uint8_t>(place.column - 1)};
}
Place rightOf(Place place) {
  return {place.row, static_cast<std::uint8_t>(place.column + 1)};
}

void writeScore(GameContext& ctx, TileMap& map) {
  Place place = scorePlace(ctx.mode);
  // Six digits (three pairs): a score of 4250 becomes blank, blank, 4, 2, 5, 0 in columns 13 to
  // 18.
  writeNumberDigits(map, place.row, place.column, ctx.score % 1000000, 3);
}

void copyCells(GameContext& ctx, std::uint8_t row, std::uint8_t first, std::uint8_t count) {
  auto from = ctx.tileMaps[0].begin() + static_cast<std::ptrdiff_t>(tileIndex(row, first));
  std::copy_n(from, count,
              ctx.tileMaps[1].begin() + static_cast<std::ptrdiff_t>(tileIndex(row, first)));
}

}  // namespace

void writeNumberDigits(TileMap& map, std::uint8_t row, std::uint8_t column, std::uint32_t value,
                       std::uint8_t pairs) {
  if (row >= kTileMapRows) return;
  // At most ten digits, which is enough for any 32-bit value. A value with more digits than count
  // keeps only its low digits, so 1234 with one pair shows 34.
  std::size_t count = 2u * std::min<std::uint8_t>(pairs, 5);
  std::array<std::uint8_t, 10> digits{};
  std::uint64_t rest = value;
  for (std::size_t i = count; i-- > 0;) {
    digits[i] = static_cast<std::uint8_t>(rest % 10);
    rest /= 10;
  }
  bool leading = true;
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t col = column + i;
    if (col >= kTileMapColumns) return;
    // Once a nonzero digit appears, leading stays false. The last digit is never blanked, so 0
    // with two pairs shows three blanks and a 0.
    leading = leading && digits[i] == 0 && i + 1 < count;
    map[tileIndex(row, col)] = leading ? kBlankTile : digits[i];
  }
}

void drawScoreDigits(GameContext& ctx, TileMap& map) {
  if (ctx.state != states::kPlay || ctx.mode == modes::kTypeB || ctx.scoreChanged == 0) return;
  writeScore(ctx, map);
  ctx.scoreChanged = 0;
}

void updateScoreDigits(GameContext& ctx) {
  if (ctx.scoreDigitsDirty == 0 || ctx.phase != 3) return;
  // Outside play, or in type B, the score is only flagged so that drawScoreDigits draws it later.
  // Otherwise the pause map is always rewritten, and the game map only when the score changed.
  if (ctx.state != states::kPlay || ctx.mode == modes::kTypeB) {
    ctx.scoreChanged = 1;
  } else {
    if (ctx.scoreChanged != 0) writeScore(ctx, ctx.tileMaps[0]);
    writeScore(ctx, ctx.tileMaps[1]);
    ctx.scoreChanged = 0;
  }
  ctx.scoreDigitsDirty = 0;
}

void drawStartLevel(GameContext& ctx) {
  Place place = levelPlace(ctx.mode);
  bool heart = ctx.heartMode != 0 && ctx.demoKind == 0;
  for (TileMap& map : ctx.tileMaps) {
    put(map, place, ctx.level % 10);
    if (heart) put(map, rightOf(place), kHeartTile);
  }
}

void drawLevelDigits(GameContext& ctx) {
  Place place = levelPlace(ctx.mode);
  for (TileMap& map : ctx.tileMaps) {
    put(map, place, ctx.level % 10);
    // Below level 10 the tens cell is left as it was.
    if (ctx.level >= 10) put(map, leftOf(place), (ctx.level / 10) % 10);
  }
}

void drawStartLines(GameContext& ctx) {
  std::uint8_t ones = ctx.lines % 10;
  put(ctx.tileMaps[0], {kLinesRow, 17}, ones);
  if (ones != 0) put(ctx.tileMaps[0], {kLinesRow, 16}, 2);
}

void drawLinesDigits(GameContext& ctx) {
  if (ctx.mode == modes::kTypeB) {
    // Type B shows two digits in columns 16-17, the other types four digits in columns 14-17. For
    // example, 123 lines shows blank, 1, 2, 3.
    writeNumberDigits(ctx.tileMaps[0], kLinesRow, 16, ctx.lines % 100, 1);
  } else {
    writeNumberDigits(ctx.tileMaps[0], kLinesRow, 14, ctx.lines, 2);
  }
}

void drawHeightDigit(GameContext& ctx) {
  for (TileMap& map : ctx.tileMaps) put(map, {5, 16}, ctx.heightB % 10);
}

void copyHudToPauseMap(GameContext& ctx) {
  copyCells(ctx, kLinesRow, 14, 4);
  if (ctx.mode == modes::kTypeC) copyCells(ctx, kRiseRow, 16, 2);
}

}  // namespace vastrel::systems
