#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/frame.hpp"
#include "game/achievement_records.hpp"
#include "game/views/achievement_badges_table.hpp"
#include "game/views/game_textures.hpp"

namespace vastrel::render {

// An achievement drawn as a badge: the figure of its group, cell by cell, in
// the palette's object colours once earned and in its pale colours before.
// A badge is placed by the top-left corner of its extent. Ids are those of
// the achievement table, 0 to 35.

// The depth of a badge's sprites among the sprites of their layer.
inline constexpr std::int32_t kBadgeZ = 10;

// The grid of a group's badges: three columns 48 pixels apart from x 16,
// rows 40 pixels apart from y 40.
inline constexpr std::int32_t kBadgeGridLeft = 16;
inline constexpr std::int32_t kBadgeGridTop = 40;
inline constexpr std::int32_t kBadgeColumnStep = 48;
inline constexpr std::int32_t kBadgeRowStep = 40;
inline constexpr std::size_t kBadgeColumns = 3;

struct BadgeExtent {
  std::int32_t width = 0;
  std::int32_t height = 0;

  friend bool operator==(BadgeExtent const&, BadgeExtent const&) = default;
};

BadgeShape badgeShapeFor(std::uint16_t id);

// The size of the badge's figure; 0 x 0 for a layout without cells.
BadgeExtent badgeExtent(std::uint16_t id);

// One sprite per cell of the figure, in table order, keyed
// "ach-badge-<id>-<cell>-<x>-<y>", so that one badge drawn at two places of
// a frame keeps its keys apart.
std::vector<travune::Sprite> badgeSprites(std::uint16_t id, std::int32_t x, std::int32_t y,
                                          bool earned, GameTextures const& textures,
                                          std::uint8_t paletteId);

// The top-left corner of slot `index` of a group's grid.
std::int32_t badgeSlotX(std::size_t index);
std::int32_t badgeSlotY(std::size_t index);

// The badges of every achievement of the group, in table order, each in its
// slot; nothing for a group number that no achievement carries.
std::vector<travune::Sprite> badgeGrid(std::uint8_t group, AchievementState const& achievements,
                                       GameTextures const& textures, std::uint8_t paletteId);

}  // namespace vastrel::render
