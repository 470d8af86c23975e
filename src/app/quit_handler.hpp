#pragma once

#include <cstdint>
#include <functional>

#include "engine/clock.hpp"
#include "game/achievements.hpp"
#include "game/game_context.hpp"

namespace travune {
class SaveStore;
}

namespace vastrel {

// The host loop's quit handler: closes the running game's statistics and
// records the achievements it earned, credits the play time up to now, and
// writes "stats", "stats-heart" and "achievements" (nothing else: every
// other record is written when it changes). Always answers stop, so a quit
// request ends the loop after one call. Everything given must outlive the
// handler.
std::function<std::int32_t()> makeQuitHandler(systems::GameContext& ctx, travune::Clock& clock,
                                              systems::PackedDate date, travune::SaveStore& store);

}  // namespace vastrel
