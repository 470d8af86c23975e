/*
 * Keeps per-game statistics rows and the program's total play time, and answers the statistics
 * screens' queries over them. finishGameStats opens a game in ctx.stats.tracking, aimed at one row
 * chosen by mode, level, height and heart flag. The count functions add to that row while it is
 * open, and stampGameStats closes it, crediting a game, its seconds, the longest game and the
 * score, then clears tracking. advanceGameClock and restampGameClock bracket a pause so paused
 * time is not counted. The queries walk the same layout through rowIndex and forEachModeRow,
 * shifting rows by kHeartRowsFirst for the heart half, and counters saturate rather than wrap.
 */
#include "game/stats_model.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <limits>

#include "game/game_state.hpp"

namespace vastrel::systems {
namespace {

constexpr std::uint32_t kCounterMax = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint64_t kNanosPerSecond = 1'000'000'000;
// Music choices 0x1C to 0x1F are counted in musicGames at index music - 0x1C, so 0x1E lands in
// slot 2; any other music byte is not counted.
constexpr std::uint8_t kFirstMusic = 0x1C;
constexpr std::uint8_t kLastMusic = 0x1F;
constexpr std::size_t kLevels = 10;
constexpr std::size_t kHeights = 6;

// Tests against max - b before adding, so the sum never wraps: 0xFFFFFFFE + 5 returns 0xFFFFFFFF.
std::uint32_t saturatingAdd(std::uint32_t a, std::uint32_t b) {
  return a > kCounterMax - b ? kCounterMax : a + b;
}

std::uint64_t saturatingAdd64(std::uint64_t a, std::uint64_t b) {
  constexpr auto max = std::numeric_limits<std::uint64_t>::max();
  return a > max - b ? max : a + b;
}

// A clock reading earlier than the stamp yields 0 rather than a wrapped, huge span.
std::uint64_t elapsedSince(std::uint64_t stamp, std::uint64_t now) {
  return now > stamp ? now - stamp : 0;
}

// Truncates, so 2.9 seconds of nanoseconds gives 2; the caller decides whether the fraction is
// kept.
std::uint32_t wholeSeconds(std::uint64_t nanos) {
  std::uint64_t seconds = nanos / kNanosPerSecond;
  return seconds > kCounterMax ? kCounterMax : static_cast<std::uint32_t>(seconds);
}

// The half's first row of a mode's level and height (height ignored for A).
std::size_t rowIndex(std::uint8_t mode, std::size_t level, std::size_t height) {
  // B and C rows are level-major with six heights per level: level 3, height 2 of type B is
  // kTypeBRowsFirst + 20.
  if (mode == modes::kTypeB) return kTypeBRowsFirst + level * kHeights + height;
  if (mode == modes::kTypeC) return kTypeCRowsFirst + level * kHeights + height;
  return kTypeARowsFirst + level;
}

// A level or height past the last one is clamped rather than indexing outside the mode's block, so
// a level of 12 is recorded as level 9.
std::size_t trackedRow(StatsTracking const& tracking) {
  std::size_t level = std::min<std::size_t>(tracking.level, 9);
  std::size_t height = std::min<std::size_t>(tracking.height, 5);
  std::size_t row = rowIndex(tracking.mode, level, height);
  // The heart half repeats the normal layout, shifted by kHeartRowsFirst.
  return tracking.heart != 0 ? row + kHeartRowsFirst : row;
}

StatsEntry* trackedEntry(GameContext& ctx) {
  // Null between games and during demos, which turns every count function into a no-op then.
  if (ctx.stats.tracking.tracking == 0) return nullptr;
  return &ctx.stats.rows[trackedRow(ctx.stats.tracking)];
}

// The halves a scope covers, normal first.
std::array<bool, 2> halvesOf(StatsScope scope) {
  // Index 0 is the normal half and 1 the heart half; a scope of 3 or more selects neither, so
  // queries over it return empty totals.
  return {scope == 0 || scope == 2, scope == 1 || scope == 2};
}

std::uint8_t canonicalMode(std::uint8_t mode) {
  return mode == modes::kTypeB || mode == modes::kTypeC ? mode : modes::kTypeA;
}

// Calls visit(level, height, row) with the row relative to a half's start: type A gives its ten
// rows with height 0, B and C their sixty in level-then-height order.
template <class Visit>
void forEachModeRow(std::uint8_t mode, Visit visit) {
  if (canonicalMode(mode) == modes::kTypeA) {
    for (std::size_t level = 0; level < kLevels; ++level)
      visit(level, 0, rowIndex(modes::kTypeA, level, 0));
    return;
  }
  for (std::size_t level = 0; level < kLevels; ++level) {
    for (std::size_t height = 0; height < kHeights; ++height) {
      visit(level, height, rowIndex(mode, level, height));
    }
  }
}

// `half` is the half's first row, 0 or kHeartRowsFirst; sums the level's single type-A row and all
// six heights of both B and C.
std::uint32_t gamesOfLevel(StatsState const& stats, std::size_t half, std::size_t level) {
  std::uint32_t games = stats.rows[half + rowIndex(modes::kTypeA, level, 0)].games;
  for (std::uint8_t mode : {modes::kTypeB, modes::kTypeC}) {
    for (std::size_t height = 0; height < kHeights; ++height) {
      games = saturatingAdd(games, stats.rows[half + rowIndex(mode, level, height)].games);
    }
  }
  return games;
}

}  // namespace

// Returns early when no game is open; because the end clears tracking, a second call closes
// nothing and counts no extra game.
void stampGameStats(GameContext& ctx, std::uint64_t now) {
  StatsTracking& tracking = ctx.stats.tracking;
  StatsEntry* entry = trackedEntry(ctx);
  if (entry == nullptr) return;
  // A game closed while paused (quit, soft reset, leaving from the pause's
  // settings) stopped its clock at the pause: the time since is not play.
  std::uint64_t sinceStamp = ctx.paused != 0 ? 0 : elapsedSince(tracking.stamp, now);
  // accumulated holds the stretches credited at earlier pauses; the stretch since the last stamp
  // is added on top.
  std::uint64_t elapsed = saturatingAdd64(tracking.accumulated, sinceStamp);
  std::uint32_t seconds = wholeSeconds(elapsed);
  entry->games = saturatingAdd(entry->games, 1);
  entry->seconds = saturatingAdd(entry->seconds, seconds);
  // longest is the largest single game recorded in this row, in whole seconds.
  entry->longest = std::max(entry->longest, seconds);
  entry->score = saturatingAdd(entry->score, ctx.score);
  // With tracking cleared, later counts and stamps do nothing until finishGameStats opens the next
  // game.
  tracking = StatsTracking{};
}

// The stamp comes first so the previous game's time and score go to its own row before tracking is
// overwritten for the new one.
void finishGameStats(GameContext& ctx, std::uint64_t now) {
  stampGameStats(ctx, now);
  // A demo leaves tracking cleared, so nothing it does is recorded and the achievement counters
  // are not reset.
  if (ctx.demoKind != 0) return;

  // Achievement counters restart with each recorded game.
  ctx.achievementTracking = AchievementTracking{};
  ctx.achievementTracking.gameCounted = 1;

  StatsTracking& tracking = ctx.stats.tracking;
  if (ctx.mode == modes::kTypeB) {
    tracking.mode = modes::kTypeB;
    tracking.level = ctx.levelB;
    tracking.height = ctx.heightB;
    tracking.hasHeight = 1;
  } else if (ctx.mode == modes::kTypeC) {
    tracking.mode = modes::kTypeC;
    tracking.level = ctx.levelC;
    // For type C the rise speed fills the height slot when choosing the row.
    tracking.height = ctx.riseSpeedC;
    tracking.hasHeight = 1;
  } else {
    tracking.mode = modes::kTypeA;
    tracking.level = ctx.levelA;
    tracking.height = 0;
    tracking.hasHeight = 0;
  }
  tracking.heart = ctx.heartMode != 0 ? 1 : 0;
  tracking.tracking = 1;
  tracking.stamp = now;
  tracking.accumulated = 0;

  // The music is counted when the game opens, so a game counts toward its music even if it is
  // never closed.
  if (ctx.music >= kFirstMusic && ctx.music <= kLastMusic) {
    auto& count = ctx.stats.totals.musicGames[ctx.music - kFirstMusic];
    count = saturatingAdd(count, 1);
  }
}

void advanceGameClock(GameContext& ctx, std::uint64_t now) {
  StatsTracking& tracking = ctx.stats.tracking;
  if (tracking.tracking == 0) return;
  // Folds the stretch since the stamp into accumulated and moves the stamp, so a stamp taken while
  // paused adds no further time.
  tracking.accumulated = saturatingAdd64(tracking.accumulated, elapsedSince(tracking.stamp, now));
  tracking.stamp = now;
}

// Moves the stamp without crediting, so the span between advanceGameClock and this call is dropped
// from the game's time.
void restampGameClock(GameContext& ctx, std::uint64_t now) {
  if (ctx.stats.tracking.tracking == 0) return;
  ctx.stats.tracking.stamp = now;
}

void countPiece(GameContext& ctx) {
  if (StatsEntry* entry = trackedEntry(ctx)) entry->drops = saturatingAdd(entry->drops, 1);
}

void countPieceType(GameContext& ctx, std::uint8_t type) {
  StatsEntry* entry = trackedEntry(ctx);
  if (entry == nullptr || type >= entry->dropsByType.size()) return;
  entry->dropsByType[type] = saturatingAdd(entry->dropsByType[type], 1);
}

void countLineClear(GameContext& ctx, std::uint8_t rows) {
  StatsEntry* entry = trackedEntry(ctx);
  // A clear of 0 rows counts nothing; 4 or more counts one nemlor and one four-line clear, and
  // every cleared row is added to lines.
  if (entry == nullptr || rows == 0) return;
  entry->lines = saturatingAdd(entry->lines, rows);
  switch (rows) {
    case 1:
      entry->singles = saturatingAdd(entry->singles, 1);
      break;
    case 2:
      entry->doubles = saturatingAdd(entry->doubles, 1);
      break;
    case 3:
      entry->triples = saturatingAdd(entry->triples, 1);
      break;
    default:
      entry->nemlors = saturatingAdd(entry->nemlors, 1);
      ctx.achievementTracking.fourLineClears =
          saturatingAdd(ctx.achievementTracking.fourLineClears, 1);
      break;
  }
}

void startPlayClock(GameContext& ctx, std::uint64_t now) {
  ctx.stats.clock.stamp = now;
  ctx.stats.clock.remainder = 0;
}

void addPlayTime(GameContext& ctx, std::uint64_t now) {
  PlayClock& clock = ctx.stats.clock;
  // remainder carries the sub-second part between calls: 0.6 s left over plus 1.7 s since the
  // stamp is 2.3 s, crediting 2 seconds and keeping 0.3 s.
  std::uint64_t elapsed = saturatingAdd64(clock.remainder, elapsedSince(clock.stamp, now));
  clock.stamp = now;
  clock.remainder = elapsed % kNanosPerSecond;
  auto& seconds = ctx.stats.totals.secondsPlayed;
  seconds = saturatingAdd(seconds, wholeSeconds(elapsed));
}

void mergeStatsEntry(StatsEntry& target, StatsEntry const& source) {
  for (std::size_t i = 0; i < kStatsCounterCount; ++i) {
    std::uint32_t& counter = statsCounter(target, i);
    std::uint32_t added = statsCounter(source, i);
    // Counter 2 is `longest` in statsCounter's order, the only counter that keeps the larger value
    // instead of summing.
    counter = i == 2 ? std::max(counter, added) : saturatingAdd(counter, added);
  }
}

void sumStatsEntries(StatsScope scope, StatsEntry& accumulator, StatsState const& stats,
                     std::uint8_t mode) {
  auto halves = halvesOf(scope);
  for (std::size_t h = 0; h < 2; ++h) {
    if (!halves[h]) continue;
    // Shifts the half-relative row from forEachModeRow into the stored rows of the chosen half.
    std::size_t first = h * kHeartRowsFirst;
    forEachModeRow(mode, [&](std::size_t, std::size_t, std::size_t row) {
      mergeStatsEntry(accumulator, stats.rows[first + row]);
    });
  }
}

StatsEntry statsTotalsAllModes(StatsState const& stats, StatsScope scope) {
  StatsEntry total;
  for (std::uint8_t mode : {modes::kTypeA, modes::kTypeB, modes::kTypeC})
    sumStatsEntries(scope, total, stats, mode);
  return total;
}

std::uint32_t gamesInMode(StatsState const& stats, std::uint8_t mode, StatsScope scope) {
  StatsEntry total;
  sumStatsEntries(scope, total, stats, mode);
  return total.games;
}

// Scans every row from kHeartRowsFirst to the end; one game anywhere in the heart half makes it
// true.
bool hasHeartStats(StatsState const& stats) {
  return std::any_of(stats.rows.begin() + kHeartRowsFirst, stats.rows.end(),
                     [](StatsEntry const& entry) { return entry.games > 0; });
}

StatsRowRef bestStatsRow(StatsState const& stats, StatsScope scope) {
  StatsRowRef best;
  auto halves = halvesOf(scope);
  for (std::size_t h = 0; h < 2; ++h) {
    if (!halves[h]) continue;
    for (std::uint8_t mode : {modes::kTypeA, modes::kTypeB, modes::kTypeC}) {
      forEachModeRow(mode, [&](std::size_t level, std::size_t height, std::size_t row) {
        StatsEntry const& entry = stats.rows[h * kHeartRowsFirst + row];
        if (entry.games == 0) return;
        // Rows without games are skipped; the first row with games is taken even if its longest is
        // 0, and a later row replaces it only when strictly longer.
        if (best.found && entry.longest <= best.value) return;
        best = {entry.longest,
                mode,
                static_cast<std::uint8_t>(level),
                static_cast<std::uint8_t>(height),
                mode != modes::kTypeA,
                h == 1,
                true};
      });
    }
  }
  return best;
}

std::optional<ModeGames> mostPlayedMode(StatsState const& stats, StatsScope scope) {
  std::optional<ModeGames> best;
  for (std::uint8_t mode : {modes::kTypeA, modes::kTypeB, modes::kTypeC}) {
    std::uint32_t games = gamesInMode(stats, mode, scope);
    // The strict comparison keeps the earlier mode on ties, and a mode with no games is never
    // chosen.
    if (games > 0 && (!best || games > best->games)) best = ModeGames{mode, games};
  }
  return best;
}

std::optional<MusicGames> favouriteMusic(StatsState const& stats) {
  std::optional<MusicGames> best;
  for (std::size_t i = 0; i < stats.totals.musicGames.size(); ++i) {
    std::uint32_t games = stats.totals.musicGames[i];
    if (games > 0 && (!best || games > best->games)) {
      // Slot i maps back to the music byte 0x1C + i.
      best = MusicGames{static_cast<std::uint8_t>(kFirstMusic + i), games};
    }
  }
  return best;
}

LevelGames bestLevelRow(StatsState const& stats, StatsScope scope) {
  LevelGames best;
  auto halves = halvesOf(scope);
  for (std::size_t h = 0; h < 2; ++h) {
    if (!halves[h]) continue;
    for (std::size_t level = 0; level < kLevels; ++level) {
      std::uint32_t games = gamesOfLevel(stats, h * kHeartRowsFirst, level);
      // best.games starts at 0 and must be beaten strictly, so levels without games are never
      // chosen and found stays false when nothing was played; ties keep the lower level and the
      // normal half.
      if (games > best.games) best = {static_cast<std::uint8_t>(level), games, true, h == 1};
    }
  }
  return best;
}

StatsEntry statsTotalsForSelection(StatsState const& stats, StatsSelection selection) {
  StatsEntry total;
  std::uint8_t mode = canonicalMode(selection.mode);
  // Merges the chosen mode's rows at one level of one half, limited to one height when the mode
  // has heights and the selection names a height below 6.
  auto take = [&](std::size_t half, std::size_t level) {
    forEachModeRow(mode, [&](std::size_t rowLevel, std::size_t height, std::size_t row) {
      if (rowLevel != level) return;
      if (mode != modes::kTypeA && selection.height < kHeights && height != selection.height)
        return;
      mergeStatsEntry(total, stats.rows[half + row]);
    });
  };
  // Level 13, for example, takes level 3 of the heart half.
  if (selection.level < kLevels) {
    take(0, selection.level);
  } else if (selection.level < 2 * kLevels) {
    take(kHeartRowsFirst, selection.level - kLevels);
  } else {
    for (std::size_t half : {std::size_t{0}, kHeartRowsFirst}) {
      for (std::size_t level = 0; level < kLevels; ++level) take(half, level);
    }
  }
  return total;
}

std::string formatDuration(std::uint32_t seconds) {
  // 725 seconds gives "12m 05s"; 90060 gives "25h 01m", dropping the leftover seconds.
  if (seconds < 3600) return fmt::format("{}m {:02}s", seconds / 60, seconds % 60);
  return fmt::format("{}h {:02}m", seconds / 3600, (seconds % 3600) / 60);
}

}  // namespace vastrel::systems
