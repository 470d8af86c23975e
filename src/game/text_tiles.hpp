#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "game/game_context.hpp"
#include "game/settings_record.hpp"
#include "game/settings_wiring.hpp"
#include "game/sprite_records.hpp"
#include "game/tile_map.hpp"

namespace vastrel::systems {

// The tile codes of a UTF-8 text, taking the longest token at each position
// (the earlier one of equally long tokens); nothing when some position
// matches no token.
std::optional<std::vector<std::uint8_t>> encodeText(std::string_view text);

// Writes the encoded text from (row, column) rightwards, stopping after
// column 19. Writes nothing when the text does not encode or is empty, when
// the column is above 19 or the row is outside the map.
void drawText(TileMap& map, std::uint8_t row, std::uint8_t column, std::string_view text);

// A screen image into rows 0-17, columns 0-19; the rest of the map is left as
// it is.
void copyScreenImage(TileMap& map, ScreenImage const& image);
void copyScreenRows(TileMap& map, ScreenRows const& rows);

// Which sheet the background tiles come from: 0 title, 1 gameplay, 2 sprites.
void selectTileSet(GameContext& ctx, std::uint8_t kind);

// The menu cursor arrows written straight into the sprite table: entry i at
// x 112 when visible, entry i + 1 at x 160 when a second arrow is asked for,
// each all zero otherwise. Entries past 39 are not written.
void setCursorOamEntries(std::array<OamEntry, kOamEntryCount>& entries, std::size_t entry,
                         std::uint8_t row, bool visible, bool secondArrow);

// Flips the cursor blink every 16 frames, counted down by the delay timer.
void toggleCursorBlink(GameContext& ctx);

// Stores, applies and saves new settings when they differ from the live
// record; false (and nothing else) when there is no live record or nothing
// changed.
bool applySettingsIfChanged(GameContext& ctx, SettingsWiring const& wiring,
                            Settings const& settings);

}  // namespace vastrel::systems
