#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "game/achievement_table.hpp"
#include "game/dispatcher.hpp"
#include "game/game_context.hpp"
#include "game/game_state.hpp"

namespace vastrel::systems {

// The 36 definitions in id order.
std::span<AchievementDefinition const, kAchievementCount> achievementTable();
// The definition of an id; throws std::out_of_range for an id above 35.
AchievementDefinition const& achievementById(std::uint16_t id);

// Today's local date packed as day << 24 | month << 16 | year.
using PackedDate = std::function<unsigned()>;

// After a counted game: checks every unearned achievement against the game
// that ended and the all-time statistics, marks the new ones with the date
// (YYYYMMDD, 0 with an empty date function) and the seconds played, and
// queues their notices in table order. Whatever it finds, it then clears the
// per-game tracking block. Does nothing at all unless the check is armed.
void evaluateAchievements(GameContext& ctx, PackedDate const& date);

std::size_t countEarnedAchievements(GameContext const& ctx);

// The state to enter instead of `next`: the first notice when any are
// queued (remembering `next` for after the last), else `next` itself.
GameState divertToAchievementNotice(GameContext& ctx, GameState next);
// The next notice, or after the last one the remembered state with the
// queue emptied.
void advanceAchievementNotice(GameContext& ctx);
// The id of the notice being shown; 0 when none is queued.
std::uint16_t currentAchievementNotice(GameContext const& ctx);

// State 0x58: confirm or Start moves to the next notice.
void installAchievementNotice(GameStateDispatcher& dispatcher);

}  // namespace vastrel::systems
