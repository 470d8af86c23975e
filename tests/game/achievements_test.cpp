/*
 * Tests the achievement table and the end-of-game evaluation, which marks records earned, stamps
 * them and queues their ids for the notice screen. Most tests build a context as an ended, counted
 * game, script an outcome and its statistics, and call evaluateAchievements with a date function.
 * They then read the queue and the records. Later tests run GameHarness through game over and the
 * notice state, and then through soft reset, to check when evaluation runs and where control goes
 * once the queue has been shown.
 */
#include "game/achievements.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/board_map.hpp"
#include "support/game_harness.hpp"

namespace vastrel::systems {
namespace {

using test::GameHarness;
using testing::ElementsAre;
using testing::ElementsAreArray;

// Day in the top byte, month in the next, year in the low 16 bits. Evaluation stores this as
// 2026*10000 + 12*100 + 24 = 20261224.
constexpr unsigned kPackedDate = 24u << 24 | 12u << 16 | 2026u;  // 24 December 2026

// A context as a counted game leaves it when it has ended: the check armed,
// nothing earned, no statistics.
std::unique_ptr<GameContext> endedGame() {
  auto ctx = std::make_unique<GameContext>();
  ctx->mode = modes::kTypeA;
  ctx->achievementTracking.gameCounted = 1;
  ctx->achievementTracking.checkArmed = 1;
  return ctx;
}

// Copies the first noticeCount queued ids, in queue order.
std::vector<std::uint16_t> queued(GameContext const& ctx) {
  return {ctx.noticeIds.begin(),
          ctx.noticeIds.begin() + static_cast<std::ptrdiff_t>(ctx.noticeCount)};
}

// Heart-mode rows lie kHeartRowsFirst further along than the plain rows for the same level.
StatsEntry& typeARow(GameContext& ctx, std::size_t level, bool heart = false) {
  return ctx.stats.rows[kTypeARowsFirst + level + (heart ? kHeartRowsFirst : 0)];
}

// The table is indexed by id. achievementById returns a reference into the same table and throws
// std::out_of_range at 36. Non-decreasing group numbers mean each group is one contiguous run,
// which the screen's group lookups rely on.
TEST(AchievementTable, IdsArePositionsAndEveryGroupIsOneRun) {
  auto table = achievementTable();
  ASSERT_EQ(table.size(), 36u);
  std::vector<std::size_t> sizes(9, 0);
  for (std::size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(table[i].id, i);
    EXPECT_EQ(&achievementById(static_cast<std::uint16_t>(i)), &table[i]);
    if (i > 0) {
      EXPECT_GE(table[i].group, table[i - 1].group) << "groups are contiguous";
    }
    ASSERT_LT(table[i].group, 9);
    ++sizes[table[i].group];
    EXPECT_GE(table[i].tier, 1);
    EXPECT_LE(table[i].tier, 4);
    EXPECT_EQ(table[i].secret, table[i].group == 7 ? 1 : 0);
  }
  EXPECT_THAT(sizes, ElementsAre(6, 4, 3, 5, 3, 3, 3, 3, 6));
  EXPECT_EQ(achievementById(20).name, "bedrock");
  EXPECT_EQ(achievementById(20).description, "score 30000 on the fastest rise");
  EXPECT_EQ(achievementById(35).name, "time sink");
  EXPECT_THROW(achievementById(36), std::out_of_range);
}

// A kind ignores the fields it does not read. The table keeps those fields at zero, and keeps the
// mode at kTypeA.
TEST(AchievementTable, FieldsAKindDoesNotReadAreZeroAndTheModeA) {
  using Kind = AchievementConditionKind;
  for (AchievementDefinition const& d : achievementTable()) {
    bool readsMode = d.kind == Kind::ScoreInMode || d.kind == Kind::LinesInMode;
    if (!readsMode) {
      EXPECT_EQ(d.mode, modes::kTypeA) << d.id;
    }
    if (d.kind != Kind::TypeBWin) {
      EXPECT_EQ(d.level, 0) << d.id;
    }
    if (d.kind != Kind::TypeBWin && d.kind != Kind::ScoreInMode) {
      EXPECT_EQ(d.height, 0) << d.id;
      EXPECT_EQ(d.heart, 0) << d.id;
    }
    if (d.kind != Kind::ScoreInMode) {
      EXPECT_EQ(d.checkHeight, 0) << d.id;
    }
    if (d.kind != Kind::Rocket) {
      EXPECT_EQ(d.rocket, 0) << d.id;
    }
  }
}

// One scripted game outcome with its statistics, and every id it earns from
// nothing earned.
struct ConditionCase {
  std::string what;
  std::function<void(GameContext&)> setUp;
  std::vector<std::uint16_t> earned;
};

TEST(EvaluateAchievements, EveryConditionKindFromScriptedOutcomes) {
  // Each helper returns a set-up closure for one kind of outcome. The b-type helper also lets a
  // case clear the won flag or move the game out of b-type.
  auto typeA = [](std::uint32_t score, std::uint8_t heart = 0) {
    return [score, heart](GameContext& c) {
      c.score = score;
      c.heartMode = heart;
    };
  };
  auto typeC = [](std::uint32_t score, std::uint8_t rise) {
    return [score, rise](GameContext& c) {
      c.mode = modes::kTypeC;
      c.riseSpeedC = rise;
      c.score = score;
    };
  };
  auto typeBWin = [](std::uint8_t level, std::uint8_t height, std::uint8_t heart = 0,
                     std::uint8_t won = 1, std::uint8_t mode = modes::kTypeB) {
    return [=](GameContext& c) {
      c.mode = mode;
      c.levelB = level;
      c.heightB = height;
      c.heartMode = heart;
      c.achievementTracking.typeBWon = won;
    };
  };
  // The expected lists are in table order, which is also queue order. The pairs show the
  // thresholds: a-type score 5000 earns id 0 but 4999 earns nothing, and c-type 30000 earns id 18
  // but 29999 earns nothing. Ten four-row clears in one game earn id 11 but nine do not. A b-type
  // win earns ids 13 to 17 only at level 9 with a nonzero height, and level 19 earns ids 21 and 22
  // in any mode.
  std::vector<ConditionCase> cases{
      {"nothing", [](GameContext&) {}, {}},
      {"a-type 4999", typeA(4999), {}},
      {"a-type 5000", typeA(5000), {0}},
      {"a-type 200000", typeA(200000), {0, 1, 2, 3, 4}},
      {"a-type 999999", typeA(999999), {0, 1, 2, 3, 4, 5}},
      {"heart is not forbidden", typeA(100000, 1), {0, 1, 2, 3, 24, 25}},
      {"heart of steel needs heart", typeA(100000), {0, 1, 2, 3}},
      {"an unknown mode counts as a-type",
       [](GameContext& c) {
         // 0x12 is none of the named modes, yet its score earns id 0 as an a-type score would.
         c.mode = 0x12;
         c.score = 5000;
       },
       {0}},
      {"b-type scores earn no score achievement",
       [](GameContext& c) {
         // 600000 would earn ids 0 to 5 in a-type. The score kinds read a mode, so a b-type game
         // earns none of them.
         c.mode = modes::kTypeB;
         c.score = 600000;
       },
       {}},
      {"c-type 30000 at rise 4", typeC(30000, 4), {18}},
      {"bedrock at rise 5", typeC(30000, 5), {18, 20}},
      {"c-type 75000 at rise 0", typeC(75000, 0), {18, 19}},
      {"c-type 29999 at rise 5", typeC(29999, 5), {}},
      {"a-type lines 149", [](GameContext& c) { c.lines = 149; }, {6}},
      {"a-type lines 300", [](GameContext& c) { c.lines = 300; }, {6, 7, 8}},
      {"c-type lines do not count",
       [](GameContext& c) {
         c.mode = modes::kTypeC;
         c.lines = 300;
       },
       {}},
      {"all-time lines over both halves",
       [](GameContext& c) {
         // The all-time count adds rows across modes and heart halves: 6000 from a-type plus 4000
         // from a c-type heart row reach the 10000 that earns id 9.
         typeARow(c, 0).lines = 6000;
         c.stats.rows[kTypeCRowsFirst + 59 + kHeartRowsFirst].lines = 4000;
       },
       {9}},
      {"nine four-row clears in this game",
       [](GameContext& c) { c.achievementTracking.fourLineClears = 9; },
       {}},
      {"ten four-row clears in this game",
       [](GameContext& c) { c.achievementTracking.fourLineClears = 10; },
       {11}},
      {"the first four-row clear ever",
       [](GameContext& c) { typeARow(c, 3, true).nemlors = 1; },
       {10}},
      {"a thousand four-row clears",
       [](GameContext& c) { typeARow(c, 3).nemlors = 1000; },
       {10, 12}},
      {"b-type win level 9 height 3", typeBWin(9, 3), {13, 14, 15}},
      {"b-type win level 9 height 5", typeBWin(9, 5), {13, 14, 15, 16, 17}},
      {"b-type win height 5 in heart mode", typeBWin(9, 5, 1), {13, 14, 15, 16, 17, 24, 26}},
      {"b-type win at level 8", typeBWin(8, 5), {}},
      {"b-type win height 0", typeBWin(9, 0), {}},
      {"b-type top-out", typeBWin(9, 5, 0, 0), {}},
      {"the won flag outside b-type", typeBWin(9, 5, 0, 1, modes::kTypeC), {}},
      {"level 14", [](GameContext& c) { c.level = 14; }, {}},
      {"level 19 in b-type",
       [](GameContext& c) {
         c.mode = modes::kTypeB;
         c.level = 19;
       },
       {21, 22}},
      {"level 20", [](GameContext& c) { c.level = 20; }, {21, 22, 23}},
      {"heart mode alone", typeA(0, 1), {24}},
      {"a rocket", [](GameContext& c) { c.achievementTracking.rocketLaunched = 1; }, {27}},
      {"the biggest rocket",
       [](GameContext& c) {
         c.achievementTracking.rocketLaunched = 1;
         c.achievementTracking.biggestRocket = 1;
       },
       {27, 28}},
      {"the buran", [](GameContext& c) { c.achievementTracking.buran = 1; }, {29}},
      {"49 games", [](GameContext& c) { typeARow(c, 0).games = 49; }, {}},
      {"500 games",
       [](GameContext& c) {
         // 499 plain games plus 1 heart game make 500, which earns ids 30 and 31. The 49-game case
         // shows a count below the lower threshold earns nothing.
         typeARow(c, 0).games = 499;
         typeARow(c, 9, true).games = 1;
       },
       {30, 31}},
      {"two modes",
       [](GameContext& c) {
         // Games in two modes are not enough. Id 32 needs a game in each of the three.
         typeARow(c, 0).games = 1;
         c.stats.rows[kTypeBRowsFirst].games = 1;
       },
       {}},
      {"well rounded after three modes, the last game a-type",
       [](GameContext& c) {
         // One game in each of a-type, b-type and c-type, spread over plain and heart rows, earns
         // id 32.
         typeARow(c, 0).games = 1;
         c.stats.rows[kTypeBRowsFirst + 20].games = 1;
         c.stats.rows[kTypeCRowsFirst + 7 + kHeartRowsFirst].games = 1;
       },
       {32}},
      {"three music choices",
       [](GameContext& c) {
         // A single music choice left at zero withholds id 33.
         c.stats.totals.musicGames = {1, 1, 0, 1};
       },
       {}},
      {"every music choice",
       [](GameContext& c) {
         c.stats.totals.musicGames = {1, 2, 3, 1};
       },
       {33}},
      {"100000 pieces",
       [](GameContext& c) {
         // 60000 plain drops plus 40000 heart drops make 100000, which earns id 34.
         typeARow(c, 1).drops = 60000;
         typeARow(c, 1, true).drops = 40000;
       },
       {34}},
      {"a day less a second", [](GameContext& c) { c.stats.totals.secondsPlayed = 86399; }, {}},
      {"a day", [](GameContext& c) { c.stats.totals.secondsPlayed = 86400; }, {35}},
  };
  // Each case starts from a fresh ended game, so nothing carries over. Besides the queue, every
  // one of the 36 earned flags is checked, which catches an id earned but not queued.
  for (ConditionCase const& c : cases) {
    auto ctx = endedGame();
    c.setUp(*ctx);
    evaluateAchievements(*ctx, [] { return kPackedDate; });
    EXPECT_THAT(queued(*ctx), ElementsAreArray(c.earned)) << c.what;
    std::set<std::uint16_t> expected(c.earned.begin(), c.earned.end());
    for (std::uint16_t id = 0; id < 36; ++id) {
      EXPECT_EQ(ctx->achievements.records[id].earned, expected.contains(id) ? 1 : 0)
          << c.what << ", id " << id;
    }
  }
}

TEST(EvaluateAchievements, ADisarmedCheckChangesNothing) {
  auto ctx = endedGame();
  // With the check disarmed, even a score and rocket that would earn ids leave the whole context
  // byte-for-byte unchanged, including an existing queue.
  ctx->achievementTracking.checkArmed = 0;
  ctx->achievementTracking.rocketLaunched = 1;
  ctx->score = 999999;
  ctx->noticeCount = 2;
  ctx->noticeIds[0] = 7;
  ctx->noticeIds[1] = 9;
  GameContext before = *ctx;
  evaluateAchievements(*ctx, [] { return kPackedDate; });
  EXPECT_EQ(std::memcmp(&before, ctx.get(), sizeof(GameContext)), 0);
}

TEST(EvaluateAchievements, EmptiesTheQueueAndTheTrackingBlockWhateverItFinds) {
  for (bool findsSomething : {false, true}) {
    auto ctx = endedGame();
    ctx->score = findsSomething ? 5000 : 0;
    // The queue is filled with stale ids beyond its count, a nonzero index, a return state and a
    // dirty tracking block, including the spare bytes.
    ctx->noticeCount = 3;
    ctx->noticeIds = {};
    ctx->noticeIds[0] = 30;
    ctx->noticeIds[1] = 31;
    ctx->noticeIds[35] = 12;
    ctx->noticeIndex = 2;
    ctx->noticeReturnState = states::kLevelMenuSetupC;
    ctx->achievementTracking.typeBWon = 1;
    ctx->achievementTracking.spare = {5, 6};
    ctx->achievementTracking.fourLineClears = 3;
    ctx->achievementTracking.buran = 0;
    evaluateAchievements(*ctx, {});

    // When only id 0 is found the id array stays all zero, so the count alone tells the two runs
    // apart.
    std::array<std::uint16_t, 36> expectedIds{};
    if (findsSomething) expectedIds[0] = 0;
    EXPECT_EQ(ctx->noticeIds, expectedIds);
    EXPECT_EQ(ctx->noticeCount, findsSomething ? 1u : 0u);
    EXPECT_EQ(ctx->noticeIndex, 0);
    EXPECT_EQ(ctx->noticeReturnState, states::kLevelMenuSetupA);
    AchievementTracking cleared{};
    EXPECT_EQ(std::memcmp(&ctx->achievementTracking, &cleared, sizeof cleared), 0);
  }
}

TEST(EvaluateAchievements, StampsTheDateAndSecondsAndSkipsWhatIsEarned) {
  auto ctx = endedGame();
  ctx->score = 60000;
  ctx->stats.totals.secondsPlayed = 5400;
  // Id 1 is already earned with an older stamp. Score 60000 earns ids 0, 1 and 2, but only 0 and 2
  // are new.
  ctx->achievements.records[1] = {1, {}, 20200101, 12};
  evaluateAchievements(*ctx, [] { return kPackedDate; });
  EXPECT_THAT(queued(*ctx), ElementsAre(0, 2)) << "table order, the earned one left out";
  EXPECT_EQ(ctx->achievements.records[0].date, 20261224);
  // The stamp takes the all-time seconds played from the totals.
  EXPECT_EQ(ctx->achievements.records[0].seconds, 5400);
  EXPECT_EQ(ctx->achievements.records[2].date, 20261224);
  EXPECT_EQ(ctx->achievements.records[1].date, 20200101) << "an earned record keeps its stamp";
  EXPECT_EQ(ctx->achievements.records[1].seconds, 12);
  EXPECT_EQ(countEarnedAchievements(*ctx), 3u);

  // The same game again earns nothing new.
  ctx->achievementTracking.checkArmed = 1;
  evaluateAchievements(*ctx, [] { return kPackedDate; });
  EXPECT_EQ(ctx->noticeCount, 0u);
}

TEST(EvaluateAchievements, AnEmptyDateFunctionStampsDateZero) {
  auto ctx = endedGame();
  ctx->score = 5000;
  // An empty std::function is accepted, and the records are then stamped with date 0.
  evaluateAchievements(*ctx, {});
  EXPECT_EQ(ctx->achievements.records[0].earned, 1);
  EXPECT_EQ(ctx->achievements.records[0].date, 0);

  ctx = endedGame();
  ctx->score = 5000;
  evaluateAchievements(*ctx, [] { return 1u << 24 | 1u << 16 | 0u; });
  // The stored date is year*10000 + month*100 + day, so year 0, month 1, day 1 gives 101.
  EXPECT_EQ(ctx->achievements.records[0].date, 101) << "year 0, January 1";
}

TEST(EvaluateAchievements, EveryAchievementAtOnceQueuesAll36) {
  auto ctx = endedGame();
  GameContext& c = *ctx;
  c.mode = modes::kTypeB;
  c.levelB = 9;
  c.heightB = 5;
  c.heartMode = 1;
  c.level = 20;
  // Evaluation empties the tracking block, so the ids that depend on tracking must be earned in
  // this first b-type pass. The loop below re-arms the check before each later pass.
  c.achievementTracking = {1, 1, 1, 1, 1, 1, {}, 10};
  evaluateAchievements(c, [] { return kPackedDate; });
  std::size_t afterB = c.noticeCount;
  // An a-type pass and then a c-type pass earn the score, lines and statistics ids that the b-type
  // pass cannot, giving all 36 together.
  for (auto [mode, score, rise] :
       {std::tuple{modes::kTypeA, 999999u, 0}, {modes::kTypeC, 99999u, 5}}) {
    c.mode = mode;
    c.score = score;
    c.riseSpeedC = static_cast<std::uint8_t>(rise);
    c.lines = 300;
    typeARow(c, 0).games = 500;
    typeARow(c, 0).lines = 10000;
    typeARow(c, 0).nemlors = 1000;
    typeARow(c, 0).drops = 100000;
    c.stats.rows[kTypeBRowsFirst].games = 1;
    c.stats.rows[kTypeCRowsFirst].games = 1;
    c.stats.totals.musicGames = {1, 1, 1, 1};
    c.stats.totals.secondsPlayed = 86400;
    c.achievementTracking.checkArmed = 1;
    evaluateAchievements(c, [] { return kPackedDate; });
  }
  EXPECT_GT(afterB, 0u);
  EXPECT_EQ(countEarnedAchievements(c), 36u);
}

TEST(AchievementNotice, DivertsOnlyWhenSomethingIsQueued) {
  auto ctx = endedGame();
  // With the queue empty, divert returns the given state and sets no effect or return state.
  EXPECT_EQ(divertToAchievementNotice(*ctx, states::kLevelMenuSetupB), states::kLevelMenuSetupB);
  EXPECT_EQ(ctx->effectRequest, 0);
  EXPECT_EQ(ctx->noticeReturnState, states::kLevelMenuSetupA);
  EXPECT_EQ(currentAchievementNotice(*ctx), 0);

  ctx->noticeIds[0] = 4;
  ctx->noticeCount = 1;
  ctx->noticeIndex = 3;
  // With one id queued, divert requests effect 8, rewinds the index to 0, stores the given state
  // for later and switches to the notice state.
  EXPECT_EQ(divertToAchievementNotice(*ctx, states::kLevelMenuSetupB), states::kAchievementNotice);
  EXPECT_EQ(ctx->effectRequest, 8);
  EXPECT_EQ(ctx->noticeIndex, 0);
  EXPECT_EQ(ctx->noticeReturnState, states::kLevelMenuSetupB);
  EXPECT_EQ(currentAchievementNotice(*ctx), 4);
}

TEST(AchievementNotice, ShowsEachInTableOrderWithSoundEightThenReturns) {
  GameHarness game;
  GameContext& ctx = game.ctx();
  ctx.achievementTracking.checkArmed = 1;
  // Score 25000 in heart mode earns ids 0, 1 and 24. Start from game over runs the harness's
  // after-game step, which evaluates the game and diverts to the notice.
  ctx.score = 25000;
  ctx.heartMode = 1;
  ctx.state = states::kGameOver;
  game.step(input::kStart);
  ASSERT_EQ(ctx.state, states::kAchievementNotice);
  EXPECT_THAT(game.afterGameCalls, ElementsAre(states::kLevelMenuSetupA));
  EXPECT_EQ(ctx.noticeReturnState, states::kLevelMenuSetupA);
  EXPECT_EQ(game.sounds.back().effect, 8) << "entering the notice";

  std::vector<std::uint16_t> shown{currentAchievementNotice(ctx)};
  game.hold(0, 3);
  // Holding A, down and back for a frame after three idle frames leaves the first notice on
  // screen.
  game.hold(input::kA | input::kMenuDown | input::kBack, 1);
  EXPECT_EQ(currentAchievementNotice(ctx), 0) << "only confirm and Start move on";
  for (std::uint64_t key : {input::kConfirm, input::kStart}) {
    game.step(0);
    game.step(key);
    shown.push_back(currentAchievementNotice(ctx));
    EXPECT_EQ(game.sounds.back().effect, 8);
    EXPECT_EQ(ctx.state, states::kAchievementNotice);
  }
  EXPECT_THAT(shown, ElementsAre(0, 1, 24));
  // Confirm on the last notice goes to the stored return state and resets the queue.
  game.step(0);
  game.step(input::kConfirm);
  EXPECT_EQ(ctx.state, states::kLevelMenuSetupA);
  EXPECT_EQ(ctx.noticeCount, 0u);
  EXPECT_EQ(ctx.noticeIndex, 0);
  EXPECT_EQ(ctx.noticeIds, (std::array<std::uint16_t, 36>{}));
  EXPECT_EQ(ctx.noticeReturnState, states::kLevelMenuSetupA);
}

TEST(AchievementNotice, AFinishedGameWithNothingNewGoesStraightOn) {
  GameHarness game;
  game.ctx().achievementTracking.checkArmed = 1;
  game.ctx().mode = modes::kTypeC;
  game.ctx().state = states::kGameOver;
  // A c-type game with nothing new goes straight to its level menu without entering the notice
  // state, and the check is left disarmed.
  game.step(input::kA);
  EXPECT_EQ(game.ctx().state, states::kLevelMenuSetupC);
  EXPECT_EQ(game.ctx().achievementTracking.checkArmed, 0);
}

TEST(AchievementNotice, WithTheEvaluationSwitchedOffTheHarnessKeepsTheNextState) {
  GameHarness game;
  // With the harness's after-game evaluation off, the next state is kept and nothing is earned
  // even at score 5000.
  game.evaluateAfterGame = false;
  game.ctx().achievementTracking.checkArmed = 1;
  game.ctx().score = 5000;
  game.ctx().state = states::kGameOver;
  game.step(input::kA);
  EXPECT_EQ(game.ctx().state, states::kLevelMenuSetupA);
  EXPECT_EQ(game.ctx().achievements.records[0].earned, 0);
}

TEST(SoftReset, RecordsTheAchievementsOfAnEndedGameWithoutANotice) {
  for (bool evaluates : {true, false}) {
    GameHarness game;
    game.evaluateOnSoftReset = evaluates;
    GameContext& ctx = game.ctx();
    game.startGame();
    ctx.score = 30000;
    ctx.state = states::kTopOut;
    // The top-out step arms the check, as the assertion requires, before the reset chord arrives.
    game.step();
    ASSERT_EQ(ctx.achievementTracking.checkArmed, 1);
    game.step(input::kSoftResetChord);
    EXPECT_EQ(ctx.state, states::kCopyright);
    EXPECT_EQ(ctx.achievements.records[0].earned, evaluates ? 1 : 0);
    EXPECT_EQ(ctx.achievements.records[1].earned, evaluates ? 1 : 0);
    EXPECT_EQ(ctx.achievements.records[1].date, evaluates ? 20250307 : 0);
    EXPECT_EQ(ctx.noticeCount, 0u) << "the reset drops the queue";
  }
}

TEST(SoftReset, AGameInPlayIsNotEvaluated) {
  GameHarness game;
  game.startGame();
  game.ctx().score = 30000;
  // Mid-game the check is not armed, so the reset records nothing even with 30000 points.
  game.step(input::kSoftResetChord);
  EXPECT_EQ(countEarnedAchievements(game.ctx()), 0u);
}

}  // namespace
}  // namespace vastrel::systems
