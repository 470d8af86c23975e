#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "game/views/glyph_sheet_table.hpp"

namespace vastrel::render {

// Where the glyph of one byte of a text comes from.
enum class GlyphSource : std::uint8_t {
  none,   // nothing is drawn; the byte still takes its advance
  font,   // the hosted game's font, by tile code
  extra,  // the built-in glyph sheet, by cell
};

struct TextGlyph {
  GlyphSource source = GlyphSource::none;
  std::uint16_t index = 0;  // the font's tile code or the glyph sheet's cell
};

namespace detail {

constexpr std::uint8_t kFirstLetterCode = 10;
constexpr std::uint8_t kFullStopCode = 36;
constexpr std::uint8_t kHyphenCode = 37;

constexpr std::array<TextGlyph, 256> makeTextGlyphs() {
  std::array<TextGlyph, 256> glyphs{};
  for (std::uint8_t d = 0; d < 10; ++d) glyphs['0' + d] = {GlyphSource::font, d};
  for (std::uint8_t l = 0; l < 26; ++l) {
    // Capitals draw as the lower-case letters: the font has only one case.
    glyphs['a' + l] = {GlyphSource::font, static_cast<std::uint16_t>(kFirstLetterCode + l)};
    glyphs['A' + l] = {GlyphSource::font, static_cast<std::uint16_t>(kFirstLetterCode + l)};
  }
  glyphs['.'] = {GlyphSource::font, kFullStopCode};
  glyphs['-'] = {GlyphSource::font, kHyphenCode};
  glyphs['*'] = {GlyphSource::extra, kAsteriskGlyph};
  glyphs[':'] = {GlyphSource::extra, kColonGlyph};
  glyphs['('] = {GlyphSource::extra, kOpeningParenthesisGlyph};
  glyphs[')'] = {GlyphSource::extra, kClosingParenthesisGlyph};
  return glyphs;
}

}  // namespace detail

// The glyph of every byte value a text can hold.
inline constexpr std::array<TextGlyph, 256> kTextGlyphs = detail::makeTextGlyphs();

}  // namespace vastrel::render
