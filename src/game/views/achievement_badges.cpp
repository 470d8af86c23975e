/*
 * Turns an achievement id into the sprites of its badge. badgeShapeFor picks the figure by the
 * achievement's group and falls back to kOtherGroupBadgeShape for a group past the table. layoutOf
 * fetches the figure's sprite layout, and layoutCellBounds measures it. layoutCellSprite then
 * places each cell relative to the bounds with the corner at (x, y). badgeGrid walks a group's
 * achievements and puts badge i in slot i. Each badge uses earned or pale tiles according to the
 * achievement state.
 */
#include "game/views/achievement_badges.hpp"

#include <fmt/format.h>

#include "game/achievements.hpp"
#include "game/achievements_screen.hpp"
#include "game/sprite_layouts_table.hpp"
#include "game/views/layout_sprites.hpp"

namespace vastrel::render {
namespace {

SpriteLayout const& layoutOf(BadgeShape shape) {
  return spriteLayoutTable[shape.layoutId];
}

}  // namespace

BadgeShape badgeShapeFor(std::uint16_t id) {
  const std::uint8_t group = systems::achievementById(id).group;
  // For example, group 9 is past the nine-row table and takes the fallback shape.
  return group < badgeShapesByGroup.size() ? badgeShapesByGroup[group] : kOtherGroupBadgeShape;
}

BadgeExtent badgeExtent(std::uint16_t id) {
  SpriteLayout const& layout = layoutOf(badgeShapeFor(id));
  // A layout without cells returns 0 x 0 before its bounds are measured.
  if (layout.cellCount == 0) return {};
  const LayoutBounds b = layoutCellBounds(layout);
  return {b.width(), b.height()};
}

std::vector<travune::Sprite> badgeSprites(std::uint16_t id, std::int32_t x, std::int32_t y,
                                          bool earned, GameTextures const& textures,
                                          std::uint8_t paletteId) {
  const BadgeShape shape = badgeShapeFor(id);
  SpriteLayout const& layout = layoutOf(shape);
  const LayoutBounds b = layoutCellBounds(layout);
  std::vector<travune::Sprite> sprites;
  sprites.reserve(layout.cellCount);
  for (std::size_t i = 0; i < layout.cellCount; ++i) {
    LayoutCell const& cell = layout.cells[i];
    // Earned badges take object tiles with the extra argument 0; unearned ones take the pale
    // variant of the same tile code.
    const TileRef tile = earned ? objTileRef(cell.tile, shape.tileSetKind, 0, textures, paletteId)
                                : altTileRef(cell.tile, shape.tileSetKind, textures, paletteId);
    // The key carries the position as well as the id and cell, so the same badge at two places
    // gets distinct keys.
    sprites.push_back(layoutCellSprite(cell, b, x, y, kBadgeZ, tile,
                                       fmt::format("ach-badge-{}-{}-{}-{}", id, i, x, y)));
  }
  return sprites;
}

std::int32_t badgeSlotX(std::size_t index) {
  // The column is the index modulo 3. For example, index 4 sits in column 1 at x 64 and row 1 at y
  // 80.
  return kBadgeGridLeft + kBadgeColumnStep * static_cast<std::int32_t>(index % kBadgeColumns);
}

std::int32_t badgeSlotY(std::size_t index) {
  return kBadgeGridTop + kBadgeRowStep * static_cast<std::int32_t>(index / kBadgeColumns);
}

std::vector<travune::Sprite> badgeGrid(std::uint8_t group, AchievementState const& achievements,
                                       GameTextures const& textures, std::uint8_t paletteId) {
  std::vector<travune::Sprite> sprites;
  const std::size_t count = systems::achievementGroupSize(group);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint16_t id = systems::achievementInGroup(group, i).id;
    const std::vector<travune::Sprite> badge =
        badgeSprites(id, badgeSlotX(i), badgeSlotY(i),
                     systems::isAchievementEarned(achievements, id), textures, paletteId);
    // Badges are concatenated in the group's table order.
    sprites.insert(sprites.end(), badge.begin(), badge.end());
  }
  return sprites;
}

}  // namespace vastrel::render
