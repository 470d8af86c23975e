#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "game/dispatcher.hpp"
#include "game/game_context.hpp"
#include "game/game_state.hpp"

namespace vastrel::systems {

// What a page screen shows and does; every callback may be empty.
struct PageWiring {
  // The number of pages; above 255 counts as 255.
  std::function<std::size_t(GameContext const&)> pageCount;
  std::function<std::string_view(GameContext const&, std::size_t page)> pageTitle;  // row 2
  // Draws the page into the shown map and, if it wants, the sprite table.
  std::function<void(GameContext&, std::size_t page)> drawPage;
  std::function<void(GameContext&)> back;  // when empty, back pops the return stack
  // Menu up (-1) or down (+1): true when the page handled it itself, false
  // lets the screen turn the page.
  std::function<bool(GameContext&, std::size_t page, std::int32_t direction)> onVertical;
  // Menu left (-1) or right (+1), to move a selection inside the page.
  std::function<void(GameContext&, std::size_t page, std::int32_t direction)> onHorizontal;
};

// A titled sequence of pages on two states: the enter handler shows the
// first page, the run handler turns pages with menu up and down (no wrap)
// unless the page takes those inputs itself, hands menu left and right to
// the page and leaves with back. The page is redrawn every frame the state
// stays; a frame that leaves clears the sprite table of whatever the page
// put there.
void installPageHandlers(GameStateDispatcher& dispatcher, GameState enterState, GameState runState,
                         PageWiring wiring);

}  // namespace vastrel::systems
