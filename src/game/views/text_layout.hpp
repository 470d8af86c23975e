#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/render/frame.hpp"
#include "game/views/game_textures.hpp"

namespace vastrel::render {

// Which colours of the current palette a text is drawn in. A byte of any
// other value is drawn as unselected.
enum class TextStyle : std::uint8_t {
  unselected = 0,  // c0
  dimmed = 1,      // c2
  selected = 2,    // c1
};

// The depth of every glyph among the sprites of its layer.
inline constexpr std::int32_t kGlyphZ = 20;

// Breaks a text into lines of at most `width` characters, breaking at the
// last space that fits and consuming that one space; a word longer than the
// width is cut. A text that fits is one line, untouched. The lines are views
// into `text`, which must outlive them. A width of 0 gives the whole text as
// one line.
std::vector<std::string_view> wrapText(std::string_view text, std::size_t width);

// One 8 x 8 sprite per drawable byte of a one-line text, the n-th byte at
// x + n x advance, keyed "glyph-<x>-<y>" by its position. Digits, letters
// of either case, '.' and '-' come from the font sheet; '*', ':', '(' and
// ')' from the glyph sheet; any other byte (a space, a byte of a multi-byte
// character) draws nothing and still takes its advance. Two texts laid at
// the same position give equal keys, so a frame must never hold both.
std::vector<travune::Sprite> layoutText(std::string_view text, std::int32_t x, std::int32_t y,
                                        std::int32_t advance, GameTextures const& textures,
                                        std::uint8_t paletteId, TextStyle style);

std::vector<travune::Sprite> layoutPlainText(std::string_view text, std::int32_t x, std::int32_t y,
                                             std::int32_t advance, GameTextures const& textures,
                                             std::uint8_t paletteId);
std::vector<travune::Sprite> layoutDimmedText(std::string_view text, std::int32_t x, std::int32_t y,
                                              std::int32_t advance, GameTextures const& textures,
                                              std::uint8_t paletteId);
std::vector<travune::Sprite> layoutSelectedText(std::string_view text, std::int32_t x,
                                                std::int32_t y, std::int32_t advance,
                                                GameTextures const& textures,
                                                std::uint8_t paletteId);

}  // namespace vastrel::render
