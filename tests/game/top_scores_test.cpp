/*
 * Covers the top-score tables. insertScore places ctx.score into a three-entry table, highest
 * first, and draws the table into the board map. copyPendingScoreRows moves the drawn rows to the
 * screen. insertScoreTypeA, B and C pick the table from the game's type, level, height or rise
 * speed, and heart mode. The NameEntry fixture reaches name entry through the level-screen
 * handlers, as a finished game does, and records every save. nameEntryRow counts from the bottom,
 * so the placed entry is entries[3 - row].
 */
#include "game/top_scores.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "front_end_fixture.hpp"
#include "game/board_map.hpp"
#include "game/menu_screens.hpp"

namespace vastrel::systems {
namespace {

namespace in = input;
constexpr std::uint8_t kUnset = name_chars::kUnset;

// By default every name character is tile 20.
TopScoreEntry entry(std::uint32_t score,
                    std::array<std::uint8_t, 6> name = {20, 20, 20, 20, 20, 20}) {
  TopScoreEntry e;
  e.score = score;
  e.name = name;
  return e;
}

TopScoreTable table(std::uint32_t first, std::uint32_t second, std::uint32_t third) {
  return TopScoreTable{{entry(first), entry(second), entry(third)}};
}

// Returns count cells from one row starting at column first, which assumes tileIndex is contiguous
// along a row.
std::vector<std::uint8_t> cells(TileMap const& map, std::size_t row, std::size_t first,
                                std::size_t count) {
  auto from = map.begin() + static_cast<std::ptrdiff_t>(tileIndex(row, first));
  return {from, from + static_cast<std::ptrdiff_t>(count)};
}

struct Placement {
  std::uint32_t score;
  std::array<std::uint32_t, 3> after;
  std::uint8_t row;  // 0 when it does not place
};

class ScorePlacement : public testing::TestWithParam<Placement> {};

// A score must strictly beat an entry to place. Lower entries shift down and the last one drops
// out. For example, 250 against 300/200/100 gives 300/250/200 and row 2. The new name starts as
// tile 10 followed by five unset characters. In every case the score is cleared and one row update
// is flagged, even when nothing places.
TEST_P(ScorePlacement, BeatsAnEntryOrNothing) {
  auto const& c = GetParam();
  auto ctx = std::make_unique<GameContext>();
  auto t = table(300, 200, 100);
  ctx->score = c.score;
  insertScore(*ctx, t);
  EXPECT_EQ(t.entries[0].score, c.after[0]);
  EXPECT_EQ(t.entries[1].score, c.after[1]);
  EXPECT_EQ(t.entries[2].score, c.after[2]);
  EXPECT_EQ(ctx->nameEntryActive, c.row != 0 ? 1 : 0);
  EXPECT_EQ(ctx->nameEntryRow, c.row);
  EXPECT_EQ(ctx->musicRequest, c.row != 0 ? 1 : 0);
  if (c.row != 0) {
    auto const& placed = t.entries[3u - c.row];
    EXPECT_EQ(placed.name,
              (std::array<std::uint8_t, 6>{10, kUnset, kUnset, kUnset, kUnset, kUnset}));
  }
  EXPECT_EQ(ctx->score, 0u);
  EXPECT_EQ(ctx->scoreRowsPending, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScorePlacement,
    testing::Values(Placement{0, {300, 200, 100}, 0}, Placement{100, {300, 200, 100}, 0},
                    Placement{101, {300, 200, 101}, 1},
                    Placement{200, {300, 200, 200}, 1},  // ties the second, beats the third
                    Placement{250, {300, 250, 200}, 2}, Placement{300, {300, 300, 200}, 2},
                    Placement{400, {400, 300, 200}, 3}));

// Scores fill columns 12 to 17 right-aligned, with no leading zeros drawn, so 105 shows as three
// unset cells then 1, 0, 5. Names fill columns 4 to 9 up to the first 0, so {10,11,0,...} draws
// only 10 and 11. A zero score with a zero name leaves its row untouched.
TEST(ScoreTableDrawing, ScoresFromTheirFirstDigitAndNamesUpToADigitZero) {
  auto ctx = std::make_unique<GameContext>();
  ctx->boardMap.fill(kUnset);
  TopScoreTable t{{entry(105, {10, 11, 0, 12, 13, 14}), entry(999999), entry(0, {})}};
  insertScore(*ctx, t);
  auto const& board = ctx->boardMap;
  EXPECT_EQ(cells(board, 13, 12, 6), (std::vector<std::uint8_t>{kUnset, kUnset, kUnset, 1, 0, 5}));
  EXPECT_EQ(cells(board, 13, 4, 6),
            (std::vector<std::uint8_t>{10, 11, kUnset, kUnset, kUnset, kUnset}));
  EXPECT_EQ(cells(board, 14, 12, 6), (std::vector<std::uint8_t>{9, 9, 9, 9, 9, 9}));
  EXPECT_EQ(cells(board, 14, 4, 6), (std::vector<std::uint8_t>(6, 20)));
  EXPECT_EQ(cells(board, 15, 4, 14), (std::vector<std::uint8_t>(14, kUnset)));
}

// Only rows 13 to 15, columns 4 to 9 and 12 to 17, reach screen map 0, and the flag is then
// cleared. With the flag at 0, the refilled board is not copied again.
TEST(ScoreTableDrawing, PendingRowsReachTheScreenOnce) {
  auto ctx = std::make_unique<GameContext>();
  ctx->boardMap.fill(7);
  ctx->tileMaps[0].fill(1);
  ctx->scoreRowsPending = 1;
  copyPendingScoreRows(*ctx);
  EXPECT_EQ(ctx->scoreRowsPending, 0);
  auto const& screen = ctx->tileMaps[0];
  for (std::size_t row = 12; row <= 16; ++row) {
    for (std::size_t column = 0; column < 20; ++column) {
      bool copied = row >= 13 && row <= 15 &&
                    ((column >= 4 && column <= 9) || (column >= 12 && column <= 17));
      EXPECT_EQ(screen[tileIndex(row, column)], copied ? 7 : 1) << row << "," << column;
    }
  }
  ctx->boardMap.fill(8);
  copyPendingScoreRows(*ctx);
  EXPECT_EQ(screen[tileIndex(13, 4)], 7);
}

// Pairs a type's insert function and heart flag with the index of the one table expected to
// receive the score.
struct TableChoice {
  char const* name;
  void (*insert)(GameContext&);
  std::uint8_t heart;
  std::size_t table;
};

class TableOfTheChoices : public testing::TestWithParam<TableChoice> {};

// The index follows the formula in named(). For example, type B uses kTypeBTablesFirst + 2 * 6 +
// 5, and heart mode adds kHeartTablesFirst. The gaps 194-64, 147-17 and 243-113 are all 130.
TEST_P(TableOfTheChoices, TakesTheScore) {
  auto const& c = GetParam();
  auto ctx = std::make_unique<GameContext>();
  ctx->levelA = 4;
  ctx->levelB = 2;
  ctx->heightB = 5;
  ctx->levelC = 7;
  ctx->riseSpeedC = 1;
  ctx->heartMode = c.heart;
  ctx->score = 1234;
  c.insert(*ctx);
  for (std::size_t i = 0; i < ctx->highScores.tables.size(); ++i) {
    EXPECT_EQ(ctx->highScores.tables[i].entries[0].score, i == c.table ? 1234u : 0u) << i;
  }
  // 1234 is drawn as 1, 2, 3, 4 in columns 14 to 17 of row 13. The other entries hold 0, so row 14
  // stays unset.
  EXPECT_EQ(cells(ctx->boardMap, 13, 14, 4), (std::vector<std::uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(cells(ctx->boardMap, 14, 4, 14), (std::vector<std::uint8_t>(14, kUnset)));
}

INSTANTIATE_TEST_SUITE_P(Cases, TableOfTheChoices,
                         testing::Values(TableChoice{"A", insertScoreTypeA, 0, 64},
                                         TableChoice{"HeartA", insertScoreTypeA, 1, 194},
                                         TableChoice{"B", insertScoreTypeB, 0, 17},
                                         TableChoice{"HeartB", insertScoreTypeB, 1, 147},
                                         TableChoice{"C", insertScoreTypeC, 0, 113},
                                         TableChoice{"HeartC", insertScoreTypeC, 1, 243}),
                         [](auto const& info) { return std::string(info.param.name); });

// A levelA of 10 maps to no type-A table. Nothing is inserted, name entry does not start and the
// score stays 50.
TEST(TableOfTheChoices, ChoicesOutsideTheTablesPlaceNothing) {
  auto ctx = std::make_unique<GameContext>();
  ctx->levelA = 10;
  ctx->score = 50;
  insertScoreTypeA(*ctx);
  EXPECT_EQ(ctx->nameEntryActive, 0);
  EXPECT_EQ(ctx->highScores, HighScoreState{});
  EXPECT_EQ(ctx->score, 50u);
}

// The name entry reached the way a game reaches it: the level screen of the
// game's type inserts the score and hands over to state 0x15.
class NameEntry : public testing::Test {
 protected:
  // The high-score handlers get a pointer to settings. Tests change nameDigits after construction,
  // even during entry, and the wheel follows at once.
  NameEntry() {
    installMenuScreenHandlers(front.dispatcher(), insertScoreTypeA, insertScoreTypeB, {}, {},
                              insertScoreTypeC);
    installHighScoreHandlers(
        front.dispatcher(), [this](HighScoreState const& scores) { saved.push_back(scores); },
        &settings);
  }

  GameContext& ctx() { return front.ctx(); }

  // Setting the state to the type's level-menu set-up makes that screen insert the score on the
  // next frame. The following assertion requires it to hand over to name entry within that one
  // frame.
  void finishGame(std::uint8_t mode, std::uint32_t score, std::uint8_t heart = 0) {
    ctx().mode = mode;
    ctx().score = score;
    ctx().heartMode = heart;
    ctx().music = 0x1D;
    ctx().state = mode == modes::kTypeB   ? states::kLevelMenuSetupB
                  : mode == modes::kTypeC ? states::kLevelMenuSetupC
                                          : states::kLevelMenuSetupA;
    front.frame();
    ASSERT_EQ(ctx().state, states::kNameEntry);
  }

  // Recomputes the table index the way the insert functions do, then takes entries[3 -
  // nameEntryRow], the entry being named.
  TopScoreEntry const& named() {
    auto index = kTypeATablesFirst + ctx().levelA;
    if (ctx().mode == modes::kTypeB) index = kTypeBTablesFirst + ctx().levelB * 6u + ctx().heightB;
    if (ctx().mode == modes::kTypeC)
      index = kTypeCTablesFirst + ctx().levelC * 6u + ctx().riseSpeedC;
    if (ctx().heartMode != 0) index += kHeartTablesFirst;
    return ctx().highScores.tables[index].entries[3u - ctx().nameEntryRow];
  }

  // The characters the wheel shows, one press at a time.
  std::vector<std::uint8_t> turn(std::uint64_t key, int presses) {
    std::vector<std::uint8_t> seen;
    for (int i = 0; i < presses; ++i) {
      front.press(key);
      seen.push_back(named().name[ctx().nameEntryCursor]);
    }
    return seen;
  }

  test::FrontEnd front;
  Settings settings;
  std::vector<HighScoreState> saved;
};

std::vector<std::uint8_t> range(std::uint8_t first, std::uint8_t last) {
  std::vector<std::uint8_t> values;
  for (int v = first; v <= last; ++v) values.push_back(static_cast<std::uint8_t>(v));
  return values;
}

std::vector<std::uint8_t> concat(std::initializer_list<std::vector<std::uint8_t>> parts) {
  std::vector<std::uint8_t> all;
  for (auto const& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Up from the starting 10 runs through 11 to 38, then the blank, then back to 10, a cycle of 30.
// Down runs the other way: blank, 38, 37. Turning the wheel requests effect 1.
TEST_F(NameEntry, TheWheelOffersLettersMarksAndTheBlank) {
  finishGame(modes::kTypeA, 500);
  EXPECT_EQ(ctx().musicRequest, 1);
  EXPECT_EQ(turn(in::kMenuUp, 30), concat({range(11, 38), {kBlankTile, 10}}));
  EXPECT_EQ(turn(in::kMenuDown, 3), (std::vector<std::uint8_t>{kBlankTile, 38, 37}));
  EXPECT_EQ(ctx().effectRequest, 1);
}

// With digits allowed, 0 to 9 sit between 38 and the blank, so the cycle grows to 40.
TEST_F(NameEntry, DigitsComeAfterTheMarksWhenAllowed) {
  settings.nameDigits = 1;
  finishGame(modes::kTypeA, 500);
  EXPECT_EQ(turn(in::kMenuUp, 40), concat({range(11, 38), range(0, 9), {kBlankTile, 10}}));
  EXPECT_EQ(turn(in::kMenuDown, 2), (std::vector<std::uint8_t>{kBlankTile, 9}));
}

// Heart mode adds 39 after 38. Allowing digits mid-entry applies at once: up from 38 gives 39 and
// then the digits 0 and 1.
TEST_F(NameEntry, HeartModeOffersTheHeartAfterTheCross) {
  finishGame(modes::kTypeB, 500, 1);
  EXPECT_EQ(turn(in::kMenuDown, 3), (std::vector<std::uint8_t>{kBlankTile, 39, 38}));
  settings.nameDigits = 1;
  EXPECT_EQ(turn(in::kMenuUp, 3), (std::vector<std::uint8_t>{39, 0, 1}));
}

// With the key held, turns come at frames 0, 23 and 32, taking the first character from 10 to 13.
TEST_F(NameEntry, HoldingTheWheelRepeatsAfter23FramesThenEvery9) {
  finishGame(modes::kTypeA, 500);
  front.frames(33, in::kMenuUp);
  EXPECT_EQ(named().name[0], 13);  // frames 0, 23 and 32 turned it
}

// With delayTimer at 0, the character at (13,4) alternates every seven frames between the blank
// and its own tile 10.
TEST_F(NameEntry, TheCurrentCharacterBlinksEverySevenFrames) {
  finishGame(modes::kTypeA, 500);
  ctx().delayTimer = 0;
  auto& shown = ctx().tileMaps[0][tileIndex(13, 4)];
  std::vector<std::uint8_t> seen;
  for (int f = 0; f < 28; f += 7) {
    front.frame();
    seen.push_back(shown);
    front.frames(6);
  }
  EXPECT_EQ(seen, (std::vector<std::uint8_t>{kBlankTile, 10, kBlankTile, 10}));
}

// Each confirm keeps the current character, tile 10, and moves right. The sixth confirm finishes
// the name and saves the whole high-score state once. It then returns to level screen A and shows
// the name, with score 500 as 5, 0, 0 in columns 15 to 17.
TEST_F(NameEntry, ConfirmingSixTimesAcceptsAaaaaaAndSavesOnce) {
  finishGame(modes::kTypeA, 500);
  for (int i = 0; i < 6; ++i) {
    EXPECT_TRUE(saved.empty());
    front.press(in::kConfirm);
  }
  EXPECT_EQ(named().name, (std::array<std::uint8_t, 6>{10, 10, 10, 10, 10, 10}));
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0], ctx().highScores);
  EXPECT_EQ(ctx().state, states::kLevelMenuA);
  EXPECT_EQ(ctx().nameEntryActive, 0);
  EXPECT_EQ(cells(ctx().tileMaps[0], 13, 4, 6), (std::vector<std::uint8_t>(6, 10)));
  EXPECT_EQ(cells(ctx().tileMaps[0], 13, 15, 3), (std::vector<std::uint8_t>{5, 0, 0}));

  // Later level-screen input redraws the table without saving again.
  front.frames(50);
  front.press(in::kMenuRight);  // the level screen redraws the table
  EXPECT_EQ(saved.size(), 1u);
  EXPECT_EQ(ctx().levelA, 1);
}

// Each type returns to its own level screen and requests music 6. The same context is reused for
// all three types, and each finished name adds one save, giving three in all.
TEST_F(NameEntry, FinishingRestartsTheMenuMusicAndReturnsToTheLevelScreenOfTheType) {
  struct Case {
    std::uint8_t mode;
    GameState back;
  };
  for (auto [mode, back] :
       {Case{modes::kTypeA, 0x11}, Case{modes::kTypeB, 0x13}, Case{modes::kTypeC, 0x48}}) {
    finishGame(mode, 777);
    ctx().musicRequest = 0;
    front.frame(in::kStart);
    EXPECT_EQ(ctx().state, back);
    EXPECT_EQ(ctx().musicRequest, 6);
  }
  EXPECT_EQ(saved.size(), 3u);
}

// Back at the first character stays at 0. After moving to 1 and setting it to 11, Back returns to
// 0 and redraws column 5 with 11. Start then ends entry early, keeps the unset characters and
// saves once.
TEST_F(NameEntry, BackStepsLeftAndStartFinishesAnUnfinishedName) {
  finishGame(modes::kTypeA, 500);
  front.press(in::kBack);
  EXPECT_EQ(ctx().nameEntryCursor, 0);
  front.press(in::kConfirm);
  front.press(in::kMenuUp);
  EXPECT_EQ(named().name[1], 11);
  front.press(in::kBack);
  EXPECT_EQ(ctx().nameEntryCursor, 0);
  EXPECT_EQ(ctx().tileMaps[0][tileIndex(13, 5)], 11);
  front.press(in::kMenuUp);
  front.press(in::kStart);
  EXPECT_EQ(named().name, (std::array<std::uint8_t, 6>{11, 11, kUnset, kUnset, kUnset, kUnset}));
  EXPECT_EQ(cells(ctx().tileMaps[0], 13, 4, 6),
            (std::vector<std::uint8_t>{11, 11, kUnset, kUnset, kUnset, kUnset}));
  EXPECT_EQ(saved.size(), 1u);
}

// 100 only ties the bottom entry, so name entry never starts and the level screen runs on. The
// table is unchanged, shows 100 on row 15, and nothing is saved.
TEST_F(NameEntry, ATieLeavesTheTableAndTheLevelScreenRunsOn) {
  auto& t = ctx().highScores.tables[kTypeATablesFirst];
  t = table(300, 200, 100);
  ctx().score = 100;
  ctx().state = states::kLevelMenuSetupA;
  front.frame();
  EXPECT_EQ(ctx().state, states::kLevelMenuA);
  EXPECT_EQ(t, table(300, 200, 100));
  EXPECT_EQ(cells(ctx().tileMaps[0], 15, 15, 3), (std::vector<std::uint8_t>{1, 0, 0}));
  EXPECT_TRUE(saved.empty());
}

// 301 beats the top score, so it takes row 3. After Start, the screen lists 301, 300 and 200 on
// rows 13 to 15.
TEST_F(NameEntry, ANewBestShiftsTheOthersDownOnScreen) {
  auto& t = ctx().highScores.tables[kTypeATablesFirst];
  t = table(300, 200, 100);
  finishGame(modes::kTypeA, 301);
  EXPECT_EQ(ctx().nameEntryRow, 3);
  front.press(in::kStart);
  EXPECT_EQ(cells(ctx().tileMaps[0], 13, 15, 3), (std::vector<std::uint8_t>{3, 0, 1}));
  EXPECT_EQ(cells(ctx().tileMaps[0], 14, 15, 3), (std::vector<std::uint8_t>{3, 0, 0}));
  EXPECT_EQ(cells(ctx().tileMaps[0], 15, 15, 3), (std::vector<std::uint8_t>{2, 0, 0}));
}

}  // namespace
}  // namespace vastrel::systems
