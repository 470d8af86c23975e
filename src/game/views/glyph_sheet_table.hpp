#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vastrel::render {

// The built-in sheet of four glyphs the extracted font lacks: 0 an asterisk,
// 1 a colon, 2 an opening and 3 a closing parenthesis, side by side.
inline constexpr std::int32_t kGlyphSheetWidth = 32;
inline constexpr std::int32_t kGlyphSheetHeight = 8;

// Cell indices of the glyph sheet.
inline constexpr std::uint16_t kAsteriskGlyph = 0;
inline constexpr std::uint16_t kColonGlyph = 1;
inline constexpr std::uint16_t kOpeningParenthesisGlyph = 2;
inline constexpr std::uint16_t kClosingParenthesisGlyph = 3;

namespace detail {

// '#' is ink (index 0), '.' paper (index 1); one pixel row of the four glyphs
// per line, top row first.
// clang-format off
inline constexpr std::array<std::string_view, kGlyphSheetHeight> kGlyphRows{
    "........" "........" "....##.." "..##....",
    "...#...." "........" "...##..." "...##...",
    ".#.#.#.." "...##..." "..##...." "....##..",
    "..###..." "...##..." "..##...." "....##..",
    ".#.#.#.." "........" "..##...." "....##..",
    "...#...." "...##..." "...##..." "...##...",
    "........" "...##..." "....##.." "..##....",
    "........" "........" "........" "........",
};
// clang-format on

}  // namespace detail

inline constexpr std::size_t kGlyphSheetPixelCount = kGlyphSheetWidth * kGlyphSheetHeight;

// The glyph sheet as palette-index bytes, row by row.
inline constexpr std::array<std::uint8_t, kGlyphSheetPixelCount> kGlyphSheetPixels = [] {
  std::array<std::uint8_t, kGlyphSheetPixelCount> pixels{};
  for (std::size_t row = 0; row < detail::kGlyphRows.size(); ++row) {
    for (std::size_t column = 0; column < kGlyphSheetWidth; ++column) {
      pixels[row * kGlyphSheetWidth + column] = detail::kGlyphRows[row][column] == '#' ? 0 : 1;
    }
  }
  return pixels;
}();

}  // namespace vastrel::render
