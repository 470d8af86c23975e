#pragma once

// A screen read back as the text it shows, and expected screens written the
// same way, so a test states a whole layout at a glance.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/game_context.hpp"
#include "game/text_tiles.hpp"
#include "game/tile_map.hpp"

namespace vastrel::test {

// Row `row`, columns 0-19, as the text it shows: the font's letters, digits,
// "." and "-" and the blank; "?" for any other tile.
inline std::string screenRow(TileMap const& map, std::size_t row) {
  static constexpr std::string_view glyphs = "0123456789abcdefghijklmnopqrstuvwxyz.- ";
  std::string text;
  for (std::size_t column = 0; column < kScreenColumns; ++column) {
    std::uint8_t const tile = map[tileIndex(row, column)];
    char shown = '?';
    for (char c : glyphs) {
      auto code = systems::encodeText(std::string_view(&c, 1));
      if (code && code->front() == tile) shown = c;
    }
    text += shown;
  }
  return text;
}

// All 18 rows of the screen.
inline std::vector<std::string> screenText(TileMap const& map) {
  std::vector<std::string> rows;
  for (std::size_t row = 0; row < kScreenRows; ++row) rows.push_back(screenRow(map, row));
  return rows;
}

inline TileMap const& shownMap(systems::GameContext const& ctx) {
  return ctx.tileMaps[ctx.shownMap != 0 ? 1 : 0];
}

// A 20-column row holding the text from the column on.
inline std::string at(std::size_t column, std::string_view text) {
  std::string row(kScreenColumns, ' ');
  row.replace(column, text.size(), text);
  return row.substr(0, kScreenColumns);
}

// An 18-row screen, blank but for the rows given.
inline std::vector<std::string> screen(
    std::initializer_list<std::pair<std::size_t, std::string>> rows) {
  std::vector<std::string> result(kScreenRows, std::string(kScreenColumns, ' '));
  for (auto const& [row, text] : rows) result[row] = text;
  return result;
}

}  // namespace vastrel::test
