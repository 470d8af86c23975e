// The statistics screens as the player meets them from the title: the
// chooser, the scope list, the all-time and mode pages with their filters,
// the achievements row and the way back, each screen read back as text;
// the frames composed on the way; and the "stats" switch of the settings.

#include "game/screens/stats_screens.hpp"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/controls_record.hpp"
#include "game/palette_records.hpp"
#include "game/rotation_records.hpp"
#include "game/views/frame_composition.hpp"
#include "screen_rows.hpp"
#include "settings_front_end.hpp"
#include "support/frame_warnings.hpp"

namespace vastrel::systems {
namespace {

using test::validationWarnings;

namespace in = input;
using test::shownMap;
using Screen = std::vector<std::string>;

// The tile that shownText writes as '*'.
constexpr std::uint8_t kHeartTile = 39;

// A statistics row with the counters in stored order.
StatsEntry entry(std::uint32_t games, std::uint32_t seconds, std::uint32_t longest,
                 std::uint32_t drops, std::uint32_t score, std::uint32_t lines,
                 std::array<std::uint32_t, 4> clears, std::array<std::uint32_t, 7> pieces) {
  // The counters go in stored order: games, seconds, longest, drops, score, lines, four clear
  // counts, then the seven piece counts.
  return {games,     seconds,   longest,   drops,     score, lines,
          clears[0], clears[1], clears[2], clears[3], pieces};
}

// Rows in each mode and a few heart-mode rows, the program's time and the
// music counters.
StatsState fixtureStats() {
  StatsState stats;
  auto& rows = stats.rows;
  // Rows 0 and 5 are type A levels 0 and 5; row 5 holds the longest normal round, 3725 s, which
  // shows as "at a-5".
  rows[0] = entry(3, 600, 300, 200, 12345, 40, {10, 5, 2, 1}, {10, 20, 30, 40, 50, 60, 70});
  rows[5] = entry(2, 3725, 3725, 1000, 1000000, 100, {20, 10, 4, 3}, {1, 2, 3, 4, 5, 6, 1234567});
  rows[kTypeBRowsFirst + 3 * 6 + 2] =  // level 3, height 2
      entry(4, 400, 200, 300, 5000, 25, {5, 2, 1, 2}, {0, 0, 0, 0, 0, 0, 300});
  rows[kTypeCRowsFirst + 4 * 6 + 1] =  // level 4, rise index 1
      entry(1, 59, 59, 50, 800, 5, {5, 0, 0, 0}, {50, 0, 0, 0, 0, 0, 0});
  rows[kHeartRowsFirst + 3] = entry(2, 100, 90, 40, 777, 8, {8, 0, 0, 0}, {0, 40, 0, 0, 0, 0, 0});
  rows[kHeartRowsFirst + kTypeCRowsFirst + 7 * 6 + 5] =  // level 7, rise index 5
      entry(5, 5000, 4000, 10, 10, 1, {1, 0, 0, 0}, {0, 0, 10, 0, 0, 0, 0});
  // 90061 s shows as "25h 01m": 25 × 3600 is 90000, and the remaining 61 s is 1 minute.
  stats.totals.secondsPlayed = 90061;
  // Index 1 has the most games, so the favorite music is "b".
  stats.totals.musicGames = {1, 5, 2, 0};
  return stats;
}

// Five earned, among them the secret 29; the secret 28 is not.
AchievementState fixtureAchievements() {
  AchievementState achievements;
  // Five earned records give the chooser's count 5 and "5-36" on the all-time page.
  for (std::uint16_t id : {0, 6, 13, 24, 29}) achievements.records[id] = {1, {}, 20240305, 90061};
  return achievements;
}

// A 20-column row with texts at their columns; "*" stands for the heart.
std::string row(std::initializer_list<std::pair<std::size_t, std::string_view>> texts) {
  std::string line(kScreenColumns, ' ');
  // Each text is written over the blank row at its column; substr trims anything written past the
  // last column.
  for (auto const& [column, text] : texts) line.replace(column, text.size(), text);
  return line.substr(0, kScreenColumns);
}

// The screen as text, the heart shown as "*".
Screen shownText(GameContext const& ctx) {
  TileMap const& map = shownMap(ctx);
  Screen rows = test::screenText(map);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < kScreenColumns; ++c) {
      // Each cell holding the heart tile is rewritten as '*' in the text.
      if (map[tileIndex(r, c)] == kHeartTile) rows[r][c] = '*';
    }
  }
  return rows;
}

class StatsScreens : public testing::Test {
 protected:
  StatsScreens() {
    // Installed with applyAndSave as the settings callback; titleStats 1 gives the title a stats
    // item, which openStats reaches with down, right and start.
    installStatsScreens(
        front.game.dispatcher(), front.settings(), [this] { front.applyAndSave(); },
        front.wiring());
    front.settings().titleStats = 1;
  }

  GameContext& ctx() { return front.ctx(); }

  // A press with the blink pinned on, so the marker shows in the picture
  // that follows; then the composed frame of both frames is checked.
  void press(std::uint64_t keys) {
    // Besides the blink, the delay timer is set to 16 before each press; each of the two frames is
    // then composed and checked.
    ctx().cursorBlink = 1;
    ctx().delayTimer = 16;
    front.step(keys);
    checkFrame();
    front.step(0);
    checkFrame();
  }

  // The fixture's statistics, with or without its heart-mode games.
  void setHeartGames(bool heartGames) {
    ctx().stats = fixtureStats();
    if (!heartGames) {
      // Everything from the first heart row to the end is cleared, leaving the normal rows only.
      for (std::size_t i = kHeartRowsFirst; i < ctx().stats.rows.size(); ++i) {
        ctx().stats.rows[i] = StatsEntry{};
      }
    }
  }

  // From start-up to the chooser, with the fixture's records in place.
  void openStats(bool heartGames = true) {
    front.reachTitle();
    setHeartGames(heartGames);
    ctx().achievements = fixtureAchievements();
    press(in::kMenuDown);
    press(in::kMenuRight);
    press(in::kStart);
    ASSERT_EQ(ctx().state, states::kStatsChooserRun);
  }

  // The chooser's row, from the chooser.
  void choose(std::uint8_t row) {
    while (ctx().listCursor < row) press(in::kMenuDown);
    while (ctx().listCursor > row) press(in::kMenuUp);
    // The cursor moves up or down one row per press until it is on the row, then confirm opens it.
    press(in::kConfirm);
  }

  std::uint8_t lastEffect() const {
    auto const effects = front.effects();
    return effects.empty() ? 0 : effects.back();
  }

  // The frame of the current state passes the renderer's checks.
  void checkFrame() {
    // The frame is composed from the current context and the bench's own records, with the
    // standard pad family.
    render::FrameSources const sources{front.settings(),
                                       rotations,
                                       palettes,
                                       controls,
                                       ctx(),
                                       textures,
                                       travune::PadFamily::standard,
                                       3};
    travune::Frame const frame = composer.build(sources);
    // Any renderer warning fails the check, with the state printed.
    EXPECT_EQ(validationWarnings(frame), std::vector<std::string>{})
        << "state " << int(ctx().state);
    // Counts every frame checked, so a test can confirm the presses really ran the checks.
    ++framesChecked;
  }

  test::SettingsFrontEnd front;
  // Kept on the heap; the references declared after them bind to these already-built objects,
  // since members are built in declaration order.
  std::unique_ptr<CustomRotations> rotations_ = std::make_unique<CustomRotations>();
  std::unique_ptr<CustomPalettes> palettes_ = std::make_unique<CustomPalettes>();
  CustomRotations const& rotations = *rotations_;
  CustomPalettes const& palettes = *palettes_;
  Controls controls;
  render::GameTextures textures;
  render::FrameComposer composer;
  std::size_t framesChecked = 0;
};

Screen allTimePage(std::size_t page, std::uint8_t scope) {
  switch (page) {
    case 0:
      // Scope 2 (all) adds program time and achievements. Rounds sums every row's seconds: 9884 s,
      // 2h 44m; longest is the heart row's 4000 s, 1h 06m, at level 7, rise index 5.
      if (scope == 2) {
        return test::screen({{2, row({{5, "play time"}})},
                             {5, row({{3, "program"}, {11, "25h 01m"}})},
                             {6, row({{3, "rounds"}, {12, "2h 44m"}})},
                             {7, row({{3, "longest"}, {12, "1h 06m"}})},
                             {8, row({{3, "at"}, {13, "c-7-6"}, {18, "*"}})},
                             {9, row({{3, "achieved"}, {14, "5-36"}})}});
      }
      if (scope == 0) {
        // Scope 0 (normal): 600 + 3725 + 400 + 59 = 4784 s, 1h 19m; the longest, 3725 s, is type A
        // level 5.
        return test::screen({{2, row({{5, "play time"}})},
                             {5, row({{3, "rounds"}, {12, "1h 19m"}})},
                             {6, row({{3, "longest"}, {12, "1h 02m"}})},
                             {7, row({{3, "at"}, {15, "a-5"}})}});
      }
      // Scope 1 (heart): 100 + 5000 = 5100 s, 1h 25m.
      return test::screen({{2, row({{5, "play time"}})},
                           {5, row({{3, "rounds"}, {12, "1h 25m"}})},
                           {6, row({{3, "longest"}, {12, "1h 06m"}})},
                           {7, row({{3, "at"}, {13, "c-7-6"}})}});
    case 1:
      // Rounds: 17 in all; mode a 3 + 2 + 2 heart = 7; mode b 4; mode c 1 + 5 = 6.
      return test::screen({{2, row({{7, "rounds"}})},
                           {5, row({{3, "rounds"}, {16, "17"}})},
                           {6, row({{3, "mode a"}, {17, "7"}})},
                           {7, row({{3, "mode b"}, {17, "4"}})},
                           {8, row({{3, "mode c"}, {17, "6"}})}});
    case 2:
      // Score 12345 + 1000000 + 5000 + 800 + 777 + 10 = 1018932; lines and drops are summed the
      // same way.
      return test::screen({{2, row({{7, "score"}})},
                           {5, row({{3, "score"}, {11, "1018932"}})},
                           {6, row({{3, "lines"}, {15, "179"}})},
                           {7, row({{3, "drops"}, {14, "1600"}})}});
    case 3:
      return test::screen({{2, row({{7, "clears"}})},
                           {5, row({{3, "singles"}, {16, "49"}})},
                           {6, row({{3, "doubles"}, {16, "17"}})},
                           {7, row({{3, "triples"}, {17, "7"}})},
                           {8, row({{3, "nemlors"}, {17, "6"}})}});
    case 4:
      return test::screen({{2, row({{7, "pieces"}})},
                           {7, row({{5, "61"}, {11, "62"}, {17, "43"}})},
                           {10, row({{5, "44"}, {11, "55"}, {17, "66"}})},
                           {13, row({{1, "234937"}})}});
    default:
      // Favorites go by most games: mode a with 7, music index 1, and level 7 from the heart
      // mode-c row with 5 games.
      return test::screen({{2, row({{5, "favorites"}})},
                           {5, row({{3, "mode"}, {17, "a"}})},
                           {6, row({{3, "music"}, {17, "b"}})},
                           {7, row({{3, "level"}, {17, "7"}, {18, "*"}})}});
  }
}

TEST_F(StatsScreens, TheChooserListsTheCategoriesAndTheEarnedCount) {
  openStats();
  EXPECT_EQ(shownText(ctx()), test::screen({{2, row({{7, "stats"}})},
                                            {5, row({{1, "- all time"}})},
                                            {6, row({{3, "mode a"}})},
                                            {7, row({{3, "mode b"}})},
                                            {8, row({{3, "mode c"}})},
                                            {9, row({{3, "achievements"}, {16, "5"}})}}));
  // Opening the chooser from the title plays sound 2.
  EXPECT_EQ(lastEffect(), 2) << "opening from the title";
}

TEST_F(StatsScreens, AllTimeWithHeartGamesGoesThroughTheScopeList) {
  openStats();
  choose(0);
  ASSERT_EQ(ctx().state, states::kStatsScopeRun);
  EXPECT_EQ(lastEffect(), 2);
  EXPECT_EQ(shownText(ctx()), test::screen({{2, row({{6, "all time"}})},
                                            {5, row({{1, "- all"}})},
                                            {6, row({{3, "normal"}})},
                                            {7, row({{3, "heart"}, {9, "*"}})}}));

  // "all": both tables, page by page, and no further than the last.
  press(in::kConfirm);
  ASSERT_EQ(ctx().state, states::kStatsPagesRun);
  // "all" sets heartScope to 2; each down plays a sound until page 5, where it stops.
  EXPECT_EQ(ctx().heartScope, 2);
  for (std::size_t page = 0; page < 6; ++page) {
    EXPECT_EQ(shownText(ctx()), allTimePage(page, 2)) << "page " << page;
    std::size_t const sounds = front.effects().size();
    press(in::kMenuDown);
    EXPECT_EQ(front.effects().size(), sounds + (page < 5 ? 1 : 0)) << "page " << page;
  }
  EXPECT_EQ(ctx().pageIndex, 5);
  press(in::kMenuLeft);
  press(in::kMenuRight);
  EXPECT_EQ(shownText(ctx()), allTimePage(5, 2)) << "left and right move nothing here";

  // Back to the scope list, then each of the other two scopes.
  press(in::kBack);
  EXPECT_EQ(ctx().state, states::kStatsScopeRun);
  EXPECT_EQ(lastEffect(), 2);
  // The scope list keeps its cursor on return, so one down each time reaches normal (0), then
  // heart (1).
  for (std::uint8_t scope : {0, 1}) {
    press(in::kMenuDown);
    press(in::kConfirm);
    ASSERT_EQ(ctx().state, states::kStatsPagesRun);
    EXPECT_EQ(ctx().heartScope, scope);
    EXPECT_EQ(ctx().pageIndex, 0) << "the pages start at the first";
    EXPECT_EQ(shownText(ctx()), allTimePage(0, scope)) << "scope " << int(scope);
    press(in::kBack);
  }

  // Back from the scope list: the chooser on "all time".
  press(in::kBack);
  EXPECT_EQ(ctx().state, states::kStatsChooserRun);
  EXPECT_EQ(ctx().listCursor, 0);
  // Back from the scope list returns to the chooser with the cursor still on "all time".
  EXPECT_EQ(test::screenRow(shownMap(ctx()), 5), row({{1, "- all time"}}));
}

TEST_F(StatsScreens, AllTimeWithoutHeartGamesOpensThePagesDirectly) {
  openStats(false);
  choose(0);
  ASSERT_EQ(ctx().state, states::kStatsPagesRun);
  // With no heart games the scope list is skipped and the scope is 2, but the totals are the
  // normal rows' only: 4784 s shows as 1h 19m.
  EXPECT_EQ(ctx().heartScope, 2);
  EXPECT_EQ(shownText(ctx()), test::screen({{2, row({{5, "play time"}})},
                                            {5, row({{3, "program"}, {11, "25h 01m"}})},
                                            {6, row({{3, "rounds"}, {12, "1h 19m"}})},
                                            {7, row({{3, "longest"}, {12, "1h 02m"}})},
                                            {8, row({{3, "at"}, {15, "a-5"}})},
                                            {9, row({{3, "achieved"}, {14, "5-36"}})}}));
  press(in::kBack);
  EXPECT_EQ(ctx().state, states::kStatsChooserRun);
}

TEST_F(StatsScreens, WithNothingRecordedThePagesShowZerosAndNone) {
  openStats(false);
  // Records are cleared after opening, so every value shows as zero, an empty duration or "none".
  ctx().stats = StatsState{};
  ctx().achievements = AchievementState{};
  choose(0);
  EXPECT_EQ(shownText(ctx()), test::screen({{2, row({{5, "play time"}})},
                                            {5, row({{3, "program"}, {12, "0m 00s"}})},
                                            {6, row({{3, "rounds"}, {12, "0m 00s"}})},
                                            {7, row({{3, "longest"}, {12, "0m 00s"}})},
                                            {8, row({{3, "at"}, {14, "none"}})},
                                            {9, row({{3, "achieved"}, {14, "0-36"}})}}));
  press(in::kMenuDown);
  EXPECT_EQ(shownText(ctx()), test::screen({{2, row({{7, "rounds"}})},
                                            {5, row({{3, "rounds"}, {17, "0"}})},
                                            {6, row({{3, "mode a"}, {17, "0"}})},
                                            {7, row({{3, "mode b"}, {17, "0"}})},
                                            {8, row({{3, "mode c"}, {17, "0"}})}}));
  for (int i = 0; i < 4; ++i) press(in::kMenuDown);
  EXPECT_EQ(shownText(ctx()), test::screen({{2, row({{5, "favorites"}})},
                                            {5, row({{3, "mode"}, {14, "none"}})},
                                            {6, row({{3, "music"}, {14, "none"}})},
                                            {7, row({{3, "level"}, {14, "none"}})}}));
  // Games counted without music.
  ctx().stats.totals.musicGames = {0, 0, 0, 3};
  press(0);
  EXPECT_EQ(test::screenRow(shownMap(ctx()), 6), row({{3, "music"}, {15, "off"}}));
}

// A mode's figures page: the level filter, the second filter (height or
// rise) where the mode has one, then rounds, played, longest, score, lines
// and drops, each value ending at column 17.
Screen figuresPage(std::string_view level, std::array<std::string_view, 6> const& totals,
                   std::pair<std::string_view, std::string_view> second = {}) {
  static constexpr std::array<std::string_view, 6> kLabels{"rounds", "played", "longest",
                                                           "score",  "lines",  "drops"};
  // The level filter is on row 4 and the second filter, if any, on row 5; totals go on rows 9 to
  // 14.
  Screen page = test::screen({{2, row({{6, "figures"}})}, {4, row({{1, "- level"}, {15, level}})}});
  if (!second.first.empty()) page[5] = row({{3, second.first}, {15, second.second}});
  for (std::size_t i = 0; i < totals.size(); ++i) {
    // Right-aligned so each value ends at column 17: "1240" starts at column 14.
    page[9 + i] = row({{3, kLabels[i]}, {18 - totals[i].size(), totals[i]}});
  }
  return page;
}

TEST_F(StatsScreens, TheModePagesShowTheirFiltersAndTotals) {
  struct Case {
    std::uint8_t category;
    std::uint8_t level;
    std::uint8_t height;
    std::uint8_t page;
    Screen shown;
  };
  // 0xFF is "all". Mode a all: 7 rounds, 600 + 3725 + 100 = 4425 s played, shown as 1h 13m, and a
  // score of 12345 + 1000000 + 777 = 1013122. The level value 13 shows as "3*".
  auto const cases = std::vector<Case>{
      {1, 0xFF, 0xFF, 0, figuresPage("all", {"7", "1h 13m", "1h 02m", "1013122", "148", "1240"})},
      {1, 0xFF, 0xFF, 1,
       test::screen({{2, row({{7, "pieces"}})},
                     {4, row({{1, "- level"}, {15, "all"}})},
                     {9, row({{5, "11"}, {11, "62"}, {17, "33"}})},
                     {12, row({{5, "44"}, {11, "55"}, {17, "66"}})},
                     {15, row({{1, "234637"}})}})},
      // The heart table's level 3.
      {1, 13, 0xFF, 0, figuresPage("3*", {"2", "1m 40s", "1m 30s", "777", "8", "40"})},
      {2, 3, 2, 0,
       figuresPage("3", {"4", "6m 40s", "3m 20s", "5000", "25", "300"}, {"height", "2"})},
      {3, 0xFF, 0xFF, 0,
       figuresPage("all", {"6", "1h 24m", "1h 06m", "810", "6", "60"}, {"rise", "all"})},
      // Nothing at rise 12: zeros and empty durations.
      {3, 0xFF, 2, 0, figuresPage("all", {"0", "0m 00s", "0m 00s", "0", "0", "0"}, {"rise", "12"})},
      {3, 17, 0xFF, 1,
       test::screen({{2, row({{7, "pieces"}})},
                     {4, row({{1, "- level"}, {15, "7*"}})},
                     {5, row({{3, "rise"}, {15, "all"}})},
                     {9, row({{6, "0"}, {12, "0"}, {17, "10"}})},
                     {12, row({{6, "0"}, {12, "0"}, {18, "0"}})},
                     {15, row({{6, "0"}})}})},
  };
  openStats();
  for (Case const& c : cases) {
    choose(c.category);
    ASSERT_EQ(ctx().state, states::kStatsPagesRun);
    // The filters and page are set directly, then a press with no key redraws them.
    ctx().levelFilter = c.level;
    ctx().heightFilter = c.height;
    ctx().pageIndex = c.page;
    press(0);
    EXPECT_EQ(shownText(ctx()), c.shown)
        << "category " << int(c.category) << ", level " << int(c.level) << ", height "
        << int(c.height) << ", page " << int(c.page);
    press(in::kBack);
    ASSERT_EQ(ctx().state, states::kStatsChooserRun);
  }
}

// The values a filter takes pressing right from "all" until it stops, then
// left until it stops, with the sound of each press.
struct Walk {
  // The filter's value after each press, and the sound each press played, 0 for none.
  std::vector<std::uint8_t> values;
  std::vector<std::uint8_t> sounds;
};

TEST_F(StatsScreens, TheFiltersRunFromAllToTheirLimitAndStop) {
  struct Case {
    bool heartGames;
    std::uint8_t category;
    std::uint8_t filterRow;
    std::uint8_t limit;  // values 0 .. limit - 1
  };
  // The level filter has 20 values when heart games exist and 10 without; the second filter has 6
  // either way.
  Case const cases[] = {
      {true, 2, 0, 20},  {false, 2, 0, 10}, {true, 1, 0, 20},
      {false, 3, 0, 10}, {true, 2, 1, 6},   {false, 3, 1, 6},
  };
  openStats();
  for (Case const& c : cases) {
    setHeartGames(c.heartGames);
    choose(c.category);
    if (c.filterRow == 1) press(in::kMenuDown);
    ASSERT_EQ(ctx().filterRow, c.filterRow);
    std::uint8_t& filter = c.filterRow == 1 ? ctx().heightFilter : ctx().levelFilter;
    ASSERT_EQ(filter, 0xFF);

    auto walk = [&](std::uint64_t key, std::size_t presses) {
      std::vector<std::uint8_t> values;
      std::vector<std::uint8_t> sounds;
      for (std::size_t i = 0; i < presses; ++i) {
        std::size_t const before = front.effects().size();
        press(key);
        values.push_back(filter);
        sounds.push_back(front.effects().size() > before ? front.effects().back() : 0);
      }
      return Walk{values, sounds};
    };
    std::string const what = "category " + std::to_string(c.category) + ", row " +
                             std::to_string(c.filterRow) + ", heart games " +
                             std::to_string(c.heartGames);
    // Right from "all" runs 0 up to limit - 1 and then stops without a sound; with a limit of 6,
    // seven presses give 0,1,2,3,4,5,5 and six sounds 1 followed by 0.
    Walk const right = walk(in::kMenuRight, c.limit + 1u);
    std::vector<std::uint8_t> up;
    std::vector<std::uint8_t> upSounds(c.limit, 1);
    for (std::uint8_t v = 0; v < c.limit; ++v) up.push_back(v);
    up.push_back(c.limit - 1);
    upSounds.push_back(0);
    EXPECT_EQ(right.values, up) << what;
    EXPECT_EQ(right.sounds, upSounds) << what;

    // Left walks back down and then to "all"; with a limit of 6 this gives 4,3,2,1,0,0xFF,0xFF,
    // the last press silent.
    Walk const left = walk(in::kMenuLeft, c.limit + 1u);
    std::vector<std::uint8_t> down;
    for (int v = c.limit - 2; v >= 0; --v) down.push_back(static_cast<std::uint8_t>(v));
    down.push_back(0xFF);
    down.push_back(0xFF);
    std::vector<std::uint8_t> downSounds(c.limit, 1);
    downSounds.push_back(0);
    EXPECT_EQ(left.values, down) << what;
    EXPECT_EQ(left.sounds, downSounds) << what;
    press(in::kBack);
  }
}

TEST_F(StatsScreens, TheFilterArrowsPointWhereTheValueCanGo) {
  openStats();
  choose(2);
  struct Case {
    std::uint8_t level;
    std::uint8_t height;
    bool levelLeft;
    bool levelRight;
    bool heightLeft;
    bool heightRight;
  };
  // At "all" only the right arrow shows; at the top value (level 19, height 5) the right arrow
  // goes.
  Case const cases[] = {
      {0xFF, 0xFF, false, true, false, true}, {0, 0, true, true, true, true},
      {3, 4, true, true, true, true},         {18, 5, true, true, true, false},
      {19, 5, true, false, true, false},
  };
  for (Case const& c : cases) {
    ctx().levelFilter = c.level;
    ctx().heightFilter = c.height;
    press(0);
    auto arrow = [](std::uint8_t y, bool left, bool shown) {
      if (!shown) return OamEntry{};
      // A left arrow is at x 112 with the sixth field set to 1, a right arrow at x 160; y 48 is
      // row 4 (8 × 4 + 16), and 56 is row 5.
      return left ? OamEntry{y, 112, 88, 0, 0, 1, 0} : OamEntry{y, 160, 88, 0, 0, 0, 0};
    };
    std::string const what =
        "level " + std::to_string(c.level) + ", height " + std::to_string(c.height);
    EXPECT_EQ(ctx().oamEntries[0], arrow(48, true, c.levelLeft)) << what;
    EXPECT_EQ(ctx().oamEntries[1], arrow(48, false, c.levelRight)) << what;
    EXPECT_EQ(ctx().oamEntries[2], arrow(56, true, c.heightLeft)) << what;
    EXPECT_EQ(ctx().oamEntries[3], arrow(56, false, c.heightRight)) << what;
  }
  // Leaving the pages takes the arrows away.
  press(in::kBack);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(ctx().oamEntries[i], OamEntry{}) << i;
}

TEST_F(StatsScreens, UpAndDownWalkTheFiltersAndPagesOfAMode) {
  openStats();
  // Mode b: level and height on page 0, then on page 1.
  choose(2);
  struct Step {
    std::uint64_t key;
    std::uint8_t page;
    std::uint8_t filterRow;
    std::uint8_t sound;
  };
  // In mode b, down moves from the level row to the height row, then on to page 1's level row; at
  // either end the press is silent and changes nothing.
  Step const modeB[] = {
      {in::kMenuUp, 0, 0, 0},   {in::kMenuDown, 0, 1, 1}, {in::kMenuDown, 1, 0, 1},
      {in::kMenuDown, 1, 1, 1}, {in::kMenuDown, 1, 1, 0}, {in::kMenuUp, 1, 0, 1},
      {in::kMenuUp, 0, 1, 1},   {in::kMenuUp, 0, 0, 1},   {in::kMenuUp, 0, 0, 0},
  };
  auto run = [&](std::span<Step const> steps, std::string const& mode) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
      std::size_t const before = front.effects().size();
      press(steps[i].key);
      std::uint8_t const sound = front.effects().size() > before ? front.effects().back() : 0;
      EXPECT_EQ(ctx().pageIndex, steps[i].page) << mode << ", step " << i;
      EXPECT_EQ(ctx().filterRow, steps[i].filterRow) << mode << ", step " << i;
      EXPECT_EQ(sound, steps[i].sound) << mode << ", step " << i;
    }
  };
  run(modeB, "mode b");
  // The marker follows the focused filter.
  press(in::kMenuDown);
  // After the walk ends on page 0's level row, one down puts the '-' on row 5, the height filter.
  EXPECT_EQ(test::screenRow(shownMap(ctx()), 5).substr(0, 9), " - height");
  press(in::kBack);

  // Mode a: one filter, two pages.
  choose(1);
  // Mode a has one filter row, so down goes straight to page 1.
  Step const modeA[] = {
      {in::kMenuUp, 0, 0, 0},
      {in::kMenuDown, 1, 0, 1},
      {in::kMenuDown, 1, 0, 0},
      {in::kMenuUp, 0, 0, 1},
  };
  run(modeA, "mode a");
  press(in::kBack);
}

TEST_F(StatsScreens, BackFromTheChooserPutsTheTitleBackAsItWas) {
  front.reachTitle();
  press(in::kMenuDown);
  press(in::kMenuRight);
  // Marks the title's bytes so their return can be told.
  ctx().demoKind = 2;
  ctx().tileSet = 1;
  ctx().delayTimer = 40;
  std::size_t const shown = ctx().shownMap;
  TileMap const map = ctx().tileMaps[shown];
  front.step(in::kStart);
  // The title's frame drew its menu and kept its cursor, then opened.
  ASSERT_EQ(ctx().state, states::kStatsChooser);
  std::array<OamEntry, kOamEntryCount> const entries = ctx().screenBackup.spriteEntries;
  EXPECT_EQ(ctx().screenBackup.tileMap, map);
  EXPECT_NE(entries[0], OamEntry{}) << "the title's cursor";
  // Opening the chooser clears the demo kind and tile set, and the next frame clears every sprite.
  EXPECT_EQ(ctx().demoKind, 0);
  EXPECT_EQ(ctx().tileSet, 0);
  front.step();
  ASSERT_EQ(ctx().state, states::kStatsChooserRun);
  for (std::size_t i = 0; i < kOamEntryCount; ++i) EXPECT_EQ(ctx().oamEntries[i], OamEntry{}) << i;
  EXPECT_NE(shownMap(ctx()), map);

  // Wander, then back all the way.
  ctx().stats = fixtureStats();
  choose(3);
  press(in::kMenuRight);
  press(in::kBack);
  ASSERT_EQ(ctx().state, states::kStatsChooserRun);
  std::size_t const sounds = front.effects().size();
  // A single frame's back returns to the title with exactly one sound, 2, and puts back the map,
  // sprites, origins, tile set and demo kind.
  front.step(in::kBack);
  EXPECT_EQ(ctx().state, states::kTitleMenu);
  EXPECT_EQ(ctx().returnDepth, 0);
  ASSERT_EQ(front.effects().size(), sounds + 1);
  EXPECT_EQ(front.effects().back(), 2);
  EXPECT_EQ(ctx().tileMaps[shown], map);
  EXPECT_EQ(ctx().oamEntries, entries);
  for (OamOrigin const& origin : ctx().oamOrigins) EXPECT_EQ(origin, OamOrigin{});
  EXPECT_EQ(ctx().tileSet, 1);
  EXPECT_EQ(ctx().demoKind, 2);
  // The countdown as the title's frame saved it (40), counted down once by
  // the frame of the back.
  EXPECT_EQ(ctx().delayTimer, 39);
  // The title runs on from there.
  front.step();
  EXPECT_EQ(ctx().state, states::kTitleMenu);
}

TEST_F(StatsScreens, AchievementsOpenTheAchievementsScreenAndComeBack) {
  openStats();
  choose(4);
  EXPECT_EQ(lastEffect(), 2);
  EXPECT_EQ(ctx().state, states::kAchievementsScreen);
  EXPECT_EQ(ctx().statsCategory, 4);
  press(in::kMenuRight);
  press(in::kConfirm);
  EXPECT_EQ(ctx().achievementsDetail, 1);
  press(in::kBack);
  // The first back closes the detail and the second leaves the achievements screen.
  press(in::kBack);
  EXPECT_EQ(ctx().state, states::kStatsChooserRun);
  EXPECT_EQ(lastEffect(), 2);
  EXPECT_EQ(ctx().listCursor, 4) << "the chooser comes back where it was";
  press(in::kBack);
  EXPECT_EQ(ctx().state, states::kTitleMenu);
  EXPECT_EQ(ctx().returnDepth, 0);
}

// The pieces of a frame's sprite layer, by type: their top-left corners.
std::map<int, std::pair<std::int32_t, std::int32_t>> piecePlaces(travune::Frame const& frame) {
  std::map<int, std::pair<std::int32_t, std::int32_t>> places;
  for (travune::Sprite const& s :
       std::get<travune::SpriteSpan>(frame.layers.at(1).content).sprites) {
    if (!s.key.starts_with("stats-piece-")) continue;
    // "stats-piece-" is twelve characters, so character 12 is the piece type's digit.
    int const type = s.key[12] - '0';
    auto [it, added] = places.try_emplace(type, s.x, s.y);
    // A piece takes the smallest x and y of its sprites as its top-left corner.
    it->second.first = std::min(it->second.first, s.x);
    it->second.second = std::min(it->second.second, s.y);
  }
  return places;
}

TEST_F(StatsScreens, ThePiecesPagesShowEachPieceTwoRowsAboveItsCount) {
  openStats(false);
  auto frameNow = [&] {
    render::FrameSources const sources{front.settings(),
                                       rotations,
                                       palettes,
                                       controls,
                                       ctx(),
                                       textures,
                                       travune::PadFamily::standard,
                                       3};
    return composer.build(sources);
  };
  auto expectPiecesOverCounts = [&](std::uint8_t firstCountRow, std::string const& what) {
    travune::Frame const frame = frameNow();
    std::size_t count = 0;
    for (travune::Sprite const& s :
         std::get<travune::SpriteSpan>(frame.layers.at(1).content).sprites) {
      if (s.key.starts_with("stats-piece-")) ++count;
    }
    // Four sprites for each of the seven types.
    EXPECT_EQ(count, 28u) << what;
    auto const places = piecePlaces(frame);
    ASSERT_EQ(places.size(), 7u) << what;
    for (int type = 0; type < 7; ++type) {
      // Types go by three to a row: type 4 sits at column 7 with its count row firstCountRow + 3,
      // so on the all-time page (first row 7) it is at x 58, y 64.
      std::uint8_t const column = std::array<std::uint8_t, 3>{1, 7, 13}[type % 3];
      auto const countRow = static_cast<std::uint8_t>(firstCountRow + 3 * (type / 3));
      EXPECT_EQ(places.at(type),
                (std::pair<std::int32_t, std::int32_t>{8 * column + 2, 8 * (countRow - 2)}))
          << what << ", type " << type;
      // The count's last digit, always drawn, ends its six columns.
      EXPECT_LT(shownMap(ctx())[tileIndex(countRow, column + 5)], 10) << what << ", type " << type;
    }
  };
  auto expectNoPieces = [&](std::string const& what) {
    EXPECT_TRUE(piecePlaces(frameNow()).empty()) << what;
  };

  choose(0);
  for (int page = 0; page < 6; ++page) {
    // Only all-time page 4 draws pieces, with counts from row 7; each mode draws them on page 1,
    // with counts from row 9.
    if (page == 4) {
      expectPiecesOverCounts(7, "all time");
    } else {
      expectNoPieces("all-time page " + std::to_string(page));
    }
    press(in::kMenuDown);
  }
  press(in::kBack);
  for (std::uint8_t mode : {1, 2, 3}) {
    choose(mode);
    expectNoPieces("figures of " + std::to_string(mode));
    while (ctx().pageIndex == 0) press(in::kMenuDown);
    expectPiecesOverCounts(9, "pieces of mode " + std::to_string(mode));
    press(in::kBack);
  }
  expectNoPieces("the chooser");
  // Over 30 frames must have been checked, so the checks in press ran throughout.
  EXPECT_GT(framesChecked, 30u);
}

TEST_F(StatsScreens, TheArrowsOfTheChooserAndThePagesInTheirFrames) {
  openStats(false);
  auto arrowKeys = [&] {
    render::FrameSources const sources{front.settings(),
                                       rotations,
                                       palettes,
                                       controls,
                                       ctx(),
                                       textures,
                                       travune::PadFamily::standard,
                                       3};
    travune::Frame const frame = composer.build(sources);
    std::vector<std::string> keys;
    for (travune::Sprite const& s :
         std::get<travune::SpriteSpan>(frame.layers.at(1).content).sprites) {
      // Only sprites whose keys end in "-up" or "-down" are taken as scroll arrows.
      if (s.key.ends_with("-up") || s.key.ends_with("-down")) keys.push_back(s.key);
    }
    return keys;
  };
  using Keys = std::vector<std::string>;
  // The chooser has no scroll arrows; the pages show up or down where there is a page above or
  // below, so all-time page 5 shows only up, and mode b's page 1 of 2 shows only up.
  EXPECT_EQ(arrowKeys(), Keys{}) << "the chooser's five rows never scroll";
  choose(0);
  EXPECT_EQ(arrowKeys(), Keys{"stats-page-down"});
  press(in::kMenuDown);
  EXPECT_EQ(arrowKeys(), (Keys{"stats-page-up", "stats-page-down"}));
  for (int i = 0; i < 4; ++i) press(in::kMenuDown);
  EXPECT_EQ(arrowKeys(), Keys{"stats-page-up"});
  press(in::kBack);
  choose(2);
  EXPECT_EQ(arrowKeys(), Keys{"stats-page-down"});
  press(in::kMenuDown);
  press(in::kMenuDown);
  EXPECT_EQ(arrowKeys(), Keys{"stats-page-up"}) << "page 1 of 2";
}

TEST_F(StatsScreens, TheStatsSwitchChangesByteSixAndSavesOncePerChange) {
  front.settings().titleStats = 0;
  Settings const before = front.settings();
  front.reachTitle();
  front.openFromTitle();
  front.moveTo(7);
  front.press(in::kConfirm);
  ASSERT_EQ(ctx().state, states::kStatsCarousel);
  EXPECT_EQ(shownText(ctx()), test::screen({{2, row({{7, "stats"}})},
                                            {5, row({{1, "- enable"}, {15, "off"}})},
                                            {7, row({{2, "the game records"}})},
                                            {8, row({{2, "every round you"}})},
                                            {9, row({{1, "play. this is kept"}})},
                                            {10, row({{1, "whether or not you"}})},
                                            {11, row({{3, "turn this on."}})},
                                            {13, row({{2, "on adds a stats"}})},
                                            {14, row({{1, "item to the title"}})},
                                            {15, row({{6, "screen."}})}}));
  front.saves.clear();
  front.press(in::kMenuRight);
  Settings on = before;
  on.titleStats = 1;
  EXPECT_EQ(front.settings(), on);
  // titleStats is read as byte 6 of the settings record.
  EXPECT_EQ(reinterpret_cast<std::uint8_t const*>(&front.settings())[6], 1);
  // applyAndSave runs only when the value changes, so a press that is already on, or already off,
  // adds nothing.
  EXPECT_EQ(front.applyAndSaves, 1u);
  front.press(in::kMenuRight);
  EXPECT_EQ(front.applyAndSaves, 1u) << "already on";
  front.press(in::kMenuLeft);
  EXPECT_EQ(front.settings(), before);
  EXPECT_EQ(front.applyAndSaves, 2u);
  front.press(in::kMenuLeft);
  EXPECT_EQ(front.applyAndSaves, 2u);
  Settings reloaded{};
  ASSERT_TRUE(loadSettings(front.store, reloaded));
  // The store holds the last save, which turned the switch back off and so matches the settings
  // from before.
  EXPECT_EQ(reloaded, before);
  front.press(in::kBack);
  EXPECT_EQ(ctx().state, states::kSettingsPages);
}

}  // namespace
}  // namespace vastrel::systems
