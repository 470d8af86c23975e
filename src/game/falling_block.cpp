/*
 * Applies the falling-piece rules of a play frame, plus the scoring arithmetic around them. Sprite
 * object 0 is the falling piece and object 1 the preview. Each rotation or 8-pixel move is tried,
 * checked against the board map through pieceCells, and undone on collision. The phase byte is 0
 * while falling, 1 once fallStep lands the piece and 2 after lockPiece writes it into the board;
 * the locked piece stays hidden until nextPiece spawns the preview's piece.
 */
#include "game/falling_block.hpp"

#include <algorithm>

#include "game/dispatcher.hpp"
#include "game/effect_sounds.hpp"
#include "game/game_state.hpp"
#include "game/play_rules_table.hpp"
#include "game/sprite_layouts_table.hpp"
#include "game/sprite_objects.hpp"
#include "game/stats_model.hpp"

namespace vastrel::systems {
namespace {

constexpr std::uint32_t kScoreCap = 999999;
// Seven pieces of four rotations each: layout / 4 is the piece type and the low two bits are the
// rotation.
constexpr std::size_t kPieceLayoutCount = 28;
constexpr std::uint8_t kRotationBits = 0x03;
constexpr std::uint8_t kStep = 8;
constexpr std::uint8_t kFirstRepeat = 23;
// auxTimer counts down once a frame in the dispatcher, so soft drop moves one row every third
// frame.
constexpr std::uint8_t kSoftDropPace = 3;
constexpr std::uint8_t kMaxDraws = 3;

// A landed piece before it is written into the board.
constexpr std::uint8_t kPhaseLanded = 1;
constexpr std::uint8_t kPhaseInBoard = 2;

SpriteObject& piece(GameContext& ctx) {
  return ctx.spriteObjects[0];
}
SpriteObject& preview(GameContext& ctx) {
  return ctx.spriteObjects[1];
}

// Only the rotation bits change: layout 7 turned forward wraps to 4, and 4 turned back gives 7.
std::uint8_t turned(std::uint8_t layout, bool forward) {
  auto rotation = static_cast<std::uint8_t>(layout + (forward ? 1 : -1)) & kRotationBits;
  return static_cast<std::uint8_t>((layout & ~kRotationBits) | rotation);
}

// Tries one change of the falling piece; a change that makes it collide is
// undone and its sound cancelled. Returns whether it stood.
template <typename Change>
bool tryChange(GameContext& ctx, std::uint8_t sound, Change change) {
  SpriteObject before = piece(ctx);
  change(piece(ctx));
  ctx.effectRequest = sound;
  composeOneSprite(ctx);
  if (!pieceCollides(ctx)) return true;
  piece(ctx) = before;
  ctx.effectRequest = effect_sounds::kNone;
  composeOneSprite(ctx);
  return false;
}

void awardDropPoints(GameContext& ctx) {
  // The points are the rows fallen under soft drop, less one, so 5 rows give 4 points.
  std::uint8_t points = decrementToZero(ctx.softDropRows);
  if (points == 0) return;
  // Type B holds the points back, saturating at 0xFFFF; the other types add them to the score at
  // once.
  if (ctx.mode == modes::kTypeB) {
    ctx.pendingDropPoints =
        static_cast<std::uint16_t>(std::min<unsigned>(ctx.pendingDropPoints + points, 0xFFFF));
  } else {
    ctx.score = addScore(ctx.score, points);
    ctx.scoreChanged = 1;
    ctx.scoreDigitsDirty = 1;
  }
}

void land(GameContext& ctx) {
  // The piece stepped into a collision, so it moves back one row to its last free place.
  piece(ctx).y = static_cast<std::uint8_t>(piece(ctx).y - kStep);
  composeOneSprite(ctx);
  ctx.phase = kPhaseLanded;
  ctx.softDropLatch = 1;
  awardDropPoints(ctx);
  ctx.softDropRows = 0;

  // A piece that could not leave the spawn position: the second one in a
  // game means the stack has reached the top.
  if (piece(ctx).y != kSpawnY || piece(ctx).x != kSpawnX) return;
  // The first landing at the spawn position is only counted. Once one has been counted, the state
  // becomes top-out and the top-out and stop requests are set.
  if (ctx.spawnLandings != 0) {
    ctx.state = states::kTopOut;
    ctx.topOutRequest = 2;
    ctx.stopRequest = 1;
  } else {
    ++ctx.spawnLandings;
  }
}

std::uint8_t drawPreview(GameContext& ctx, ByteGenerator const& generator) {
  if (ctx.demoKind != 0) return ctx.demoPieces[ctx.demoPieceIndex++];
  auto draw = [&generator]() -> std::uint8_t { return generator ? generator() : 0; };
  auto base = static_cast<std::uint8_t>(preview(ctx).layout & ~kRotationBits);
  std::uint8_t held = ctx.heldBackDraw;
  // Redraw (up to twice) a draw that would likely repeat the piece in play.
  std::uint8_t drawn = draw();
  // base is the piece just spawned, so a redraw happens when the held-back and new draws, rotation
  // bits aside, add no bits to it. With base and held-back draw both 0x08, a draw of 0x0A is
  // redrawn and 0x10 is kept.
  for (std::uint8_t draws = 1; draws < kMaxDraws && ((held | base | drawn) & 0xFC) == base;
       ++draws) {
    drawn = draw();
  }
  // The new draw is held back and the previous one returned, so each draw reaches the preview one
  // piece later.
  ctx.heldBackDraw = drawn;
  return held;
}

}  // namespace

std::uint8_t framesPerRow(std::uint8_t level, bool heart) {
  std::size_t last = framesPerRowTable.size() - 1;
  // Heart mode adds ten to the index, so level 5 in heart mode reads entry 15. An index past the
  // table's end reads its last entry.
  std::size_t index = std::min<std::size_t>(level + (heart ? 10u : 0u), last);
  return framesPerRowTable[index];
}

std::uint32_t lineClearPoints(std::uint8_t sizeIndex, std::uint8_t level) {
  // Level 9 multiplies the points by 10; a size index above 3 counts as 3.
  return lineClearPointsTable[std::min<std::size_t>(sizeIndex, 3)] * (level + 1u);
}

bool levelUpDue(std::uint16_t lines, std::uint8_t level) {
  // Due when the tens of lines pass the level: 30 lines at level 2 is due, 30 at level 3 is not.
  // No rise is due beyond level 20.
  return lines <= 999 && level <= 19 && lines / 10 > level;
}

std::optional<std::uint8_t> launchForScore(std::uint32_t score) {
  for (LaunchThreshold const& threshold : launchScoreTable) {
    // The first entry, in table order, that the score reaches wins.
    if (score >= threshold.score) return threshold.launch;
  }
  return std::nullopt;
}

std::uint8_t decrementToZero(std::uint8_t value) {
  return value == 0 ? 0 : static_cast<std::uint8_t>(value - 1);
}

std::uint32_t addScore(std::uint32_t score, std::uint32_t points) {
  // Checking the score first keeps the subtraction from wrapping. For example, 999990 plus 10
  // gives 999999.
  return score >= kScoreCap || points >= kScoreCap - score ? kScoreCap : score + points;
}

PieceCells pieceCells(GameContext const& ctx) {
  PieceCells result;
  SpriteObject object = ctx.spriteObjects[0];
  if (object.layout >= kPieceLayoutCount) return result;
  object.hidden = 0;  // a hidden piece still has a place on the board
  SpriteLayout const& layout = spriteLayoutTable[object.layout];
  result.count = std::min<std::size_t>(layout.cellCount, result.cells.size());
  for (std::size_t i = 0; i < result.count; ++i) {
    ScreenPosition position = spriteCellPosition(object, layout, layout.cells[i]);
    // Adding 0xF0 and 0xF8 in 8 bits subtracts 16 and 8 pixels of border, so a cell at y 24, x 63
    // is row 1, column 6.
    result.cells[i] = {static_cast<std::uint8_t>(static_cast<std::uint8_t>(position.y + 0xF0) / 8),
                       static_cast<std::uint8_t>(static_cast<std::uint8_t>(position.x + 0xF8) / 8),
                       layout.cells[i].tile};
  }
  return result;
}

bool pieceCollides(GameContext const& ctx) {
  PieceCells cells = pieceCells(ctx);
  return std::any_of(cells.begin(), cells.end(), [&ctx](BoardCell const& cell) {
    return ctx.boardMap[tileIndex(cell.row, cell.column)] != kBlankTile;
  });
}

void rotateOrMovePiece(GameContext& ctx) {
  if (piece(ctx).hidden != 0) return;

  if ((ctx.pressed & (input::kA | input::kB)) != 0) {
    // B turns forward and A turns back; pressing both turns forward.
    bool forward = (ctx.pressed & input::kB) != 0;
    tryChange(ctx, effect_sounds::kRotate,
              [forward](SpriteObject& p) { p.layout = turned(p.layout, forward); });
  }

  std::uint64_t wanted = ctx.held | ctx.pressed;
  std::uint64_t bit = 0;
  int dx = 0;
  if ((wanted & input::kRight) != 0) {
    bit = input::kRight;
    dx = kStep;
  } else if ((wanted & input::kLeft) != 0) {
    bit = input::kLeft;
    dx = -kStep;
  } else {
    ctx.shiftRepeat = kFirstRepeat;
    return;
  }
  if (!autoRepeatStep(ctx.shiftRepeat, (ctx.pressed & bit) != 0, (ctx.held & bit) != 0)) return;
  bool moved = tryChange(ctx, effect_sounds::kShift,
                         [dx](SpriteObject& p) { p.x = static_cast<std::uint8_t>(p.x + dx); });
  // Blocked: try again on the next frame while the key stays held.
  if (!moved) ctx.shiftRepeat = 1;
}

void fallStep(GameContext& ctx) {
  constexpr std::uint64_t kSideways = input::kLeft | input::kRight;
  bool softDrop = (ctx.held & input::kDown) != 0 && (ctx.held & kSideways) == 0;
  if (softDrop && ctx.softDropLatch != 0) {
    // After a landing, soft drop waits for a fresh press of down.
    if ((ctx.pressed & input::kDown) != 0 && (ctx.pressed & kSideways) == 0) {
      ctx.softDropLatch = 0;
    } else {
      softDrop = false;
    }
  }

  if (softDrop) {
    // Soft drop waits for the pace timer and for the board to be idle.
    if (ctx.auxTimer != 0 || ctx.phase != 0 || ctx.redrawStage != 0) {
      composeOneSprite(ctx);
      return;
    }
    ++ctx.softDropRows;
    ctx.auxTimer = kSoftDropPace;
  } else {
    ctx.softDropRows = 0;
    if (ctx.gravityCounter != 0) {
      --ctx.gravityCounter;
      composeOneSprite(ctx);
      return;
    }
    // Nothing falls while the board is busy; that includes a piece already
    // written into it, which would otherwise land a second time.
    if (ctx.phase != 0 || ctx.redrawStage != 0) return;
    // Reload the counter: with period P, gravity drops a row every P + 1 frames as the counter
    // runs from P down to 0.
    ctx.gravityCounter = ctx.gravityPeriod;
  }

  piece(ctx).y = static_cast<std::uint8_t>(piece(ctx).y + kStep);
  composeOneSprite(ctx);
  if (pieceCollides(ctx)) land(ctx);
}

void lockPiece(GameContext& ctx) {
  if (ctx.phase != kPhaseLanded) return;
  for (BoardCell const& cell : pieceCells(ctx)) {
    std::size_t index = tileIndex(cell.row, cell.column);
    ctx.boardMap[index] = cell.tile;
    // Written into both the collision board and the shown game screen.
    ctx.tileMaps[0][index] = cell.tile;
  }
  ctx.phase = kPhaseInBoard;
  piece(ctx).hidden = 1;
  composeOneSprite(ctx);
  countPiece(ctx);
  countPieceType(ctx, static_cast<std::uint8_t>(piece(ctx).layout / 4));
}

void nextPiece(GameContext& ctx, ByteGenerator const& generator) {
  SpriteObject& falling = piece(ctx);
  falling.hidden = 0;
  falling.y = kSpawnY;
  falling.x = kSpawnX;
  falling.layout = preview(ctx).layout;
  preview(ctx).layout = drawPreview(ctx, generator);
  composePreviewSprite(ctx);
  ctx.gravityCounter = ctx.gravityPeriod;
}

}  // namespace vastrel::systems
