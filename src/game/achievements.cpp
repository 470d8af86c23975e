/*
 * Decides, when a game ends, which achievements it newly earns, and runs the queue of notices that
 * announce them. evaluateAchievements takes one Outcome snapshot of the context and statistics,
 * tests each unearned definition with holds, stamps each hit, and appends its id to the queue in
 * noticeIds. divertToAchievementNotice routes the state machine into the notice state, where
 * confirm or Start steps through the queue until the remembered return state is entered.
 */
#include "game/achievements.hpp"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

#include "game/effect_sounds.hpp"
#include "game/game_state.hpp"
#include "game/stats_model.hpp"

namespace vastrel::systems {
namespace {

constexpr StatsScope kBothHalves = 2;

using Kind = AchievementConditionKind;

// What the evaluation reads of the game that ended and of all games.
struct Outcome {
  std::uint8_t mode = modes::kTypeA;
  std::uint8_t modeLevel = 0;  // the starting level of the mode
  std::uint8_t height = 0;     // B-type height, C-type rise speed, 0 for A-type
  bool heart = false;
  std::uint32_t score = 0;
  std::uint32_t lines = 0;
  std::uint8_t level = 0;  // the level reached
  AchievementTracking tracking;
  StatsEntry allTime;
  bool everyMode = false;
  bool everyMusic = false;
  std::uint32_t secondsPlayed = 0;
};

// Any mode other than B or C is read as A-type, with height left at 0.
Outcome readOutcome(GameContext const& ctx) {
  Outcome o;
  if (ctx.mode == modes::kTypeB) {
    o.mode = modes::kTypeB;
    o.modeLevel = ctx.levelB;
    o.height = ctx.heightB;
  } else if (ctx.mode == modes::kTypeC) {
    o.mode = modes::kTypeC;
    o.modeLevel = ctx.levelC;
    o.height = ctx.riseSpeedC;
  } else {
    o.modeLevel = ctx.levelA;
  }
  o.heart = ctx.heartMode != 0;
  o.score = ctx.score;
  o.lines = ctx.lines;
  o.level = ctx.level;
  o.tracking = ctx.achievementTracking;

  StatsState const& stats = ctx.stats;
  o.allTime = statsTotalsAllModes(stats, kBothHalves);
  o.everyMode = std::ranges::all_of(
      std::array{modes::kTypeA, modes::kTypeB, modes::kTypeC},
      [&stats](std::uint8_t mode) { return gamesInMode(stats, mode, kBothHalves) != 0; });
  o.everyMusic =
      std::ranges::all_of(stats.totals.musicGames, [](std::uint32_t n) { return n != 0; });
  o.secondsPlayed = stats.totals.secondsPlayed;
  return o;
}

bool heartAllows(AchievementDefinition const& def, Outcome const& o) {
  return def.heart == 0 || o.heart;
}

// Example: bedrock (id 20) needs mode C, a score of at least 30000 and, because checkHeight is 1,
// a rise speed of at least 5; a TypeBWin entry compares the B-type starting level, not the level
// reached, against 9. An unknown rocket selector never holds.
bool holds(AchievementDefinition const& def, Outcome const& o) {
  switch (def.kind) {
    case Kind::ScoreInMode:
      return o.mode == def.mode && o.score >= def.threshold && heartAllows(def, o) &&
             (def.checkHeight == 0 || o.height >= def.height);
    case Kind::LinesInMode:
      return o.mode == def.mode && o.lines >= def.threshold;
    case Kind::AllTimeLines:
      return o.allTime.lines >= def.threshold;
    case Kind::GameFourRows:
      return o.tracking.fourLineClears >= def.threshold;
    case Kind::AllTimeFourRows:
      return o.allTime.nemlors >= def.threshold;
    case Kind::TypeBWin:
      return o.tracking.typeBWon != 0 && o.mode == modes::kTypeB && o.modeLevel >= def.level &&
             o.height >= def.height && heartAllows(def, o);
    case Kind::LevelReached:
      return o.level >= def.threshold;
    case Kind::HeartGame:
      return o.heart;
    case Kind::Rocket:
      switch (def.rocket) {
        case 0:
          return o.tracking.rocketLaunched != 0;
        case 1:
          return o.tracking.biggestRocket != 0;
        case 2:
          return o.tracking.buran != 0;
        default:
          return false;
      }
    case Kind::AllTimeGames:
      return o.allTime.games >= def.threshold;
    case Kind::EveryMode:
      return o.everyMode;
    case Kind::EveryMusic:
      return o.everyMusic;
    case Kind::AllTimePieces:
      return o.allTime.drops >= def.threshold;
    case Kind::SecondsPlayed:
      return o.secondsPlayed >= def.threshold;
  }
  return false;
}

// year x 10000 + month x 100 + day, from day << 24 | month << 16 | year.
std::int32_t decimalDate(unsigned packed) {
  // The year comes from the low 16 bits, the month from the next 8, and the day from the top bits.
  return static_cast<std::int32_t>((packed & 0xFFFFu) * 10000u + ((packed >> 16) & 0xFFu) * 100u +
                                   (packed >> 24));
}

void clearNoticeQueue(GameContext& ctx) {
  ctx.noticeIds.fill(0);
  ctx.noticeCount = 0;
  ctx.noticeIndex = 0;
  // This is the return state used if the queue is advanced without a diversion having set one
  // first.
  ctx.noticeReturnState = states::kLevelMenuSetupA;
}

std::size_t queuedNotices(GameContext const& ctx) {
  // Clamped to the array's capacity so noticeIndex lookups never run past noticeIds.
  return static_cast<std::size_t>(std::min<std::uint64_t>(ctx.noticeCount, ctx.noticeIds.size()));
}

}  // namespace

std::span<AchievementDefinition const, kAchievementCount> achievementTable() {
  return achievementDefinitions;
}

AchievementDefinition const& achievementById(std::uint16_t id) {
  if (id >= achievementDefinitions.size()) {
    throw std::out_of_range("achievementById: there is no achievement " + std::to_string(id) +
                            "; ids run from 0 to " +
                            std::to_string(achievementDefinitions.size() - 1) + ".");
  }
  return achievementDefinitions[id];
}

void evaluateAchievements(GameContext& ctx, PackedDate const& date) {
  // Unarmed, it returns before the tracking block is reset, so an unarmed call changes nothing.
  if (ctx.achievementTracking.checkArmed == 0) return;
  Outcome outcome = readOutcome(ctx);
  // The date function is called once, so every achievement earned by this game carries the same
  // stamp.
  std::int32_t stampDate = date ? decimalDate(date()) : 0;
  auto stampSeconds = static_cast<std::int32_t>(outcome.secondsPlayed);

  // Emptying the queue first leaves only this game's achievements in it.
  clearNoticeQueue(ctx);
  for (AchievementDefinition const& def : achievementDefinitions) {
    // Records are indexed by def.id, which relies on each id matching its position in the table.
    AchievementRecord& record = ctx.achievements.records[def.id];
    // An earned record is skipped, so its first date and seconds are never overwritten.
    if (record.earned != 0 || !holds(def, outcome)) continue;
    record.earned = 1;
    record.date = stampDate;
    record.seconds = stampSeconds;
    ctx.noticeIds[ctx.noticeCount++] = def.id;
  }
  ctx.achievementTracking = AchievementTracking{};
}

std::size_t countEarnedAchievements(GameContext const& ctx) {
  return static_cast<std::size_t>(std::ranges::count_if(
      ctx.achievements.records, [](AchievementRecord const& r) { return r.earned != 0; }));
}

GameState divertToAchievementNotice(GameContext& ctx, GameState next) {
  // With nothing queued there is no sound, and the caller's state goes through unchanged.
  if (ctx.noticeCount == 0) return next;
  ctx.noticeIndex = 0;
  ctx.noticeReturnState = next;
  ctx.effectRequest = effect_sounds::kNotice;
  return states::kAchievementNotice;
}

void advanceAchievementNotice(GameContext& ctx) {
  // While another notice remains, it steps to that notice and replays the sound. After the last,
  // it enters the remembered state, which must be read before clearNoticeQueue resets it.
  if (ctx.noticeIndex + 1u < queuedNotices(ctx)) {
    ++ctx.noticeIndex;
    ctx.effectRequest = effect_sounds::kNotice;
    return;
  }
  ctx.state = ctx.noticeReturnState;
  clearNoticeQueue(ctx);
}

std::uint16_t currentAchievementNotice(GameContext const& ctx) {
  if (ctx.noticeIndex >= queuedNotices(ctx)) return 0;
  return ctx.noticeIds[ctx.noticeIndex];
}

void installAchievementNotice(GameStateDispatcher& dispatcher) {
  dispatcher.on(states::kAchievementNotice, [](GameContext& ctx) {
    if ((ctx.pressed & (input::kConfirm | input::kStart)) != 0) advanceAchievementNotice(ctx);
  });
}

}  // namespace vastrel::systems
