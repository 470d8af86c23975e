#pragma once

// Text laid out as glyph sprites, read back as the characters it shows, so
// a test can say what stands where on an added screen.

#include <algorithm>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/render/frame.hpp"
#include "game/views/game_textures.hpp"
#include "game/views/text_layout.hpp"

namespace vastrel::test {

// One line of text: where its first glyph stands and what it reads, with a
// space for every 8 pixels without a glyph.
struct SpriteLine {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::string text;

  friend bool operator==(SpriteLine const&, SpriteLine const&) = default;
};

inline void PrintTo(SpriteLine const& line, std::ostream* os) {
  *os << "\"" << line.text << "\" at (" << line.x << ", " << line.y << ")";
}

// The lines of the glyph sprites ("glyph-" keys) of a list, top to bottom,
// each read left to right. A glyph that is no plain character of the font
// or glyph sheets reads as '?'.
inline std::vector<SpriteLine> spriteLines(std::span<const travune::Sprite> sprites,
                                           render::GameTextures const& textures,
                                           std::uint8_t paletteId) {
  static constexpr std::string_view kChars = "0123456789abcdefghijklmnopqrstuvwxyz.-*:()";
  std::map<std::pair<std::uint16_t, std::uint16_t>, char> glyphs;
  for (char c : kChars) {
    auto const laid = render::layoutPlainText(std::string(1, c), 0, 0, 8, textures, paletteId);
    if (!laid.empty()) glyphs.emplace(std::pair{laid[0].sheet, laid[0].tile}, c);
  }
  std::map<std::int32_t, std::vector<travune::Sprite const*>> rows;
  for (travune::Sprite const& s : sprites) {
    if (s.key.starts_with("glyph-")) rows[s.y].push_back(&s);
  }
  std::vector<SpriteLine> lines;
  for (auto& [y, row] : rows) {
    std::ranges::sort(row, {}, &travune::Sprite::x);
    SpriteLine line{row.front()->x, y, ""};
    for (travune::Sprite const* s : row) {
      const auto column = static_cast<std::size_t>((s->x - line.x) / 8);
      if (line.text.size() < column) line.text.resize(column, ' ');
      const auto found = glyphs.find({s->sheet, s->tile});
      line.text += found != glyphs.end() ? found->second : '?';
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace vastrel::test
