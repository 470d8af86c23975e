#pragma once

#include <cstdint>

#include "game/falling_block.hpp"
#include "game/game_context.hpp"
#include "game/rising_floor.hpp"

namespace vastrel::systems {

// Between the lock of one piece and the spawn of the next. From a lock
// frame L: the scan at L+1, the first flash at L+2, blank rows at L+62, the
// collapse and the first row copy at L+76, the last row copy and the next
// piece at L+93; with no full row the next piece comes at L+2.

// The play state's steps, in this order within a play frame.
// The frame after a lock: finds the full rows among board rows 2-17, counts
// the lines (or, in B-type, the lines left) and the clear, and starts the
// line-clear phase.
void scanFullRows(GameContext& ctx);
// Once the blank rows have shown: drops everything above each cleared row.
void collapseClearedRows(GameContext& ctx);
// A- and C-type: scores one pending clear at redraw stage 5.
void scorePendingClear(GameContext& ctx);

// The application's steps after every dispatcher tick. The generator and the
// rise hook (either may be empty) serve the next piece.
// Blinks the cleared rows, or spawns the next piece when nothing was full.
void animateLineClear(GameContext& ctx, ByteGenerator const& generator, RiseHook const& riseHook);
// Copies the board into the game screen bottom to top, one row a frame, then
// spawns the next piece or decides a B-type win.
void redrawBoardStep(GameContext& ctx, ByteGenerator const& generator, RiseHook const& riseHook);

// Raises the level when the lines say so (A- and C-type play only).
void advanceLevel(GameContext& ctx);
void clearClearedRows(GameContext& ctx);
// Score 0 and every clear and drop-point count of the B-type tally cleared.
void resetScoreAndTallies(GameContext& ctx);
// The points of one clear size at the B-type level, in decimal without
// leading zeros, into the board map from (row, column + 2) rightwards.
void writeClearPointsDigits(GameContext& ctx, std::uint8_t sizeIndex, std::uint8_t row,
                            std::uint8_t column);

}  // namespace vastrel::systems
