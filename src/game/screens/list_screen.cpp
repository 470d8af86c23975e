/*
 * Runs a scrolling list whose contents come from ListWiring callbacks. ctx.listCursor holds the
 * selected row and ctx.listTop the first visible one. On every run frame, drawList recounts the
 * rows, refits both values, stores the count in ctx.listCount and redraws, so a list that shrinks
 * between frames stays consistent. The enter handler resets the cursor and the window and draws
 * through enterScreen.
 */
#include "game/screens/list_screen.hpp"

#include <algorithm>

#include "game/effect_sounds.hpp"
#include "game/screens/screen_entry.hpp"
#include "game/screens/screen_text.hpp"
#include "game/text_tiles.hpp"

namespace vastrel::systems {
namespace {

constexpr std::size_t kMaxRows = 255;
constexpr std::size_t kVisibleRows = 11;
constexpr std::uint8_t kTitleRow = 2;
constexpr std::size_t kFirstTileRow = 5;
constexpr std::uint8_t kMarkerColumn = 1;

std::size_t rowCount(ListWiring const& wiring) {
  // The cap keeps every row index within the uint8 cursor and window fields.
  return wiring.count ? std::min(wiring.count(), kMaxRows) : 0;
}

// Keeps the cursor on a row and inside the visible window, and the window
// from running past the last row.
void fitWindow(GameContext& ctx, std::size_t rows) {
  if (rows == 0) {
    ctx.listCursor = 0;
    ctx.listTop = 0;
    return;
  }
  // For example, with 20 rows, cursor 15 and top 0, the cursor is past 0 + 11, so top becomes 15 -
  // 10 = 5. Rows 5 to 15 are then visible, with the cursor on the last one.
  if (ctx.listCursor >= rows) ctx.listCursor = static_cast<std::uint8_t>(rows - 1);
  if (ctx.listCursor < ctx.listTop) {
    ctx.listTop = ctx.listCursor;
  } else if (ctx.listCursor >= ctx.listTop + kVisibleRows) {
    ctx.listTop = static_cast<std::uint8_t>(ctx.listCursor - (kVisibleRows - 1));
  }
  // This is the largest top that still fills the window: with 20 rows it is 9, and with 5 rows max
  // gives 11 - 11 = 0.
  std::size_t const lastTop = std::max(rows, kVisibleRows) - kVisibleRows;
  ctx.listTop = static_cast<std::uint8_t>(std::min<std::size_t>(ctx.listTop, lastTop));
}

void drawList(GameContext& ctx, ListWiring const& wiring) {
  TileMap& map = shownTileMap(ctx);
  std::size_t const rows = rowCount(wiring);
  fitWindow(ctx, rows);
  ctx.listCount = static_cast<std::uint8_t>(rows);
  clearTextArea(map);
  if (wiring.title) drawCentredText(map, kTitleRow, wiring.title());
  // The number of rows shown is the rows left from the top, capped at the window size; it is zero
  // when top is at or past the end.
  std::size_t const shown = rows > ctx.listTop ? std::min(rows - ctx.listTop, kVisibleRows) : 0;
  for (std::size_t r = 0; r < shown && wiring.drawRow; ++r) {
    wiring.drawRow(ctx, map, ctx.listTop + r, kFirstTileRow + r);
  }
  // The marker is drawn only on blink-on frames, at the cursor's tile row relative to the window.
  if (rows > 0 && ctx.cursorBlink == 1) {
    putTile(map, static_cast<std::uint8_t>(ctx.listCursor - ctx.listTop + kFirstTileRow),
            kMarkerColumn, kMarkerTile);
  }
}

void enterList(GameContext& ctx, ListWiring const& wiring, GameState runState) {
  ctx.listCursor = 0;
  ctx.listTop = 0;
  enterScreen(ctx, runState, [&] { drawList(ctx, wiring); });
}

void runList(GameContext& ctx, ListWiring const& wiring) {
  toggleCursorBlink(ctx);
  std::uint64_t const pressed = ctx.pressed;
  if ((pressed & input::kBack) != 0) {
    leaveScreen(ctx, wiring.back);
    return;
  }
  if ((pressed & (input::kConfirm | input::kStart)) != 0) {
    // The callback requests its own sound.
    if (wiring.select && rowCount(wiring) > 0) wiring.select(ctx, ctx.listCursor);
    return;
  }
  if ((pressed & input::kMenuUp) != 0) {
    std::size_t const rows = rowCount(wiring);
    // The extra bounds checks leave a cursor that has fallen past a shrunken list where it is;
    // drawList then pulls it back to the last row.
    if (rows > 0 && ctx.listCursor >= 1 && ctx.listCursor - 1u < rows) {
      --ctx.listCursor;
      ctx.effectRequest = effect_sounds::kMove;
    }
  } else if ((pressed & input::kMenuDown) != 0) {
    if (ctx.listCursor + 1u < rowCount(wiring)) {
      ++ctx.listCursor;
      ctx.effectRequest = effect_sounds::kMove;
    }
  }
  drawList(ctx, wiring);
}

}  // namespace

void installListHandlers(GameStateDispatcher& dispatcher, GameState enterState, GameState runState,
                         ListWiring wiring) {
  dispatcher.on(enterState,
                [wiring, runState](GameContext& ctx) { enterList(ctx, wiring, runState); });
  // The enter handler copies the wiring before the run handler moves it, so the two statements
  // must stay in this order.
  dispatcher.on(runState, [wiring = std::move(wiring)](GameContext& ctx) { runList(ctx, wiring); });
}

}  // namespace vastrel::systems
