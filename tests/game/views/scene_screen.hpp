#pragma once

// The text and arrows of an added screen's scene read back as the 20 x 18
// cells of the screen, so a test states a whole layout at a glance: a plain
// glyph shows as its character, a dimmed one in upper case, an arrow as
// <, >, ^ or v. Other sprites (pieces) are not drawn.

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/render/frame.hpp"
#include "game/views/frame_primitives.hpp"
#include "game/views/game_textures.hpp"
#include "game/views/text_layout.hpp"

namespace vastrel::test {

inline constexpr std::size_t kSceneColumns = 20;
inline constexpr std::size_t kSceneRows = 18;

inline std::vector<travune::Sprite> layerSprites(travune::Layer const& layer) {
  const auto& span = std::get<travune::SpriteSpan>(layer.content).sprites;
  return {span.begin(), span.end()};
}

// The character a glyph sprite draws in the palette, or 0 for a sprite that
// is no glyph; dimmed letters come back in upper case.
inline char glyphCharacter(travune::Sprite const& sprite, render::GameTextures const& textures,
                           std::uint8_t paletteId) {
  if (sprite.key.rfind("glyph-", 0) != 0) return 0;
  static constexpr std::string_view kCharacters = "0123456789abcdefghijklmnopqrstuvwxyz.-";
  for (char c : kCharacters) {
    const std::vector<travune::Sprite> plain =
        render::layoutPlainText(std::string_view(&c, 1), 0, 0, 8, textures, paletteId);
    const std::vector<travune::Sprite> dimmed =
        render::layoutDimmedText(std::string_view(&c, 1), 0, 0, 8, textures, paletteId);
    auto same = [&](travune::Sprite const& s) {
      return s.sheet == sprite.sheet && s.tile == sprite.tile && s.palette == sprite.palette;
    };
    if (same(plain.front())) return c;
    if (same(dimmed.front())) return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return '?';
}

// The way an arrow sprite points, or 0 for a sprite that is no arrow.
inline char arrowCharacter(travune::Sprite const& sprite, render::GameTextures const& textures,
                           std::uint8_t paletteId) {
  const travune::Sprite arrow =
      render::makeArrowSprite("a", 0, 0, render::arrow::kRight, 0, textures, paletteId).front();
  if (sprite.sheet != arrow.sheet || sprite.tile != arrow.tile || sprite.palette != arrow.palette) {
    return 0;
  }
  if (sprite.quarterTurns == 3) return '^';
  if (sprite.quarterTurns == 1) return 'v';
  return sprite.flipX != 0 ? '<' : '>';
}

// The screen the sprites show; a glyph or arrow off the cell grid, or two
// of them in one cell, fail the test.
inline std::vector<std::string> sceneText(std::span<const travune::Sprite> sprites,
                                          render::GameTextures const& textures,
                                          std::uint8_t paletteId) {
  std::vector<std::string> rows(kSceneRows, std::string(kSceneColumns, ' '));
  for (travune::Sprite const& s : sprites) {
    char c = glyphCharacter(s, textures, paletteId);
    if (c == 0) c = arrowCharacter(s, textures, paletteId);
    if (c == 0) continue;
    if (s.x % 8 != 0 || s.y % 8 != 0 || s.x < 0 || s.y < 0 ||
        s.x / 8 >= static_cast<int>(kSceneColumns) || s.y / 8 >= static_cast<int>(kSceneRows)) {
      ADD_FAILURE() << s.key << " lies off the cell grid at (" << s.x << ", " << s.y << ")";
      continue;
    }
    char& cell = rows[static_cast<std::size_t>(s.y / 8)][static_cast<std::size_t>(s.x / 8)];
    if (cell != ' ') ADD_FAILURE() << s.key << " covers another sprite";
    cell = c;
  }
  return rows;
}

// A 20-column row holding the text from the column on.
inline std::string cells(std::size_t column, std::string_view text) {
  std::string row(kSceneColumns, ' ');
  row.replace(column, text.size(), text);
  return row.substr(0, kSceneColumns);
}

// An 18-row screen, blank but for the rows given, each a 20-column row.
inline std::vector<std::string> sceneScreen(
    std::initializer_list<std::pair<std::size_t, std::string>> rows) {
  std::vector<std::string> result(kSceneRows, std::string(kSceneColumns, ' '));
  for (auto const& [row, text] : rows) result[row] = text;
  return result;
}

// Two rows of text merged, the second's characters over the first's blanks.
inline std::string overlay(std::string a, std::string_view b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (b[i] != ' ') a[i] = b[i];
  }
  return a;
}

}  // namespace vastrel::test
