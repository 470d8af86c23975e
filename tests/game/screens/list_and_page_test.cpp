// The list and page widgets with small fixture clients, and the
// return-state stack they leave by.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game/return_states.hpp"
#include "game/screens/list_screen.hpp"
#include "game/screens/page_screen.hpp"
#include "game/sprite_objects.hpp"
#include "game/text_tiles.hpp"
#include "screen_rows.hpp"
#include "widget_bench.hpp"

namespace vastrel::systems {
namespace {

namespace in = input;
using test::at;
using test::screenRow;
using test::shownMap;

// These are the enter and run state pairs the list and page handlers are installed under. Entering
// the first state passes on to the second, as the opening state checks show.
constexpr GameState kListEnter = 0x50;
constexpr GameState kListRun = 0x51;
constexpr GameState kPageEnter = 0x52;
constexpr GameState kPageRun = 0x53;

// The stack holds six entries. Each push records the current state and moves to the given one. A
// seventh push is refused and leaves the state as it was. Pops come back last in, first out, and
// popping an empty stack leaves to the title menu.
TEST(ReturnStates, SixPushesFillTheStackAndPopsReturnThemInReverse) {
  test::WidgetBench bench;
  GameContext& ctx = bench.ctx();
  std::vector<GameState> const visited{0x07, 0x50, 0x51, 0x52, 0x53, 0x54};
  for (GameState state : visited) {
    ctx.state = state;
    // The stored value is the state before the push, for example 0x07, while the state moves to
    // 0x17.
    pushReturnState(ctx, static_cast<GameState>(state + 0x10));
    EXPECT_EQ(ctx.state, state + 0x10);
  }
  EXPECT_EQ(ctx.returnDepth, 6);
  ctx.state = 0x55;
  pushReturnState(ctx, 0x56);
  EXPECT_EQ(ctx.state, 0x55) << "a full stack keeps the state";
  EXPECT_EQ(ctx.returnDepth, 6);

  std::vector<GameState> popped;
  for (int i = 0; i < 6; ++i) {
    leaveToReturnState(ctx);
    popped.push_back(ctx.state);
  }
  // The last state pushed, 0x54, comes back first.
  EXPECT_EQ(popped, (std::vector<GameState>{0x54, 0x53, 0x52, 0x51, 0x50, 0x07}));
  ctx.state = 0x51;
  // The stack is already empty here, so this pop goes to the title and the depth stays at 0
  // instead of going below it.
  leaveToReturnState(ctx);
  EXPECT_EQ(ctx.state, states::kTitleMenu) << "an empty stack leaves to the title";
  EXPECT_EQ(ctx.returnDepth, 0);
}

// The fixture wires a list whose callbacks record which row index was drawn on which tile row, and
// which indexes were selected. Its row count is read through `rows`, so a test can change the
// length between frames.
class ListScreen : public testing::Test {
 protected:
  ListScreen() {
    wiring.title = [] { return std::string_view("scores"); };
    // The count is read through `this` on every call, so changing `rows` takes effect without
    // reinstalling the handlers.
    wiring.count = [this] { return rows; };
    wiring.drawRow = [this](GameContext const&, TileMap& map, std::size_t index,
                            std::size_t tileRow) {
      drawn.emplace_back(index, tileRow);
      // Each row writes "rowN" from column 3. The "- " marker at column 1 comes from the widget,
      // as the screen checks show.
      drawText(map, static_cast<std::uint8_t>(tileRow), 3, "row" + std::to_string(index));
    };
    wiring.select = [this](GameContext&, std::size_t index) { selected.push_back(index); };
  }

  void open() {
    installListHandlers(bench.dispatcher, kListEnter, kListRun, wiring);
    bench.enter(kListEnter);
  }
  // Presses the key `times` times; the rows drawn by the last press.
  void pressTimes(std::uint64_t key, int times) {
    for (int i = 0; i < times; ++i) {
      drawn.clear();
      bench.press(key);
    }
  }
  GameContext& ctx() { return bench.ctx(); }

  test::WidgetBench bench;
  ListWiring wiring;
  std::size_t rows = 5;
  std::vector<std::pair<std::size_t, std::size_t>> drawn;  // row index, tile row
  std::vector<std::size_t> selected;
};

// Five rows fit in the window, so indexes 0 to 4 land on tile rows 5 to 9 under the title on row
// 2. The title is centred: "scores" has 6 characters, leaving (20 - 6) / 2 = 7 columns.
TEST_F(ListScreen, AShortListDrawsEveryRowAndStopsAtItsEnd) {
  open();
  EXPECT_EQ(ctx().state, kListRun);
  EXPECT_EQ(drawn, (std::vector<std::pair<std::size_t, std::size_t>>{
                       {0, 5}, {1, 6}, {2, 7}, {3, 8}, {4, 9}}));
  EXPECT_EQ(screenRow(shownMap(ctx()), 2), at(7, "scores"));
  EXPECT_EQ(screenRow(shownMap(ctx()), 5), at(1, "- row0"));
  EXPECT_EQ(ctx().listCount, 5);

  pressTimes(in::kMenuDown, 4);
  EXPECT_EQ(ctx().listCursor, 4);
  // The fourth down still moves the cursor, so that press sounds. The next down stays at the last
  // index, 4, and is silent.
  EXPECT_EQ(bench.pressSound(), 1);
  EXPECT_EQ(screenRow(shownMap(ctx()), 9)[1], '-');
  pressTimes(in::kMenuDown, 1);
  EXPECT_EQ(ctx().listCursor, 4);
  EXPECT_EQ(bench.pressSound(), 0);
}

// The window shows eleven rows, on tile rows 5 to 15. The cursor runs 0 to 10 with the top at 0.
// At cursor 11 the top becomes 1, so indexes 1 to 11 fill the window. Going back up, the top stays
// at 1 until the cursor reaches 0.
TEST_F(ListScreen, ALongListScrollsToKeepTheCursorInTheWindow) {
  rows = 20;
  open();
  pressTimes(in::kMenuDown, 10);
  EXPECT_EQ(ctx().listTop, 0);
  pressTimes(in::kMenuDown, 1);
  EXPECT_EQ(ctx().listCursor, 11);
  EXPECT_EQ(ctx().listTop, 1);
  EXPECT_EQ(drawn.front(), (std::pair<std::size_t, std::size_t>{1, 5}));
  EXPECT_EQ(drawn.back(), (std::pair<std::size_t, std::size_t>{11, 15}));
  // The comparison starts at column 2 because column 1 holds the blinking marker checked on the
  // next line.
  EXPECT_EQ(screenRow(shownMap(ctx()), 15).substr(2), at(3, "row11").substr(2));
  EXPECT_EQ(screenRow(shownMap(ctx()), 15)[1], ctx().cursorBlink != 0 ? '-' : ' ');

  pressTimes(in::kMenuUp, 10);
  EXPECT_EQ(ctx().listTop, 1);
  pressTimes(in::kMenuUp, 1);
  EXPECT_EQ(ctx().listCursor, 0);
  EXPECT_EQ(ctx().listTop, 0);
  pressTimes(in::kMenuUp, 1);
  EXPECT_EQ(bench.pressSound(), 0);
}

// A count of 300 is capped at 255. Three hundred downs stop at index 254, and the top peaks at 254
// - 10 = 244, so the cursor sits on the last of the eleven visible rows.
TEST_F(ListScreen, RowCountsAboveTwoHundredFiftyFiveAreCut) {
  rows = 300;
  open();
  EXPECT_EQ(ctx().listCount, 255);
  int highestTop = 0;
  for (int i = 0; i < 300; ++i) {
    bench.press(in::kMenuDown);
    highestTop = std::max<int>(highestTop, ctx().listTop);
  }
  EXPECT_EQ(ctx().listCursor, 254);
  EXPECT_EQ(highestTop, 244);
}

TEST_F(ListScreen, AShrunkListPullsTheCursorAndWindowBack) {
  rows = 20;
  open();
  // Fifteen downs leave the cursor at 15 and the top at 5. Once the list shrinks to 8 rows, a
  // plain frame pulls the cursor to the last index, 7, and the top to 0, since all 8 rows fit.
  pressTimes(in::kMenuDown, 15);
  rows = 8;
  bench.frame();
  EXPECT_EQ(ctx().listCursor, 7);
  EXPECT_EQ(ctx().listTop, 0);
}

// With the cursor on 2, Confirm selects index 2 and nothing is redrawn in that frame. After a
// frame with no input, Start selects the same index again. Neither choice makes a sound.
TEST_F(ListScreen, ConfirmOrStartSelectsTheRowUnderTheCursorWithoutASound) {
  open();
  pressTimes(in::kMenuDown, 2);
  drawn.clear();
  bench.frame(in::kConfirm);
  EXPECT_TRUE(drawn.empty()) << "no redraw in the frame of a choice";
  bench.frame();
  bench.press(in::kStart);
  EXPECT_EQ(selected, (std::vector<std::size_t>{2, 2}));
  EXPECT_EQ(bench.pressSound(), 0);
}

// With zero rows, nothing is drawn and Confirm selects nothing, so only the centred title remains
// on screen.
TEST_F(ListScreen, AnEmptyListShowsOnlyItsTitleAndIgnoresConfirm) {
  rows = 0;
  open();
  bench.press(in::kConfirm);
  EXPECT_TRUE(selected.empty());
  EXPECT_TRUE(drawn.empty());
  auto const text = test::screenText(shownMap(ctx()));
  EXPECT_EQ(text, test::screen({{2, at(7, "scores")}}));
}

// With no back callback, back pops the stack; the stack is empty here, so the screen leaves to the
// title with effect 2. Once a callback is set, it runs in place of the pop, so the entry pushed
// below stays on the stack.
TEST_F(ListScreen, BackPopsTheStackOrCallsItsCallback) {
  open();
  bench.frame(in::kBack);
  EXPECT_EQ(ctx().state, states::kTitleMenu);
  EXPECT_EQ(bench.effects.back(), 2);

  int backs = 0;
  wiring.back = [&](GameContext& ctx) {
    ++backs;
    ctx.state = 0x20;
  };
  ctx().state = 0x07;
  pushReturnState(ctx(), kListEnter);
  open();
  bench.frame(0);
  bench.frame(in::kBack);
  EXPECT_EQ(backs, 1);
  EXPECT_EQ(ctx().state, 0x20);
  EXPECT_EQ(ctx().returnDepth, 1) << "the callback leaves instead of the pop";
}

// Thirteen downs leave the cursor at 13 and the top at 3. Leaving by a push and coming back by a
// pop lands straight on the run state, so the cursor and window survive.
TEST_F(ListScreen, ComingBackToTheRunStateKeepsTheCursor) {
  rows = 20;
  open();
  pressTimes(in::kMenuDown, 13);
  pushReturnState(ctx(), 0x20);
  leaveToReturnState(ctx());
  bench.frame();
  EXPECT_EQ(ctx().listCursor, 13);
  EXPECT_EQ(ctx().listTop, 3);
}

// Each page title comes from a fixed table of eight. Each page draw is recorded and also fills
// sprite entry 30, so later tests can tell whether leaving cleared the sprites.
class PageScreen : public testing::Test {
 protected:
  PageScreen() {
    wiring.pageCount = [this](GameContext const&) { return pages; };
    wiring.pageTitle = [](GameContext const&, std::size_t page) {
      static std::array<std::string, 8> const titles{"page a", "page b", "page c", "page d",
                                                     "page e", "page f", "page g", "page h"};
      return std::string_view(titles[page]);
    };
    wiring.drawPage = [this](GameContext& ctx, std::size_t page) {
      drawnPages.push_back(page);
      ctx.oamEntries[30] = OamEntry{40, 40, 88, 0, 0, 0, 0};
    };
  }

  void open() {
    installPageHandlers(bench.dispatcher, kPageEnter, kPageRun, wiring);
    bench.enter(kPageEnter);
  }
  GameContext& ctx() { return bench.ctx(); }

  test::WidgetBench bench;
  PageWiring wiring;
  std::size_t pages = 6;
  std::vector<std::size_t> drawnPages;
};

// Up and down turn pages without wrapping. Up on page 0 is silent. Five downs reach page 5, titled
// "page f", with a sound. One more down stays on page 5 and is silent.
TEST_F(PageScreen, TurnsPagesWithoutWrapping) {
  open();
  EXPECT_EQ(ctx().state, kPageRun);
  EXPECT_EQ(ctx().pageCount, 6);
  EXPECT_EQ(screenRow(shownMap(ctx()), 2), at(7, "page a"));
  bench.press(in::kMenuUp);
  EXPECT_EQ(ctx().pageIndex, 0);
  EXPECT_EQ(bench.pressSound(), 0);
  for (int i = 0; i < 5; ++i) bench.press(in::kMenuDown);
  EXPECT_EQ(ctx().pageIndex, 5);
  EXPECT_EQ(screenRow(shownMap(ctx()), 2), at(7, "page f"));
  EXPECT_EQ(bench.pressSound(), 1);
  bench.press(in::kMenuDown);
  EXPECT_EQ(ctx().pageIndex, 5);
  EXPECT_EQ(bench.pressSound(), 0);
  EXPECT_EQ(drawnPages.back(), 5u);
}

// Because onVertical returns true, up and down are taken by the page and the page index never
// moves. The callback gets +1 for each down and -1 for each up.
TEST_F(PageScreen, APageThatTakesTheVerticalInputsStaysPut) {
  std::vector<std::int32_t> asked;
  wiring.onVertical = [&](GameContext&, std::size_t, std::int32_t direction) {
    asked.push_back(direction);
    return true;
  };
  open();
  for (int i = 0; i < 3; ++i) {
    bench.press(in::kMenuDown);
    bench.press(in::kMenuUp);
  }
  EXPECT_EQ(ctx().pageIndex, 0);
  EXPECT_EQ(asked, (std::vector<std::int32_t>{1, -1, 1, -1, 1, -1}));
}

// Left and right go to onHorizontal with the current page and a direction: page 1 gets -1 and then
// +1. With right and up pressed together, up is handled and turns back to page 0, and onHorizontal
// is not called a third time.
TEST_F(PageScreen, LeftAndRightGoToThePage) {
  std::vector<std::pair<std::size_t, std::int32_t>> moves;
  wiring.onHorizontal = [&](GameContext&, std::size_t page, std::int32_t direction) {
    moves.emplace_back(page, direction);
  };
  open();
  bench.press(in::kMenuDown);
  bench.press(in::kMenuLeft);
  bench.press(in::kMenuRight);
  bench.press(in::kMenuRight | in::kMenuUp);  // only the first input acts
  EXPECT_EQ(moves, (std::vector<std::pair<std::size_t, std::int32_t>>{{1, -1}, {1, 1}}));
  EXPECT_EQ(ctx().pageIndex, 0);
}

// When the horizontal callback changes the state, that frame skips the page draw and clears sprite
// entry 30, which the enter state had filled.
TEST_F(PageScreen, AFrameThatLeavesDoesNotRedrawAndClearsTheSprites) {
  wiring.onHorizontal = [](GameContext& ctx, std::size_t, std::int32_t) { ctx.state = 0x20; };
  open();
  ASSERT_NE(ctx().oamEntries[30], OamEntry{});
  drawnPages.clear();
  bench.frame(in::kMenuRight);
  EXPECT_EQ(ctx().state, 0x20);
  EXPECT_TRUE(drawnPages.empty());
  EXPECT_EQ(ctx().oamEntries[30], OamEntry{});
}

// With no pages, the page count is 0 and no page is drawn, but the title of index 0 still shows.
// Down neither turns the page nor sounds.
TEST_F(PageScreen, WithoutPagesOnlyTheFirstTitleShows) {
  pages = 0;
  open();
  EXPECT_EQ(ctx().pageCount, 0);
  EXPECT_TRUE(drawnPages.empty());
  EXPECT_EQ(test::screenText(shownMap(ctx())), test::screen({{2, at(7, "page a")}}));
  bench.press(in::kMenuDown);
  EXPECT_EQ(ctx().pageIndex, 0);
  EXPECT_EQ(bench.pressSound(), 0);
}

// Four downs reach page 4, and the return by pop skips the enter state, so page 4 is kept. Cutting
// the count to 3 then pulls the index to the last page, 2, and updates the stored count.
TEST_F(PageScreen, FewerPagesPullThePageBackAndReturningKeepsIt) {
  open();
  for (int i = 0; i < 4; ++i) bench.press(in::kMenuDown);
  pushReturnState(ctx(), 0x20);
  leaveToReturnState(ctx());
  bench.frame();
  EXPECT_EQ(ctx().pageIndex, 4) << "a pop does not pass the enter state";
  pages = 3;
  bench.frame();
  EXPECT_EQ(ctx().pageIndex, 2);
  EXPECT_EQ(ctx().pageCount, 3);
}

TEST_F(PageScreen, BackPopsTheStackWithTheConfirmSound) {
  ctx().state = 0x07;
  pushReturnState(ctx(), kPageEnter);
  installPageHandlers(bench.dispatcher, kPageEnter, kPageRun, wiring);
  // No open() is called here: the first frame runs the enter state that the push moved to, which
  // draws the page and passes on to the run state.
  bench.frame();
  // Back pops the single entry pushed above, leaving the depth at 0, with effect 2. It also clears
  // sprite entry 30.
  bench.frame(in::kBack);
  EXPECT_EQ(ctx().state, states::kTitleMenu);
  EXPECT_EQ(ctx().returnDepth, 0);
  EXPECT_EQ(bench.effects.back(), 2);
  EXPECT_EQ(ctx().oamEntries[30], OamEntry{});
}

}  // namespace
}  // namespace vastrel::systems
