#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "game/game_context.hpp"
#include "game/stats_records.hpp"

namespace vastrel::systems {

// Recording. Times are steady-clock nanoseconds. Except where said, these
// do nothing unless a game is being recorded.

// Game start: closes a game still open, then opens the new one (not in a
// demo) and counts its music choice.
void finishGameStats(GameContext& ctx, std::uint64_t now);
// Closes the open game into its row: one game, its whole seconds of play,
// the longest game and its score. A game closed while paused counts no time
// since the pause.
void stampGameStats(GameContext& ctx, std::uint64_t now);
// Pause: credits the time since the last stamp.
void advanceGameClock(GameContext& ctx, std::uint64_t now);
// Resume: restarts the clock without crediting the pause.
void restampGameClock(GameContext& ctx, std::uint64_t now);
void countPiece(GameContext& ctx);
// Piece types 0..6; other values are ignored.
void countPieceType(GameContext& ctx, std::uint8_t type);
void countLineClear(GameContext& ctx, std::uint8_t rows);
// Always: the program's running time counts from now.
void startPlayClock(GameContext& ctx, std::uint64_t now);
// Always: credits the whole seconds since the last stamp to the seconds
// played, carrying the rest.
void addPlayTime(GameContext& ctx, std::uint64_t now);

// Queries. The scope byte: 0 the normal half, 1 the heart half, 2 both
// (normal first); any other value takes no rows.
using StatsScope = std::uint8_t;

// Adds every counter saturating; `longest` keeps the larger.
void mergeStatsEntry(StatsEntry& target, StatsEntry const& source);
// Merges every row of the mode (a mode byte; anything but B or C counts as A) in scope.
void sumStatsEntries(StatsScope scope, StatsEntry& accumulator, StatsState const& stats,
                     std::uint8_t mode);
StatsEntry statsTotalsAllModes(StatsState const& stats, StatsScope scope);
std::uint32_t gamesInMode(StatsState const& stats, std::uint8_t mode, StatsScope scope);
bool hasHeartStats(StatsState const& stats);

struct StatsRowRef {
  std::uint32_t value = 0;  // the row's longest game in seconds
  std::uint8_t mode = 0;
  std::uint8_t level = 0;
  std::uint8_t height = 0;
  bool hasHeight = false;
  bool heart = false;
  bool found = false;
};

// The row with the longest game among rows with games; ties keep the row
// met first (type A, B, C of the normal half, then the heart half).
StatsRowRef bestStatsRow(StatsState const& stats, StatsScope scope);

struct ModeGames {
  std::uint8_t mode = 0;
  std::uint32_t games = 0;
};
// Ties go to A, then B, then C; nothing when no game was played.
std::optional<ModeGames> mostPlayedMode(StatsState const& stats, StatsScope scope);

struct MusicGames {
  std::uint8_t music = 0;  // 0x1C..0x1F
  std::uint32_t games = 0;
};
// Ties go to the lower choice; nothing when no game was counted.
std::optional<MusicGames> favouriteMusic(StatsState const& stats);

struct LevelGames {
  std::uint8_t level = 0;
  std::uint32_t games = 0;
  bool found = false;
  bool heart = false;
};
// The starting level with the most games over all three modes; in scope 2
// the heart half's levels are further candidates that must do strictly
// better.
LevelGames bestLevelRow(StatsState const& stats, StatsScope scope);

struct StatsSelection {
  std::uint8_t mode = 0;    // a mode byte; anything but B or C counts as A
  std::uint8_t level = 0;   // 0..9 normal, 10..19 heart, 20 and above all of both
  std::uint8_t height = 0;  // 0..5 that height (B and C), 6 and above all
};
StatsEntry statsTotalsForSelection(StatsState const& stats, StatsSelection selection);

// "12m 05s" below an hour, "25h 01m" from an hour on.
std::string formatDuration(std::uint32_t seconds);

}  // namespace vastrel::systems
