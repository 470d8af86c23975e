/*
 * Checks the play statistics kept in GameContext. finishGameStats opens tracking of a game at a
 * clock reading in nanoseconds, closing any game still open; the counting calls add to that game's
 * row while it is tracked, and stampGameStats closes it, adding the game, its whole seconds of
 * play and its score. Rows are picked by mode, level and height or rise, in a normal or a heart
 * half, and the pause calls stop and restart the game clock. The queries rank and total rows,
 * taking 0 for the normal half, 1 for the heart half and 2 for both.
 */
#include "game/stats_model.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace vastrel::systems {
namespace {

constexpr std::uint64_t kSecond = 1'000'000'000;
constexpr std::uint64_t kStart = 1'000 * kSecond;  // the fake clock's reading at game start

class StatsModel : public testing::Test {
 protected:
  // Sets every level field and both height fields, so whichever fields the mode reads hold the
  // same numbers, then opens the game at kStart.
  void startGame(std::uint8_t mode, std::uint8_t level, std::uint8_t height = 0) {
    ctx->mode = mode;
    ctx->levelA = ctx->levelB = ctx->levelC = level;
    ctx->heightB = ctx->riseSpeedC = height;
    finishGameStats(*ctx, kStart);
  }
  StatsEntry const& row(std::size_t index) const { return ctx->stats.rows[index]; }

  std::unique_ptr<GameContext> ctx = [] {
    auto c = std::make_unique<GameContext>();
    c->music = 0x1D;
    return c;
  }();
};

TEST_F(StatsModel, AGameIsCountedInItsRowWhenItCloses) {
  startGame(0x77, 3, 2);
  EXPECT_EQ(ctx->stats.tracking.tracking, 1);
  EXPECT_EQ(ctx->achievementTracking.gameCounted, 1);
  EXPECT_EQ(ctx->stats.totals.musicGames[1], 1u);
  ctx->score = 4000;
  stampGameStats(*ctx, kStart + 75 * kSecond + kSecond / 2);
  // Mode 0x77, level 3, height 2 lands in type B row 3 * 6 + 2 = 20; 75.5 seconds counts as 75,
  // the half second dropped.
  StatsEntry const& entry = row(kTypeBRowsFirst + 3 * 6 + 2);
  EXPECT_EQ(entry.games, 1u);
  EXPECT_EQ(entry.seconds, 75u);
  EXPECT_EQ(entry.longest, 75u);
  EXPECT_EQ(entry.score, 4000u);
  EXPECT_EQ(ctx->stats.tracking, StatsTracking{});
  // Closing reset the tracking, so this stamp finds no open game.
  stampGameStats(*ctx, kStart + 500 * kSecond);  // closing twice is harmless
  EXPECT_EQ(entry.games, 1u);
}

TEST_F(StatsModel, OutOfRangeLevelsAndHeightsUseTheLastRow) {
  // Type A level 12 falls into row 9; below, type B height 7 falls into height 5, the last of six.
  startGame(0x37, 12);
  stampGameStats(*ctx, kStart);
  EXPECT_EQ(row(kTypeARowsFirst + 9).games, 1u);
  startGame(0x77, 1, 7);
  stampGameStats(*ctx, kStart);
  EXPECT_EQ(row(kTypeBRowsFirst + 6 + 5).games, 1u);
  startGame(0x12, 2);  // an unknown mode records as type A
  // Set after the game opened, so this game stays in the normal half: the half is fixed when
  // tracking starts.
  ctx->heartMode = 1;
  stampGameStats(*ctx, kStart);
  EXPECT_EQ(row(kTypeARowsFirst + 2).games, 1u);
}

TEST_F(StatsModel, HeartGamesGoToTheHeartHalf) {
  ctx->heartMode = 1;
  startGame(0xC7, 4, 3);
  stampGameStats(*ctx, kStart + 3 * kSecond);
  EXPECT_EQ(row(kHeartRowsFirst + kTypeCRowsFirst + 4 * 6 + 3).games, 1u);
  EXPECT_TRUE(hasHeartStats(ctx->stats));
}

TEST_F(StatsModel, PausedTimeIsNotPlayed) {
  startGame(0x37, 0);
  advanceGameClock(*ctx, kStart + 60 * kSecond);   // pause after a minute
  // Resuming restamps the clock at 660 s, skipping the ten paused minutes: 60 s before the pause
  // plus 60 s after gives 120.
  restampGameClock(*ctx, kStart + 660 * kSecond);  // ten minutes later
  stampGameStats(*ctx, kStart + 720 * kSecond);    // another minute of play
  EXPECT_EQ(row(0).seconds, 120u);
  EXPECT_EQ(row(0).longest, 120u);
}

// Quit, soft reset or leaving from the pause's settings close a paused game:
// its clock stopped at the pause, so the time since is not play.
TEST_F(StatsModel, AGameClosedWhilePausedCountsNoTimeSinceThePause) {
  startGame(0x37, 0);
  advanceGameClock(*ctx, kStart + 60 * kSecond);  // pause after a minute
  ctx->paused = 1;
  // With paused set, closing counts time only up to the pause at 60 s.
  stampGameStats(*ctx, kStart + 660 * kSecond);  // closed ten minutes later
  EXPECT_EQ(row(0).games, 1u);
  EXPECT_EQ(row(0).seconds, 60u);
  EXPECT_EQ(row(0).longest, 60u);

  ctx->paused = 0;
  startGame(0x37, 1);
  advanceGameClock(*ctx, kStart + 30 * kSecond);
  ctx->paused = 1;
  finishGameStats(*ctx, kStart + 900 * kSecond);  // a new game closes the paused one
  EXPECT_EQ(row(1).seconds, 30u);
}

TEST_F(StatsModel, AClockGoingBackwardsAddsNoTime) {
  startGame(0x37, 0);
  // Five seconds before the start: the game is counted, with no time.
  stampGameStats(*ctx, kStart - 5 * kSecond);
  EXPECT_EQ(row(0).games, 1u);
  EXPECT_EQ(row(0).seconds, 0u);
}

TEST_F(StatsModel, StartingAGameClosesTheOneStillOpen) {
  startGame(0x37, 1);
  ctx->score = 300;
  // Changed after the game opened; the closing game keeps the mode it started with, type A row 1,
  // and only the new game takes 0x77.
  ctx->mode = 0x77;
  finishGameStats(*ctx, kStart + 30 * kSecond);
  EXPECT_EQ(row(1).games, 1u);
  EXPECT_EQ(row(1).seconds, 30u);
  EXPECT_EQ(row(1).score, 300u);
  EXPECT_EQ(ctx->stats.tracking.mode, 0x77);
  EXPECT_EQ(ctx->stats.totals.musicGames[1], 2u);
}

TEST_F(StatsModel, DemosAreNotRecorded) {
  // A non-zero demo kind leaves the game untracked, so the counting calls and the stamp below
  // change nothing.
  ctx->demoKind = 2;
  startGame(0x37, 0);
  EXPECT_EQ(ctx->stats.tracking.tracking, 0);
  EXPECT_EQ(ctx->stats.totals.musicGames[1], 0u);
  countPiece(*ctx);
  countLineClear(*ctx, 4);
  stampGameStats(*ctx, kStart + kSecond);
  EXPECT_EQ(statsTotalsAllModes(ctx->stats, 2), StatsEntry{});
  EXPECT_EQ(ctx->achievementTracking.fourLineClears, 0u);
}

TEST_F(StatsModel, PiecesAndLineClearsCountWhileTracked) {
  ctx->achievementTracking.fourLineClears = 9;
  ctx->achievementTracking.typeBWon = 1;
  startGame(0x37, 5);
  // Opening a game zeroes these achievement counters.
  EXPECT_EQ(ctx->achievementTracking.fourLineClears, 0u);
  EXPECT_EQ(ctx->achievementTracking.typeBWon, 0);
  countPiece(*ctx);
  countPieceType(*ctx, 6);
  countPieceType(*ctx, 7);  // not a piece type
  // A clear of 0 rows counts nothing, so lines total 1 + 2 + 3 + 4 = 10 with one clear of each
  // size; the four-row clear counts as nemlors and in fourLineClears.
  for (std::uint8_t rows : {1, 2, 3, 4, 0}) countLineClear(*ctx, rows);
  StatsEntry const& entry = row(5);
  EXPECT_EQ(entry.drops, 1u);
  EXPECT_EQ(entry.dropsByType, (std::array<std::uint32_t, 7>{0, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(entry.lines, 10u);
  EXPECT_EQ(entry.singles, 1u);
  EXPECT_EQ(entry.doubles, 1u);
  EXPECT_EQ(entry.triples, 1u);
  EXPECT_EQ(entry.nemlors, 1u);
  EXPECT_EQ(ctx->achievementTracking.fourLineClears, 1u);
}

TEST_F(StatsModel, CountersSaturate) {
  startGame(0x37, 0);
  // Counters stop at 0xFFFFFFFF: a drop on a full count, and 999999 added to 0xFFFFFFF0, both stay
  // at the maximum.
  ctx->stats.rows[0].drops = 0xFFFFFFFF;
  ctx->stats.rows[0].score = 0xFFFFFFF0;
  ctx->score = 999999;
  countPiece(*ctx);
  stampGameStats(*ctx, kStart);
  EXPECT_EQ(row(0).drops, 0xFFFFFFFFu);
  EXPECT_EQ(row(0).score, 0xFFFFFFFFu);
}

TEST_F(StatsModel, PlayTimeCarriesPartSeconds) {
  startPlayClock(*ctx, 5 * kSecond);
  // 7.6 s - 5 s = 2.6 s: 2 seconds credited and 0.6 s carried; next, 0.6 s more plus the carried
  // 0.6 s is 1.2 s, crediting 1 and carrying 0.2 s.
  addPlayTime(*ctx, 7 * kSecond + 600'000'000);
  EXPECT_EQ(ctx->stats.totals.secondsPlayed, 2u);
  addPlayTime(*ctx, 8 * kSecond + 200'000'000);
  EXPECT_EQ(ctx->stats.totals.secondsPlayed, 3u);
  EXPECT_EQ(ctx->stats.clock.remainder, 200'000'000u);
  addPlayTime(*ctx, 1 * kSecond);  // backwards: nothing credited
  EXPECT_EQ(ctx->stats.totals.secondsPlayed, 3u);
}

TEST(StatsQueries, MergeAddsAndKeepsTheLongestGame) {
  StatsEntry target;
  target.games = 0xFFFFFFFE;
  target.longest = 50;
  StatsEntry source;
  source.games = 5;
  source.longest = 40;
  source.dropsByType[2] = 3;
  mergeStatsEntry(target, source);
  // 0xFFFFFFFE + 5 saturates, longest keeps the greater 50, and the other counters add.
  EXPECT_EQ(target.games, 0xFFFFFFFFu);
  EXPECT_EQ(target.longest, 50u);
  EXPECT_EQ(target.dropsByType[2], 3u);
}

TEST(StatsQueries, BestRowTiesKeepTheNormalHalf) {
  auto stats = std::make_unique<StatsState>();
  stats->rows[3] = {.games = 1, .longest = 50};
  stats->rows[kHeartRowsFirst + 3] = {.games = 2, .longest = 50};
  // Rows rank by longest; on a tie the normal row wins even though the heart row has more games.
  auto best = bestStatsRow(*stats, 2);
  EXPECT_TRUE(best.found);
  EXPECT_FALSE(best.heart);
  EXPECT_EQ(best.mode, 0x37);
  EXPECT_EQ(best.level, 3);
  stats->rows[kHeartRowsFirst + 3].longest = 60;
  best = bestStatsRow(*stats, 2);
  EXPECT_TRUE(best.heart);
  EXPECT_EQ(best.value, 60u);
  // 3 selects neither half, so nothing is found.
  EXPECT_FALSE(bestStatsRow(*stats, 3).found);

  stats->rows[kTypeCRowsFirst + 2 * 6 + 4] = {.games = 1, .longest = 0};
  best = bestStatsRow(*stats, 0);
  EXPECT_EQ(best.level, 3);  // 50 beats a later row of 0
  StatsState only;
  only.rows[kTypeCRowsFirst + 2 * 6 + 4] = {.games = 1, .longest = 0};
  // A played row counts even with a longest of 0; type C reports its rise as the height.
  best = bestStatsRow(only, 0);
  EXPECT_TRUE(best.found);
  EXPECT_EQ(best.mode, 0xC7);
  EXPECT_EQ(best.level, 2);
  EXPECT_EQ(best.height, 4);
  EXPECT_TRUE(best.hasHeight);
}

TEST(StatsQueries, MostPlayedModeAndMusicBreakTiesEarly) {
  auto stats = std::make_unique<StatsState>();
  EXPECT_FALSE(mostPlayedMode(*stats, 2));
  EXPECT_FALSE(favouriteMusic(*stats));
  stats->rows[kTypeARowsFirst + 1].games = 2;
  stats->rows[kTypeCRowsFirst + 11].games = 2;
  // Type A and type C tie at 2 games; the earlier mode, 0x37, wins.
  auto mode = mostPlayedMode(*stats, 2);
  ASSERT_TRUE(mode);
  EXPECT_EQ(mode->mode, 0x37);
  EXPECT_EQ(mode->games, 2u);
  stats->rows[kHeartRowsFirst + kTypeCRowsFirst].games = 1;
  EXPECT_EQ(mostPlayedMode(*stats, 2)->mode, 0xC7);
  EXPECT_EQ(mostPlayedMode(*stats, 1)->games, 1u);
  EXPECT_EQ(gamesInMode(*stats, 0xC7, 2), 3u);
  EXPECT_EQ(gamesInMode(*stats, 0xC7, 7), 0u);

  stats->totals.musicGames = {0, 4, 4, 1};
  // Indexes 1 and 2 tie at 4; the earlier wins, and index 1 is music 0x1D, the fixture's music.
  auto music = favouriteMusic(*stats);
  ASSERT_TRUE(music);
  EXPECT_EQ(music->music, 0x1D);
  EXPECT_EQ(music->games, 4u);
}

TEST(StatsQueries, BestLevelRanksHeartLevelsAsFurtherCandidates) {
  auto stats = std::make_unique<StatsState>();
  EXPECT_FALSE(bestLevelRow(*stats, 2).found);
  stats->rows[kTypeARowsFirst + 4].games = 1;
  stats->rows[kTypeBRowsFirst + 4 * 6 + 5].games = 2;  // level 4 in all: 3
  stats->rows[kHeartRowsFirst + kTypeARowsFirst + 7].games = 3;
  // Level 4 totals 1 + 2 = 3 games across types A and B; heart level 7 also has 3, but heart
  // levels rank after normal ones, so the tie goes to level 4.
  auto best = bestLevelRow(*stats, 2);
  EXPECT_TRUE(best.found);
  EXPECT_EQ(best.level, 4);
  EXPECT_EQ(best.games, 3u);
  EXPECT_FALSE(best.heart);
  stats->rows[kHeartRowsFirst + kTypeCRowsFirst + 7 * 6].games = 1;
  best = bestLevelRow(*stats, 2);
  EXPECT_EQ(best.level, 7);
  EXPECT_TRUE(best.heart);
  EXPECT_EQ(bestLevelRow(*stats, 0).level, 4);
}

TEST(StatsQueries, SelectionsPickLevelsAndHeights) {
  auto stats = std::make_unique<StatsState>();
  for (std::size_t level = 0; level < 10; ++level) {
    stats->rows[kTypeBRowsFirst + level * 6 + 1].games = 1;
    stats->rows[kHeartRowsFirst + kTypeBRowsFirst + level * 6 + 1].games = 10;
    stats->rows[kTypeBRowsFirst + level * 6 + 2].games = 100;
  }
  stats->rows[kTypeARowsFirst + 3].games = 1000;
  // Level 20 takes every level of both halves: height 1 gives 10 normal plus 100 heart games;
  // height 6 next takes every height, adding 1000.
  EXPECT_EQ(statsTotalsForSelection(*stats, {0x77, 20, 1}).games, 110u);
  EXPECT_EQ(statsTotalsForSelection(*stats, {0x77, 20, 6}).games, 1110u);
  // Level 2, every height, normal half: 1 + 100; level 12 next selects heart level 2, giving 10.
  EXPECT_EQ(statsTotalsForSelection(*stats, {0x77, 2, 0xFF}).games, 101u);
  EXPECT_EQ(statsTotalsForSelection(*stats, {0x77, 12, 1}).games, 10u);
  EXPECT_EQ(statsTotalsForSelection(*stats, {0x37, 3, 4}).games, 1000u);
  // An unknown mode counts as type A, and level 0xFF takes all its levels.
  EXPECT_EQ(statsTotalsForSelection(*stats, {0x00, 0xFF, 0}).games, 1000u);
  // The normal half only: 10 + 1000 type B games and 1000 type A.
  EXPECT_EQ(statsTotalsAllModes(*stats, 0).games, 1000u + 1010u);
}

TEST(StatsQueries, FormatDuration) {
  EXPECT_EQ(formatDuration(0), "0m 00s");
  EXPECT_EQ(formatDuration(65), "1m 05s");
  EXPECT_EQ(formatDuration(3599), "59m 59s");
  // From an hour on, hours and two-digit minutes replace minutes and seconds: 90061 s gives 25h
  // 01m.
  EXPECT_EQ(formatDuration(3600), "1h 00m");
  EXPECT_EQ(formatDuration(25 * 3600 + 61), "25h 01m");
  EXPECT_LE(formatDuration(0xFFFFFFFF).size(), 15u);
}

}  // namespace
}  // namespace vastrel::systems
