/*
 * Turns the game core's screen into two engine layers: one from the shown tile map and one from
 * the hardware-style sprite table. Callers keep the cell and sprite vectors and refill them each
 * frame with buildBackgroundCells and buildOamSprites. They then wrap those vectors with
 * makeBackgroundLayer and makeSpritesLayer, so the fill must come before the wrap. Every sprite
 * key ends in the caller's key number. The key is built from the sprite object named in the
 * entry's origin when there is one, and from the entry's table index otherwise.
 */
#include "game/views/hosted_screen_scene.hpp"

#include <fmt/format.h>

#include "game/tile_map.hpp"
#include "game/views/frame_primitives.hpp"
#include "game/views/tile_refs.hpp"

namespace vastrel::render {
namespace {

// Hardware sprite coordinates put the screen's top-left pixel at (8, 16);
// an entry is drawn when any of it can show.
constexpr std::int32_t kOamOffsetX = 8;
constexpr std::int32_t kOamOffsetY = 16;
constexpr std::uint8_t kFirstVisibleX = 1;
constexpr std::uint8_t kLastVisibleX = 167;
constexpr std::uint8_t kFirstVisibleY = 9;
constexpr std::uint8_t kLastVisibleY = 159;

// With the (8, 16) offset and 8 x 8 sprites, x 1 puts a sprite at screen x -7, so only its
// rightmost column shows, and x 167 puts it at 159. Likewise y 9 maps to -7 and y 159 to 143; x 0
// or y 0 to 8 leave the sprite wholly off screen.
bool isVisible(OamEntry const& entry) {
  return entry.x >= kFirstVisibleX && entry.x <= kLastVisibleX && entry.y >= kFirstVisibleY &&
         entry.y <= kLastVisibleY;
}

travune::Sprite entrySprite(OamEntry const& entry, OamOrigin const& origin, std::size_t index,
                            std::uint8_t tileSet, std::uint16_t keyNumber,
                            GameTextures const& textures, std::uint8_t paletteId) {
  const TileRef tile = objTileRef(entry.tile, tileSet, entry.extra, textures, paletteId);
  travune::Sprite sprite;
  // A nonzero `used` means the entry was traced back to a sprite object, so its key follows that
  // object's slot, layout and cell rather than its table position.
  sprite.key = origin.used != 0
                   ? objectSpriteKey(origin.object, origin.layout, origin.cell, keyNumber)
                   : oamSpriteKey(index, keyNumber);
  // An entry at (8, 16) lands at screen (0, 0); one at (1, 9) lands at (-7, -7).
  sprite.x = entry.x - kOamOffsetX;
  sprite.y = entry.y - kOamOffsetY;
  // Index 0 gets the highest z, kOamEntryCount - 1, and the last index gets 0, so an earlier entry
  // is drawn over a later one.
  sprite.z = static_cast<std::int32_t>(systems::kOamEntryCount - 1 - index);
  sprite.width = 8;
  sprite.height = 8;
  sprite.sheet = tile.sheet;
  sprite.tile = tile.tile;
  sprite.palette = tile.palette;
  sprite.flipX = entry.xFlip;
  sprite.flipY = entry.yFlip;
  return sprite;
}

travune::Layer screenLayer(std::string key, std::int32_t z, travune::IntSize size) {
  travune::Layer layer;
  layer.key = std::move(key);
  layer.z = z;
  layer.width = size.width;
  layer.height = size.height;
  return layer;
}

}  // namespace

void buildBackgroundCells(systems::GameContext const& ctx, GameTextures const& textures,
                          std::vector<travune::TileCell>& cells, std::uint8_t paletteId) {
  // Only the kScreenRows by kScreenColumns cells are written, at row * kScreenColumns + column.
  // Resizing to kGridCells keeps the caller's storage, so any other cells keep whatever they held.
  cells.resize(kGridCells);
  // A shownMap of 1 selects the second map; every other value falls back to the first.
  TileMap const& map = ctx.tileMaps[ctx.shownMap == 1 ? 1 : 0];
  for (std::size_t row = 0; row < kScreenRows; ++row) {
    for (std::size_t column = 0; column < kScreenColumns; ++column) {
      const TileRef tile = bgTileRef(map[tileIndex(row, column)], ctx.tileSet, textures, paletteId);
      cells[row * kScreenColumns + column] = {tile.sheet, tile.tile, tile.palette};
    }
  }
}

travune::Layer makeBackgroundLayer(std::vector<travune::TileCell> const& cells,
                                   travune::IntSize size) {
  travune::Layer layer = screenLayer("background", 0, size);
  travune::TileGrid grid;
  grid.cols = kGridColumns;
  grid.rows = kGridRows;
  grid.cells = cells;
  grid.wrapMode = kGridShowsNothingOutside;
  layer.content = grid;
  return layer;
}

void buildOamSprites(OamEntries const& entries, OamOrigins const& origins, std::uint8_t tileSet,
                     std::uint16_t keyNumber, GameTextures const& textures,
                     std::vector<travune::Sprite>& sprites, std::uint8_t paletteId) {
  // Clearing and then reserving the full table size lets the caller's vector reuse its capacity
  // from frame to frame.
  sprites.clear();
  sprites.reserve(systems::kOamEntryCount);
  // entries and origins have the same fixed length, so index i is valid in both.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!isVisible(entries[i])) continue;
    sprites.push_back(
        entrySprite(entries[i], origins[i], i, tileSet, keyNumber, textures, paletteId));
  }
}

travune::Layer makeSpritesLayer(std::vector<travune::Sprite> const& sprites,
                                travune::IntSize size) {
  travune::Layer layer = screenLayer("sprites", 1, size);
  layer.content = travune::SpriteSpan{sprites};
  return layer;
}

std::optional<travune::Sprite> oamEntrySprite(OamEntries const& entries, OamOrigins const& origins,
                                              std::size_t index, std::uint8_t tileSet,
                                              std::uint16_t keyNumber, GameTextures const& textures,
                                              std::uint8_t paletteId, bool force) {
  // One bound check covers both arrays, since they share kOamEntryCount as their size.
  if (index >= entries.size()) return std::nullopt;
  // With `force` set, an entry outside the visible range still yields a sprite, placed off screen
  // by the same offsets.
  if (!force && !isVisible(entries[index])) return std::nullopt;
  return entrySprite(entries[index], origins[index], index, tileSet, keyNumber, textures,
                     paletteId);
}

std::string objectSpriteKey(std::uint8_t slot, std::uint8_t layout, std::uint8_t cell,
                            std::uint16_t keyNumber) {
  // Slot 2, layout 5, cell 1 and key number 7 give "s2.5.1#7".
  return fmt::format("s{}.{}.{}{}", slot, layout, cell, keyNumberSuffix(keyNumber));
}

std::string oamSpriteKey(std::size_t index, std::uint16_t keyNumber) {
  // Index 3 with key number 7 gives "oam3#7".
  return fmt::format("oam{}{}", index, keyNumberSuffix(keyNumber));
}

std::string keyNumberSuffix(std::uint16_t keyNumber) {
  return fmt::format("#{}", keyNumber);
}

bool isAchievementNoticeState(GameState state) {
  return state == states::kAchievementNotice;
}

}  // namespace vastrel::render
