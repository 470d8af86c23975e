#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "game/dispatcher.hpp"
#include "game/game_context.hpp"
#include "game/game_state.hpp"
#include "game/tile_map.hpp"

namespace vastrel::systems {

// What a list shows and does; every callback may be empty.
struct ListWiring {
  std::function<std::string_view()> title;  // centred on row 2
  // The number of rows; called several times a frame, so cheap and free of
  // side effects. Above 255 counts as 255.
  std::function<std::size_t()> count;
  // Draws row `index` on tile row `tileRow` of the map.
  std::function<void(GameContext const&, TileMap&, std::size_t index, std::size_t tileRow)> drawRow;
  std::function<void(GameContext&, std::size_t index)> select;  // confirm or Start on a row
  std::function<void(GameContext&)> back;  // when empty, back pops the return stack
};

// A titled list of up to 11 visible rows (tile rows 5-15) that scrolls with
// a blinking marker at column 1, on two states: the enter handler starts at
// the first row, the run handler moves the cursor with menu up and down (no
// wrap), selects with confirm or Start and leaves with back. Coming back to
// the run state keeps the cursor and the window.
void installListHandlers(GameStateDispatcher& dispatcher, GameState enterState, GameState runState,
                         ListWiring wiring);

}  // namespace vastrel::systems
