/*
 * Maps the hosted game's tile codes to a sheet, a cell and a palette. resolveCode picks sheet and
 * cell from code and tile set and flags font cells; withEntry then takes one shade-palette entry
 * for font cells and another for the rest, and the three public functions differ only in which two
 * entries they pass.
 */
#include "game/views/tile_refs.hpp"

namespace vastrel::render {
namespace {

// Outside the sprite set, codes 0 to 38 are font cells; the title set maps 39 to 157 onto title
// cells 0 to 118, the gameplay set maps 39 to 47 onto title cells 0 to 8 and 48 to 244 onto
// gameplay cells 0 to 196.
constexpr std::uint8_t kLastSpriteCode = 206;  // the sprite sheet's 207 tiles
constexpr std::uint8_t kLastFontCode = 38;     // the font's 39 tiles
constexpr std::uint8_t kFirstTitleCode = 39;
constexpr std::uint16_t kTitleTiles = 119;
constexpr std::uint8_t kFirstGameplayCode = 48;
constexpr std::uint8_t kLastGameplayCode = 244;  // the gameplay sheet's 197 tiles

// The sheet and cell of a code, and whether it is a 1-bit font cell.
struct ResolvedCode {
  std::uint16_t sheet = 0;
  std::uint16_t tile = 0;
  bool font = false;
};

ResolvedCode resolveCode(std::uint8_t code, std::uint8_t tileSet, GameTextures const& textures) {
  const ResolvedCode blank{textures.titleSheet, kBlankTitleCell, false};
  // The sprite set has no font cells: codes 0 to 206 are sprite cells as they are.
  if (tileSet == kSpriteTileSet) {
    return code <= kLastSpriteCode ? ResolvedCode{textures.spriteSheet, code, false} : blank;
  }
  if (code <= kLastFontCode) return {textures.fontSheet, code, true};
  if (tileSet == kTitleTileSet) {
    // code is above 38 here, so the subtraction cannot wrap; code 160 gives cell 121, past the
    // 119, and falls back to blank.
    const auto cell = static_cast<std::uint16_t>(code - kFirstTitleCode);
    return cell < kTitleTiles ? ResolvedCode{textures.titleSheet, cell, false} : blank;
  }
  if (code < kFirstGameplayCode) {
    return {textures.titleSheet, static_cast<std::uint16_t>(code - kFirstTitleCode), false};
  }
  // Example: code 123 gives gameplay cell 75.
  if (code <= kLastGameplayCode) {
    return {textures.gameplaySheet, static_cast<std::uint16_t>(code - kFirstGameplayCode), false};
  }
  return blank;
}

TileRef withEntry(ResolvedCode const& resolved, ShadePaletteSet const& set, std::size_t fontEntry,
                  std::size_t entry) {
  return {resolved.sheet, resolved.tile, set[resolved.font ? fontEntry : entry]};
}

}  // namespace

TileRef bgTileRef(std::uint8_t code, std::uint8_t tileSet, GameTextures const& textures,
                  std::uint8_t paletteId) {
  return withEntry(resolveCode(code, tileSet, textures), shadePaletteSetFor(textures, paletteId),
                   shade_entry::kFontCell, shade_entry::kCell);
}

TileRef objTileRef(std::uint8_t code, std::uint8_t tileSet, std::uint8_t paletteSelect,
                   GameTextures const& textures, std::uint8_t paletteId) {
  return withEntry(resolveCode(code, tileSet, textures), shadePaletteSetFor(textures, paletteId),
                   shade_entry::kFontSprite,
                   paletteSelect != 0 ? shade_entry::kSpriteAlt : shade_entry::kSprite);
}

TileRef altTileRef(std::uint8_t code, std::uint8_t tileSet, GameTextures const& textures,
                   std::uint8_t paletteId) {
  return withEntry(resolveCode(code, tileSet, textures), shadePaletteSetFor(textures, paletteId),
                   shade_entry::kDimmedText, shade_entry::kPaleCell);
}

}  // namespace vastrel::render
