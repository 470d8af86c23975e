/*
 * Draws the seven pieces from the sprite layout table in their first orientation. pieceLayout maps
 * piece type t to layout 4 t, pieceExtent measures that layout's cell bounds, and pieceSprites
 * emits one gameplay-tile sprite per cell. pieceRow sums the widths and gaps of a run of types to
 * centre them on the screen and then lays them out left to right. pieceGallery calls pieceRow
 * twice to split the seven types into two rows.
 */
#include "game/views/block_art.hpp"

#include <fmt/format.h>

#include <string>

#include "game/sprite_layouts_table.hpp"
#include "game/views/frame_primitives.hpp"
#include "game/views/layout_sprites.hpp"
#include "game/views/tile_refs.hpp"

namespace vastrel::render {
namespace {

constexpr std::int32_t kPieceGap = 8;
constexpr std::int32_t kGalleryTopY = 80;
constexpr std::int32_t kGalleryBottomY = 104;
constexpr std::uint8_t kPieceTypes = 7;
constexpr std::uint8_t kTopRowEnd = 4;

// The first orientation of a piece type; null past the table.
SpriteLayout const* pieceLayout(std::uint8_t type) {
  // The product is cut to a byte before the bounds check. For example, type 64 gives id 0 and so
  // draws as type 0.
  const auto id = static_cast<std::uint8_t>(4 * type);
  return id < spriteLayoutTable.size() ? &spriteLayoutTable[id] : nullptr;
}

}  // namespace

PieceExtent pieceExtent(std::uint8_t type) {
  SpriteLayout const* layout = pieceLayout(type);
  // Returns 0 x 0 both for a type past the table and for a layout without cells.
  if (layout == nullptr || layout->cellCount == 0) return {};
  const LayoutBounds b = layoutCellBounds(*layout);
  return {b.width(), b.height()};
}

std::vector<travune::Sprite> pieceSprites(std::uint8_t type, std::int32_t x, std::int32_t y,
                                          std::int32_t z, GameTextures const& textures,
                                          std::string_view keyPrefix, std::uint8_t paletteId) {
  std::vector<travune::Sprite> sprites;
  SpriteLayout const* layout = pieceLayout(type);
  // Only a missing layout returns early; a layout with zero cells falls through and yields no
  // sprites.
  if (layout == nullptr) return sprites;
  const LayoutBounds b = layoutCellBounds(*layout);
  sprites.reserve(layout->cellCount);
  for (std::size_t i = 0; i < layout->cellCount; ++i) {
    LayoutCell const& cell = layout->cells[i];
    const TileRef tile = objTileRef(cell.tile, kGameplayTileSet, 0, textures, paletteId);
    sprites.push_back(layoutCellSprite(cell, b, x, y, z, tile, fmt::format("{}-{}", keyPrefix, i)));
  }
  return sprites;
}

void pieceRow(std::vector<travune::Sprite>& out, std::string_view keyPrefix, std::uint8_t first,
              std::uint8_t end, std::int32_t y, GameTextures const& textures,
              std::uint8_t paletteId) {
  if (first >= end) return;
  // There is one gap fewer than the number of pieces. For example, four pieces whose widths sum to
  // 100 give a total of 124.
  std::int32_t total = kPieceGap * (end - first - 1);
  for (std::uint8_t t = first; t < end; ++t) total += pieceExtent(t).width;
  // Integer division drops an odd leftover pixel. A row wider than the screen starts at a negative
  // x.
  std::int32_t x = (kScreenWidth - total) / 2;
  for (std::uint8_t t = first; t < end; ++t) {
    const std::vector<travune::Sprite> piece =
        pieceSprites(t, x, y, kPieceRowZ, textures, fmt::format("{}-{}", keyPrefix, t), paletteId);
    out.insert(out.end(), piece.begin(), piece.end());
    // Each piece is advanced past by its own width plus the gap, matching how the total was
    // summed.
    x += pieceExtent(t).width + kPieceGap;
  }
}

std::vector<travune::Sprite> pieceGallery(std::string_view keyPrefix, GameTextures const& textures,
                                          std::uint8_t paletteId) {
  std::vector<travune::Sprite> sprites;
  pieceRow(sprites, keyPrefix, 0, kTopRowEnd, kGalleryTopY, textures, paletteId);
  pieceRow(sprites, keyPrefix, kTopRowEnd, kPieceTypes, kGalleryBottomY, textures, paletteId);
  return sprites;
}

}  // namespace vastrel::render
