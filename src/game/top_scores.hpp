#pragma once

#include <cstdint>
#include <functional>

#include "game/dispatcher.hpp"
#include "game/game_context.hpp"
#include "game/score_records.hpp"
#include "game/settings_record.hpp"
#include "game/tile_map.hpp"

namespace vastrel::systems {

// Name characters of the top-score tables, as tile codes: 10-35 the letters,
// 36 ".", 37 "-", 38 "×", 39 "♥" (heart mode only), 0-9 the digits (only
// with the "name digits" setting), the blank; 0x60 is a character not yet
// entered.
namespace name_chars {
inline constexpr std::uint8_t kFirstLetter = 10;
inline constexpr std::uint8_t kCross = 38;
inline constexpr std::uint8_t kHeart = kHeartTile;
inline constexpr std::uint8_t kBlank = kBlankTile;
inline constexpr std::uint8_t kUnset = 0x60;
}  // namespace name_chars

// The level menus' score callbacks: each empties the table rows of the
// board map and inserts the game's score into the top-three table of the
// current choices (A-type by level, B-type by level and height, C-type by
// level and rise speed, in the heart half in heart mode). Only the first
// call after a game can place a score, since inserting clears it; later
// calls only redraw the table. Choices outside the tables draw nothing.
void insertScoreTypeA(GameContext& ctx);
void insertScoreTypeB(GameContext& ctx);
void insertScoreTypeC(GameContext& ctx);

// Places the game's score into the table when it beats an entry (a tie does
// not place) and starts the name entry for it; then draws the three entries
// into rows 13-15 of the board map, clears the score and asks for the rows
// to be copied to the screen.
void insertScore(GameContext& ctx, TopScoreTable& table);

// Once a frame: copies the table rows drawn by insertScore to the screen.
void copyPendingScoreRows(GameContext& ctx);

// Registers the name entry (0x15). The save callback gets both halves of the
// tables once the name is finished; with a settings record whose "name
// digits" byte is set the wheel also offers the digits.
void installHighScoreHandlers(GameStateDispatcher& dispatcher,
                              std::function<void(HighScoreState const&)> save,
                              Settings const* settings);

}  // namespace vastrel::systems
