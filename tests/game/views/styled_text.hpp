#pragma once

// Glyph sprites read back as lines of text with the style of each character,
// for screens whose texts stand off the 8-pixel cell grid: plain glyphs read
// as lower case, dimmed ones as upper case and selected ones between
// brackets, "[c]".

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/render/frame.hpp"
#include "game/views/game_textures.hpp"
#include "game/views/text_layout.hpp"

namespace vastrel::test {

struct StyledLine {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::string text;

  friend bool operator==(StyledLine const&, StyledLine const&) = default;
};

inline void PrintTo(StyledLine const& line, std::ostream* os) {
  *os << "\"" << line.text << "\" at (" << line.x << ", " << line.y << ")";
}

// The lines of the glyph sprites ("glyph-" keys), top to bottom, each read
// left to right with a space for every 8 pixels without a glyph. A glyph of
// no known character or style reads as '?'.
inline std::vector<StyledLine> styledLines(std::span<const travune::Sprite> sprites,
                                           render::GameTextures const& textures,
                                           std::uint8_t paletteId) {
  static constexpr std::string_view kChars = "0123456789abcdefghijklmnopqrstuvwxyz.-*:";
  using Look = std::tuple<std::uint16_t, std::uint16_t, std::uint16_t>;
  std::map<Look, std::string> looks;
  for (char c : kChars) {
    const std::string_view one(&c, 1);
    auto add = [&](render::TextStyle style, std::string text) {
      const auto laid = render::layoutText(one, 0, 0, 8, textures, paletteId, style);
      if (!laid.empty()) looks.emplace(Look{laid[0].sheet, laid[0].tile, laid[0].palette}, text);
    };
    add(render::TextStyle::unselected, std::string(1, c));
    add(render::TextStyle::dimmed,
        std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(c)))));
    add(render::TextStyle::selected, "[" + std::string(1, c) + "]");
  }
  std::map<std::int32_t, std::vector<travune::Sprite const*>> rows;
  for (travune::Sprite const& s : sprites) {
    if (s.key.starts_with("glyph-")) rows[s.y].push_back(&s);
  }
  std::vector<StyledLine> lines;
  for (auto& [y, row] : rows) {
    std::ranges::sort(row, {}, &travune::Sprite::x);
    StyledLine line{row.front()->x, y, ""};
    std::int32_t next = line.x;
    for (travune::Sprite const* s : row) {
      for (; next < s->x; next += 8) line.text += ' ';
      const auto found = looks.find(Look{s->sheet, s->tile, s->palette});
      line.text += found != looks.end() ? found->second : "?";
      next = s->x + 8;
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace vastrel::test
