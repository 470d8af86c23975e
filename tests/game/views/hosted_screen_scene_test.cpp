/*
 * Checks the hosted-screen scene builders, which turn a game context's tile maps and OAM entries
 * into tile cells, sprites and layers. The fixture owns a GameContext and the labelled test
 * textures. Each test writes maps, entries or origins into the context, then runs
 * buildBackgroundCells, buildOamSprites or oamEntrySprite over it. Expected sheets, tiles and
 * palettes are compared as TileRef triples, and sprite keys as exact strings. The last tests cover
 * the two layer helpers and the achievement-notice state check.
 */
#include "game/views/hosted_screen_scene.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "game/views/tile_refs.hpp"
#include "views_fixtures.hpp"

namespace vastrel::render {
namespace {

class HostedScreenScene : public testing::Test {
 protected:
  // Gives write access to one OAM entry in the context; the tests use indices 0 to 39.
  OamEntry& entry(std::size_t i) { return ctx->oamEntries[i]; }

  // Builds sprites for the context's entries into a fresh vector. This helper takes the key number
  // first, while buildOamSprites takes the tile set before it; the defaults are key 0, tile set 1
  // and palette id 0.
  std::vector<travune::Sprite> sprites(std::uint16_t keyNumber = 0, std::uint8_t tileSet = 1,
                                       std::uint8_t paletteId = 0) {
    std::vector<travune::Sprite> out;
    buildOamSprites(ctx->oamEntries, ctx->oamOrigins, tileSet, keyNumber, textures, out, paletteId);
    return out;
  }

  // The fixture is made anew for each test, so nothing one test writes into the context reaches
  // another.
  std::unique_ptr<systems::GameContext> ctx = std::make_unique<systems::GameContext>();
  GameTextures textures = test::labelledTextures();
};

TEST_F(HostedScreenScene, TheBackgroundIsTheTopLeftOfTheShownMap) {
  for (std::size_t row = 0; row < 32; ++row) {
    for (std::size_t column = 0; column < 32; ++column) {
      // Map 0 holds 48 + row + column and map 1 holds 100 + row, so every cell's expected tile is
      // known: row 3, column 5 holds 56 in map 0 and 103 in map 1.
      ctx->tileMaps[0][tileIndex(row, column)] = static_cast<std::uint8_t>(48 + row + column);
      ctx->tileMaps[1][tileIndex(row, column)] = static_cast<std::uint8_t>(100 + row);
    }
  }
  ctx->tileSet = 1;
  std::vector<travune::TileCell> cells(7);  // resized to the screen
  struct Case {
    std::uint8_t shownMap;
    std::uint8_t mapShown;
  };
  // On the gameplay tile set, code 48 on is the gameplay sheet's (12) tile
  // code - 48; palette 80 is the custom set, whose cell entry is 2001.
  const auto expectedTile = [](std::uint8_t map, std::size_t row, std::size_t column) {
    // Taking 48 off the stored codes, map 0's 48 + row + column becomes row + column and map 1's
    // 100 + row becomes 52 + row, so row 3 of map 1 gives tile 55.
    const auto tile = static_cast<std::uint16_t>(map == 0 ? row + column : 52 + row);
    return TileRef{12, tile, 2001};
  };
  // Only shownMap 1 selects map 1; the values 0, 2 and 255 all fall back to map 0.
  for (Case const& c : {Case{0, 0}, Case{1, 1}, Case{2, 0}, Case{255, 0}}) {
    ctx->shownMap = c.shownMap;
    buildBackgroundCells(*ctx, textures, cells, 80);
    // The vector went in with 7 cells and comes out with 360, so the builder resizes it to the 20
    // x 18 screen rather than relying on its size.
    ASSERT_EQ(cells.size(), 360u);
    // Only the top-left 18 rows by 20 columns of the 32 x 32 map are compared.
    for (std::size_t row = 0; row < 18; ++row) {
      for (std::size_t column = 0; column < 20; ++column) {
        const TileRef expected = expectedTile(c.mapShown, row, column);
        travune::TileCell const& cell = cells[row * 20 + column];
        ASSERT_EQ((TileRef{cell.sheet, cell.tile, cell.palette}), expected)
            << "shown map " << int(c.shownMap) << " at " << row << ", " << column;
        // Background cells are never flipped or turned.
        ASSERT_EQ(cell.flipX + cell.flipY + cell.quarterTurns, 0);
      }
    }
  }
}

TEST_F(HostedScreenScene, OnlyEntriesThatCanShowBecomeSprites) {
  struct Case {
    std::uint8_t x, y;
    bool visible;
    std::int32_t spriteX, spriteY;
  };
  // An entry is stored as {y, x, tile, ...}, and its sprite sits at x - 8, y - 16. So x 1 and y 9
  // give (-7, -7): a sprite partly off the top-left still counts. The values x 0, x 168, y 8, y
  // 160 and y 255 produce no sprite.
  const Case cases[] = {
      {0, 80, false, 0, 0},       {168, 80, false, 0, 0}, {80, 8, false, 0, 0},
      {80, 160, false, 0, 0},     {80, 255, false, 0, 0}, {1, 9, true, -7, -7},
      {167, 159, true, 159, 143}, {8, 16, true, 0, 0},
  };
  for (Case const& c : cases) {
    entry(3) = {c.y, c.x, 100, 0, 0, 0, 0};
    const std::vector<travune::Sprite> built = sprites();
    ASSERT_EQ(built.size(), c.visible ? 1u : 0u) << "x " << int(c.x) << ", y " << int(c.y);
    if (!c.visible) continue;
    EXPECT_EQ(built[0].x, c.spriteX);
    EXPECT_EQ(built[0].y, c.spriteY);
  }
}

TEST_F(HostedScreenScene, ASpriteCarriesItsEntrysTileFlipsAndPalette) {
  // On tile set 1, tile 100 lands on sheet 12 as tile 52 (100 - 48), the same mapping as the
  // background. Tile 20 is below 48, so it stays tile 20, on sheet 10.
  entry(0) = {50, 60, 100, 0x80, 1, 0, 0};
  entry(1) = {50, 70, 100, 0, 0, 1, 1};
  entry(2) = {50, 80, 20, 0, 0, 0, 1};
  // Key number 9, tile set 1 and palette id 81. The three entries differ in their later fields,
  // which give palettes 3004, 3005 and 3003, a vertical flip on the first sprite and a horizontal
  // flip on the second.
  const std::vector<travune::Sprite> built = sprites(9, 1, 81);
  ASSERT_EQ(built.size(), 3u);
  const auto tileOf = [](travune::Sprite const& s) { return TileRef{s.sheet, s.tile, s.palette}; };
  EXPECT_EQ(tileOf(built[0]), (TileRef{12, 52, 3004}));
  EXPECT_EQ(tileOf(built[1]), (TileRef{12, 52, 3005}));
  EXPECT_EQ(tileOf(built[2]), (TileRef{10, 20, 3003}));
  EXPECT_EQ(built[0].flipY, 1);
  EXPECT_EQ(built[0].flipX, 0);
  EXPECT_EQ(built[1].flipX, 1);
  EXPECT_EQ(built[1].flipY, 0);
  for (travune::Sprite const& sprite : built) {
    EXPECT_EQ(sprite.width, 8);
    EXPECT_EQ(sprite.height, 8);
    EXPECT_EQ(sprite.alpha, 1.0f);
    EXPECT_EQ(sprite.quarterTurns, 0);
    EXPECT_EQ(sprite.transform, travune::kIdentityMat3);
  }
  // The sprite tile set reaches the sprite sheet.
  EXPECT_EQ(tileOf(sprites(9, 2, 0)[2]), (TileRef{13, 20, 1005}));
}

TEST_F(HostedScreenScene, WithEveryEntryShownTheLowerEntriesAreDrawnAbove) {
  // Forty entries sit at y 100 and at x 8, 12, up to 164. All of them are visible, so every entry
  // becomes a sprite.
  for (std::size_t i = 0; i < 40; ++i) entry(i) = {100, static_cast<std::uint8_t>(8 + 4 * i), 50};
  std::vector<travune::Sprite> built;
  // Reserving only 2 shows that the builder grows the caller's vector past its capacity.
  built.reserve(2);
  buildOamSprites(ctx->oamEntries, ctx->oamOrigins, 1, 0, textures, built, 0);
  ASSERT_EQ(built.size(), 40u);
  for (std::size_t i = 0; i < 40; ++i) {
    // Depth runs 39 - i, so entry 0 gets z 39 and draws above entry 39 at z 0. The x value is 4i
    // once the 8-pixel offset comes off.
    EXPECT_EQ(built[i].z, static_cast<std::int32_t>(39 - i));
    EXPECT_EQ(built[i].x, static_cast<std::int32_t>(4 * i));
    EXPECT_EQ(built[i].key, "oam" + std::to_string(i) + "#0");
  }
  // Rebuilt: the old sprites go.
  entry(5).y = 255;
  // The same vector is reused. A count of 39, not 79, shows that the builder replaces the old
  // contents instead of appending to them.
  buildOamSprites(ctx->oamEntries, ctx->oamOrigins, 1, 0, textures, built, 0);
  EXPECT_EQ(built.size(), 39u);
}

TEST_F(HostedScreenScene, KeysSayWhereASpriteCameFromAndEndWithTheKeyNumber) {
  entry(0) = {40, 40, 60};
  entry(5) = {40, 48, 60};
  // An origin whose first field is 1 is traced, and its key is 's' followed by the next three
  // fields, here 0.12.3. Entry 5's origin starts with 0, so it keeps the 'oam5' key.
  ctx->oamOrigins[0] = {1, 0, 12, 3};
  ctx->oamOrigins[5] = {0, 2, 7, 1};  // not traced: the rest is not read
  std::vector<std::string> keys;
  for (travune::Sprite const& s : sprites(407)) keys.push_back(s.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"s0.12.3#407", "oam5#407"}));

  // The key helpers build the same strings directly, with the key number last, after '#'.
  EXPECT_EQ(objectSpriteKey(15, 93, 27, 65535), "s15.93.27#65535");
  EXPECT_EQ(oamSpriteKey(39, 0), "oam39#0");
  EXPECT_EQ(keyNumberSuffix(10), "#10");
}

TEST_F(HostedScreenScene, OneEntrysSpriteCanBeForcedOffScreen) {
  entry(4) = {255, 30, 60};
  ctx->oamOrigins[4] = {1, 0, 4, 2};
  // Entry 4 at y 255 is hidden, so without force nothing comes back. When forced, it is built at y
  // 239 and x 22 (255 - 16 and 30 - 8), at depth 35 (39 - 4), and it keeps the key of its traced
  // origin.
  EXPECT_FALSE(oamEntrySprite(ctx->oamEntries, ctx->oamOrigins, 4, 1, 3, textures, 0, false));
  const auto forced = oamEntrySprite(ctx->oamEntries, ctx->oamOrigins, 4, 1, 3, textures, 0, true);
  ASSERT_TRUE(forced);
  EXPECT_EQ(forced->y, 239);
  EXPECT_EQ(forced->x, 22);
  EXPECT_EQ(forced->z, 35);
  EXPECT_EQ(forced->key, "s0.4.2#3");
  // Forcing does not reach past the last entry: index 40 still yields nothing.
  EXPECT_FALSE(oamEntrySprite(ctx->oamEntries, ctx->oamOrigins, 40, 1, 3, textures, 0, true));

  entry(6) = {30, 30, 60};
  const auto shown = oamEntrySprite(ctx->oamEntries, ctx->oamOrigins, 6, 1, 3, textures, 0, false);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->key, "oam6#3");
}

TEST_F(HostedScreenScene, TheTwoLayersPointAtTheCallersLists) {
  std::vector<travune::TileCell> cells(360);
  std::vector<travune::Sprite> list(2);
  // Both layers borrow the caller's vectors, since the grid's and the span's data pointers equal
  // those of cells and list. The vectors must therefore outlive the layers.
  const travune::Layer background = makeBackgroundLayer(cells, {160, 144});
  const travune::Layer spritesLayer = makeSpritesLayer(list, {160, 144});
  EXPECT_EQ(background.key, "background");
  EXPECT_EQ(background.z, 0);
  EXPECT_EQ(spritesLayer.key, "sprites");
  EXPECT_EQ(spritesLayer.z, 1);
  for (travune::Layer const* layer : {&background, &spritesLayer}) {
    EXPECT_EQ(layer->width, 160);
    EXPECT_EQ(layer->height, 144);
    EXPECT_EQ(layer->x, 0);
    EXPECT_EQ(layer->alpha, 1.0f);
    EXPECT_TRUE(layer->regions.empty());
    EXPECT_FALSE(layer->interpolationSteps.has_value());
  }
  const auto& grid = std::get<travune::TileGrid>(background.content);
  EXPECT_EQ(grid.cells.data(), cells.data());
  EXPECT_EQ(grid.cols, 20);
  EXPECT_EQ(grid.rows, 18);
  EXPECT_EQ(grid.wrapMode, 2);
  EXPECT_EQ(std::get<travune::SpriteSpan>(spritesLayer.content).sprites.data(), list.data());
}

TEST(AchievementNoticeState, OnlyState0x58IsTheNotice) {
  // Each of the 256 values is cast to GameState, so every value other than 0x58, named or not,
  // must report false.
  for (int state = 0; state < 256; ++state) {
    EXPECT_EQ(isAchievementNoticeState(static_cast<GameState>(state)), state == 0x58) << state;
  }
}

}  // namespace
}  // namespace vastrel::render
