#pragma once

#include <cstddef>
#include <cstdint>

#include "game/game_context.hpp"
#include "game/sprite_layouts_table.hpp"
#include "game/sprite_records.hpp"

namespace vastrel::systems {

struct ScreenPosition {
  std::uint8_t y = 0;
  std::uint8_t x = 0;

  friend bool operator==(ScreenPosition const&, ScreenPosition const&) = default;
};

// Where one cell of an object's picture lands, in the hosted game's byte
// arithmetic: the anchor is added as an unsigned byte with its carry (or
// subtracted with its borrow when the object is flipped). A hidden object's
// cells get y 0xFF.
ScreenPosition spriteCellPosition(SpriteObject const& object, SpriteLayout const& layout,
                                  LayoutCell const& cell);

// Composes objects 0 .. count - 1 (at most 16) into the hardware sprite table
// from entry `first` on, one entry per cell, and records where each came
// from. Nothing is written past entry 39; an object whose layout id is not in
// the table has no picture and is skipped. Entries after the last one written
// keep their contents.
void composeSpriteObjects(GameContext& ctx, std::size_t count, std::size_t first);

void composeSprites(GameContext& ctx, std::size_t count);  // from entry 0
void composeTwoSprites(GameContext& ctx);     // objects 0 and 1 from entry 0 (the menus)
void composeOneSprite(GameContext& ctx);      // object 0 (the falling piece) from entry 4
void composePreviewSprite(GameContext& ctx);  // object 1 (the next piece) from entry 8

// Zeroes all 40 hardware sprites and their origins.
void clearSpriteEntries(GameContext& ctx);

}  // namespace vastrel::systems
