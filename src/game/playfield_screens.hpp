#pragma once

#include <cstdint>

#include "game/tile_map.hpp"

namespace vastrel::systems {

// The playfield of a game type (a mode byte): B-type, C-type, anything else
// A-type.
ScreenRows const& playfieldImage(std::uint8_t mode);

}  // namespace vastrel::systems
