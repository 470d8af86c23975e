/*
 * Places a sprite layout's cells as individual 8 x 8 sprites. It first finds the smallest and
 * largest cell offsets, then shifts each cell so the box's top-left corner lands at the given
 * position.
 */
#include "game/views/layout_sprites.hpp"

#include <algorithm>
#include <utility>

namespace vastrel::render {

LayoutBounds layoutCellBounds(SpriteLayout const& layout) {
  // The minimums start at 255 so the first cell's offsets replace them. With no cells they stay at
  // 255.
  LayoutBounds b{255, 255, 0, 0};
  for (std::size_t i = 0; i < layout.cellCount; ++i) {
    LayoutCell const& cell = layout.cells[i];
    b.minX = std::min<std::int32_t>(b.minX, cell.dx);
    b.minY = std::min<std::int32_t>(b.minY, cell.dy);
    b.maxX = std::max<std::int32_t>(b.maxX, cell.dx);
    b.maxY = std::max<std::int32_t>(b.maxY, cell.dy);
  }
  return b;
}

travune::Sprite layoutCellSprite(LayoutCell const& cell, LayoutBounds const& bounds, std::int32_t x,
                                 std::int32_t y, std::int32_t z, TileRef const& tile,
                                 std::string key) {
  travune::Sprite sprite;
  sprite.key = std::move(key);
  // A cell with dx 8 in a layout whose minX is 0, drawn at x 40, goes to 48. The cell with the
  // smallest offset sits exactly at (x, y).
  sprite.x = x + (cell.dx - bounds.minX);
  sprite.y = y + (cell.dy - bounds.minY);
  sprite.z = z;
  sprite.width = kLayoutCellSize;
  sprite.height = kLayoutCellSize;
  sprite.sheet = tile.sheet;
  sprite.tile = tile.tile;
  sprite.palette = tile.palette;
  sprite.flipX = cell.mirror;
  return sprite;
}

}  // namespace vastrel::render
