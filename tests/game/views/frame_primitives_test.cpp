/*
 * Tests the frame-building helpers: tile layers, sprite layers, the blank grid and the arrow
 * sprite. Two local helpers build keyed sprite lists and read back the keys of a sprite layer, so
 * order checks compare plain strings. The tile tests show that a layer always spans 160 by 144
 * with a 20 by 18 grid whatever the cell count, and that building a key again replaces the cells
 * of that key's earlier layer while another key gets its own storage. The sprite tests show that
 * the lists are copied and joined in order. The texture tests use the labelled fixture textures,
 * so their sheet, tile and palette numbers come from that fixture.
 */
#include "game/views/frame_primitives.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "game/views/tile_refs.hpp"
#include "views_fixtures.hpp"

namespace vastrel::render {
namespace {

// Gives sprite i the key stem followed by i, so stem "c" with count 3 yields c0, c1, c2; all other
// fields stay default-built.
std::vector<travune::Sprite> keyedSprites(std::string const& stem, int count) {
  std::vector<travune::Sprite> sprites(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i)
    sprites[static_cast<std::size_t>(i)].key = stem + std::to_string(i);
  return sprites;
}

// std::get throws if the layer holds anything but a SpriteSpan, so a layer of the wrong content
// kind fails the test.
std::vector<std::string> spriteKeys(travune::Layer const& layer) {
  std::vector<std::string> keys;
  for (travune::Sprite const& sprite : std::get<travune::SpriteSpan>(layer.content).sprites) {
    keys.push_back(sprite.key);
  }
  return keys;
}

TEST(FramePrimitives, ATileLayerIsAFullScreenGridThatTakesOverItsOptions) {
  LayerOptions options;
  options.x = 3;
  options.y = -4;
  options.alpha = 0.5f;
  options.blendMode = 2;
  options.effects.resize(1);
  options.effects[0].kind = travune::EffectKind::colorFill;
  options.regions.resize(2);
  options.transform = {2, 0, 0, 0, 2, 0, 0, 0, 1};
  options.edgeMode = 1;
  // 300 cells is fewer than the 20 by 18 = 360 of a full grid, which shows that the grid shape
  // does not follow the cell count.
  std::vector<travune::TileCell> cells(300, travune::TileCell{1, 2, 3});
  const travune::Layer layer =
      makeTileLayer("primitives-tiles", 10, std::move(cells), std::move(options));
  EXPECT_EQ(layer.key, "primitives-tiles");
  EXPECT_EQ(layer.z, 10);
  EXPECT_EQ(layer.width, 160);
  EXPECT_EQ(layer.height, 144);
  EXPECT_EQ(layer.x, 3);
  EXPECT_EQ(layer.y, -4);
  EXPECT_EQ(layer.alpha, 0.5f);
  EXPECT_EQ(layer.blendMode, 2);
  EXPECT_EQ(layer.effects.size(), 1u);
  EXPECT_EQ(layer.regions.size(), 2u);
  EXPECT_EQ(layer.transform, (travune::Mat3{2, 0, 0, 0, 2, 0, 0, 0, 1}));
  EXPECT_EQ(layer.edgeMode, 1);
  // No option sets interpolation steps, so the layer must leave them unset.
  EXPECT_FALSE(layer.interpolationSteps.has_value());
  const auto& grid = std::get<travune::TileGrid>(layer.content);
  EXPECT_EQ(grid.cols, 20);  // whatever the number of cells
  EXPECT_EQ(grid.rows, 18);
  EXPECT_EQ(grid.cells.size(), 300u);
  // No option sets wrapMode; the value 2 comes from makeTileLayer itself.
  EXPECT_EQ(grid.wrapMode, 2);
  EXPECT_FALSE(grid.cellsChanged.has_value());
}

TEST(FramePrimitives, BuildingAKeyAgainReplacesTheCellsOfItsEarlierLayer) {
  const travune::Layer first = makeTileLayer(
      "primitives-again", 0, std::vector<travune::TileCell>(360, {1, 1, 1}), LayerOptions{});
  const auto& firstGrid = std::get<travune::TileGrid>(first.content);
  EXPECT_EQ(firstGrid.cells[0].tile, 1);
  // Same key with new cells; firstGrid is not read again after this, since its cells have been
  // replaced.
  const travune::Layer second = makeTileLayer(
      "primitives-again", 0, std::vector<travune::TileCell>(360, {2, 2, 2}), LayerOptions{});
  const auto& secondGrid = std::get<travune::TileGrid>(second.content);
  ASSERT_EQ(secondGrid.cells.size(), 360u);
  EXPECT_EQ(secondGrid.cells[359].tile, 2);
  // The first layer's cells are gone now; it must not be presented any more.

  const travune::Layer other = makeTileLayer(
      "primitives-other", 0, std::vector<travune::TileCell>(360, {3, 3, 3}), LayerOptions{});
  // Building a different key must leave the cells under primitives-again untouched.
  EXPECT_EQ(secondGrid.cells[0].tile, 2);
  // Comparing data pointers shows that separate keys get separate cell storage.
  EXPECT_NE(std::get<travune::TileGrid>(other.content).cells.data(), secondGrid.cells.data());
}

TEST(FramePrimitives, ASpriteLayerCopiesItsListsInOrder) {
  std::vector<travune::Sprite> a = keyedSprites("a", 2);
  // The empty middle list adds nothing, so c0 follows a1 directly in the joined span.
  const travune::Layer layer =
      makeSpriteLayer("primitives-sprites", 10,
                      {a, std::vector<travune::Sprite>{}, keyedSprites("c", 3)}, LayerOptions{});
  a[0].key = "changed later";  // the layer holds copies
  EXPECT_EQ(spriteKeys(layer), (std::vector<std::string>{"a0", "a1", "c0", "c1", "c2"}));
  EXPECT_EQ(layer.width, 160);
  EXPECT_EQ(layer.height, 144);
  EXPECT_EQ(layer.z, 10);

  // An empty list of lists under a key already used gives an empty span, not the earlier sprites.
  const travune::Layer empty = makeSpriteLayer("primitives-sprites", 10, {}, LayerOptions{});
  EXPECT_TRUE(std::get<travune::SpriteSpan>(empty.content).sprites.empty());
  // A fresh key with no lists is empty as well.
  const travune::Layer none = makeSpriteLayer("primitives-no-lists", 3, {}, LayerOptions{});
  EXPECT_TRUE(std::get<travune::SpriteSpan>(none.content).sprites.empty());
}

TEST(FramePrimitives, TheBlankGridIsTheBlankTileOfTheChosenSet) {
  const GameTextures textures = test::labelledTextures();
  for (std::uint8_t paletteId : {0, 80}) {
    const std::vector<travune::TileCell> grid = makeBlankGrid(textures, paletteId);
    ASSERT_EQ(grid.size(), 360u);
    // Id 80 selects a different set than id 0, so the expected palette differs; both numbers come
    // from the labelled fixture.
    const travune::PaletteId palette = paletteId == 80 ? 2001 : 1001;
    for (travune::TileCell const& cell : grid) {
      EXPECT_EQ(cell.sheet, 11);
      EXPECT_EQ(cell.tile, 8);
      EXPECT_EQ(cell.palette, palette);
      // Summing the three fields checks in one assertion that no cell of the blank grid is flipped
      // or turned.
      EXPECT_EQ(cell.flipX + cell.flipY + cell.quarterTurns, 0);
    }
  }
}

TEST(FramePrimitives, ArrowsTurnOrMirrorTheArrowTile) {
  const GameTextures textures = test::labelledTextures();
  struct Case {
    std::uint8_t direction;
    std::uint8_t flipX;
    std::uint8_t quarterTurns;
  };
  for (Case const& c :
       {Case{0, 0, 0}, Case{1, 1, 0}, Case{2, 0, 3}, Case{3, 0, 1}, Case{7, 0, 0}}) {
    const std::vector<travune::Sprite> arrow =
        makeArrowSprite("arrow", 24, 40, c.direction, 5, textures, 3);
    ASSERT_EQ(arrow.size(), 1u);
    travune::Sprite const& sprite = arrow[0];
    EXPECT_EQ(sprite.flipX, c.flipX) << "direction " << int(c.direction);
    EXPECT_EQ(sprite.flipY, 0) << "direction " << int(c.direction);
    EXPECT_EQ(sprite.quarterTurns, c.quarterTurns) << "direction " << int(c.direction);
    EXPECT_EQ(sprite.key, "arrow");
    EXPECT_EQ(sprite.x, 24);
    EXPECT_EQ(sprite.y, 40);
    EXPECT_EQ(sprite.z, 5);
    EXPECT_EQ(sprite.width, 8);
    EXPECT_EQ(sprite.height, 8);
    // Every direction uses the same tile, so only the flips and turns tell the arrows apart;
    // comparing as TileRef checks sheet, tile and palette together.
    EXPECT_EQ((TileRef{sprite.sheet, sprite.tile, sprite.palette}), (TileRef{11, 49, 1034}));
    EXPECT_EQ(sprite.alpha, 1.0f);
    EXPECT_EQ(sprite.transform, travune::kIdentityMat3);
  }
}

}  // namespace
}  // namespace vastrel::render
