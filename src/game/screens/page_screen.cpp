/*
 * Runs a paged screen on two dispatcher states. The enter handler resets to the first page and
 * enters the run state through enterScreen with a page draw. The run handler acts on at most one
 * menu input per frame, then redraws, or clears the sprite table when the state changed. Every
 * draw re-reads the page count and clamps ctx.pageIndex into it, so a count that shrinks between
 * frames never leaves the index past the last page.
 */
#include "game/screens/page_screen.hpp"

#include <algorithm>

#include "game/effect_sounds.hpp"
#include "game/screens/screen_entry.hpp"
#include "game/screens/screen_text.hpp"
#include "game/sprite_objects.hpp"
#include "game/text_tiles.hpp"

namespace vastrel::systems {
namespace {

// The page index and count live in uint8_t fields, so the count is capped at 255 to keep the casts
// below from wrapping.
constexpr std::size_t kMaxPages = 255;
constexpr std::uint8_t kTitleRow = 2;

// An empty pageCount callback counts as no pages at all.
std::size_t countPages(GameContext const& ctx, PageWiring const& wiring) {
  return wiring.pageCount ? std::min(wiring.pageCount(ctx), kMaxPages) : 0;
}

void drawPageScreen(GameContext& ctx, PageWiring const& wiring) {
  std::size_t const pages = countPages(ctx, wiring);
  // With no pages the index is 0; otherwise an index past the end is pulled back to the last page,
  // e.g. index 5 with 3 pages becomes 2.
  if (pages == 0) {
    ctx.pageIndex = 0;
  } else if (ctx.pageIndex >= pages) {
    ctx.pageIndex = static_cast<std::uint8_t>(pages - 1);
  }
  ctx.pageCount = static_cast<std::uint8_t>(pages);
  clearTextArea(shownTileMap(ctx));
  if (wiring.pageTitle) {
    drawCentredText(shownTileMap(ctx), kTitleRow, wiring.pageTitle(ctx, ctx.pageIndex));
  }
  if (wiring.drawPage && pages > 0) wiring.drawPage(ctx, ctx.pageIndex);
}

void stepPage(GameContext& ctx, PageWiring const& wiring, std::int32_t direction) {
  if (wiring.onVertical && wiring.onVertical(ctx, ctx.pageIndex, direction)) return;
  if (!wiring.pageCount) return;
  std::size_t const pages = countPages(ctx, wiring);
  // Done in 64 bits so page 0 minus 1 gives -1 rather than wrapping; a move off either end does
  // nothing and makes no sound.
  std::int64_t const target = std::int64_t{ctx.pageIndex} + direction;
  if (pages == 0 || target < 0 || static_cast<std::size_t>(target) >= pages) return;
  ctx.pageIndex = static_cast<std::uint8_t>(target);
  ctx.effectRequest = effect_sounds::kMove;
}

void turnSideways(GameContext& ctx, PageWiring const& wiring, std::int32_t direction) {
  if (wiring.onHorizontal) wiring.onHorizontal(ctx, ctx.pageIndex, direction);
}

void enterPages(GameContext& ctx, PageWiring const& wiring, GameState runState) {
  ctx.pageIndex = 0;
  enterScreen(ctx, runState, [&] { drawPageScreen(ctx, wiring); });
}

void runPages(GameContext& ctx, PageWiring const& wiring) {
  // The state is remembered so the end of the frame can tell whether back left the screen.
  GameState const state = ctx.state;
  toggleCursorBlink(ctx);
  std::uint64_t const pressed = ctx.pressed;
  if ((pressed & input::kBack) != 0) {
    leaveScreen(ctx, wiring.back);
  } else if ((pressed & input::kMenuUp) != 0) {
    stepPage(ctx, wiring, -1);
  } else if ((pressed & input::kMenuDown) != 0) {
    stepPage(ctx, wiring, +1);
  } else if ((pressed & input::kMenuLeft) != 0) {
    turnSideways(ctx, wiring, -1);
  } else if ((pressed & input::kMenuRight) != 0) {
    turnSideways(ctx, wiring, +1);
  }
  // Only a frame that stays redraws; leaving clears whatever sprites the page drew.
  if (ctx.state == state) {
    drawPageScreen(ctx, wiring);
  } else {
    clearSpriteEntries(ctx);
  }
}

}  // namespace

void installPageHandlers(GameStateDispatcher& dispatcher, GameState enterState, GameState runState,
                         PageWiring wiring) {
  dispatcher.on(enterState,
                [wiring, runState](GameContext& ctx) { enterPages(ctx, wiring, runState); });
  dispatcher.on(runState,
                [wiring = std::move(wiring)](GameContext& ctx) { runPages(ctx, wiring); });
}

}  // namespace vastrel::systems
