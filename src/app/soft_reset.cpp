/*
 * Builds the soft-reset callback, which holds pointers to the context, dispatcher and clock and
 * its own copy of the date.
 */
#include "app/soft_reset.hpp"

#include <cstdint>
#include <utility>

#include "game/stats_model.hpp"

namespace vastrel {

std::function<void()> makeSoftReset(systems::GameContext& ctx,
                                    systems::GameStateDispatcher& dispatcher, travune::Clock& clock,
                                    systems::PackedDate date) {
  return [ctx = &ctx, dispatcher = &dispatcher, clock = &clock, date = std::move(date)] {
    // Statistics and achievements are taken first, so they see the running game before the reset
    // puts the context back.
    systems::stampGameStats(*ctx, static_cast<std::uint64_t>(clock->now()));
    systems::evaluateAchievements(*ctx, date);
    systems::resetGameContext(*ctx);
    dispatcher->clearPreviousInput();
  };
}

}  // namespace vastrel
