/*
 * Each eraser overwrites its record's arrays and totals in place with value-initialised entries;
 * nothing is saved here.
 */
#include "game/screens/progress_erasing.hpp"

namespace vastrel::systems {

void eraseHighScores(HighScoreState& scores) {
  scores.tables.fill(TopScoreTable{});
}

void eraseStats(StatsState& stats) {
  stats.rows.fill(StatsEntry{});
  stats.totals = StatsTotals{};
  stats.padding.fill(0);
  // Only the clock's remainder is cleared, and the rest of the clock stays.
  stats.clock.remainder = 0;
}

void eraseAchievements(AchievementState& achievements) {
  achievements.records.fill(AchievementRecord{});
}

}  // namespace vastrel::systems
