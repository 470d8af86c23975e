#include "game/title_screens.hpp"

#include <algorithm>
#include <utility>

#include "game/demo_tables.hpp"
#include "game/effect_sounds.hpp"
#include "game/line_clears.hpp"
#include "game/open_settings.hpp"
#include "game/open_stats_screen.hpp"
#include "game/sprite_objects.hpp"
#include "game/text_tiles.hpp"
#include "game/title_images_table.hpp"

namespace vastrel::systems {
namespace {

constexpr std::uint8_t kCopyrightFrames = 250;
constexpr std::uint8_t kTitlePeriodFrames = 125;
constexpr std::uint8_t kTitlePeriods = 19;
constexpr std::uint8_t kTitlePeriodsAfterDemo = 4;
constexpr std::uint8_t kTitleMusic = 3;

constexpr std::uint8_t kWallTile = 0x8E;
constexpr std::uint8_t kHeartCursorTile = 0x27;
constexpr std::uint8_t kCursorTile = 0x58;
constexpr std::uint8_t kUnderlineTile = 0x9A;

constexpr std::uint8_t kMenuRowY = 139;
constexpr std::uint8_t kUnderlineY = 146;
constexpr std::uint8_t kSpriteLineY = 151;
constexpr std::size_t kSpriteLineFirstEntry = 27;

constexpr std::uint8_t kTopRowY = 128;

// An empty predicate counts as false instead of being called.
bool answer(std::function<bool()> const& predicate) {
  return predicate && predicate();
}

std::uint8_t cursorTile(GameContext const& ctx) {
  return ctx.heartMode != 0 ? kHeartCursorTile : kCursorTile;
}

// Only y, x and tile: the other bytes stay as the last clear left them.
void placeSprite(OamEntry& entry, std::uint8_t y, std::uint8_t x, std::uint8_t tile) {
  entry.y = y;
  entry.x = x;
  entry.tile = tile;
}

std::uint8_t spriteX(std::size_t column) {
  return static_cast<std::uint8_t>((column + 1) * 8);
}

// Cursor positions: on the top row, x is 16, or 96 for two players (95 in heart mode). On the
// lower row it is 48 beside a lone "settings", or 16 for settings and 96 for stats when stats are
// shown.
void placeTitleCursor(GameContext& ctx, bool statsShown) {
  std::uint8_t y = kTopRowY;
  std::uint8_t x = 16;
  if (ctx.titleCursorRow == 0) {
    if (ctx.twoPlayerSelected != 0) x = ctx.heartMode != 0 ? 95 : 96;
  } else {
    y = kMenuRowY;
    if (!statsShown) {
      x = 48;
    } else {
      x = ctx.titleSecondRow == 0 ? 16 : 96;
    }
  }
  placeSprite(ctx.oamEntries[0], y, x, cursorTile(ctx));
}

// The board of the next game: empty, between its walls and above its floor.
void rebuildEmptyBoard(GameContext& ctx) {
  // Blanks the whole map, puts walls in columns 1 and 12 of every row, and lays a floor across row
  // 18, columns 1-12.
  ctx.boardMap.fill(kBlankTile);
  for (std::size_t row = 0; row < kTileMapRows; ++row) {
    ctx.boardMap[tileIndex(row, 1)] = kWallTile;
    ctx.boardMap[tileIndex(row, 12)] = kWallTile;
  }
  std::fill_n(ctx.boardMap.begin() + static_cast<std::ptrdiff_t>(tileIndex(18, 1)), 12, kWallTile);
}

void setUpTitle(GameContext& ctx, std::function<bool()> const& statsShown) {
  selectTileSet(ctx, 0);
  ctx.demoInputMode = 0;
  ctx.lines = 0;
  ctx.phase = 0;
  ctx.blinkStep = 0;
  ctx.spawnLandings = 0;
  ctx.redrawStage = 0;
  ctx.nameEntryActive = 0;
  clearClearedRows(ctx);
  resetScoreAndTallies(ctx);
  rebuildEmptyBoard(ctx);

  auto& screen = ctx.tileMaps[0];
  copyScreenRows(screen, titleImage);
  // That row is blanked in the background because drawTitleMenu shows its non-blank tiles as
  // sprites at y 151.
  std::fill_n(screen.begin() + static_cast<std::ptrdiff_t>(tileIndex(kTitleSpriteLineRow, 0)),
              kScreenColumns, kBlankTile);

  clearSpriteEntries(ctx);
  ctx.titleCursorRow = 0;
  placeSprite(ctx.oamEntries[0], kTopRowY, 16, cursorTile(ctx));
  drawTitleMenu(ctx, answer(statsShown));

  ctx.musicRequest = kTitleMusic;
  ctx.state = states::kTitleMenu;
  ctx.delayTimer = kTitlePeriodFrames;
  // Each period is 125 frames, so the first demo comes after 19 x 125 = 2375 frames and later ones
  // after 4 x 125 = 500.
  ctx.titleCountdown = ctx.demoKind != 0 ? kTitlePeriodsAfterDemo : kTitlePeriods;
}

void startOnePlayerGame(GameContext& ctx) {
  // Holding down when the game starts turns heart mode on; it is never turned off here.
  if ((ctx.held & input::kDown) != 0) ctx.heartMode = 1;
  ctx.state = states::kGameTypeSetup;
  ctx.delayTimer = 0;
  ctx.levelA = 0;
  ctx.levelB = 0;
  ctx.heightB = 0;
  ctx.demoKind = 0;
}

void runTitle(GameContext& ctx, std::function<void(GameContext&)> const& demoStarter,
              std::function<bool()> const& statsPredicate) {
  bool const statsShown = answer(statsPredicate);

  // When the countdown reaches zero the demo starter takes over and this frame's input is ignored.
  if (ctx.delayTimer == 0) {
    --ctx.titleCountdown;
    if (ctx.titleCountdown == 0) {
      if (demoStarter) demoStarter(ctx);
      return;
    }
    ctx.delayTimer = kTitlePeriodFrames;
  }

  drawTitleMenu(ctx, statsShown);

  auto const pressed = ctx.pressed;
  bool const go = (pressed & (input::kStart | input::kConfirm)) != 0;
  // Only one action is taken per frame. Menu up and down come first, then select, which toggles
  // heart mode from either row, and then the choices of the current row.
  if ((pressed & input::kMenuDown) != 0) {
    ctx.titleCursorRow = 1;
  } else if ((pressed & input::kMenuUp) != 0) {
    ctx.titleCursorRow = 0;
  } else if ((pressed & input::kSelect) != 0) {
    ctx.heartMode = ctx.heartMode != 0 ? 0 : 1;
    ctx.effectRequest = effect_sounds::kMove;
  } else if (ctx.titleCursorRow != 0) {
    if (!statsShown) {
      if (go) openSettings(ctx);
    } else if ((pressed & input::kMenuRight) != 0) {
      ctx.titleSecondRow = 1;
    } else if ((pressed & input::kMenuLeft) != 0) {
      ctx.titleSecondRow = 0;
    } else if (go) {
      if (ctx.titleSecondRow == 0) {
        openSettings(ctx);
      } else {
        openStatsScreen(ctx);
      }
    }
  } else if ((pressed & input::kMenuRight) != 0) {
    ctx.twoPlayerSelected = 1;
  } else if ((pressed & input::kMenuLeft) != 0) {
    ctx.twoPlayerSelected = 0;
  } else if (go && ctx.twoPlayerSelected == 0) {
    startOnePlayerGame(ctx);
    return;
  }

  // The cursor is moved only while the state is still the title menu, so a frame that left the
  // menu does not move it.
  if (ctx.state == states::kTitleMenu) placeTitleCursor(ctx, statsShown);
}

}  // namespace

void installTitleScreenHandlers(GameStateDispatcher& dispatcher,
                                std::function<void(GameContext&)> demoStarter,
                                std::function<bool()> statsShown) {
  dispatcher.on(states::kCopyright, showCopyrightScreen);
  dispatcher.on(states::kCopyrightWait, waitCopyrightTimer);
  dispatcher.on(states::kCopyrightLeave, leaveCopyrightScreen);
  // Both lambdas keep their own copy of the predicate, and it is asked again on every call, so the
  // stats entry can appear or disappear while the title runs.
  dispatcher.on(states::kTitleSetup,
                [statsShown](GameContext& ctx) { setUpTitle(ctx, statsShown); });
  dispatcher.on(states::kTitleMenu,
                [demoStarter = std::move(demoStarter), statsShown = std::move(statsShown)](
                    GameContext& ctx) { runTitle(ctx, demoStarter, statsShown); });
}

void showCopyrightScreen(GameContext& ctx) {
  selectTileSet(ctx, 0);
  copyScreenRows(ctx.tileMaps[0], copyrightImage);
  clearSpriteEntries(ctx);
  ctx.delayTimer = kCopyrightFrames;
  ctx.state = states::kCopyrightWait;
  std::copy(demoPieceLayouts.begin(), demoPieceLayouts.end(), ctx.demoPieces.begin());
}

void waitCopyrightTimer(GameContext& ctx) {
  if (ctx.delayTimer != 0) return;
  ctx.delayTimer = kCopyrightFrames;
  ctx.state = states::kCopyrightLeave;
}

void leaveCopyrightScreen(GameContext& ctx) {
  // Any press ends the screen early; otherwise it ends when the 250 frames set by
  // waitCopyrightTimer run out.
  if (ctx.pressed != 0 || ctx.delayTimer == 0) ctx.state = states::kTitleSetup;
}

void drawTitleMenu(GameContext& ctx, bool statsShown) {
  // Clears every entry after the cursor, so text left from the previous layout does not linger.
  std::fill(ctx.oamEntries.begin() + 1, ctx.oamEntries.end(), OamEntry{});
  if (statsShown) {
    // "settings" takes 8 letters and 8 underlines (entries 1-16), and "stats" takes 5 + 5 (entries
    // 17-26). That makes the sprite line start exactly at entry 27.
    auto next = drawTextSprites(ctx.oamEntries, 1, 2, 8, "settings");
    drawTextSprites(ctx.oamEntries, next, 12, 5, "stats");
  } else {
    drawTextSprites(ctx.oamEntries, 1, 6, 8, "settings");
  }

  std::size_t entry = kSpriteLineFirstEntry;
  auto const& line = titleImage[kTitleSpriteLineRow];
  // Blank tiles are skipped, so only visible characters use entries, and filling stops at the last
  // entry.
  for (std::size_t column = 0; column < line.size() && entry < kOamEntryCount; ++column) {
    if (line[column] == kBlankTile) continue;
    placeSprite(ctx.oamEntries[entry++], kSpriteLineY, spriteX(column), line[column]);
  }
}

void drawTitleMenuCursor(GameContext& ctx, bool statsShown) {
  drawTitleMenu(ctx, statsShown);
  placeTitleCursor(ctx, statsShown);
}

std::size_t drawTextSprites(std::array<OamEntry, kOamEntryCount>& entries, std::size_t first,
                            std::uint8_t column, std::size_t underline, std::string_view text) {
  std::size_t entry = first;
  if (auto tiles = encodeText(text)) {
    for (std::size_t i = 0; i < tiles->size() && entry < entries.size(); ++i) {
      // Text sits at y 139 and its underline at y 146, starting at the same column; column 2 gives
      // x (2 + 1) x 8 = 24.
      placeSprite(entries[entry++], kMenuRowY, spriteX(column + i), (*tiles)[i]);
    }
  }
  for (std::size_t k = 0; k < underline && entry < entries.size(); ++k) {
    placeSprite(entries[entry++], kUnderlineY, spriteX(column + k), kUnderlineTile);
  }
  return entry;
}

}  // namespace vastrel::systems
