#pragma once

#include "game/achievement_records.hpp"
#include "game/score_records.hpp"
#include "game/stats_records.hpp"

namespace vastrel::systems {

// What the settings menu's reset questions erase. Each leaves the record as
// a fresh one would be, ready to be saved.

// Every score of every table, the normal and the heart-mode half.
void eraseHighScores(HighScoreState& scores);

// Every counter and total. The game being played keeps its record and its
// clock, so it still counts when it ends; the play clock keeps its last
// reading, so the time before the erase is not credited afterwards.
void eraseStats(StatsState& stats);

// All 36 records, earned or not.
void eraseAchievements(AchievementState& achievements);

}  // namespace vastrel::systems
