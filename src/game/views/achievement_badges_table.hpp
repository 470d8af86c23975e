#pragma once

#include <array>
#include <cstdint>

#include "game/views/tile_refs.hpp"

namespace vastrel::render {

// The figure every badge of an achievement group shows: a picture of the
// sprite layout table, and the tile set its tile codes name.
struct BadgeShape {
  std::uint8_t layoutId = 0;
  std::uint8_t tileSetKind = kGameplayTileSet;

  friend bool operator==(BadgeShape const&, BadgeShape const&) = default;
};

// By group 0 to 8: mostly a piece in its first orientation; "dig out" a
// two-by-two block and "liftoff" the rocket of the sprite tile set.
inline constexpr std::array<BadgeShape, 9> badgeShapesByGroup{{
    {24, kGameplayTileSet},  // the ascent: piece type 6
    {8, kGameplayTileSet},   // endurance: piece type 2
    {12, kGameplayTileSet},  // the nemlor: piece type 3
    {80, kGameplayTileSet},  // dig out: two by two, right column mirrored
    {16, kGameplayTileSet},  // rising floor: piece type 4
    {20, kGameplayTileSet},  // redline: piece type 5
    {0, kGameplayTileSet},   // have a heart: piece type 0
    {90, kSpriteTileSet},    // liftoff: two columns, four rows, right column mirrored
    {4, kGameplayTileSet},   // the long game: piece type 1
}};

// A group without a row of its own.
inline constexpr BadgeShape kOtherGroupBadgeShape{24, kGameplayTileSet};

}  // namespace vastrel::render
