/*
 * Drawing helpers shared by the screens. Each writes into a tile map and stays within the visible
 * rows and columns.
 */
#include "game/screens/screen_text.hpp"

#include <algorithm>

#include "game/text_tiles.hpp"

namespace vastrel::systems {

void restartScreenBlink(GameContext& ctx) {
  ctx.cursorBlink = 1;
  ctx.delayTimer = kScreenBlinkFrames;
}

TileMap& shownTileMap(GameContext& ctx) {
  // Any nonzero shownMap selects map 1, and zero selects map 0.
  return ctx.tileMaps[ctx.shownMap != 0 ? 1 : 0];
}

void clearTextArea(TileMap& map) {
  for (std::size_t row = 0; row < kScreenRows; ++row) {
    auto first = map.begin() + static_cast<std::ptrdiff_t>(tileIndex(row, 0));
    std::fill_n(first, kScreenColumns, kBlankTile);
  }
}

std::uint8_t centredColumn(std::size_t length) {
  // Lengths of 20 or more start at column 0, so the unsigned subtraction never wraps. For example,
  // 6 tiles give (20 - 6) / 2 = 7.
  if (length >= kScreenColumns) return 0;
  return static_cast<std::uint8_t>((kScreenColumns - length) / 2);
}

void drawCentredText(TileMap& map, std::uint8_t row, std::string_view text) {
  auto tiles = encodeText(text);
  if (!tiles) return;
  // The column comes from the encoded tile count, and drawText is then given the original text.
  drawText(map, row, centredColumn(tiles->size()), text);
}

void putTile(TileMap& map, std::uint8_t row, std::uint8_t column, std::uint8_t tile) {
  if (row >= kScreenRows || column >= kScreenColumns) return;
  map[tileIndex(row, column)] = tile;
}

}  // namespace vastrel::systems
