/*
 * Carries a locked piece through to the next spawn using shared context fields. scanFullRows
 * records the full rows and moves phase from 2 to 3. animateLineClear blinks those rows on the
 * screen map and sets redrawStage 1, and collapseClearedRows drops the board and sets stage 2.
 * redrawBoardStep then copies one board row per frame through stage 19, after which finishRedraw
 * spawns the next piece. delayTimer paces each step, and each step returns at once unless phase or
 * redrawStage says it is its turn.
 */
#include "game/line_clears.hpp"

#include <algorithm>
#include <string>

#include "game/board_map.hpp"
#include "game/digits.hpp"
#include "game/effect_sounds.hpp"
#include "game/game_state.hpp"
#include "game/stats_model.hpp"

namespace vastrel::systems {
namespace {

// Rows 0 and 1 are never scanned, so they never count as cleared.
constexpr std::uint8_t kFirstScannedRow = 2;
constexpr std::uint16_t kLinesCap = 9999;
constexpr std::uint8_t kFlashTile = 0x8C;
constexpr std::uint8_t kPhaseInBoard = 2;
constexpr std::uint8_t kPhaseClearing = 3;
// Blink steps run 0 to 6: even steps 0, 2 and 4 show the flash tile, odd steps restore the rows
// from the board, and step 6 blanks them.
constexpr std::uint8_t kLastBlinkStep = 6;
constexpr std::uint8_t kLastRedrawStage = 19;
constexpr std::uint8_t kMaxLevel = 20;
constexpr std::uint8_t kTypeBEndingLevel = 9;

// How many entries of clearedRows are valid (the count never exceeds the
// row list, whatever the record holds).
std::size_t clearedCount(GameContext const& ctx) {
  return static_cast<std::size_t>(
      std::min<std::uint64_t>(ctx.clearedRowCount, ctx.clearedRows.size()));
}

bool rowIsFull(TileMap const& map, std::size_t row) {
  std::uint8_t const* cells = boardRow(map, row);
  return std::none_of(cells, cells + kBoardColumns, [](std::uint8_t t) { return t == kBlankTile; });
}

// Writes the screen map, not boardMap, so the odd blink steps can copy the full rows back.
void fillClearedRows(GameContext& ctx, std::uint8_t tile) {
  for (std::size_t i = 0; i < clearedCount(ctx); ++i) {
    fillBoardRow(ctx.tileMaps[0], ctx.clearedRows[i], tile);
  }
}

void spawnNext(GameContext& ctx, ByteGenerator const& generator, RiseHook const& riseHook) {
  // The rise hook runs before the piece spawns.
  if (riseHook) riseHook(ctx);
  nextPiece(ctx, generator);
}

// The last redraw step: the line count shown, then a B-type win or the next
// piece. A redraw outside play (a top-out curtain, the game-over board) ends
// here.
void finishRedraw(GameContext& ctx, ByteGenerator const& generator, RiseHook const& riseHook) {
  // Set before the state test so that a redraw outside play also ends here.
  ctx.softDropLatch = 1;
  ctx.redrawStage = 0;
  if (ctx.state != states::kPlay) return;
  drawLinesDigits(ctx);
  // In B-type, lines counts down, so 0 means the target was reached. That gives 100 frames and
  // music 2, and the level-9 ending comes only from B level 9.
  if (ctx.mode == modes::kTypeB && ctx.lines == 0) {
    ctx.delayTimer = 100;
    ctx.musicRequest = 2;
    ctx.state = ctx.levelB == kTypeBEndingLevel ? states::kTypeBEndingLevel9 : states::kTypeBEnding;
    return;
  }
  spawnNext(ctx, generator, riseHook);
}

}  // namespace

void scanFullRows(GameContext& ctx) {
  if (ctx.phase != kPhaseInBoard) return;
  ctx.noiseRequest = 2;
  ctx.lastClearCount = 0;

  std::uint8_t count = 0;
  // Rows are recorded top to bottom, so clearedRows is ascending; collapseClearedRows relies on
  // that order.
  for (std::uint8_t row = kFirstScannedRow; row < kBoardRows; ++row) {
    // One piece completes at most four rows; a board that somehow held more
    // full rows is still counted within the record's bounds.
    if (rowIsFull(ctx.boardMap, row) && count < ctx.clearedRows.size()) {
      ctx.clearedRows[count++] = row;
    }
  }
  // Entries past count are zeroed so no row from an earlier clear remains.
  std::fill(ctx.clearedRows.begin() + count, ctx.clearedRows.end(), std::uint8_t{0});
  ctx.lastClearCount = count;
  ctx.clearedRowCount = count;
  adjustRiseCounter(ctx, count);
  ctx.phase = kPhaseClearing;
  // animateLineClear waits on this timer even when nothing was full.
  ctx.delayTimer = 2;
  if (count == 0) return;

  if (ctx.mode == modes::kTypeB) {
    // B-type floors at zero, e.g. 3 lines left and a 4-row clear gives 0. A and C add and stop at
    // 9999, e.g. 9998 + 4 gives 9999.
    ctx.lines = count < ctx.lines ? static_cast<std::uint16_t>(ctx.lines - count) : 0;
  } else {
    ctx.lines = static_cast<std::uint16_t>(std::min<unsigned>(ctx.lines + count, kLinesCap));
  }
  // The index is the clear size less one, clamped to the last entry; a 2-row clear bumps entry 1.
  ++ctx.pendingClears[std::min<std::size_t>(count, ctx.pendingClears.size()) - 1];
  ctx.effectRequest = count >= 4 ? effect_sounds::kFourRowsCleared : effect_sounds::kRowsCleared;
  countLineClear(ctx, count);
}

void animateLineClear(GameContext& ctx, ByteGenerator const& generator, RiseHook const& riseHook) {
  if (ctx.phase != kPhaseClearing || ctx.delayTimer != 0) return;
  // Nothing was full: the next piece comes right away and the phase returns to 0 without any
  // redraw.
  if (ctx.clearedRowCount == 0) {
    spawnNext(ctx, generator, riseHook);
    ctx.phase = 0;
    return;
  }
  std::uint8_t step = ctx.blinkStep;
  if (step % 2 == 1) {
    for (std::size_t i = 0; i < clearedCount(ctx); ++i) {
      copyBoardRow(ctx.boardMap, ctx.clearedRows[i], ctx.tileMaps[0], ctx.clearedRows[i]);
    }
  } else {
    fillClearedRows(ctx, step >= kLastBlinkStep ? kBlankTile : kFlashTile);
  }
  if (step >= kLastBlinkStep) {
    ctx.blinkStep = 0;
    // 13 frames, then the collapse; blinkStep goes back to 0 for the next clear.
    ctx.delayTimer = 13;
    ctx.redrawStage = 1;
    ctx.phase = 0;
  } else {
    ++ctx.blinkStep;
    ctx.delayTimer = 10;
  }
}

void collapseClearedRows(GameContext& ctx) {
  if (ctx.delayTimer != 0 || ctx.redrawStage != 1) return;
  // Row 0 is emptied after every shift, so that a clear of several rows
  // leaves as many empty rows at the top rather than copies of row 0.
  for (std::size_t i = 0; i < clearedCount(ctx); ++i) {
    // Shifting for the upper rows first leaves each lower cleared row at its recorded index. With
    // rows 10 and 12, the first pass moves only rows 0-9, so row 12 is still the full row.
    for (std::size_t row = ctx.clearedRows[i]; row > 0; --row) {
      copyBoardRow(ctx.boardMap, row - 1, ctx.boardMap, row);
    }
    fillBoardRow(ctx.boardMap, 0, kBlankTile);
  }
  fillBoardRow(ctx.boardMap, 0, kBlankTile);
  clearClearedRows(ctx);
  ctx.redrawStage = 2;
}

void redrawBoardStep(GameContext& ctx, ByteGenerator const& generator, RiseHook const& riseHook) {
  std::uint8_t stage = ctx.redrawStage;
  // row = 19 - stage, so stages 2 to 19 copy board rows 17, 16 and so on up to 0, bottom to top.
  if (stage < 2 || stage > kLastRedrawStage) return;
  std::size_t row = kLastRedrawStage - stage;
  copyBoardRow(ctx.boardMap, row, ctx.tileMaps[0], row);
  if (stage == kLastRedrawStage) {
    finishRedraw(ctx, generator, riseHook);
    return;
  }
  ++ctx.redrawStage;
  // The side steps are keyed to the stage before the increment. Stage 16 (row 3) checks the level,
  // and stages 17 and 18 draw the score into maps 1 and 0.
  switch (stage) {
    case 8:  // row 11, the middle of the board
      if (ctx.state == states::kPlay) ctx.noiseRequest = 1;
      break;
    case 16:
      advanceLevel(ctx);
      break;
    case 17:
      drawScoreDigits(ctx, ctx.tileMaps[1]);
      ctx.scoreChanged = 1;
      break;
    case 18:
      drawScoreDigits(ctx, ctx.tileMaps[0]);
      break;
    default:
      break;
  }
}

void scorePendingClear(GameContext& ctx) {
  if (ctx.mode == modes::kTypeB || ctx.state != states::kPlay || ctx.redrawStage != 5) return;
  // Only the smallest size with a pending count is scored per call, and its count is zeroed
  // whatever it held.
  for (std::uint8_t size = 0; size < ctx.pendingClears.size(); ++size) {
    if (ctx.pendingClears[size] == 0) continue;
    ctx.pendingClears[size] = 0;
    ctx.score = addScore(ctx.score, lineClearPoints(size, ctx.level));
    ctx.scoreChanged = 1;
    return;
  }
}

void advanceLevel(GameContext& ctx) {
  if (ctx.state != states::kPlay || ctx.mode == modes::kTypeB || ctx.level >= kMaxLevel) return;
  if (!levelUpDue(ctx.lines, ctx.level)) return;
  ++ctx.level;
  drawLevelDigits(ctx);
  ctx.effectRequest = effect_sounds::kNotice;
  // The heart flag applies only outside demos. gravityCounter is reset too, so the new period
  // starts from a full count.
  std::uint8_t period = framesPerRow(ctx.level, ctx.heartMode != 0 && ctx.demoKind == 0);
  ctx.gravityCounter = period;
  ctx.gravityPeriod = period;
}

void clearClearedRows(GameContext& ctx) {
  ctx.clearedRows.fill(0);
  ctx.clearedRowCount = 0;
}

void resetScoreAndTallies(GameContext& ctx) {
  ctx.score = 0;
  ctx.pendingClears.fill(0);
  ctx.talliedClears.fill(0);
  ctx.pendingDropPoints = 0;
  ctx.talliedDropPoints = 0;
  ctx.tallyCategory = 0;
  ctx.tallyStep = 0;
}

void writeClearPointsDigits(GameContext& ctx, std::uint8_t sizeIndex, std::uint8_t row,
                            std::uint8_t column) {
  std::string digits = std::to_string(lineClearPoints(sizeIndex, ctx.levelB));
  for (std::size_t i = 0; i < digits.size(); ++i) {
    std::size_t col = column + 2u + i;
    // Stops at the first digit outside the map. Each digit's value is stored as its tile, e.g.
    // points of 1200 write tiles 1, 2, 0, 0 from column + 2.
    if (!insideTileMap(row, col)) return;
    ctx.boardMap[tileIndex(row, col)] = static_cast<std::uint8_t>(digits[i] - '0');
  }
}

}  // namespace vastrel::systems
