/*
 * Turns strings into 8 x 8 glyph sprites and breaks long strings into lines. layoutText looks each
 * byte up in kTextGlyphs, takes a font glyph's sheet and cell from objTileRef and an extra glyph's
 * from the glyph sheet, and gives every sprite the one palette that stylePalette picks for the
 * style; the three wrappers only fix that style.
 */
#include "game/views/text_layout.hpp"

#include <fmt/format.h>

#include <utility>

#include "game/views/text_glyphs_table.hpp"
#include "game/views/tile_refs.hpp"

namespace vastrel::render {
namespace {

// A value outside the three enumerators falls to default, the unselected kFontSprite entry.
travune::PaletteId stylePalette(ShadePaletteSet const& set, TextStyle style) {
  switch (style) {
    case TextStyle::dimmed:
      return set[shade_entry::kDimmedText];
    case TextStyle::selected:
      return set[shade_entry::kSelectedText];
    case TextStyle::unselected:
    default:
      return set[shade_entry::kFontSprite];
  }
}

}  // namespace

std::vector<std::string_view> wrapText(std::string_view text, std::size_t width) {
  std::vector<std::string_view> lines;
  if (text.empty()) return lines;
  if (width == 0 || width >= text.size()) {
    lines.push_back(text);
    return lines;
  }
  std::size_t p = 0;
  // The loop repeats only while more than width characters remain after p, which is what keeps p +
  // width inside the text on each pass.
  while (true) {
    // Break at the last space among the next `width` characters after p
    // (p + width lies inside the text here); with none, cut the word there.
    std::size_t breakAt = p + width;
    // s starts one past a full line, so a space there breaks at exactly width, and s stops before
    // p, so no line is empty. Example: "ab cd ef" at width 4 gives "ab", "cd", "ef".
    for (std::size_t s = p + width; s > p; --s) {
      if (text[s] == ' ') {
        breakAt = s;
        break;
      }
    }
    lines.push_back(text.substr(p, breakAt - p));
    p = breakAt;
    if (text[p] == ' ') {
      ++p;
      // A consumed final space ends the text without adding an empty line.
      if (p == text.size()) break;
    }
    if (text.size() - p <= width) {
      lines.push_back(text.substr(p));
      break;
    }
  }
  return lines;
}

std::vector<travune::Sprite> layoutText(std::string_view text, std::int32_t x, std::int32_t y,
                                        std::int32_t advance, GameTextures const& textures,
                                        std::uint8_t paletteId, TextStyle style) {
  std::vector<travune::Sprite> sprites;
  sprites.reserve(text.size());
  if (text.empty()) return sprites;
  const travune::PaletteId palette = stylePalette(shadePaletteSetFor(textures, paletteId), style);
  std::int32_t glyphX = x;
  for (char c : text) {
    // The unsigned char cast keeps bytes above 127 inside 0 to 255.
    const TextGlyph glyph = kTextGlyphs[static_cast<unsigned char>(c)];
    if (glyph.source != GlyphSource::none) {
      travune::Sprite sprite;
      sprite.key = fmt::format("glyph-{}-{}", glyphX, y);
      sprite.x = glyphX;
      sprite.y = y;
      sprite.z = kGlyphZ;
      sprite.width = 8;
      sprite.height = 8;
      if (glyph.source == GlyphSource::font) {
        // Font codes here are at most 37, inside the font range of any non-sprite tile set, so
        // this lands on the font sheet; only sheet and cell are kept, the palette being the
        // style's.
        const TileRef tile = objTileRef(static_cast<std::uint8_t>(glyph.index), kGameplayTileSet, 0,
                                        textures, paletteId);
        sprite.sheet = tile.sheet;
        sprite.tile = tile.tile;
      } else {
        sprite.sheet = textures.glyphSheet;
        sprite.tile = glyph.index;
      }
      sprite.palette = palette;
      sprites.push_back(std::move(sprite));
    }
    // Every byte advances, drawn or not: a space leaves one advance of gap.
    glyphX += advance;
  }
  return sprites;
}

std::vector<travune::Sprite> layoutPlainText(std::string_view text, std::int32_t x, std::int32_t y,
                                             std::int32_t advance, GameTextures const& textures,
                                             std::uint8_t paletteId) {
  return layoutText(text, x, y, advance, textures, paletteId, TextStyle::unselected);
}

std::vector<travune::Sprite> layoutDimmedText(std::string_view text, std::int32_t x, std::int32_t y,
                                              std::int32_t advance, GameTextures const& textures,
                                              std::uint8_t paletteId) {
  return layoutText(text, x, y, advance, textures, paletteId, TextStyle::dimmed);
}

std::vector<travune::Sprite> layoutSelectedText(std::string_view text, std::int32_t x,
                                                std::int32_t y, std::int32_t advance,
                                                GameTextures const& textures,
                                                std::uint8_t paletteId) {
  return layoutText(text, x, y, advance, textures, paletteId, TextStyle::selected);
}

}  // namespace vastrel::render
