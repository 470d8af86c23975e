#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "game/game_context.hpp"
#include "game/tile_map.hpp"

namespace vastrel::systems {

// The font's "-": the blinking row marker and the settings cursor.
inline constexpr std::uint8_t kMarkerTile = 37;

// Every blink of the added screens lasts this many frames.
inline constexpr std::uint8_t kScreenBlinkFrames = 16;

// The cursor shown and its blink started over from a full period.
void restartScreenBlink(GameContext& ctx);

// The map the screens draw into: the one shown, looked up anew every time.
TileMap& shownTileMap(GameContext& ctx);

// Blanks rows 0-17, columns 0-19; the columns past the screen keep their
// tiles.
void clearTextArea(TileMap& map);

// Where a text of `length` characters starts when centred on the 20-column
// screen: (20 - length) / 2, or column 0 for 20 characters and more.
std::uint8_t centredColumn(std::size_t length);

// The text centred on the row, measured in the tiles it encodes to. A text
// that does not encode draws nothing.
void drawCentredText(TileMap& map, std::uint8_t row, std::string_view text);

// One tile at (row, column) of the visible screen; nothing outside it.
void putTile(TileMap& map, std::uint8_t row, std::uint8_t column, std::uint8_t tile);

}  // namespace vastrel::systems
