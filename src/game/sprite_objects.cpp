#include "game/sprite_objects.hpp"

#include <algorithm>

namespace vastrel::systems {
namespace {

constexpr std::uint8_t kOffScreenY = 0xFF;

// One axis of the cell position. Unflipped: origin + anchor, then the offset
// plus the carry of the first sum. Flipped: origin - anchor, minus the offset
// and the first borrow, then 8 less and the second borrow, so the picture
// mirrors around the origin.
std::uint8_t axisPosition(std::uint8_t origin, std::int8_t anchor, std::uint8_t offset,
                          bool flipped) {
  auto anchorByte = static_cast<std::uint8_t>(anchor);
  if (!flipped) {
    unsigned sum = origin + anchorByte;
    unsigned carry = sum > 0xFF ? 1 : 0;
    return static_cast<std::uint8_t>(sum + offset + carry);
  }
  unsigned borrow1 = origin < anchorByte ? 1 : 0;
  auto s = static_cast<std::uint8_t>(origin - anchorByte);
  unsigned borrow2 = s < offset + borrow1 ? 1 : 0;
  auto t = static_cast<std::uint8_t>(s - offset - borrow1);
  return static_cast<std::uint8_t>(t - 8 - borrow2);
}

// Writes one object's cells from `entry` on; returns the entry after the
// last one written, or kOamEntryCount once the table is full.
std::size_t composeObject(GameContext& ctx, std::size_t index, std::size_t entry) {
  SpriteObject const& object = ctx.spriteObjects[index];
  if (object.layout >= spriteLayoutTable.size()) return entry;
  SpriteLayout const& layout = spriteLayoutTable[object.layout];
  for (std::size_t m = 0; m < layout.cellCount && entry < kOamEntryCount; ++m, ++entry) {
    LayoutCell const& cell = layout.cells[m];
    ScreenPosition position = spriteCellPosition(object, layout, cell);
    ctx.oamEntries[entry] = {
        position.y,   position.x,
        cell.tile,    object.attribute,
        object.yFlip, static_cast<std::uint8_t>(object.xFlip != 0 ? 1 : cell.mirror),
        object.extra};
    ctx.oamOrigins[entry] = {1, static_cast<std::uint8_t>(index), object.layout,
                             static_cast<std::uint8_t>(m)};
  }
  return entry;
}

}  // namespace

ScreenPosition spriteCellPosition(SpriteObject const& object, SpriteLayout const& layout,
                                  LayoutCell const& cell) {
  std::uint8_t x = axisPosition(object.x, layout.anchorX, cell.dx, object.xFlip != 0);
  std::uint8_t y = object.hidden != 0
                       ? kOffScreenY
                       : axisPosition(object.y, layout.anchorY, cell.dy, object.yFlip != 0);
  return {y, x};
}

void composeSpriteObjects(GameContext& ctx, std::size_t count, std::size_t first) {
  std::size_t entry = first;
  for (std::size_t i = 0; i < std::min(count, kSpriteObjectCount); ++i) {
    if (entry >= kOamEntryCount) return;
    entry = composeObject(ctx, i, entry);
  }
}

void composeSprites(GameContext& ctx, std::size_t count) {
  composeSpriteObjects(ctx, count, 0);
}

void composeTwoSprites(GameContext& ctx) {
  composeSpriteObjects(ctx, 2, 0);
}

void composeOneSprite(GameContext& ctx) {
  composeSpriteObjects(ctx, 1, 4);
}

void composePreviewSprite(GameContext& ctx) {
  composeObject(ctx, 1, 8);
}

void clearSpriteEntries(GameContext& ctx) {
  ctx.oamEntries.fill(OamEntry{});
  ctx.oamOrigins.fill(OamOrigin{});
}

}  // namespace vastrel::systems
