#pragma once

#include <cstdint>

#include "game/game_context.hpp"
#include "game/tile_map.hpp"

namespace vastrel::systems {

// The "enable" row of the mode screen and the carousel: a blinking marker,
// the label, the value word and an arrow toward the value it can still take.
// A missing value reads as off.

inline constexpr std::uint8_t kSwitchRow = 5;

// A value that may be missing: on when present and non-zero.
bool switchIsOn(std::uint8_t const* value);

// "enable" at column 3.
void drawSwitchLabel(TileMap& map);

// Columns 15-17 blanked, then "on" or "off" from column 15.
void drawSwitchValue(TileMap& map, std::uint8_t const* value);

// Sprite entry 0 points left while the value is on, entry 1 right while it
// is off; then the marker at column 1 as the blink stands.
void drawSwitchCursor(GameContext& ctx, TileMap& map, std::uint8_t const* value);

// Right turns an off value on, else left turns an on value off. Writes the
// byte and requests the move sound; true when the value changed. A missing
// value never changes.
bool stepSwitch(GameContext& ctx, std::uint8_t* value, std::uint64_t pressed);

}  // namespace vastrel::systems
