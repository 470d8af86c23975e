#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "game/game_context.hpp"

namespace vastrel::systems {

// One random byte a call; the game draws pieces (and garbage cells) from it.
using ByteGenerator = std::function<unsigned char()>;

// Where the falling piece appears.
inline constexpr std::uint8_t kSpawnY = 24;
inline constexpr std::uint8_t kSpawnX = 63;

// Frames per row at a level (0-20); heart mode plays ten levels faster, up
// to level 20. Levels above 20 play as 20.
std::uint8_t framesPerRow(std::uint8_t level, bool heart);
// Points of a clear (size index 0-3 for 1-4 rows) at a level.
std::uint32_t lineClearPoints(std::uint8_t sizeIndex, std::uint8_t level);
// Whether the lines cleared so far raise the level.
bool levelUpDue(std::uint16_t lines, std::uint8_t level);
// The launch a final score earns (88, 89 or 90); none below 100000.
std::optional<std::uint8_t> launchForScore(std::uint32_t score);
std::uint8_t decrementToZero(std::uint8_t value);
// score + points, saturating at 999999.
std::uint32_t addScore(std::uint32_t score, std::uint32_t points);

// A board-map cell that a piece cell covers, with the tile it shows.
struct BoardCell {
  std::uint8_t row = 0;
  std::uint8_t column = 0;
  std::uint8_t tile = 0;

  friend bool operator==(BoardCell const&, BoardCell const&) = default;
};

// The board cells of the falling piece (sprite object 0), hidden or not. A
// layout id that is not a piece (28 and up) covers no cells.
struct PieceCells {
  std::array<BoardCell, 4> cells{};
  std::size_t count = 0;

  BoardCell const* begin() const { return cells.data(); }
  BoardCell const* end() const { return cells.data() + count; }
};
PieceCells pieceCells(GameContext const& ctx);
// Whether any cell of the falling piece lies on a filled board-map cell.
bool pieceCollides(GameContext const& ctx);

// The rules of one play frame, in the order the play state calls them:
// rotation and sideways moves, then gravity or soft drop with landing and
// the top-out check, then (after the row scan) writing a landed piece into
// the board.
void rotateOrMovePiece(GameContext& ctx);
void fallStep(GameContext& ctx);
void lockPiece(GameContext& ctx);

// Spawns the preview's piece and draws the next preview: from the demo's
// list while a demo runs, else from the generator (an empty generator draws
// 0). The preview always shows the draw made one piece earlier.
void nextPiece(GameContext& ctx, ByteGenerator const& generator);

}  // namespace vastrel::systems
