#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "game/achievement_records.hpp"
#include "game/achievement_table.hpp"
#include "game/dispatcher.hpp"
#include "game/game_context.hpp"
#include "game/return_states.hpp"

namespace vastrel::systems {

// The achievements screen: 0x56 sets it up, 0x57 moves the cursor over the
// groups three badges to a row and opens one achievement in detail; back
// returns to the screen that pushed its state on the return stack.
void installAchievementsScreen(GameStateDispatcher& dispatcher);

// The group, or 8 (the last) for anything above it.
std::uint8_t clampAchievementGroup(std::uint8_t group);
// The group's title; empty for a group number without one.
std::string_view achievementGroupName(std::uint8_t group);
// How many table entries carry the group (0 for a number none carries).
std::size_t achievementGroupSize(std::uint8_t group);
// Entry min(n, size - 1) of the group's run; the first table entry when the
// group has none.
AchievementDefinition const& achievementInGroup(std::uint8_t group, std::size_t n);
// False for an id that has no record.
bool isAchievementEarned(AchievementState const& achievements, std::uint16_t id);

}  // namespace vastrel::systems
