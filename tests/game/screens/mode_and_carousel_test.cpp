// The mode screen and the carousel with small fixture clients: layout,
// switching, stepping and the cases where nothing may happen.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "game/screens/carousel.hpp"
#include "game/screens/mode_screen.hpp"
#include "game/screens/screen_text.hpp"
#include "screen_rows.hpp"
#include "widget_bench.hpp"

namespace vastrel::systems {
namespace {

namespace in = input;
using test::at;
using test::screen;
using test::screenRow;
using test::screenText;
using test::shownMap;

// The carousel tests install their handlers under this enter and run pair.
constexpr GameState kEnter = 0x49;
constexpr GameState kRun = 0x4A;

// Twelve lines is more than either widget draws, so the mode screen's limit of eleven and the
// carousel's limit of nine both show up as dropped lines.
constexpr std::array<std::string_view, 12> kTwelveLines{
    "one",   "two",   "three", "four", "five",   "six",
    "seven", "eight", "nine",  "ten",  "eleven", "twelve",
};

// The column is half the spare width of a twenty-column row, rounded down. For example, 9
// characters leave 11 spare columns and start at column 5. At 20 characters or more there is no
// spare width, so the column is 0, and 25 is not wrapped.
TEST(ScreenText, CentresTextsOfUpToNineteenCharacters) {
  struct Case {
    std::size_t length;
    std::uint8_t column;
  };
  for (Case c : {Case{0, 10}, Case{1, 9}, Case{5, 7}, Case{9, 5}, Case{11, 4}, Case{18, 1},
                 Case{19, 0}, Case{20, 0}, Case{25, 0}}) {
    EXPECT_EQ(centredColumn(c.length), c.column) << c.length;
  }
}

// Only tiles inside the visible rows and columns become blank; every tile past them keeps the 0x55
// filled in first.
TEST(ScreenText, ClearingLeavesTheColumnsPastTheScreen) {
  TileMap map;
  map.fill(0x55);
  clearTextArea(map);
  for (std::size_t row = 0; row < kTileMapRows; ++row) {
    for (std::size_t column = 0; column < kTileMapColumns; ++column) {
      bool const visible = row < kScreenRows && column < kScreenColumns;
      // ASSERT stops at the first wrong tile instead of reporting the rest of the map.
      ASSERT_EQ(map[tileIndex(row, column)], visible ? kBlankTile : 0x55) << row << "," << column;
    }
  }
}

// The mode screen fixture shows the first four of the twelve lines, reads and writes `value`
// through a pointer, and logs the value each time the change callback runs.
class ModeScreen : public testing::Test {
 protected:
  ModeScreen() {
    wiring.title = "new modes";
    wiring.lines = kTwelveLines.data();
    wiring.lineCount = 4;
    wiring.enabled = &value;
    // The callback records `value` at the moment it is called, which shows whether the value was
    // updated before the callback ran.
    wiring.onChanged = [this] { changes.push_back(value); };
  }

  // install only registers the handlers; open also enters the set-up state.
  void install() { installModeScreenHandlers(bench.dispatcher, wiring); }
  void open() {
    install();
    bench.enter(states::kNewModesSetup);
  }
  GameContext& ctx() { return bench.ctx(); }
  std::string row(std::size_t r) { return screenRow(shownMap(ctx()), r); }

  test::WidgetBench bench;
  ModeScreenWiring wiring;
  std::uint8_t value = 0;
  std::vector<std::uint8_t> changes;  // the value each callback saw
};

// After set-up the state moves on to the screen state, and the timer reads 15. The title is on row
// 2 and the switch on row 5, and each line is centred from row 7. For example, "one" starts at (20
// - 3) / 2 = 8 and "three" at 7. While the switch is off, sprite 0 is empty and sprite 1 sits at x
// 160.
TEST_F(ModeScreen, SetUpDrawsTitleSwitchAndLinesAndPointsRightWhileOff) {
  open();
  EXPECT_EQ(ctx().state, states::kNewModesScreen);
  EXPECT_EQ(ctx().delayTimer, 15) << "16, lowered once after the set-up";
  EXPECT_EQ(screenText(shownMap(ctx())), screen({{2, at(5, "new modes")},
                                                 {5, at(1, "- enable      off")},
                                                 {7, at(8, "one")},
                                                 {8, at(8, "two")},
                                                 {9, at(7, "three")},
                                                 {10, at(8, "four")}}));
  EXPECT_EQ(ctx().oamEntries[0], OamEntry{});
  EXPECT_EQ(ctx().oamEntries[1], (OamEntry{56, 160, 88, 0, 0, 0, 0}));
}

// Lines start at row 7, so the blank third line leaves row 9 empty and "four" still lands on row
// 10. The eleventh line, "eleven", reaches row 17, and the twelfth is never drawn.
TEST_F(ModeScreen, DrawsAtMostElevenLinesAndKeepsBlankLinesInPlace) {
  std::array<std::string_view, 12> lines = kTwelveLines;
  lines[2] = "";
  wiring.lines = lines.data();
  wiring.lineCount = lines.size();
  open();
  auto const shown = screenText(shownMap(ctx()));
  EXPECT_EQ(shown[9], std::string(20, ' '));
  EXPECT_EQ(shown[10], at(8, "four"));
  EXPECT_EQ(shown[17], at(7, "eleven"));
  for (auto const& r : shown) EXPECT_EQ(r.find("twelve"), std::string::npos);
}

TEST_F(ModeScreen, WithoutLinesOrExtraItShowsTitleSwitchMarkerAndOneArrow) {
  wiring.lineCount = 0;
  open();
  EXPECT_EQ(screenText(shownMap(ctx())),
            screen({{2, at(5, "new modes")}, {5, at(1, "- enable      off")}}));
  EXPECT_EQ(ctx().oamEntries[0], OamEntry{});
  EXPECT_NE(ctx().oamEntries[1], OamEntry{});
}

// With map 1 shown, the extra step is handed tileMaps[1]. Its tile at row 7, column 8 lies where
// "one" is written, and the tile survives, so the extra step runs after the description is drawn.
TEST_F(ModeScreen, TheExtraStepDrawsIntoTheShownMapAfterTheDescription) {
  ctx().shownMap = 1;
  TileMap const* drawnInto = nullptr;
  wiring.drawExtra = [&](TileMap& map) {
    drawnInto = &map;
    map[tileIndex(7, 8)] = 0x60;
  };
  open();
  EXPECT_EQ(drawnInto, &ctx().tileMaps[1]);
  EXPECT_EQ(ctx().tileMaps[1][tileIndex(7, 8)], 0x60);
}

// Right turns the value on. It sounds effect 1, the callback sees the new value, and the row reads
// "on". The arrow moves to sprite 0 at x 112 and sprite 1 is cleared. A second right is silent and
// makes no callback. Left turns the value off again, with a sound and a second callback.
TEST_F(ModeScreen, TurningTheValueOnMovesTheArrowAndCallsBackOnce) {
  open();
  bench.frame(in::kMenuRight);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(bench.effects.back(), 1);
  EXPECT_EQ(changes, std::vector<std::uint8_t>{1}) << "the callback sees the new value";
  EXPECT_EQ(row(5).substr(15), "on   ");
  EXPECT_EQ(ctx().oamEntries[0], (OamEntry{56, 112, 88, 0, 0, 1, 0}));
  EXPECT_EQ(ctx().oamEntries[1], OamEntry{});

  bench.frame(0);
  bench.press(in::kMenuRight);
  EXPECT_EQ(bench.pressSound(), 0);
  EXPECT_EQ(changes.size(), 1u);

  bench.press(in::kMenuLeft);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(bench.pressSound(), 1);
  EXPECT_EQ(changes, (std::vector<std::uint8_t>{1, 0}));
  EXPECT_EQ(row(5).substr(15), "off  ");
}

// With the value already off, left is in this list too and does nothing, just like Confirm, Start,
// up and down.
TEST_F(ModeScreen, OtherInputsDoNothing) {
  open();
  for (std::uint64_t key : {in::kConfirm, in::kStart, in::kMenuUp, in::kMenuDown, in::kMenuLeft}) {
    bench.press(key);
    EXPECT_EQ(bench.pressSound(), 0) << key;
    EXPECT_EQ(ctx().state, states::kNewModesScreen);
  }
  EXPECT_EQ(value, 0);
  EXPECT_TRUE(changes.empty());
}

// With back and right in the same frame, back leaves with effect 2 and the value stays 0.
TEST_F(ModeScreen, BackWinsOverASwitchInTheSameFrame) {
  open();
  bench.frame(in::kBack | in::kMenuRight);
  EXPECT_EQ(ctx().state, states::kSettingsPages);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(bench.effects.back(), 2);
}

// With no value pointer, the switch reads "off", right is silent and makes no callback, and the
// arrow stays at x 160.
TEST_F(ModeScreen, AMissingValueShowsOffAndNeverChanges) {
  wiring.enabled = nullptr;
  open();
  bench.press(in::kMenuRight);
  EXPECT_EQ(row(5).substr(15), "off  ");
  EXPECT_EQ(bench.pressSound(), 0);
  EXPECT_TRUE(changes.empty());
  EXPECT_EQ(ctx().oamEntries[1].x, 160);
}

// Set-up already used one frame of the 16-frame countdown, so the marker shows for 15 frames. It
// then hides for 16, shows for 16, and is hidden on the 48th frame.
TEST_F(ModeScreen, TheMarkerBlinksEverySixteenFrames) {
  open();
  std::string seen;
  for (int i = 0; i < 48; ++i) {
    bench.frame();
    seen += row(5)[1];
  }
  EXPECT_EQ(seen, std::string(15, '-') + std::string(16, ' ') + std::string(16, '-') + " ");
}

class Carousel : public testing::Test {
 protected:
  // Option i gets title kTitles[i], the first 2 + i lines and values[i]. With values starting at
  // 0, 1, 0, only the middle option begins switched on.
  void install(std::size_t count) {
    options.clear();
    for (std::size_t i = 0; i < count; ++i) {
      options.push_back(CarouselOption{kTitles[i], kTwelveLines.data(), 2 + i, &values[i]});
    }
    CarouselWiring wiring;
    // With no options, the pointer is null and the count is 0, which the empty-carousel test
    // relies on.
    wiring.options = options.empty() ? nullptr : options.data();
    wiring.count = count;
    wiring.changed = [this] { ++changes; };
    installCarouselHandlers(bench.dispatcher, kEnter, kRun, wiring);
  }
  void open(std::size_t count) {
    install(count);
    bench.enter(kEnter);
  }
  GameContext& ctx() { return bench.ctx(); }
  std::string row(std::size_t r) { return screenRow(shownMap(ctx()), r); }

  static constexpr std::array<std::string_view, 3> kTitles{"ghost", "audio", "name digits"};
  test::WidgetBench bench;
  std::vector<CarouselOption> options;
  std::array<std::uint8_t, 3> values{0, 1, 0};
  int changes = 0;
};

// Enter resets the index from 2 to 0 and draws the first option. It clears only the visible area:
// the tile at row 0, column 20, one past the twenty visible columns, keeps its 0x55.
TEST_F(Carousel, EnterShowsTheFirstOptionWhateverWasShownBefore) {
  install(3);
  ctx().carouselIndex = 2;
  ctx().tileMaps[0].fill(0x55);
  bench.enter(kEnter);
  EXPECT_EQ(ctx().state, kRun);
  EXPECT_EQ(ctx().carouselIndex, 0);
  EXPECT_EQ(screenText(shownMap(ctx())), screen({{2, at(7, "ghost")},
                                                 {5, at(1, "- enable      off")},
                                                 {7, at(8, "one")},
                                                 {8, at(8, "two")}}));
  EXPECT_EQ(ctx().tileMaps[0][tileIndex(0, 20)], 0x55);
}

// Up at index 0 is silent. Down to index 1 sounds and redraws "audio" with its three lines and the
// value "on", with the arrow at x 112. "name digits" has 11 characters, so it is centred at column
// 4. A further down stays at index 2 and is silent.
TEST_F(Carousel, StepsThroughTheOptionsWithoutWrapping) {
  open(3);
  std::size_t const before = bench.effects.size();
  bench.press(in::kMenuUp);
  EXPECT_EQ(ctx().carouselIndex, 0);
  EXPECT_EQ(bench.pressSound(), 0);

  bench.press(in::kMenuDown);
  EXPECT_EQ(ctx().carouselIndex, 1);
  EXPECT_EQ(bench.pressSound(), 1);
  EXPECT_EQ(screenText(shownMap(ctx())), screen({{2, at(7, "audio")},
                                                 {5, at(1, "- enable      on")},
                                                 {7, at(8, "one")},
                                                 {8, at(8, "two")},
                                                 {9, at(7, "three")}}));
  EXPECT_EQ(ctx().oamEntries[0].x, 112) << "the arrow follows the shown option's value";

  bench.press(in::kMenuDown);
  EXPECT_EQ(row(2), at(4, "name digits"));
  bench.press(in::kMenuDown);
  EXPECT_EQ(ctx().carouselIndex, 2);
  EXPECT_EQ(bench.pressSound(), 0);
  EXPECT_GT(bench.effects.size(), before);
}

// Left on index 1 turns off values[1] only, with one callback and one sound. A second left finds
// the value already off, so it is silent and makes no callback.
TEST_F(Carousel, SwitchesOnlyTheShownOption) {
  open(3);
  bench.press(in::kMenuDown);
  bench.press(in::kMenuLeft);
  EXPECT_EQ(values, (std::array<std::uint8_t, 3>{0, 0, 0}));
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(bench.pressSound(), 1);
  bench.press(in::kMenuLeft);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(bench.pressSound(), 0);
}

// With down and right together, down moves the index to 1 and no value changes. With left and
// right, right is handled, and the value is already on, so nothing changes. With back and up, back
// leaves and the index stays at 1.
TEST_F(Carousel, OnlyTheFirstPressedInputActs) {
  open(3);
  bench.press(in::kMenuDown | in::kMenuRight);
  EXPECT_EQ(ctx().carouselIndex, 1);
  EXPECT_EQ(values[0], 0);
  EXPECT_EQ(values[1], 1);
  bench.press(in::kMenuLeft | in::kMenuRight);  // right goes first: already on
  EXPECT_EQ(values[1], 1);
  EXPECT_EQ(changes, 0);
  bench.frame(in::kBack | in::kMenuUp);
  EXPECT_EQ(ctx().state, states::kSettingsPages);
  EXPECT_EQ(ctx().carouselIndex, 1);
}

// With ten lines, only nine are drawn, on rows 7 to 15, and row 16 stays blank.
TEST_F(Carousel, DrawsAtMostNineLines) {
  CarouselWiring wiring;
  CarouselOption const tenLines{"ghost", kTwelveLines.data(), 10, &values[0]};
  wiring.options = &tenLines;
  wiring.count = 1;
  installCarouselHandlers(bench.dispatcher, kEnter, kRun, wiring);
  bench.enter(kEnter);
  EXPECT_EQ(row(15), at(8, "nine"));
  EXPECT_EQ(row(16), std::string(20, ' '));
}

// With no options, only the marker shows on row 5. Sprite 0 is empty and the arrow stays at the
// off position, x 160. Right and down change nothing and make no sound.
TEST_F(Carousel, WithoutOptionsTheAreaStaysBlankAndSwitchesAreIgnored) {
  open(0);
  EXPECT_EQ(screenText(shownMap(ctx())), screen({{5, at(1, "-")}}));
  EXPECT_EQ(ctx().oamEntries[0], OamEntry{});
  EXPECT_EQ(ctx().oamEntries[1].x, 160);
  bench.press(in::kMenuRight);
  bench.press(in::kMenuDown);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(bench.pressSound(), 0);
  EXPECT_EQ(screenText(shownMap(ctx())), screen({{5, at(1, "-")}}));
}

// An index of 9 with three options is read as the last option, so right switches values[2]. Up
// would give 8, which is also past the options, so the index stays at 9.
TEST_F(Carousel, AnIndexPastTheOptionsReadsAsTheLastOption) {
  open(3);
  ctx().carouselIndex = 9;
  bench.press(in::kMenuRight);
  EXPECT_EQ(values[2], 1);
  EXPECT_EQ(changes, 1);
  bench.press(in::kMenuUp);  // 8 is not an option either
  EXPECT_EQ(ctx().carouselIndex, 9);
}

// An option with neither lines nor a value shows "off" and ignores right, with no callback and the
// arrow left at x 160.
TEST_F(Carousel, AMissingValueShowsOffAndNeverChanges) {
  CarouselOption const noValue{"ghost", nullptr, 0, nullptr};
  CarouselWiring wiring;
  wiring.options = &noValue;
  wiring.count = 1;
  wiring.changed = [this] { ++changes; };
  installCarouselHandlers(bench.dispatcher, kEnter, kRun, wiring);
  bench.enter(kEnter);
  bench.press(in::kMenuRight);
  EXPECT_EQ(row(5), at(1, "- enable      off"));
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(ctx().oamEntries[1].x, 160);
}

}  // namespace
}  // namespace vastrel::systems
