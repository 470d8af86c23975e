#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "game/dispatcher.hpp"

namespace vastrel {

// The titles of the achievement groups, by group number.
inline constexpr std::array<std::string_view, 9> achievementGroupNames{
    "the ascent", "endurance",    "the nemlor", "dig out",       "rising floor",
    "redline",    "have a heart", "liftoff",    "the long game",
};

enum class AchievementsAction : std::uint8_t {
  CursorLeft,
  CursorRight,
  CursorUp,
  CursorDown,
  OpenDetail,
  Back,  // to the screen that opened this one
  CloseDetail,
};

struct AchievementsKey {
  std::uint64_t bit = 0;
  AchievementsAction action = AchievementsAction::Back;
};

// The first pressed bit in table order acts; one action a frame.
inline constexpr std::array<AchievementsKey, 6> achievementsGridKeys{{
    {systems::input::kMenuLeft, AchievementsAction::CursorLeft},
    {systems::input::kMenuRight, AchievementsAction::CursorRight},
    {systems::input::kMenuUp, AchievementsAction::CursorUp},
    {systems::input::kMenuDown, AchievementsAction::CursorDown},
    {systems::input::kConfirm, AchievementsAction::OpenDetail},
    {systems::input::kBack, AchievementsAction::Back},
}};

inline constexpr std::array<AchievementsKey, 1> achievementsDetailKeys{{
    {systems::input::kBack, AchievementsAction::CloseDetail},
}};

}  // namespace vastrel
