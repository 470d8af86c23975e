/*
 * Builds the full-screen layers the views hand to the renderer and keeps the cells and sprites
 * those layers show. makeTileLayer and makeSpriteLayer first store their items in internedStore
 * under the layer key. They then fill a layer shell from the options, moving the options' effects
 * and regions into it, and point the layer's content at the stored vector. makeBlankGrid and
 * makeArrowSprite make ready-to-pass inputs: a full grid of the blank cell and a one-sprite list.
 */
#include "game/views/frame_primitives.hpp"

#include <map>
#include <utility>

#include "game/tile_map.hpp"
#include "game/views/tile_refs.hpp"

namespace vastrel::render {
namespace {

constexpr std::uint8_t kArrowTileCode = 88;

// The cells and sprites behind the layers built so far, by layer key. Entries
// are never removed, so a key's storage is reused by its next build.
template <typename Item>
std::vector<Item>& internedStore(std::string_view key) {
  // Each template instantiation has its own static, so there is one map per item type. std::less<>
  // lets find take the string_view without building a string. std::map keeps a found vector at the
  // same address while later keys are added.
  static std::map<std::string, std::vector<Item>, std::less<>> store;
  auto found = store.find(key);
  if (found == store.end()) found = store.emplace(std::string(key), std::vector<Item>{}).first;
  return found->second;
}

travune::Layer layerShell(std::string_view key, std::int32_t z, LayerOptions& options) {
  travune::Layer layer;
  layer.key = std::string(key);
  layer.z = z;
  layer.width = kScreenWidth;
  layer.height = kScreenHeight;
  layer.x = options.x;
  layer.y = options.y;
  layer.alpha = options.alpha;
  layer.blendMode = options.blendMode;
  layer.effects = std::move(options.effects);
  layer.regions = std::move(options.regions);
  // Moved-from vectors are valid but unspecified; clearing leaves the caller's options definitely
  // empty.
  options.effects.clear();
  options.regions.clear();
  layer.transform = options.transform;
  layer.edgeMode = options.edgeMode;
  return layer;
}

}  // namespace

travune::Layer makeTileLayer(std::string_view key, std::int32_t z,
                             std::vector<travune::TileCell> cells, LayerOptions options) {
  std::vector<travune::TileCell>& stored = internedStore<travune::TileCell>(key);
  // The new cells replace the key's old list wholesale; the grid below reads this stored list, not
  // the moved-from parameter.
  stored = std::move(cells);
  travune::Layer layer = layerShell(key, z, options);
  travune::TileGrid grid;
  grid.cols = kGridColumns;
  grid.rows = kGridRows;
  grid.cells = stored;
  grid.wrapMode = kGridShowsNothingOutside;
  layer.content = grid;
  return layer;
}

travune::Layer makeSpriteLayer(std::string_view key, std::int32_t z,
                               std::initializer_list<std::span<const travune::Sprite>> sprites,
                               LayerOptions options) {
  std::vector<travune::Sprite>& stored = internedStore<travune::Sprite>(key);
  // Clearing keeps the vector's capacity for the next build; lists of 2 and 3 sprites leave 5, in
  // that order.
  stored.clear();
  for (std::span<const travune::Sprite> list : sprites) {
    stored.insert(stored.end(), list.begin(), list.end());
  }
  travune::Layer layer = layerShell(key, z, options);
  layer.content = travune::SpriteSpan{stored};
  return layer;
}

std::vector<travune::TileCell> makeBlankGrid(GameTextures const& textures, std::uint8_t paletteId) {
  const TileRef blank = bgTileRef(kBlankTile, kGameplayTileSet, textures, paletteId);
  return std::vector<travune::TileCell>(kGridCells,
                                        travune::TileCell{blank.sheet, blank.tile, blank.palette});
}

std::vector<travune::Sprite> makeArrowSprite(std::string key, std::int32_t x, std::int32_t y,
                                             std::uint8_t direction, std::int32_t z,
                                             GameTextures const& textures, std::uint8_t paletteId) {
  const TileRef tile = objTileRef(kArrowTileCode, kTitleTileSet, 0, textures, paletteId);
  travune::Sprite sprite;
  sprite.key = std::move(key);
  sprite.x = x;
  sprite.y = y;
  sprite.z = z;
  sprite.width = 8;
  sprite.height = 8;
  sprite.sheet = tile.sheet;
  sprite.tile = tile.tile;
  sprite.palette = tile.palette;
  // Left mirrors the right-pointing tile; up turns it three quarter turns and down one; other
  // values set no turn.
  sprite.flipX = direction == arrow::kLeft ? 1 : 0;
  if (direction == arrow::kUp) sprite.quarterTurns = 3;
  if (direction == arrow::kDown) sprite.quarterTurns = 1;
  std::vector<travune::Sprite> sprites;
  sprites.push_back(std::move(sprite));
  // A vector converts to a span of const sprites, so the result can be passed directly as one list
  // of makeSpriteLayer.
  return sprites;
}

}  // namespace vastrel::render
