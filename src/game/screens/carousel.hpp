#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "game/dispatcher.hpp"
#include "game/game_state.hpp"

namespace vastrel::systems {

// One option of a carousel: its own title, explanation and on/off value.
struct CarouselOption {
  std::string_view title;
  std::string_view const* lines = nullptr;  // an empty line is a blank row
  std::size_t lineCount = 0;                // at most 9 are drawn
  std::uint8_t* value = nullptr;            // missing: shown off, never changed
};

struct CarouselWiring {
  CarouselOption const* options = nullptr;  // not owned; outlives the handlers
  std::size_t count = 0;
  std::function<void()> changed;  // after any option's value changed
};

// A carousel on two states: the enter handler shows the first option, the
// run handler steps through the options with menu up and down (no wrap),
// switches the shown one with menu right and left, and returns to the
// settings menu on back. Replaces any handlers on the two states.
void installCarouselHandlers(GameStateDispatcher& dispatcher, GameState enterState,
                             GameState runState, CarouselWiring wiring);

}  // namespace vastrel::systems
