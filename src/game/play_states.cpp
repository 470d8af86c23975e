/*
 * Per-frame handlers for the game states of one game, registered on the dispatcher and all working
 * on the shared GameContext. Game start resets the board, score and level for the game type, draws
 * the playfield in both tile maps, sets gravity, and draws three pieces. It then adds B-type
 * garbage or the C-type rise counter and enters play. A play frame handles soft reset and the
 * pause keys, then runs the demo hooks around a fixed sequence of piece and board steps. Top-out,
 * the game-over board, the optional launch and the game-over wait follow through state changes and
 * delayTimer waits. The B-type tally is armed by its state handler through tallyStep and advanced
 * by tallyTypeBScore.
 */
#include "game/play_states.hpp"

#include <array>
#include <optional>
#include <utility>

#include "game/board_map.hpp"
#include "game/digits.hpp"
#include "game/effect_sounds.hpp"
#include "game/falling_block.hpp"
#include "game/game_state.hpp"
#include "game/line_clears.hpp"
#include "game/open_settings.hpp"
#include "game/play_screens_table.hpp"
#include "game/playfield_screens.hpp"
#include "game/rising_floor.hpp"
#include "game/sprite_objects.hpp"
#include "game/stats_model.hpp"
#include "game/text_tiles.hpp"

namespace vastrel::systems {
namespace {

// Tile that fills the board on top-out.
constexpr std::uint8_t kCurtainTile = 0x87;
constexpr std::uint8_t kSpriteAttribute = 1;
constexpr std::uint8_t kPreviewY = 128;
constexpr std::uint8_t kPreviewX = 143;
// The same value as level 0 in framesPerRowTable. It replaces only the first wait of a B-type
// game.
constexpr std::uint8_t kTypeBFirstWait = 52;

std::uint64_t timeOf(GameplayWiring const& wiring) {
  // With no clock wired, every time stamp is 0.
  return wiring.now ? wiring.now() : 0;
}

bool demoRunning(GameContext const& ctx) {
  // Any nonzero demoKind counts as a demo.
  return ctx.demoKind != 0;
}

void callHook(std::function<void(GameContext&)> const& hook, GameContext& ctx) {
  if (hook) hook(ctx);
}

void placeSprite(SpriteObject& object, std::uint8_t y, std::uint8_t x, std::uint8_t hidden) {
  object.hidden = hidden;
  object.y = y;
  object.x = x;
  object.attribute = kSpriteAttribute;
  object.yFlip = 0;
  object.xFlip = 0;
}

void composePieceAndPreview(GameContext& ctx) {
  composeOneSprite(ctx);
  composePreviewSprite(ctx);
}

template <std::size_t Width>
void writeRows(TileMap& map, std::size_t column, auto const& rows) {
  for (PlayfieldRow<Width> const& line : rows) {
    std::copy(line.tiles.begin(), line.tiles.end(), map.begin() + tileIndex(line.row, column));
  }
}

void clearBoard(TileMap& map, std::uint8_t tile) {
  // Covers board rows 0 to kBoardRows - 1 only. startGame blanks rows 30 and 31 separately.
  for (std::size_t row = 0; row < kBoardRows; ++row) fillBoardRow(map, row, tile);
}

// The playfield of the game's type in both maps, and the pause screen's
// words over the board of map 1.
void drawPlayfield(GameContext& ctx) {
  for (TileMap& map : ctx.tileMaps) copyScreenRows(map, playfieldImage(ctx.mode));
  writeRows<8>(ctx.tileMaps[1], kPauseOverlayColumn, pauseOverlayRows);
  drawText(ctx.tileMaps[1], 14, 4, "hit a");
  drawText(ctx.tileMaps[1], 15, 3, "settings");
}

void startGame(GameContext& ctx, GameplayWiring const& wiring) {
  finishGameStats(ctx, timeOf(wiring));

  ctx.spriteObjects[1].hidden = 0;
  ctx.phase = 0;
  ctx.blinkStep = 0;
  ctx.spawnLandings = 0;
  ctx.lines = 0;
  clearBoard(ctx.boardMap, kBlankTile);
  // Rows 30 and 31 lie outside the board rows that clearBoard fills.
  fillBoardRow(ctx.boardMap, 30, kBlankTile);
  fillBoardRow(ctx.boardMap, 31, kBlankTile);
  resetScoreAndTallies(ctx);
  ctx.redrawStage = 0;
  clearSpriteEntries(ctx);

  // B-type counts 25 lines down from the start, while the other types keep the 0 set above. Each
  // type takes its level from its own selection.
  if (ctx.mode == modes::kTypeB) {
    ctx.level = ctx.levelB;
    ctx.lines = 25;
  } else if (ctx.mode == modes::kTypeC) {
    ctx.level = ctx.levelC;
  } else {
    ctx.level = ctx.levelA;
  }
  drawPlayfield(ctx);

  drawStartLevel(ctx);
  // The heart mode setting only changes gravity outside demos.
  std::uint8_t period = framesPerRow(ctx.level, ctx.heartMode != 0 && !demoRunning(ctx));
  ctx.gravityCounter = period;
  ctx.gravityPeriod = period;

  placeSprite(ctx.spriteObjects[0], kSpawnY, kSpawnX, 0);
  placeSprite(ctx.spriteObjects[1], kPreviewY, kPreviewX, ctx.previewHidden != 0 ? 1 : 0);
  drawStartLines(ctx);

  // Three draws fill the falling piece, the preview and the held-back draw.
  for (int i = 0; i < 3; ++i) nextPiece(ctx, wiring.nextPieceByte);
  composeOneSprite(ctx);
  ctx.lastClearCount = 0;

  if (ctx.mode == modes::kTypeB) {
    // Only gravityCounter is overridden, so the first fall waits 52 frames and later rows use
    // gravityPeriod.
    ctx.gravityCounter = kTypeBFirstWait;
    drawHeightDigit(ctx);
    // Garbage is placed only when a height is chosen and a hook is wired. The demo flag is passed
    // as the hook's third argument.
    if (ctx.heightB != 0 && wiring.initGarbage) {
      wiring.initGarbage(ctx, ctx.heightB, demoRunning(ctx));
    }
  } else if (ctx.mode == modes::kTypeC) {
    // The counter is drawn into map 0 by resetRiseCounter and into the pause map here, so both
    // show it.
    resetRiseCounter(ctx);
    drawRiseCounter(ctx, ctx.tileMaps[1]);
  }
  ctx.state = states::kPlay;
}

void togglePreview(GameContext& ctx) {
  // Flips between 0 and 1.
  ctx.previewHidden = ctx.previewHidden != 0 ? 0 : 1;
  ctx.spriteObjects[1].hidden = ctx.previewHidden;
  composePreviewSprite(ctx);
}

void pauseGame(GameContext& ctx, GameplayWiring const& wiring) {
  // The game clock is advanced before pausing and restamped on resume, around the paused time.
  advanceGameClock(ctx, timeOf(wiring));
  ctx.paused = 1;
  // Map 1 is the pause map with its overlay. pauseRequest is 1 on pause and 2 on resume.
  ctx.shownMap = 1;
  ctx.pauseRequest = 1;
  copyHudToPauseMap(ctx);
  ctx.spriteObjects[0].hidden = 1;
  ctx.spriteObjects[1].hidden = 1;
  composePieceAndPreview(ctx);
}

void resumeGame(GameContext& ctx, GameplayWiring const& wiring) {
  restampGameClock(ctx, timeOf(wiring));
  ctx.paused = 0;
  ctx.shownMap = 0;
  ctx.pauseRequest = 2;
  // A piece already written into the board (a pause during a line clear or
  // the redraw) stays hidden until the next one spawns.
  bool pieceInPlay = ctx.phase == 0 && ctx.redrawStage == 0;
  ctx.spriteObjects[0].hidden = pieceInPlay ? 0 : 1;
  ctx.spriteObjects[1].hidden = ctx.previewHidden;
  composePieceAndPreview(ctx);
}

// Start, Select and confirm of a play frame. Returns whether the rules run.
bool handlePauseKeys(GameContext& ctx, GameplayWiring const& wiring) {
  std::uint64_t pressed = ctx.pressed;
  if (ctx.paused != 0) {
    // While paused, confirm is checked before Start, so pressing both opens settings instead of
    // resuming.
    if ((pressed & input::kConfirm) != 0) {
      openSettings(ctx);
      return false;
    }
    if ((pressed & input::kStart) != 0) {
      resumeGame(ctx, wiring);
      return true;
    }
    if ((pressed & input::kSelect) != 0) togglePreview(ctx);
    return false;
  }
  // Start pauses and skips this frame's rules. Select alone toggles the preview and lets the rules
  // run.
  if ((pressed & input::kStart) != 0) {
    pauseGame(ctx, wiring);
    return false;
  }
  if ((pressed & input::kSelect) != 0) togglePreview(ctx);
  return true;
}

void playFrame(GameContext& ctx, GameplayWiring const& wiring) {
  // Every bit of the chord must be held. It is checked before the pause and demo handling, so it
  // works even while paused.
  if ((ctx.held & input::kSoftResetChord) == input::kSoftResetChord) {
    if (wiring.softReset) wiring.softReset();
    return;
  }
  // Demos skip the pause keys entirely.
  if (!demoRunning(ctx) && !handlePauseKeys(ctx, wiring)) return;
  if (ctx.paused != 0) return;

  // The demo hooks run before the piece steps and demoRestore after them, and the steps themselves
  // run in this order every frame.
  callHook(wiring.demoEnd, ctx);
  callHook(wiring.demoReplay, ctx);
  callHook(wiring.demoRecord, ctx);
  rotateOrMovePiece(ctx);
  fallStep(ctx);
  scanFullRows(ctx);
  lockPiece(ctx);
  collapseClearedRows(ctx);
  scorePendingClear(ctx);
  callHook(wiring.demoRestore, ctx);
}

void topOut(GameContext& ctx, GameplayWiring const& wiring) {
  stampGameStats(ctx, timeOf(wiring));
  // Only a counted game arms the achievement check, and a top-out marks the B-type game as not
  // won.
  if (ctx.achievementTracking.gameCounted != 0) {
    ctx.achievementTracking.checkArmed = 1;
    ctx.achievementTracking.typeBWon = 0;
  }
  ctx.spriteObjects[0].hidden = 1;
  ctx.spriteObjects[1].hidden = 1;
  composePieceAndPreview(ctx);
  ctx.phase = 0;
  ctx.blinkStep = 0;
  clearClearedRows(ctx);
  // The curtain rises from the bottom as the redraw copies it row by row.
  clearBoard(ctx.boardMap, kCurtainTile);
  // Redraw stage 2 copies the curtain into view. gameOverStep waits until delayTimer is zero
  // before going on.
  ctx.redrawStage = 2;
  ctx.delayTimer = 70;
  ctx.state = states::kGameOverBoard;
}

void gameOverStep(GameContext& ctx) {
  // Blocks until the 70-frame wait set by topOut has run out.
  if (ctx.delayTimer != 0) return;
  ctx.musicRequest = 4;
  ctx.redrawStage = 2;
  clearBoard(ctx.boardMap, kBlankTile);
  writeRows<8>(ctx.boardMap, kGameOverBoardColumn, gameOverBoardRows);
  // B-type never earns a launch.
  if (ctx.mode != modes::kTypeB) {
    if (std::optional<std::uint8_t> launch = launchForScore(ctx.score)) {
      ctx.launchKind = *launch;
      // The launch state starts with a 144-frame wait.
      ctx.delayTimer = 144;
      ctx.state = states::kRocketLaunch;
      return;
    }
  }
  ctx.state = states::kGameOver;
}

void gameOverWait(GameContext& ctx, GameplayWiring const& wiring) {
  // Only A or Start leaves the game-over screen. The level menu matches the game's type, unless
  // the afterGame hook picks another state.
  if ((ctx.pressed & (input::kA | input::kStart)) == 0) return;
  ctx.redrawStage = 0;
  GameState next = ctx.mode == modes::kTypeB   ? states::kLevelMenuSetupB
                   : ctx.mode == modes::kTypeC ? states::kLevelMenuSetupC
                                               : states::kLevelMenuSetupA;
  ctx.state = wiring.afterGame ? wiring.afterGame(ctx, next) : next;
}

void startTypeBTally(GameContext& ctx) {
  // Waits for delayTimer, then arms one tally step for tallyTypeBScore and sets a 5-frame wait
  // before the next step.
  if (ctx.delayTimer != 0) return;
  ctx.tallyStep = 1;
  ctx.delayTimer = 5;
}

void leaveTypeBTally(GameContext& ctx) {
  // Any newly pressed input leaves.
  if (ctx.pressed != 0) ctx.state = states::kBuranLiftOff;
}

// Six digits, zeros included.
void writeSixDigits(TileMap& map, std::size_t row, std::size_t column, std::uint32_t value) {
  // Higher digits are dropped, and each digit value is written as its tile. For example, 1234
  // becomes 0,0,1,2,3,4 from column to column + 5.
  value %= 1000000;
  for (std::size_t i = 6; i-- > 0;) {
    map[tileIndex(row, column + i)] = static_cast<std::uint8_t>(value % 10);
    value /= 10;
  }
}

// The tile-map row of each clear size's count; its total is on the next row.
constexpr std::array<std::uint8_t, 4> kTallyRowOfSize{1, 4, 7, 10};
// Categories 0 to 3 are clear sizes, 4 is the drop points and 5 is finished.
constexpr std::uint8_t kDropPointsCategory = 4;
constexpr std::uint8_t kTallyFinished = 5;
constexpr std::uint8_t kTallyScoreRow = 17;
constexpr std::uint8_t kTallyDropsRow = 13;

void showTalliedClears(GameContext& ctx, std::uint8_t size) {
  TileMap& map = ctx.tileMaps[0];
  std::uint8_t row = kTallyRowOfSize[size];
  std::uint8_t count = ctx.talliedClears[size];
  // The units go in column 3 and the tens in column 2 only when nonzero, so a count of 3 leaves
  // column 2 as it was.
  map[tileIndex(row, 3)] = count % 10;
  if (count / 10 % 10 != 0) map[tileIndex(row, 2)] = count / 10 % 10;
  // The total on the row below is one clear's points times the count.
  writeSixDigits(map, row + 1u, 6, lineClearPoints(size, ctx.levelB) * count);
  writeNumberDigits(map, kTallyScoreRow, 5, ctx.score, 3);
  ctx.effectRequest = effect_sounds::kConfirm;
}

void tallyClears(GameContext& ctx, std::uint8_t size) {
  if (ctx.tallyStep == 1) {
    // Once this size has nothing pending, the tally moves to the next category after a 33-frame
    // wait, and step 0 leaves it for the tally state to re-arm.
    if (ctx.pendingClears[size] == 0) {
      ++ctx.tallyCategory;
      ctx.delayTimer = 33;
      ctx.tallyStep = 0;
      return;
    }
    // Step 1 moves one clear from pending to tallied and adds its points. Step 2, on the next
    // frame, shows it.
    --ctx.pendingClears[size];
    ++ctx.talliedClears[size];
    ctx.score = addScore(ctx.score, lineClearPoints(size, ctx.levelB));
    ctx.scoreChanged = 1;
    ctx.tallyStep = 2;
  } else if (ctx.tallyStep == 2) {
    showTalliedClears(ctx, size);
    ctx.tallyStep = 0;
  }
}

void tallyDropPoints(GameContext& ctx) {
  // Clearing tallyStep and delayTimer lets the tally state re-arm on its next tick, one point per
  // arm.
  ctx.tallyStep = 0;
  // With no drop points left, the tally ends in the game-over state after a 33-frame wait.
  if (ctx.pendingDropPoints == 0) {
    ctx.delayTimer = 33;
    ctx.tallyCategory = kTallyFinished;
    ctx.state = states::kGameOver;
    return;
  }
  ctx.delayTimer = 0;
  --ctx.pendingDropPoints;
  ++ctx.talliedDropPoints;
  ctx.score = addScore(ctx.score, 1);
  ctx.scoreChanged = 1;
  ctx.effectRequest = effect_sounds::kConfirm;
  writeNumberDigits(ctx.tileMaps[0], kTallyDropsRow, 5, ctx.talliedDropPoints, 3);
  writeNumberDigits(ctx.tileMaps[0], kTallyScoreRow, 5, ctx.score, 3);
}

}  // namespace

// Each lambda keeps its own copy of the wiring. The three handlers that need no wiring are
// registered directly.
void installGameplayHandlers(GameStateDispatcher& dispatcher, GameplayWiring wiring) {
  dispatcher.on(states::kGameStart, [wiring](GameContext& ctx) { startGame(ctx, wiring); });
  dispatcher.on(states::kPlay, [wiring](GameContext& ctx) { playFrame(ctx, wiring); });
  dispatcher.on(states::kTopOut, [wiring](GameContext& ctx) { topOut(ctx, wiring); });
  dispatcher.on(states::kGameOverBoard, gameOverStep);
  dispatcher.on(states::kGameOver, [wiring](GameContext& ctx) { gameOverWait(ctx, wiring); });
  dispatcher.on(states::kTypeBTally, startTypeBTally);
  dispatcher.on(states::kTypeBTallyLeave, leaveTypeBTally);
}

void tallyTypeBScore(GameContext& ctx) {
  // An unarmed tally does nothing, and category 5 matches neither branch.
  if (ctx.tallyStep == 0) return;
  if (ctx.tallyCategory < kDropPointsCategory) {
    tallyClears(ctx, ctx.tallyCategory);
  } else if (ctx.tallyCategory == kDropPointsCategory) {
    tallyDropPoints(ctx);
  }
}

}  // namespace vastrel::systems
