#pragma once

#include <cstdint>
#include <functional>

#include "game/falling_block.hpp"
#include "game/game_context.hpp"
#include "game/tile_map.hpp"

namespace vastrel::systems {

// Called by the line-clear steps just before each new piece.
using RiseHook = std::function<void(GameContext&)>;

// Fills one board row of ten cells, left to right, one generator call a
// cell; a row that would have no hole gets one in its last cell (that call's
// value is dropped). Writes into the board and the game screen.
void generateGarbageRow(GameContext& ctx, std::uint8_t row, ByteGenerator const& generator);

// The B-type starting garbage: the fixed demo rows (any non-zero height with
// the fixed flag), else the bottom 2 x height rows (the whole board from
// height 9) drawn top to bottom.
void placeStartingGarbage(GameContext& ctx, std::uint8_t height, bool fixed,
                          ByteGenerator const& generator);

// C-type rise counter: pieces left until the floor rises. Other game types
// keep it at 0.
void resetRiseCounter(GameContext& ctx);
// After a row scan: n - 1 pieces more (a piece that clears nothing brings the
// rise one piece closer), within 0-99.
void adjustRiseCounter(GameContext& ctx, std::uint8_t rowsCleared);
// Pushes the board up one row and draws a new bottom row with a hole.
void raiseFloor(GameContext& ctx, ByteGenerator const& generator);
// The counter's two digits at row 8, columns 16-17, the tens blank below 10.
void drawRiseCounter(GameContext const& ctx, TileMap& map);

// The rise hook of a C-type game: raises the floor when the counter has run
// out during play and starts the count again.
RiseHook makeRiseFloorHook(ByteGenerator generator);

}  // namespace vastrel::systems

namespace vastrel::vm {

// What the play state calls at a B-type start: (context, height, fixed).
using InitGarbageHook = std::function<void(systems::GameContext&, std::uint8_t, bool)>;

InitGarbageHook makeInitGarbageHook(systems::ByteGenerator generator);

}  // namespace vastrel::vm
