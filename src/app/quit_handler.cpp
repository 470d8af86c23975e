/*
 * Builds a closure that holds the context, clock and store by pointer and runs once per quit
 * request.
 */
#include "app/quit_handler.hpp"

#include <utility>

#include "engine/host_loop.hpp"
#include "game/achievement_records.hpp"
#include "game/stats_model.hpp"
#include "game/stats_records.hpp"

namespace vastrel {

std::function<std::int32_t()> makeQuitHandler(systems::GameContext& ctx, travune::Clock& clock,
                                              systems::PackedDate date, travune::SaveStore& store) {
  // The references become pointers so the std::function stays copyable; the date is moved into it.
  return [ctx = &ctx, clock = &clock, date = std::move(date), store = &store] {
    systems::stampGameStats(*ctx, static_cast<std::uint64_t>(clock->now()));
    systems::evaluateAchievements(*ctx, date);
    // The clock is read again, so play time runs up to after the achievements are evaluated.
    systems::addPlayTime(*ctx, static_cast<std::uint64_t>(clock->now()));
    // A failed write is reported by its writer; quitting goes on.
    saveStats(ctx->stats, *store);
    saveHeartStats(ctx->stats, *store);
    saveAchievements(ctx->achievements, *store);
    return travune::QuitAnswer::stop;
  };
}

}  // namespace vastrel
