#pragma once

#include <cstdint>

#include "game/game_context.hpp"
#include "game/tile_map.hpp"

namespace vastrel::systems {

// Writes value mod 10^(2 x pairs) as 2 x pairs digit tiles from (row,
// column) rightwards: most significant first, leading zeros blank, the last
// digit always drawn. Pairs above 5 count as 5; 0 writes nothing. Digits
// beyond column 31 or a row outside the map are not written.
void writeNumberDigits(TileMap& map, std::uint8_t row, std::uint8_t column, std::uint32_t value,
                       std::uint8_t pairs);

// The playfield's digit places, written into the game screen (map 0) and,
// where the pause screen shows the value too, map 1.

// During play of A- and C-type games only, and only when the score changed.
void drawScoreDigits(GameContext& ctx, TileMap& map);
// Once a frame: shows score points made during the line-clear phase.
void updateScoreDigits(GameContext& ctx);
void drawStartLevel(GameContext& ctx);
void drawLevelDigits(GameContext& ctx);
void drawStartLines(GameContext& ctx);
void drawLinesDigits(GameContext& ctx);
void drawHeightDigit(GameContext& ctx);
void copyHudToPauseMap(GameContext& ctx);

}  // namespace vastrel::systems
