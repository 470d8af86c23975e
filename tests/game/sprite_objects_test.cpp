/*
 * Checks how the sprite objects in a GameContext become sprite entries. Each object's layout from
 * spriteLayoutTable gives an anchor and a list of cells; each cell becomes one OamEntry, placed
 * from the object's position with the anchor's carry and the flip rules, and a matching OamOrigin
 * records the object, layout and cell that filled it. The compose calls fill entries in object
 * order and stop at entry 39.
 */
#include "game/sprite_objects.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace vastrel::systems {
namespace {

class SpriteObjects : public testing::Test {
 protected:
  SpriteObject& object(std::size_t i) { return ctx->spriteObjects[i]; }
  std::unique_ptr<GameContext> ctx = std::make_unique<GameContext>();
};

TEST_F(SpriteObjects, APieceAtTheSpawnPositionLandsOnTheBoardColumns) {
  object(0) = {.y = 24, .x = 63, .layout = 0, .attribute = 1, .extra = 7};
  composeOneSprite(*ctx);
  // Cells (2,0) (2,1) (2,2) (3,0): the anchor's carry adds one pixel back.
  EXPECT_EQ(ctx->oamEntries[4], (OamEntry{24, 48, 0x84, 1, 0, 0, 7}));
  EXPECT_EQ(ctx->oamEntries[6], (OamEntry{24, 64, 0x84, 1, 0, 0, 7}));
  // Cell 3 has dy 24 and dx 0: y is 24 - 17 + 24 + 1 = 32 and x is 63 - 16 + 1 = 48; entries start
  // at 4, so cell 3 is entry 7.
  EXPECT_EQ(ctx->oamEntries[7], (OamEntry{32, 48, 0x84, 1, 0, 0, 7}));
  EXPECT_EQ(ctx->oamOrigins[7], (OamOrigin{1, 0, 0, 3}));
  EXPECT_EQ(ctx->oamEntries[3], OamEntry{});
  EXPECT_EQ(ctx->oamOrigins[3], OamOrigin{});
}

TEST_F(SpriteObjects, AHiddenObjectStillTakesItsEntriesOffScreen) {
  object(0) = {.hidden = 1, .y = 24, .x = 63, .layout = 12};
  composeSprites(*ctx, 1);
  for (std::size_t i = 0; i < 4; ++i) {
    // A hidden object still uses one entry per cell, each parked off screen at y 0xFF.
    EXPECT_EQ(ctx->oamEntries[i].y, 0xFF);
    EXPECT_NE(ctx->oamEntries[i].x, 0);
  }
}

TEST_F(SpriteObjects, XFlipMirrorsAroundTheObject) {
  object(0) = {.y = 50, .x = 100, .layout = 32, .xFlip = 1};
  composeSprites(*ctx, 1);
  EXPECT_EQ(ctx->oamEntries[0].x, 92);
  EXPECT_EQ(ctx->oamEntries[0].y, 50);
  EXPECT_EQ(ctx->oamEntries[0].xFlip, 1);

  object(0) = {.y = 10, .x = 200, .layout = 28, .xFlip = 1};  // anchor x -24, cells dx 0..40
  SpriteLayout const& label = spriteLayoutTable[28];
  // The anchor byte 232, that is -24, is taken from 200 with a wrap, giving 224; then 1 and the
  // 8-pixel cell width come off, so cell 0 sits at 215.
  EXPECT_EQ(spriteCellPosition(object(0), label, label.cells[0]).x, 200 - 232 + 256 - 1 - 8);
}

TEST_F(SpriteObjects, PositionsWrapThroughTheCarryRules) {
  object(0) = {.y = 250, .x = 250, .layout = 28};  // anchor 0, -24
  SpriteLayout const& label = spriteLayoutTable[28];
  auto last = spriteCellPosition(object(0), label, label.cells[5]);
  // 250 + 232 passes 255, so the sum gains 1: 250 + 232 - 256 + 40 + 1 = 267, which wraps to 11;
  // the y anchor 0 carries nothing, so y stays 250.
  EXPECT_EQ(last.x, (250 + 232 - 256 + 40 + 1) % 256);
  EXPECT_EQ(last.y, 250);
  object(0).y = 5;
  SpriteLayout const& rocket = spriteLayoutTable[88];  // anchor y -40
  // 5 + 216 stays below 256, so no pixel is added and y is 221.
  EXPECT_EQ(spriteCellPosition(object(0), rocket, rocket.cells[0]).y, (5 + 216) % 256);
}

TEST_F(SpriteObjects, MirrorFlagsComeFromTheCellsUnlessTheObjectIsFlipped) {
  object(0) = {.y = 60, .x = 60, .layout = 48};
  composeSprites(*ctx, 1);
  EXPECT_EQ(ctx->oamEntries[0].xFlip, 0);
  EXPECT_EQ(ctx->oamEntries[1].xFlip, 1);
}

TEST_F(SpriteObjects, CompositionStopsAtTheLastEntry) {
  object(0) = {.y = 80, .x = 80, .layout = 44};  // 28 cells
  object(1) = {.y = 80, .x = 80, .layout = 44};
  object(2) = {.y = 80, .x = 80, .layout = 32};
  composeSprites(*ctx, 3);
  // Object 0's 28 cells fill entries 0 to 27; object 1 gets only 28 to 39, its cells 0 to 11, and
  // object 2 gets none.
  EXPECT_EQ(ctx->oamOrigins[27], (OamOrigin{1, 0, 44, 27}));
  EXPECT_EQ(ctx->oamOrigins[39], (OamOrigin{1, 1, 44, 11}));

  auto fresh = std::make_unique<GameContext>();
  fresh->spriteObjects[0] = object(0);
  composeSpriteObjects(*fresh, 1, 40);
  composeSpriteObjects(*fresh, 1, 255);
  EXPECT_EQ(fresh->oamEntries, GameContext{}.oamEntries);
}

TEST_F(SpriteObjects, AnUnknownLayoutHasNoPicture) {
  // Layout 94 is past the 94-layout table, so object 0 takes no entry and object 1's cell lands at
  // entry 0.
  object(0) = {.y = 80, .x = 80, .layout = 94};
  object(1) = {.y = 80, .x = 80, .layout = 33};
  ctx->oamEntries[1].tile = 0x55;
  composeTwoSprites(*ctx);
  EXPECT_EQ(ctx->oamEntries[0].tile, 0x01);
  EXPECT_EQ(ctx->oamOrigins[0], (OamOrigin{1, 1, 33, 0}));
  EXPECT_EQ(ctx->oamEntries[1].tile, 0x55);  // later entries keep their contents
}

TEST_F(SpriteObjects, ThePreviewIsObjectOneFromEntryEight) {
  object(0) = {.y = 24, .x = 63, .layout = 0};
  object(1) = {.y = 128, .x = 143, .layout = 8};
  // Object 1 alone, from entry 8; entry 0 keeps its empty origin.
  composePreviewSprite(*ctx);
  EXPECT_EQ(ctx->oamOrigins[8], (OamOrigin{1, 1, 8, 0}));
  EXPECT_EQ(ctx->oamEntries[8].tile, 0x8A);
  EXPECT_EQ(ctx->oamOrigins[0], OamOrigin{});
  clearSpriteEntries(*ctx);
  EXPECT_EQ(ctx->oamEntries, GameContext{}.oamEntries);
  EXPECT_EQ(ctx->oamOrigins, GameContext{}.oamOrigins);
}

}  // namespace
}  // namespace vastrel::systems
