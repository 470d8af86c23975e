/*
 * Draws the seven piece types as sprite groups, each from the first orientation in the sprite
 * layout table. Each piece is placed by its bounding box and measured by its extent. pieceRow
 * centres a run of types across the screen with fixed gaps, and pieceGallery puts types 0 to 3 on
 * one row and 4 to 6 on a second row below it.
 */
#include "game/views/piece_art.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <string>

#include "game/sprite_layouts_table.hpp"
#include "game/views/frame_primitives.hpp"
#include "game/views/tile_refs.hpp"

namespace vastrel::render {
namespace {

constexpr std::int32_t kCellSize = 8;
constexpr std::int32_t kPieceGap = 8;
constexpr std::int32_t kGalleryTopY = 80;
constexpr std::int32_t kGalleryBottomY = 104;
constexpr std::uint8_t kPieceTypes = 7;
constexpr std::uint8_t kTopRowEnd = 4;

// The first orientation of a piece type; null past the table.
SpriteLayout const* pieceLayout(std::uint8_t type) {
  // Layouts are stored four per type, so type 2 uses entry 8 and type 6 uses entry 24.
  const auto id = static_cast<std::uint8_t>(4 * type);
  return id < spriteLayoutTable.size() ? &spriteLayoutTable[id] : nullptr;
}

struct Bounds {
  std::int32_t minX = 0;
  std::int32_t minY = 0;
  std::int32_t maxX = 0;
  std::int32_t maxY = 0;
};

Bounds cellBounds(SpriteLayout const& layout) {
  // The minimums start at 255 so the first cell replaces them.
  Bounds b{255, 255, 0, 0};
  for (std::size_t i = 0; i < layout.cellCount; ++i) {
    LayoutCell const& cell = layout.cells[i];
    b.minX = std::min<std::int32_t>(b.minX, cell.dx);
    b.minY = std::min<std::int32_t>(b.minY, cell.dy);
    b.maxX = std::max<std::int32_t>(b.maxX, cell.dx);
    b.maxY = std::max<std::int32_t>(b.maxY, cell.dy);
  }
  return b;
}

}  // namespace

PieceExtent pieceExtent(std::uint8_t type) {
  SpriteLayout const* layout = pieceLayout(type);
  // A missing or empty layout gives a default-constructed extent.
  if (layout == nullptr || layout->cellCount == 0) return {};
  const Bounds b = cellBounds(*layout);
  // Cells with dx from 0 to 24 give a width of 24 - 0 + 8 = 32, the last cell's pixels included.
  return {b.maxX - b.minX + kCellSize, b.maxY - b.minY + kCellSize};
}

std::vector<travune::Sprite> pieceSprites(std::uint8_t type, std::int32_t x, std::int32_t y,
                                          std::int32_t z, GameTextures const& textures,
                                          std::string_view keyPrefix, std::uint8_t paletteId) {
  std::vector<travune::Sprite> sprites;
  SpriteLayout const* layout = pieceLayout(type);
  // Only a missing layout returns early. An empty layout simply produces no sprites.
  if (layout == nullptr) return sprites;
  const Bounds b = cellBounds(*layout);
  sprites.reserve(layout->cellCount);
  for (std::size_t i = 0; i < layout->cellCount; ++i) {
    LayoutCell const& cell = layout->cells[i];
    // Tiles always come from the gameplay tile set with extra bits 0, whatever screen shows the
    // piece.
    const TileRef tile = objTileRef(cell.tile, kGameplayTileSet, 0, textures, paletteId);
    travune::Sprite sprite;
    // A per-piece prefix "palette-piece-2" and cell 3 give "palette-piece-2-3".
    sprite.key = fmt::format("{}-{}", keyPrefix, i);
    sprite.x = x + (cell.dx - b.minX);
    sprite.y = y + (cell.dy - b.minY);
    sprite.z = z;
    sprite.width = kCellSize;
    sprite.height = kCellSize;
    sprite.sheet = tile.sheet;
    sprite.tile = tile.tile;
    sprite.palette = tile.palette;
    sprite.flipX = cell.mirror;
    sprites.push_back(std::move(sprite));
  }
  return sprites;
}

void pieceRow(std::vector<travune::Sprite>& out, std::string_view keyPrefix, std::uint8_t first,
              std::uint8_t end, std::int32_t y, GameTextures const& textures,
              std::uint8_t paletteId) {
  if (first >= end) return;
  // The row's width is the gaps between pieces plus each piece's width. Four pieces need three
  // 8-pixel gaps, which is 24.
  std::int32_t total = kPieceGap * (end - first - 1);
  for (std::uint8_t t = first; t < end; ++t) total += pieceExtent(t).width;
  // For example, a total of 120 with a kScreenWidth of 160 starts the row at x 20, centring it.
  std::int32_t x = (kScreenWidth - total) / 2;
  for (std::uint8_t t = first; t < end; ++t) {
    const std::vector<travune::Sprite> piece =
        pieceSprites(t, x, y, kPieceRowZ, textures, fmt::format("{}-{}", keyPrefix, t), paletteId);
    out.insert(out.end(), piece.begin(), piece.end());
    // The next piece starts past this piece's width plus one gap.
    x += pieceExtent(t).width + kPieceGap;
  }
}

std::vector<travune::Sprite> pieceGallery(std::string_view keyPrefix, GameTextures const& textures,
                                          std::uint8_t paletteId) {
  std::vector<travune::Sprite> sprites;
  // Types 0 to 3 fill the row at y 80, and types 4 to 6 the row at y 104.
  pieceRow(sprites, keyPrefix, 0, kTopRowEnd, kGalleryTopY, textures, paletteId);
  pieceRow(sprites, keyPrefix, kTopRowEnd, kPieceTypes, kGalleryBottomY, textures, paletteId);
  return sprites;
}

}  // namespace vastrel::render
