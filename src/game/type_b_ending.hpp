#pragma once

#include <functional>

#include "game/dispatcher.hpp"

namespace vastrel::systems {

// A won B-type game: the results (0x05), which the tally then fills in, or
// at level 9 the stage with its performers (0x22) dancing to the ending
// tune chosen by the height (0x23), until the tune has ended; then the
// results, or after a height-5 game the buran launch. Both 0x05 and 0x22
// close the game's statistics with the clock's time and arm the achievement
// check of a counted game. An empty clock reads 0; an empty tune predicate
// reads false, so the dance ends at its first full frame.
void installTypeBEndingHandlers(GameStateDispatcher& dispatcher, std::function<bool()> tunePlaying,
                                std::function<unsigned long()> clock);

}  // namespace vastrel::systems
