// The four option screens as the player meets them in the settings menu:
// what each shows, and that each switch changes only its settings byte and
// saves the record once per change into a real save store.

#include "game/screens/option_screens.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen_rows.hpp"
#include "settings_front_end.hpp"

namespace vastrel::systems {
namespace {

namespace in = input;
using test::at;
using test::screen;
using test::screenText;
using test::shownMap;

// Row 5 with the marker shown and the value word.
std::string switchRow(std::string const& value) {
  // The row starts as the marker and label from column 1. The value word is then written over the
  // blanks from column 15.
  std::string row = at(1, "- enable");
  row.replace(15, value.size(), value);
  return row;
}

// Each case holds the settings menu item, the run state that confirming it opens, a member pointer
// to the byte the screen switches, that byte's offset in the record, and the full text expected
// with the value off.
struct OptionScreenCase {
  std::uint8_t item;
  GameState runState;
  std::uint8_t Settings::*byte;
  std::size_t offset;              // of the byte in the record
  std::vector<std::string> shown;  // with the value off and the marker on
};

// Items 4, 5, 6 and 8 switch the bytes at offsets 3, 4, 5 and 9 of the record.
std::vector<OptionScreenCase> const& optionScreens() {
  static std::vector<OptionScreenCase> const cases{
      {4, states::kGhostCarousel, &Settings::ghost, 3,
       screen({{2, at(7, "ghost")},
               {5, switchRow("off")},
               {7, at(1, "the falling piece")},
               {8, at(1, "casts a shadow on")},
               {9, at(2, "the row where it")},
               {10, at(5, "will land.")},
               {12, at(5, "off is the")},
               {13, at(1, "original behavior.")}})},
      {5, states::kNewModesScreen, &Settings::newModes, 4,
       screen({{2, at(5, "new modes")},
               {5, switchRow("off")},
               {7, at(0, "type c is a marathon")},
               {8, at(0, "over a rising floor.")},
               {10, at(1, "every ten drops it")},
               {11, at(0, "comes up a row and a")},
               {12, at(2, "new line of junk")},
               {13, at(3, "arrives below.")},
               {15, at(0, "clearing a line buys")},
               {16, at(3, "back one drop.")}})},
      {6, states::kAudioCarousel, &Settings::demoMusic, 5,
       screen({{2, at(7, "audio")},
               {5, switchRow("off")},
               {7, at(1, "after a demo plays")},
               {8, at(2, "the title screen")},
               {9, at(1, "stays silent. this")},
               {10, at(2, "is the original")},
               {11, at(5, "behavior.")},
               {13, at(2, "turn this on and")},
               {14, at(1, "the music returns")},
               {15, at(1, "when a demo ends.")}})},
      {8, states::kNameDigitsCarousel, &Settings::nameDigits, 9,
       screen({{2, at(4, "name digits")},
               {5, switchRow("off")},
               {7, at(1, "the top score name")},
               {8, at(1, "wheel runs a to z")},
               {9, at(1, "then the symbols.")},
               {11, at(2, "turn this on and")},
               {12, at(0, "0 to 9 follow them.")},
               {14, at(5, "off is the")},
               {15, at(1, "original behavior.")}})},
  };
  return cases;
}

class OptionScreens : public testing::Test {
 protected:
  // open walks the same path a player takes: reach the title, open the settings, move to the item,
  // then confirm.
  void open(std::uint8_t item) {
    front.reachTitle();
    front.openFromTitle();
    front.moveTo(item);
    front.press(in::kConfirm);
  }

  GameContext& ctx() { return front.ctx(); }

  test::SettingsFrontEnd front;
};

// Each case uses a fresh front end, so no state carries over from an earlier screen. Each screen
// opens with the marker shown, the value off, sprite 0 empty and the arrow at x 160.
TEST_F(OptionScreens, EachScreenShowsItsTitleValueAndExplanation) {
  for (OptionScreenCase const& c : optionScreens()) {
    test::SettingsFrontEnd fresh;
    fresh.reachTitle();
    fresh.openFromTitle();
    fresh.moveTo(c.item);
    fresh.press(in::kConfirm);
    ASSERT_EQ(fresh.ctx().state, c.runState);
    ASSERT_EQ(fresh.ctx().cursorBlink, 1);
    EXPECT_EQ(screenText(shownMap(fresh.ctx())), c.shown) << "item " << int{c.item};
    EXPECT_EQ(fresh.ctx().oamEntries[0], OamEntry{});
    EXPECT_EQ(fresh.ctx().oamEntries[1], (OamEntry{56, 160, 88, 0, 0, 0, 0}));
  }
}

TEST_F(OptionScreens, EachSwitchChangesOnlyItsByteAndSavesOncePerChange) {
  for (OptionScreenCase const& c : optionScreens()) {
    test::SettingsFrontEnd fresh;
    // Three other bytes are set away from their defaults, so a switch that wrote past its own byte
    // would make the comparisons below fail.
    fresh.settings().windowScale = 3;
    fresh.settings().paletteIndex = 12;
    fresh.settings().rotation = 2;
    Settings const before = fresh.settings();
    fresh.reachTitle();
    fresh.openFromTitle();
    fresh.moveTo(c.item);
    fresh.press(in::kConfirm);
    ASSERT_EQ(fresh.ctx().state, c.runState);
    fresh.saves.clear();

    fresh.step(in::kMenuRight);
    Settings on = before;
    on.*c.byte = 1;
    EXPECT_EQ(fresh.settings(), on) << "item " << int{c.item};
    // Reading the record's raw bytes pins the switched byte to its offset, not just to its member.
    EXPECT_EQ(reinterpret_cast<std::uint8_t const*>(&fresh.settings())[c.offset], 1);
    EXPECT_EQ(fresh.saves, std::vector<std::string>{"settings"});
    EXPECT_EQ(fresh.effects().back(), 1);
    EXPECT_EQ(test::screenRow(shownMap(fresh.ctx()), 5).substr(15), "on   ");
    EXPECT_EQ(fresh.ctx().oamEntries[0], (OamEntry{56, 112, 88, 0, 0, 1, 0}));
    EXPECT_EQ(fresh.ctx().oamEntries[1], OamEntry{});
    Settings reloaded{};
    ASSERT_TRUE(loadSettings(fresh.store, reloaded));
    EXPECT_EQ(reloaded, on);

    fresh.step(0);
    std::size_t const sounds = fresh.effects().size();
    // Pressing right while the value is already on adds no save and no sound.
    fresh.press(in::kMenuRight);  // already on
    EXPECT_EQ(fresh.saves.size(), 1u);
    EXPECT_EQ(fresh.effects().size(), sounds);

    fresh.press(in::kMenuLeft);
    EXPECT_EQ(fresh.settings(), before);
    EXPECT_EQ(fresh.saves.size(), 2u);
    reloaded = Settings{};
    ASSERT_TRUE(loadSettings(fresh.store, reloaded));
    EXPECT_EQ(reloaded, before);
    fresh.press(in::kMenuLeft);  // already off
    EXPECT_EQ(fresh.saves.size(), 2u);
    // Two real changes give two combined apply-and-save calls. The two repeated presses add none.
    EXPECT_EQ(fresh.applyAndSaves, 2u);

    fresh.press(in::kBack);
    EXPECT_EQ(fresh.ctx().state, states::kSettingsPages);
    // Back returns to the settings pages with the menu cursor still on the item that was opened.
    EXPECT_EQ(fresh.ctx().settingsItem, c.item);
  }
}

// An on and an off in consecutive frames are two changes, so there are two saves, and the value
// ends off.
TEST_F(OptionScreens, TurningAudioOnAndOffInTwoFramesSavesTwiceAndLeavesItOff) {
  open(6);
  front.step(in::kMenuRight);
  front.step(in::kMenuLeft);
  EXPECT_EQ(front.applyAndSaves, 2u);
  EXPECT_EQ(front.settings().demoMusic, 0);
}

// Items 4, 6 and 8 open carousels holding a single option. Up and down keep index 0, make no sound
// and leave the title unchanged.
TEST_F(OptionScreens, TheCarouselsHaveOneOptionSoUpAndDownDoNothing) {
  for (std::uint8_t item : {4, 6, 8}) {
    test::SettingsFrontEnd fresh;
    fresh.reachTitle();
    fresh.openFromTitle();
    fresh.moveTo(item);
    fresh.press(in::kConfirm);
    auto const screenBefore = shownMap(fresh.ctx());
    std::size_t const sounds = fresh.effects().size();
    fresh.press(in::kMenuUp);
    fresh.press(in::kMenuDown);
    EXPECT_EQ(fresh.ctx().carouselIndex, 0);
    EXPECT_EQ(fresh.effects().size(), sounds) << "item " << int{item};
    EXPECT_EQ(test::screenRow(shownMap(fresh.ctx()), 2), test::screenRow(screenBefore, 2));
  }
}

// The switch row is redrawn from the live byte, so setting ghost outside the screen shows up on
// the next frame.
TEST_F(OptionScreens, TheScreensShowTheLiveByteChangedElsewhere) {
  front.settings().ghost = 1;
  open(4);
  EXPECT_EQ(test::screenRow(shownMap(ctx()), 5).substr(15), "on   ");
  front.settings().ghost = 0;
  front.step();
  EXPECT_EQ(test::screenRow(shownMap(ctx()), 5).substr(15), "off  ");
}

// With new modes on and two backs to the title, up and Start open the game type menu, where down
// reaches mode 0xC7.
TEST_F(OptionScreens, WithNewModesOnTheTitleOffersTheCTypeGame) {
  open(5);
  front.press(in::kMenuRight);
  front.press(in::kBack);
  front.press(in::kBack);
  ASSERT_EQ(ctx().state, states::kTitleMenu);
  front.press(in::kMenuUp);
  front.press(in::kStart);
  ASSERT_EQ(ctx().state, states::kGameTypeMenu);
  front.press(in::kMenuDown);
  EXPECT_EQ(ctx().mode, 0xC7);
}

}  // namespace
}  // namespace vastrel::systems
