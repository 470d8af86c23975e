/*
 * Checks the three tile-code resolvers against the labelled textures. resolve sends each table row
 * to bgTileRef, objTileRef or altTileRef by its Resolver tag, and the test compares the TileRef it
 * gets with the row's expected sheet, cell and palette. A second test runs every code through tile
 * sets 3, 7 and 255 and requires each result to match tile set 1.
 */
#include "game/views/tile_refs.hpp"

#include <gtest/gtest.h>

#include "views_fixtures.hpp"

namespace vastrel::render {
namespace {

// Chooses which resolver a case calls; only obj passes the paletteSelect field, and the other two
// ignore it.
enum class Resolver { bg, obj, alt };

struct ResolverCase {
  Resolver resolver;
  std::uint8_t code;
  std::uint8_t tileSet;
  std::uint8_t paletteSelect;
  std::uint8_t paletteId;
  std::uint16_t sheet;  // 10 font, 11 title, 12 gameplay, 13 sprite
  std::uint16_t tile;
  travune::PaletteId palette;
};

constexpr std::uint16_t F = 10, T = 11, G = 12, S = 13;

TileRef resolve(ResolverCase const& c, GameTextures const& textures) {
  switch (c.resolver) {
    case Resolver::bg:
      return bgTileRef(c.code, c.tileSet, textures, c.paletteId);
    case Resolver::obj:
      return objTileRef(c.code, c.tileSet, c.paletteSelect, textures, c.paletteId);
    case Resolver::alt:
      return altTileRef(c.code, c.tileSet, textures, c.paletteId);
  }
  // Reached only for a Resolver value outside the three enumerators; it keeps every path of the
  // function returning a TileRef.
  return {};
}

TEST(TileRefs, TileCodesResolveToASheetACellAndAPaletteEntry) {
  const GameTextures textures = test::labelledTextures();
  using enum Resolver;
  // The expected palettes follow one pattern. Id 0 gives 1000 plus an entry: 0 bg font, 1 bg, 3
  // obj font, 4 obj, 5 obj with a nonzero select, 6 alt font, 7 alt. Ids up to 79 add ten per id,
  // so id 5 on entry 1 is 1051. Ids 80 and 81 move to 2000 and 3000, and any other id, such as 82
  // or 255, reads as 79 (255 on obj font gives 1793).
  const ResolverCase cases[] = {
      // The blank code and the fallback cell.
      {bg, 47, 0, 0, 0, T, 8, 1001},
      {bg, 47, 1, 0, 0, T, 8, 1001},
      {bg, 47, 2, 0, 0, S, 47, 1001},
      // The ends of each sheet.
      {bg, 39, 0, 0, 0, T, 0, 1001},
      {bg, 157, 0, 0, 0, T, 118, 1001},
      {bg, 158, 0, 0, 0, T, 8, 1001},
      {bg, 255, 0, 0, 0, T, 8, 1001},
      {bg, 39, 1, 0, 0, T, 0, 1001},
      {bg, 48, 1, 0, 0, G, 0, 1001},
      {bg, 244, 1, 0, 0, G, 196, 1001},
      {bg, 245, 1, 0, 0, T, 8, 1001},
      {bg, 0, 2, 0, 0, S, 0, 1001},
      {bg, 206, 2, 0, 0, S, 206, 1001},
      {bg, 207, 2, 0, 0, T, 8, 1001},
      {obj, 207, 2, 0, 0, T, 8, 1004},
      {alt, 207, 2, 0, 0, T, 8, 1007},
      // Font codes take the font entry, except in the sprite tile set.
      {bg, 0, 0, 0, 0, F, 0, 1000},
      {bg, 38, 0, 0, 0, F, 38, 1000},
      {bg, 38, 1, 0, 0, F, 38, 1000},
      {bg, 38, 2, 0, 0, S, 38, 1001},
      {obj, 38, 1, 0, 0, F, 38, 1003},
      {obj, 38, 1, 1, 0, F, 38, 1003},
      {obj, 38, 2, 0, 0, S, 38, 1004},
      {alt, 5, 0, 0, 0, F, 5, 1006},
      // Object palettes and the pale drawing.
      {obj, 100, 1, 0, 0, G, 52, 1004},
      {obj, 100, 1, 1, 0, G, 52, 1005},
      {obj, 100, 1, 7, 0, G, 52, 1005},
      {alt, 100, 1, 0, 0, G, 52, 1007},
      {obj, 88, 0, 0, 0, T, 49, 1004},
      // Palette ids choose the set.
      {bg, 100, 1, 0, 5, G, 52, 1051},
      {bg, 100, 1, 0, 79, G, 52, 1791},
      {bg, 100, 1, 0, 80, G, 52, 2001},
      {bg, 100, 1, 0, 81, G, 52, 3001},
      {bg, 100, 1, 0, 82, G, 52, 1791},
      {obj, 10, 0, 0, 255, F, 10, 1793},
  };
  for (ResolverCase const& c : cases) {
    EXPECT_EQ(resolve(c, textures), (TileRef{c.sheet, c.tile, c.palette}))
        << "resolver " << static_cast<int>(c.resolver) << ", code " << int(c.code) << ", tile set "
        << int(c.tileSet) << ", select " << int(c.paletteSelect) << ", palette id "
        << int(c.paletteId);
  }
}

TEST(TileRefs, EveryTileSetOtherThanTitleAndSpriteIsTheGameplaySet) {
  const GameTextures textures = test::labelledTextures();
  // Covers all 256 codes, so a difference at any single code shows up.
  for (int code = 0; code < 256; ++code) {
    const auto c = static_cast<std::uint8_t>(code);
    for (std::uint8_t kind : {3, 7, 255}) {
      EXPECT_EQ(bgTileRef(c, kind, textures, 0), bgTileRef(c, 1, textures, 0)) << code;
      EXPECT_EQ(objTileRef(c, kind, 1, textures, 0), objTileRef(c, 1, 1, textures, 0)) << code;
      EXPECT_EQ(altTileRef(c, kind, textures, 0), altTileRef(c, 1, textures, 0)) << code;
    }
  }
}

}  // namespace
}  // namespace vastrel::render
