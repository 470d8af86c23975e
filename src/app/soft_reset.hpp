#pragma once

#include <functional>

#include "engine/clock.hpp"
#include "game/achievements.hpp"
#include "game/dispatcher.hpp"
#include "game/game_context.hpp"

namespace vastrel {

// The soft reset, run by the dispatcher when Start, Select, A and B are held
// together and by play when a game is left for the title: closes the
// running game's statistics at the clock's time, records the achievements it
// earned (dated by `date`), puts the game context back to its start-up image
// (keeping scores, statistics and achievements) and forgets the held keys,
// so they count as new presses. Everything given must outlive the callback.
std::function<void()> makeSoftReset(systems::GameContext& ctx,
                                    systems::GameStateDispatcher& dispatcher, travune::Clock& clock,
                                    systems::PackedDate date);

}  // namespace vastrel
