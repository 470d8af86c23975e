#pragma once

#include <functional>

#include "game/achievement_records.hpp"
#include "game/score_records.hpp"
#include "game/settings_record.hpp"
#include "game/stats_records.hpp"

namespace vastrel::systems {

// What the settings screens reach outside the game through: the live settings
// record and the application's callbacks. A callback that is not set is
// skipped.
struct SettingsWiring {
  Settings* settings = nullptr;
  std::function<void(Settings const&)> applyDisplay;  // full screen or window size
  std::function<void(Settings const&)> saveSettings;
  std::function<void(HighScoreState const&)> saveHighScores;
  std::function<void(StatsState const&)> saveStats;
  std::function<void(AchievementState const&)> saveAchievements;
  std::function<void()> quit;
  // Leaving a game for the title: closes its statistics and achievements and
  // resets the game context, as the soft-reset chord does. When not set, the
  // context is only reset.
  std::function<void()> softReset;
};

}  // namespace vastrel::systems
