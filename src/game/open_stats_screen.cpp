/*
 * Saves and restores the shown screen around the statistics chooser. saveScreenBackup copies the
 * displayed tile map, sprite table, timer and kinds into ctx.screenBackup before the chooser draws
 * over them, and restoreScreenBackup writes them back on the way out.
 */
#include "game/open_stats_screen.hpp"

#include "game/effect_sounds.hpp"
#include "game/return_states.hpp"
#include "game/sprite_objects.hpp"

namespace vastrel::systems {

void saveScreenBackup(GameContext& ctx) {
  auto& backup = ctx.screenBackup;
  // Only the map that shownMap selects is kept, and any nonzero value selects map 1.
  backup.tileMap = ctx.tileMaps[ctx.shownMap != 0 ? 1 : 0];
  backup.spriteEntries = ctx.oamEntries;
  backup.countdown = ctx.delayTimer;
  backup.tileSetKind = ctx.tileSet;
  // Clearing comes after the copy, so the backup holds the entries as they were shown.
  clearSpriteEntries(ctx);
  backup.demoKind = ctx.demoKind;
  ctx.tileSet = 0;
  ctx.demoKind = 0;
}

void restoreScreenBackup(GameContext& ctx) {
  auto const& backup = ctx.screenBackup;
  ctx.tileMaps[ctx.shownMap != 0 ? 1 : 0] = backup.tileMap;
  ctx.tileSet = backup.tileSetKind;
  ctx.oamEntries = backup.spriteEntries;
  ctx.oamOrigins.fill(OamOrigin{});
  ctx.delayTimer = backup.countdown;
  ctx.demoKind = backup.demoKind;
}

void openStatsScreen(GameContext& ctx) {
  saveScreenBackup(ctx);
  ctx.effectRequest = effect_sounds::kConfirm;
  pushReturnState(ctx, states::kStatsChooser);
}

}  // namespace vastrel::systems
