// The settings menu driven through the headless front end: opened from the
// title and from a paused game, its pages and markers, the screens its
// items open, its questions and what answering them does to the records in
// a real save store.

#include "game/screens/settings_menu.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "game/board_map.hpp"
#include "game/screens/progress_erasing.hpp"
#include "game/stats_model.hpp"
#include "screen_rows.hpp"
#include "settings_front_end.hpp"

namespace vastrel::systems {
namespace {

namespace in = input;
using test::at;
using test::screen;
using test::screenRow;
using test::screenText;
using test::shownMap;

// One second in the harness clock's units (1e9 per second), used with clock.advance and the play
// clock's stamp.
constexpr std::int64_t kSecond = 1'000'000'000;

// Each item's page and the label's row, as the player sees them.
constexpr std::array<std::uint8_t, 13> kItemPage{0, 0, 0, 0, 1, 1, 1, 1, 2, 3, 3, 3, 3};
// Both tables are indexed by item 0..12 and must stay in step with the menu; item 9, for example,
// is page 3, row 5, the first item of that page.
constexpr std::array<std::uint8_t, 13> kItemRow{5, 8, 11, 14, 5, 8, 11, 14, 5, 5, 8, 11, 14};

// Numbers 3 and above all fall to the default and give the last page; each label sits at column 3,
// leaving column 1 for the cursor.
std::vector<std::string> page(std::uint8_t number) {
  switch (number) {
    case 0:
      return screen({{2, at(5, "settings 1")},
                     {5, at(3, "display")},
                     {8, at(3, "palette")},
                     {11, at(3, "controls")},
                     {14, at(3, "exit game")}});
    case 1:
      return screen({{2, at(3, "enhancements 1")},
                     {5, at(3, "ghost")},
                     {8, at(3, "new modes")},
                     {11, at(3, "fixes")},
                     {14, at(3, "stats")}});
    case 2:
      return screen({{2, at(3, "enhancements 2")}, {5, at(3, "name digits")}});
    default:
      return screen({{2, at(3, "enhancements 3")},
                     {5, at(3, "reset scores")},
                     {8, at(3, "reset stats")},
                     {11, at(3, "reset achvmnts")},
                     {14, at(3, "reset all")}});
  }
}

// The page of the item with the cursor on it when the blink shows it.
std::vector<std::string> pageWithCursor(std::uint8_t item, bool blinkOn) {
  // The page is picked from the item, and the cursor '-' is written at column 1 of the item's row;
  // for item 4 that is page 1, row 5.
  auto rows = page(kItemPage[item]);
  if (blinkOn) rows[kItemRow[item]][1] = '-';
  return rows;
}

// Every test gets a fresh SettingsFrontEnd, so state never carries from one test to the next.
class SettingsMenu : public testing::Test {
 protected:
  GameContext& ctx() { return front.ctx(); }
  std::vector<std::string> shown() { return screenText(shownMap(ctx())); }
  // Returns 0 on an empty list so the check never reads past the end; no test expects 0 as a
  // sound.
  std::uint8_t lastEffect() { return front.effects().empty() ? 0 : front.effects().back(); }

  test::SettingsFrontEnd front;
};

TEST_F(SettingsMenu, OpensFromTheTitleOnTheFirstPage) {
  front.reachTitle();
  front.openFromTitle();
  // Opening from the title must record the title menu as the state back returns to and start on
  // item 0 with tile set 0.
  ASSERT_EQ(ctx().state, states::kSettingsPages);
  EXPECT_EQ(ctx().settingsReturnState, states::kTitleMenu);
  EXPECT_EQ(ctx().settingsItem, 0);
  EXPECT_EQ(ctx().tileSet, 0);
  // The expected picture follows the current blink phase, so the check holds whether the cursor is
  // shown or hidden on this frame.
  EXPECT_EQ(shown(), pageWithCursor(0, ctx().cursorBlink != 0));
}

TEST_F(SettingsMenu, WalksAllThirteenItemsWithoutWrappingOrSoundAtTheEnds) {
  front.reachTitle();
  front.openFromTitle();
  // Each step down must move exactly one item, add exactly one sound (sound 1) and show the right
  // page, including the changes from page to page.
  for (std::uint8_t item = 1; item < 13; ++item) {
    std::size_t const sounds = front.effects().size();
    front.press(in::kMenuDown);
    ASSERT_EQ(ctx().settingsItem, item);
    EXPECT_EQ(front.effects().size(), sounds + 1);
    EXPECT_EQ(lastEffect(), 1);
    EXPECT_EQ(shown(), pageWithCursor(item, ctx().cursorBlink != 0)) << "item " << int{item};
  }
  // At item 12 a further down leaves the cursor in place and plays no sound: the list does not
  // wrap.
  std::size_t sounds = front.effects().size();
  front.press(in::kMenuDown);
  EXPECT_EQ(ctx().settingsItem, 12);
  EXPECT_EQ(front.effects().size(), sounds);

  for (int item = 11; item >= 0; --item) {
    front.press(in::kMenuUp);
    ASSERT_EQ(ctx().settingsItem, item);
    EXPECT_EQ(shown(), pageWithCursor(static_cast<std::uint8_t>(item), ctx().cursorBlink != 0));
  }
  sounds = front.effects().size();
  // Likewise, up at item 0 stays at 0, plays no sound and stays in the menu.
  front.press(in::kMenuUp);
  EXPECT_EQ(ctx().settingsItem, 0);
  EXPECT_EQ(front.effects().size(), sounds);
  EXPECT_EQ(ctx().state, states::kSettingsPages);
}

TEST_F(SettingsMenu, TheCursorBlinksSixteenFramesOnAndSixteenOff) {
  front.reachTitle();
  front.openFromTitle();
  std::vector<char> cursor;
  // Column 1 of row 5 is item 0's cursor cell, sampled once per frame for 64 frames.
  for (int frame = 0; frame < 64; ++frame) {
    front.step();
    cursor.push_back(screenRow(shownMap(ctx()), 5)[1]);
  }
  // The set-up frame started the blink: on for 15 more frames, then off
  // and on by turns every 16.
  std::vector<char> expected;
  for (int frame = 0; frame < 64; ++frame) {
    // For frame 0..14, (frame + 1) / 16 is 0, so the cursor shows; frame 15 gives 1, hidden for 16
    // frames; frame 31 gives 2, shown again.
    expected.push_back(((frame + 1) / 16) % 2 == 0 ? '-' : ' ');
  }
  EXPECT_EQ(cursor, expected);
}

TEST_F(SettingsMenu, MarksTheItemsThatOpenAScreenOnly) {
  struct Case {
    std::uint8_t item;
    std::vector<std::pair<std::size_t, std::uint8_t>> arrows;  // sprite entry, screen row
  };
  // Entry 2 * item + 1 marks an item that opens a screen: item 0 uses entry 1, item 4 uses entry
  // 9. Exit game on page 0 and all of page 3 open questions and get no marker.
  std::vector<Case> const cases{
      {0, {{1, 5}, {3, 8}, {5, 11}}},
      {4, {{9, 5}, {11, 8}, {13, 11}, {15, 14}}},
      {8, {{17, 5}}},
      {9, {}},
  };
  front.reachTitle();
  front.openFromTitle();
  for (Case const& c : cases) {
    front.moveTo(c.item);
    // Copied from the actual sprites and then overwritten in the first 26 entries, so only the
    // menu's entries are compared and the rest may hold anything.
    std::array<OamEntry, kOamEntryCount> expected = ctx().oamEntries;
    std::fill_n(expected.begin(), 26, OamEntry{});
    for (auto [entry, row] : c.arrows) {
      // The marker's y is 8 * row + 16, so row 5 gives 56 and row 14 gives 128; x is 160 for every
      // marker.
      expected[entry] = OamEntry{static_cast<std::uint8_t>(8 * row + 16), 160, 88, 0, 0, 0, 0};
    }
    EXPECT_EQ(ctx().oamEntries, expected) << "page of item " << int{c.item};
  }
}

// Stand-ins for the screens that come with later work: back returns to the
// menu as theirs will.
void installStandInScreens(GameStateDispatcher& dispatcher) {
  // Each state gets a handler that does nothing but call backToSettings when back is pressed,
  // which is enough to test entering and leaving.
  for (GameState state : {states::kDisplaySettings, states::kPaletteSettings,
                          states::kControlsScreen, states::kStatsCarouselEnter}) {
    dispatcher.on(state, [](GameContext& ctx) {
      if ((ctx.pressed & input::kBack) != 0) backToSettings(ctx);
    });
  }
}

TEST_F(SettingsMenu, EachScreenItemOpensItsScreenAndBackReturnsToTheItem) {
  struct Case {
    std::uint8_t item;
    GameState screen;  // the state the screen runs in after its first frame
  };
  std::vector<Case> const cases{
      {0, states::kDisplaySettings},    {1, states::kPaletteSettings},
      {2, states::kControlsScreen},     {4, states::kGhostCarousel},
      {5, states::kNewModesScreen},     {6, states::kAudioCarousel},
      {7, states::kStatsCarouselEnter}, {8, states::kNameDigitsCarousel},
  };
  installStandInScreens(front.game.dispatcher());
  front.reachTitle();
  front.openFromTitle();
  // Confirm, start and menu right must each open the same screens.
  for (std::uint64_t key : {in::kConfirm, in::kStart, in::kMenuRight}) {
    for (Case const& c : cases) {
      front.moveTo(c.item);
      front.press(key);
      EXPECT_EQ(ctx().state, c.screen) << "item " << int{c.item};
      // Entering a screen plays sound 2.
      EXPECT_EQ(lastEffect(), 2);
      front.press(in::kBack);
      ASSERT_EQ(ctx().state, states::kSettingsPages) << "item " << int{c.item};
      EXPECT_EQ(ctx().settingsItem, c.item);
      EXPECT_EQ(shown(), pageWithCursor(c.item, ctx().cursorBlink != 0));
      // The marker of item 8, for example, is entry 17, and it must be drawn again on return.
      EXPECT_EQ(ctx().oamEntries[2 * c.item + 1].x, 160) << "the item's marker is back";
    }
    while (ctx().settingsItem > 0) front.press(in::kMenuUp);
  }
}

TEST_F(SettingsMenu, TheFirstThreeItemsEnterTheirScreensThroughTheirEntries) {
  installStandInScreens(front.game.dispatcher());
  front.reachTitle();
  front.openFromTitle();
  // Nonzero values are set before entering so the entry's reset can be seen.
  ctx().displayRow = 3;
  // step rather than press, so only the single frame of the entry runs before the values are read.
  front.step(in::kConfirm);
  EXPECT_EQ(ctx().displayRow, 0);
  // Entering the display screen also restarts the blink at 1.
  EXPECT_EQ(ctx().cursorBlink, 1);
  front.press(in::kBack);

  front.moveTo(1);
  ctx().shiftRepeat = 7;
  front.step(in::kConfirm);
  EXPECT_EQ(ctx().shiftRepeat, 0);
  front.press(in::kBack);

  front.moveTo(2);
  ctx().controlsRow = 4;
  // All three controls fields are set, since the entry must clear each of them.
  ctx().controlsCapturing = 1;
  ctx().controlsQuestion = 2;
  front.step(in::kConfirm);
  EXPECT_EQ(ctx().controlsRow, 0);
  EXPECT_EQ(ctx().controlsCapturing, 0);
  EXPECT_EQ(ctx().controlsQuestion, 0);
}

TEST_F(SettingsMenu, MenuRightOnTheQuestionItemsDoesNothing) {
  front.reachTitle();
  front.openFromTitle();
  // Exit game and the four resets open questions, so menu right and menu left must neither leave
  // the page nor play a sound on them.
  for (std::uint8_t item : {3, 9, 10, 11, 12}) {
    front.moveTo(item);
    std::size_t const sounds = front.effects().size();
    front.press(in::kMenuRight);
    EXPECT_EQ(ctx().state, states::kSettingsPages) << "item " << int{item};
    EXPECT_EQ(front.effects().size(), sounds);
    front.press(in::kMenuLeft);
    EXPECT_EQ(ctx().state, states::kSettingsPages);
  }
}

TEST_F(SettingsMenu, BackRestoresTheTitleScreenWithStatsShownBySettingsByteSix) {
  for (std::uint8_t titleStats : {0, 1}) {
    // A fresh front end per value, so the first pass leaves nothing behind for the second.
    test::SettingsFrontEnd fresh;
    GameContext& c = fresh.ctx();
    fresh.reachTitle();
    // A demo kind of 2 and one title frame, so the map and tile set recorded next are what the
    // title draws with it.
    c.demoKind = 2;
    fresh.step();
    auto const map = c.tileMaps[0];
    auto const tileSet = c.tileSet;

    fresh.openFromTitle();
    // The title's countdown as it was saved when the menu opened.
    std::uint8_t const countdown = c.screenBackup.countdown;
    // Back is tested from an item deep in the menu, not only from the first.
    fresh.moveTo(11);
    fresh.settings().titleStats = titleStats;
    fresh.step(in::kBack);

    EXPECT_EQ(c.state, states::kTitleMenu);
    EXPECT_EQ(fresh.effects().back(), 2);
    EXPECT_EQ(c.tileMaps[0], map);
    EXPECT_EQ(c.tileSet, tileSet);
    EXPECT_EQ(c.demoKind, 2);
    // The saved countdown goes down by one on the frame of the back; a saved 40 comes back as 39.
    EXPECT_EQ(c.delayTimer, countdown - 1) << "the title's countdown goes on from where it was";
    // The title menu is what the title itself draws, with or without "stats".
    auto const restored = c.oamEntries;
    // With the same flag another frame draws the same sprites, and with the flag flipped it draws
    // different ones, so the title reads the stats setting on each frame.
    fresh.step();
    EXPECT_EQ(c.oamEntries, restored) << "stats " << int{titleStats};
    fresh.settings().titleStats = static_cast<std::uint8_t>(1 - titleStats);
    fresh.step();
    EXPECT_NE(c.oamEntries, restored) << "stats " << int{titleStats};
  }
}

TEST_F(SettingsMenu, OpensOverAPausedGameAndBackPutsThePauseScreenBack) {
  front.startGame();
  ASSERT_EQ(ctx().state, states::kPlay);
  front.press(in::kStart);
  // Pausing shows map 1, the pause screen, and leaves map 0 holding the game.
  ASSERT_EQ(ctx().paused, 1);
  ASSERT_EQ(ctx().shownMap, 1);
  auto const pauseMap = ctx().tileMaps[1];
  auto const gameMap = ctx().tileMaps[0];
  auto const sprites = ctx().oamEntries;
  auto const tileSet = ctx().tileSet;
  // The game runs with a nonzero tile set, so the menu's switch to 0 and the restore on return can
  // both be seen.
  ASSERT_NE(tileSet, 0);

  front.press(in::kConfirm);
  ASSERT_EQ(ctx().state, states::kSettingsPages);
  EXPECT_EQ(ctx().settingsReturnState, states::kPlay);
  EXPECT_EQ(ctx().tileSet, 0);
  EXPECT_EQ(shown(), pageWithCursor(0, ctx().cursorBlink != 0));
  EXPECT_EQ(ctx().tileMaps[0], gameMap) << "the menu draws into the shown map only";

  front.moveTo(5);
  // A screen is entered and left before leaving the menu, so the return must still reach the
  // paused game.
  front.press(in::kConfirm);  // new modes
  front.press(in::kBack);
  // The first back leaves new modes and the second leaves the menu.
  front.press(in::kBack);
  EXPECT_EQ(ctx().state, states::kPlay);
  EXPECT_EQ(ctx().paused, 1);
  EXPECT_EQ(ctx().tileMaps[1], pauseMap);
  EXPECT_EQ(ctx().tileSet, tileSet);
  EXPECT_EQ(ctx().oamEntries, sprites);
  // Every sprite origin is left at its default after returning to the pause screen.
  EXPECT_TRUE(std::all_of(ctx().oamOrigins.begin(), ctx().oamOrigins.end(),
                          [](OamOrigin const& o) { return o == OamOrigin{}; }));
}

struct QuestionCase {
  std::uint8_t item;
  bool fromTitle;
  // cursorColumns holds the cursor's column for the first answer, then for the second.
  std::vector<std::string> rows;  // without the cursor
  std::array<std::uint8_t, 2> cursorColumns;
};

std::vector<std::string> question(std::string const& title, std::string const& second,
                                  std::string const& third, std::string const& answers) {
  // The title goes on row 2, the two lines of text on rows 5 and 7, and the answers on row 11.
  return screen({{2, title}, {5, second}, {7, third}, {11, answers}});
}

std::string answerRow(std::uint8_t firstColumn, std::string const& first, std::uint8_t secondColumn,
                      std::string const& second) {
  std::string row = at(firstColumn, first);
  // The second answer is written over the row from its column; answerRow(6, "no", 12, "yes") puts
  // "no" at 6 and "yes" at 12, with cursors two columns to the left, at 4 and 10.
  row.replace(secondColumn, second.size(), second);
  return row;
}

TEST_F(SettingsMenu, TheFiveQuestionsShowTheirTextsAndMoveTheCursorBetweenAnswers) {
  std::vector<QuestionCase> const cases{
      {9,
       true,
       question(at(4, "reset scores"), at(5, "erase all"), at(4, "high scores"),
                answerRow(6, "no", 12, "yes")),
       {4, 10}},
      {3,
       true,
       question(at(5, "exit game"), at(1, "return to desktop"), at(0, ""),
                answerRow(6, "no", 12, "yes")),
       {4, 10}},
      {3,
       false,
       question(at(5, "exit game"), at(3, "leave the game"), at(5, "and go to"),
                answerRow(3, "title", 12, "desktop")),
       {1, 10}},
      {10,
       true,
       question(at(4, "reset stats"), at(2, "erase everything"), at(3, "played so far"),
                answerRow(6, "no", 12, "yes")),
       {4, 10}},
      {11,
       true,
       question(at(1, "reset achievements"), at(4, "erase every"), at(1, "achievement earned"),
                answerRow(6, "no", 12, "yes")),
       {4, 10}},
      {12,
       true,
       question(at(5, "reset all"), at(1, "erase scores stats"), at(2, "and achievements"),
                answerRow(6, "no", 12, "yes")),
       {4, 10}},
  };
  for (QuestionCase const& c : cases) {
    test::SettingsFrontEnd fresh;
    GameContext& ctx = fresh.ctx();
    if (c.fromTitle) {
      fresh.reachTitle();
      fresh.openFromTitle();
    } else {
      // Exit game over a paused game asks a different question, title or desktop, with its first
      // answer at column 3 and so its cursor at 1.
      fresh.openFromPausedGame();
    }
    fresh.moveTo(c.item);
    fresh.press(in::kConfirm);
    ASSERT_EQ(ctx.state, states::kSettingsQuestion);
    // Opening a question sets the blink to 1, so the cursor shows on the picture checked next.
    ASSERT_EQ(ctx.cursorBlink, 1);
    EXPECT_EQ(fresh.effects().back(), 2);
    auto expected = c.rows;
    expected[11][c.cursorColumns[0]] = '-';
    EXPECT_EQ(screenText(shownMap(ctx)), expected) << "item " << int{c.item};
    // The first 26 sprite entries, where the menu draws its markers, are empty while a question is
    // open.
    EXPECT_TRUE(std::all_of(ctx.oamEntries.begin(), ctx.oamEntries.begin() + 26,
                            [](OamEntry const& e) { return e == OamEntry{}; }))
        << "no item marker during a question";

    fresh.press(in::kMenuRight);
    expected = c.rows;
    expected[11][c.cursorColumns[1]] = '-';
    // Moving to the second answer sets dialogChoice to 1, moves the '-' and plays sound 1.
    EXPECT_EQ(ctx.dialogChoice, 1);
    EXPECT_EQ(screenRow(shownMap(ctx), 11), expected[11]);
    EXPECT_EQ(fresh.effects().back(), 1);

    std::size_t const sounds = fresh.effects().size();
    fresh.press(in::kMenuRight);  // already on the second answer
    EXPECT_EQ(fresh.effects().size(), sounds);
    // With both held, the answer flips each press: from 1 to 0, then back to 1.
    fresh.press(in::kMenuRight | in::kMenuLeft);  // both flip the answer
    EXPECT_EQ(ctx.dialogChoice, 0);
    fresh.press(in::kMenuRight | in::kMenuLeft);
    EXPECT_EQ(ctx.dialogChoice, 1);
    fresh.press(in::kMenuLeft);
    EXPECT_EQ(ctx.dialogChoice, 0);
    expected = c.rows;
    expected[11][c.cursorColumns[0]] = '-';
    EXPECT_EQ(screenRow(shownMap(ctx), 11), expected[11]);
  }
}

TEST_F(SettingsMenu, BackInAQuestionReturnsToThePageNotOutOfTheMenu) {
  front.reachTitle();
  front.openFromTitle();
  // The screen backup taken when the menu opened must not be touched by the question, since back
  // to the title restores from it.
  auto const backup = ctx().screenBackup.tileMap;
  front.moveTo(10);
  front.press(in::kConfirm);
  front.press(in::kBack);
  EXPECT_EQ(ctx().state, states::kSettingsPages);
  EXPECT_EQ(ctx().settingsItem, 10);
  EXPECT_EQ(shown(), pageWithCursor(10, ctx().cursorBlink != 0));
  EXPECT_EQ(ctx().screenBackup.tileMap, backup);
  // A second back leaves the menu for the title.
  front.press(in::kBack);
  EXPECT_EQ(ctx().state, states::kTitleMenu);
}

TEST_F(SettingsMenu, ExitFromTheTitleAsksToQuitOrStay) {
  front.reachTitle();
  front.openFromTitle();
  front.moveTo(3);
  front.press(in::kConfirm);
  // The choice starts at 0, so start answers "no" and returns to the page with nothing ended.
  front.press(in::kStart);  // "no"
  EXPECT_EQ(ctx().state, states::kSettingsPages);
  EXPECT_EQ(ctx().settingsItem, 3);
  EXPECT_EQ(front.quits, 0u);

  // Start reopens the question, and menu right moves to "yes" before confirming.
  front.press(in::kStart);
  front.press(in::kMenuRight);
  front.press(in::kConfirm);  // "yes"
  EXPECT_EQ(front.quits, 1u);
  // The quit request is made once, and the state stays on the question.
  EXPECT_EQ(ctx().state, states::kSettingsQuestion) << "the program ends through its quit request";
}

TEST_F(SettingsMenu, WithoutAQuitCallbackYesLeavesTheQuestionOpen) {
  auto wiring = front.wiring();
  wiring.quit = nullptr;
  // The handlers are installed again with this wiring over the fixture's, so the menu runs without
  // a quit callback.
  installSettingsHandlers(front.game.dispatcher(), wiring);
  front.openFromPausedGame();
  front.moveTo(3);
  front.press(in::kConfirm);
  front.press(in::kMenuRight);
  front.press(in::kConfirm);  // "desktop"
  EXPECT_EQ(ctx().state, states::kSettingsQuestion);
  // Confirming "desktop" then changes nothing: the question stays open with choice 1.
  EXPECT_EQ(ctx().dialogChoice, 1);
}

TEST_F(SettingsMenu, ExitFromAGameToDesktopQuits) {
  front.openFromPausedGame();
  front.moveTo(3);
  front.press(in::kConfirm);
  front.press(in::kMenuRight);
  front.press(in::kConfirm);
  EXPECT_EQ(front.quits, 1u);
  // Going to the desktop from a game quits without a soft reset.
  EXPECT_EQ(front.softResets, 0u);
}

TEST_F(SettingsMenu, TitleFromAPausedGameRecordsThatGameAndLaterTitleTimeAddsNothing) {
  front.startGame();
  ASSERT_EQ(ctx().state, states::kPlay);
  ctx().score = 4321;
  // 30 seconds of play at score 4321, then pause and menu time on top.
  front.game.clock.advance(30 * kSecond);
  front.press(in::kStart);
  front.game.clock.advance(5 * kSecond);  // paused, then in the menu
  front.press(in::kConfirm);
  front.moveTo(3);
  front.press(in::kConfirm);
  // step, so the checks read the frame that answered "title".
  front.step(in::kConfirm);  // "title"

  EXPECT_EQ(front.softResets, 1u);
  EXPECT_EQ(ctx().state, states::kTitleSetup);
  // The game left for the title is stored in the first type A row: one game at score 4321, and
  // tracking is switched off.
  StatsEntry const played = ctx().stats.rows[kTypeARowsFirst];
  EXPECT_EQ(played.games, 1u);
  EXPECT_EQ(played.score, 4321u);
  EXPECT_EQ(ctx().stats.tracking.tracking, 0);

  front.until(states::kTitleMenu);
  // Ten minutes pass on the title before a new game starts; the stored row must not change, since
  // no game was left open to close.
  front.game.clock.advance(600 * kSecond);
  front.game.hold(0, 100);
  front.startGame();  // a new game closes nothing left open
  ASSERT_EQ(ctx().state, states::kPlay);
  EXPECT_EQ(ctx().stats.rows[kTypeARowsFirst], played);
}

TEST_F(SettingsMenu, WithoutASoftResetCallbackTitleOnlyResetsTheContext) {
  auto wiring = front.wiring();
  wiring.softReset = nullptr;
  // Installed again without a soft reset callback; "title" then only resets the context: score 0,
  // not paused, state title setup.
  installSettingsHandlers(front.game.dispatcher(), wiring);
  front.openFromPausedGame();
  ctx().score = 99;
  front.moveTo(3);
  front.press(in::kConfirm);
  front.step(in::kConfirm);
  EXPECT_EQ(ctx().state, states::kTitleSetup);
  EXPECT_EQ(ctx().score, 0u);
  EXPECT_EQ(ctx().paused, 0);
  EXPECT_EQ(front.softResets, 0u);
}

// Records with something in every part that an erase clears.
void fillRecords(GameContext& ctx) {
  // The values go into both the normal and heart score tables and stats rows, the totals, and two
  // achievement records, one full and one with only earned set.
  ctx.highScores.tables[kTypeATablesFirst].entries[0].score = 1000;
  ctx.highScores.tables[kHeartTablesFirst + 5].entries[2].score = 77;
  ctx.stats.rows[3].games = 4;
  ctx.stats.rows[kHeartRowsFirst + 9].lines = 12;
  ctx.stats.totals.secondsPlayed = 3600;
  ctx.stats.totals.musicGames[2] = 5;
  ctx.achievements.records[7] = AchievementRecord{1, {}, 20250309, 120};
  ctx.achievements.records[35].earned = 1;
}

TEST_F(SettingsMenu, EachResetQuestionErasesAndSavesOnlyItsRecords) {
  struct Case {
    std::uint8_t item;
    std::vector<std::string> saved;
  };
  std::vector<Case> const cases{
      {9, {"scores"}},
      {10, {"stats"}},
      {11, {"achievements"}},
      {12, {"scores", "stats", "achievements"}},
  };
  for (Case const& c : cases) {
    test::SettingsFrontEnd fresh;
    GameContext& ctx = fresh.ctx();
    fresh.reachTitle();
    fillRecords(ctx);
    // A copy of the whole context before the menu opens, for comparing the records after "no".
    GameContext const before = ctx;
    fresh.openFromTitle();
    fresh.moveTo(c.item);
    fresh.press(in::kConfirm);
    // Confirm on the first answer, "no", saves nothing and leaves every record as it was.
    fresh.press(in::kConfirm);  // "no"
    EXPECT_TRUE(fresh.saves.empty());
    EXPECT_EQ(ctx.highScores, before.highScores);
    EXPECT_EQ(ctx.stats, before.stats);
    EXPECT_EQ(ctx.achievements, before.achievements);

    // The cursor is still on the item, so confirm opens the question again.
    fresh.press(in::kConfirm);
    fresh.press(in::kMenuRight);
    fresh.press(in::kConfirm);  // "yes"
    // The saves must name exactly the item's parts, in order; reset all writes scores, stats, then
    // achievements.
    EXPECT_EQ(fresh.saves, c.saved) << "item " << int{c.item};
    EXPECT_EQ(ctx.state, states::kSettingsPages);
    EXPECT_EQ(ctx.settingsItem, c.item);
    EXPECT_EQ(fresh.effects().back(), 2);
    // Each part must be empty exactly when the item covers it; item 10, for example, clears the
    // stats rows only.
    bool const scores = c.item == 9 || c.item == 12;
    bool const stats = c.item == 10 || c.item == 12;
    bool const achievements = c.item == 11 || c.item == 12;
    EXPECT_EQ(ctx.highScores == HighScoreState{}, scores);
    EXPECT_EQ(ctx.stats.rows == StatsState{}.rows, stats);
    EXPECT_EQ(ctx.achievements == AchievementState{}, achievements);
  }
}

TEST_F(SettingsMenu, ResetAllZeroesAndSavesEverythingAndTheStoreReloadsEmpty) {
  front.reachTitle();
  fillRecords(ctx());
  // The filled records are written to the store first, so an empty reload shows that the erase
  // reached the store; the list of saves is then cleared to count only the erase's saves.
  front.wiring().saveHighScores(ctx().highScores);
  front.wiring().saveStats(ctx().stats);
  front.wiring().saveAchievements(ctx().achievements);
  front.saves.clear();
  // A game being played: its record and clocks survive the erase.
  ctx().stats.tracking = StatsTracking{1, modes::kTypeB, 3, 2, 1, 1, {}, 5 * kSecond, 7 * kSecond};
  // A clock stamp of 11 s with a remainder of 0.4 s; the erase must keep the stamp and zero the
  // remainder.
  ctx().stats.clock = PlayClock{11 * kSecond, 400'000'000};
  StatsTracking const tracking = ctx().stats.tracking;

  front.openFromTitle();
  front.moveTo(12);
  front.press(in::kConfirm);
  front.press(in::kMenuRight);
  front.press(in::kConfirm);

  EXPECT_EQ(front.saves, (std::vector<std::string>{"scores", "stats", "achievements"}));
  EXPECT_EQ(ctx().stats.tracking, tracking);
  EXPECT_EQ(ctx().stats.clock.stamp, static_cast<std::uint64_t>(11 * kSecond));
  EXPECT_EQ(ctx().stats.clock.remainder, 0u);
  EXPECT_EQ(ctx().state, states::kSettingsPages);
  EXPECT_EQ(shown(), pageWithCursor(12, ctx().cursorBlink != 0));

  auto reloaded = std::make_unique<GameContext>();
  // The reload target is filled first, so empty records after loading come from the store and not
  // from defaults.
  fillRecords(*reloaded);
  ASSERT_TRUE(loadTopScores(front.store, reloaded->highScores));
  ASSERT_TRUE(loadHeartTopScores(front.store, reloaded->highScores));
  ASSERT_TRUE(loadStats(front.store, reloaded->stats));
  ASSERT_TRUE(loadHeartStats(front.store, reloaded->stats));
  ASSERT_TRUE(loadAchievements(front.store, reloaded->achievements));
  EXPECT_EQ(reloaded->highScores, HighScoreState{});
  EXPECT_EQ(reloaded->stats.rows, StatsState{}.rows);
  EXPECT_EQ(reloaded->stats.totals, StatsTotals{});
  EXPECT_EQ(reloaded->achievements, AchievementState{});
}

TEST_F(SettingsMenu, ResetStatsDuringATrackedGameStillCountsThatGameWhenItEnds) {
  front.startGame();
  ASSERT_EQ(ctx().state, states::kPlay);
  ctx().score = 500;
  front.game.clock.advance(20 * kSecond);
  // Nine games are set in the row, so the erase's zero and the count of one that follows can both
  // be seen.
  ctx().stats.rows[kTypeARowsFirst].games = 9;
  front.press(in::kStart);
  front.press(in::kConfirm);
  front.moveTo(10);
  front.press(in::kConfirm);
  front.press(in::kMenuRight);
  front.press(in::kConfirm);
  ASSERT_EQ(ctx().stats.rows[kTypeARowsFirst].games, 0u);
  front.press(in::kBack);
  ASSERT_EQ(ctx().state, states::kPlay);
  front.press(in::kStart);  // resume
  front.game.clock.advance(10 * kSecond);
  // The game is ended by setting the state to top out and running one frame.
  ctx().state = states::kTopOut;
  front.step();
  EXPECT_EQ(ctx().stats.rows[kTypeARowsFirst].games, 1u);
  EXPECT_EQ(ctx().stats.rows[kTypeARowsFirst].score, 500u);
  // 20 seconds before the pause and 10 after resuming, so at least 30; the games start again at 0
  // after the erase, so this game counts as 1.
  EXPECT_GE(ctx().stats.rows[kTypeARowsFirst].seconds, 30u);
}

}  // namespace
}  // namespace vastrel::systems
