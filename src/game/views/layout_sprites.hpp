#pragma once

#include <cstdint>
#include <string>

#include "engine/render/frame.hpp"
#include "game/sprite_layouts_table.hpp"
#include "game/views/tile_refs.hpp"

namespace vastrel::render {

// A sprite layout drawn outside the hosted game's sprite table: its cells
// placed by the top-left corner of their bounding box, one sprite each.

// Every cell of a layout is 8 x 8 pixels.
inline constexpr std::int32_t kLayoutCellSize = 8;

// The smallest and largest cell offsets of a layout, in pixels.
struct LayoutBounds {
  std::int32_t minX = 0;
  std::int32_t minY = 0;
  std::int32_t maxX = 0;
  std::int32_t maxY = 0;

  // The bounding box in pixels, the last cell's 8 pixels included.
  std::int32_t width() const { return maxX - minX + kLayoutCellSize; }
  std::int32_t height() const { return maxY - minY + kLayoutCellSize; }
};

// A layout without cells has bounds {255, 255, 0, 0}.
LayoutBounds layoutCellBounds(SpriteLayout const& layout);

// One cell as a sprite: the layout's bounding box at (x, y), the tile as
// given, mirrored as the cell says.
travune::Sprite layoutCellSprite(LayoutCell const& cell, LayoutBounds const& bounds, std::int32_t x,
                                 std::int32_t y, std::int32_t z, TileRef const& tile,
                                 std::string key);

}  // namespace vastrel::render
