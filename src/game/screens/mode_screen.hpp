#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "game/dispatcher.hpp"
#include "game/tile_map.hpp"

namespace vastrel::systems {

// One on/off value with a title and a few lines that explain it. The texts
// are views into data that outlives the handlers.
struct ModeScreenWiring {
  std::string_view title;
  std::string_view const* lines = nullptr;  // an empty line is a blank row
  std::size_t lineCount = 0;                // at most 11 are drawn
  std::uint8_t* enabled = nullptr;          // missing: shown off, never changed
  std::function<void()> onChanged;          // after the value changed
  std::function<void(TileMap&)> drawExtra;  // at set-up, after the description
};

// The mode screen on states 0x44 (set-up) and 0x45 (run), replacing any
// handlers there. Menu right turns the value on, menu left off; back returns
// to the settings menu.
void installModeScreenHandlers(GameStateDispatcher& dispatcher, ModeScreenWiring wiring);

}  // namespace vastrel::systems
