// The display settings screen: fullscreen and the window scale changed with
// left and right, each change applied, saved into a real store and sounded
// once, and nothing when nothing changes.

#include "game/screens/display_settings_screen.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings_screens_bench.hpp"

namespace vastrel::systems {
namespace {

namespace in = input;
using Calls = std::vector<std::string>;
using Effects = std::vector<std::uint8_t>;

class DisplaySettingsScreen : public testing::Test {
 protected:
  void SetUp() override { openDisplaySettings(ctx()); }

  GameContext& ctx() { return bench.ctx(); }
  Settings& settings() { return bench.settings(); }

  test::SettingsScreensBench bench;
};

// The table covers both rows. Row 0 is fullscreen: right sets it to 1 and left sets it to 0. Row 1
// is the window scale: it steps by one and is held between 1 and 8. A starting scale out of that
// range is pulled back in, so 0 becomes 1 on either key, and 12 with right becomes 8.
TEST_F(DisplaySettingsScreen, LeftAndRightChangeTheRowsValueWithinItsRange) {
  struct Case {
    std::uint8_t row;
    std::uint8_t fullscreen;
    std::uint8_t scale;
    std::uint64_t key;
    std::uint8_t fullscreenAfter;
    std::uint8_t scaleAfter;
  };
  // Each case reads as row, fullscreen, scale, key, then the expected fullscreen and scale. For
  // example, {1, 0, 2, left, 0, 1} steps the scale from 2 down to the floor of 1. {1, 0, 1, left,
  // 0, 1} is already on that floor, so it counts as no change.
  const Case cases[] = {
      {0, 0, 4, in::kMenuRight, 1, 4},  {0, 1, 4, in::kMenuRight, 1, 4},
      {0, 1, 4, in::kMenuLeft, 0, 4},   {0, 0, 4, in::kMenuLeft, 0, 4},
      {1, 0, 4, in::kMenuLeft, 0, 3},   {1, 1, 4, in::kMenuRight, 1, 5},
      {1, 0, 1, in::kMenuLeft, 0, 1},   {1, 0, 2, in::kMenuLeft, 0, 1},
      {1, 0, 7, in::kMenuRight, 0, 8},  {1, 0, 8, in::kMenuRight, 0, 8},
      {1, 0, 0, in::kMenuLeft, 0, 1},   {1, 0, 0, in::kMenuRight, 0, 1},
      {1, 0, 12, in::kMenuRight, 0, 8},
  };
  for (Case const& c : cases) {
    settings().fullscreen = c.fullscreen;
    settings().windowScale = c.scale;
    ctx().displayRow = c.row;
    bench.forget();
    bench.press(c.key);

    // Starting from a default Settings means every field other than these two must still hold its
    // default after the press. A press that touched any other byte would fail the comparison.
    Settings expected = Settings{};
    expected.fullscreen = c.fullscreenAfter;
    expected.windowScale = c.scaleAfter;
    EXPECT_EQ(settings(), expected) << "row " << int{c.row} << " scale " << int{c.scale};
    // A case counts as changed only when an expected value differs from its start. A scale pulled
    // from 0 up to 1 therefore counts as a change and must apply, save and sound like any other.
    const bool changed = c.fullscreen != c.fullscreenAfter || c.scale != c.scaleAfter;
    // The vector comparison also fixes the order: the display is applied before the record is
    // saved.
    const Calls calls = changed ? Calls{"apply display", "save settings"} : Calls{};
    ASSERT_EQ(bench.calls, calls) << "row " << int{c.row} << " scale " << int{c.scale};
    // A change gives exactly one effect, with id 1, and an unchanged press gives none.
    EXPECT_EQ(bench.effects(), changed ? Effects{1} : Effects{});
    if (changed) {
      // The display callback receives the whole new record, not just the changed field.
      EXPECT_EQ(bench.appliedDisplay.back(), expected);
    }
    // Left and right never move the cursor between the two rows.
    EXPECT_EQ(ctx().displayRow, c.row);
  }
}

// Right turns fullscreen on from row 0, down moves to the scale row, and three rights raise the
// starting scale to 7. Reading the store back shows every one of these changes reached it.
TEST_F(DisplaySettingsScreen, EveryChangeIsSavedAndReloads) {
  bench.press(in::kMenuRight);
  bench.press(in::kMenuDown);
  for (int i = 0; i < 3; ++i) bench.press(in::kMenuRight);
  Settings reloaded;
  // Loading into a fresh record keeps the in-memory settings out of the check; ASSERT stops here
  // if the store cannot be read.
  ASSERT_TRUE(loadSettings(bench.store, reloaded));
  EXPECT_EQ(reloaded.fullscreen, 1);
  EXPECT_EQ(reloaded.windowScale, 7);
  EXPECT_EQ(reloaded, settings());
}

// There are only two rows, and they do not wrap: up on row 0 and down on row 1 stay put. With up
// and down pressed together, up is handled and down is dropped. Confirm, Start, A, B and Select
// neither move the cursor nor leave the screen.
TEST_F(DisplaySettingsScreen, UpAndDownMoveBetweenTheTwoRows) {
  struct Case {
    std::uint8_t row;
    std::uint64_t key;
    std::uint8_t rowAfter;
  };
  const Case cases[] = {{0, in::kMenuUp, 0},
                        {0, in::kMenuDown, 1},
                        {1, in::kMenuDown, 1},
                        {1, in::kMenuUp, 0},
                        {1, in::kMenuUp | in::kMenuDown, 0},  // up wins
                        {0, in::kMenuUp | in::kMenuDown, 0},  // and does nothing
                        {0, in::kConfirm, 0},
                        {1, in::kStart, 1},
                        {0, in::kA | in::kB | in::kSelect, 0}};
  for (Case const& c : cases) {
    ctx().displayRow = c.row;
    bench.forget();
    bench.press(c.key);
    EXPECT_EQ(ctx().displayRow, c.rowAfter) << "row " << int{c.row} << " keys " << c.key;
    // A sound plays only when the row actually moved.
    EXPECT_EQ(bench.effects(), c.row != c.rowAfter ? Effects{1} : Effects{});
    EXPECT_EQ(ctx().state, states::kDisplaySettings);
    // Moving between rows never applies or saves anything.
    EXPECT_TRUE(bench.calls.empty());
  }
}

// With left and back pressed together on the scale row, left is handled and back is not. The
// screen stays, and the starting scale of 4 drops by one to 3.
TEST_F(DisplaySettingsScreen, LeftWinsOverBackPressedWithIt) {
  ctx().displayRow = 1;
  bench.press(in::kMenuLeft | in::kBack);
  EXPECT_EQ(ctx().state, states::kDisplaySettings);
  EXPECT_EQ(settings().windowScale, 3);
}

// Back returns to the settings pages with effect 2 and no apply or save. Opening the screen again
// resets the row to 0, shows the cursor and restarts the 16-frame countdown.
TEST_F(DisplaySettingsScreen, BackReturnsToTheSettingsPageAndReentryStartsOnTheFirstRow) {
  ctx().displayRow = 1;
  bench.forget();
  bench.press(in::kBack);
  EXPECT_EQ(ctx().state, states::kSettingsPages);
  EXPECT_EQ(bench.effects(), Effects{2});
  EXPECT_TRUE(bench.calls.empty());
  openDisplaySettings(ctx());
  EXPECT_EQ(ctx().displayRow, 0);
  EXPECT_EQ(ctx().cursorBlink, 1);
  EXPECT_EQ(ctx().delayTimer, 16);
}

TEST_F(DisplaySettingsScreen, TheCursorBlinksEverySixteenFramesWhateverIsPressed) {
  std::vector<int> blink;
  for (int frame = 0; frame < 40; ++frame) {
    // Down on frame 20 and right on frame 30 are pressed inside the blink cycle to show that input
    // does not restart it.
    bench.step(frame == 20 ? in::kMenuDown : frame == 30 ? in::kMenuRight : 0);
    blink.push_back(ctx().cursorBlink);
  }
  // Shown for the 16 frames of the countdown, then hidden for 16.
  for (int frame = 0; frame < 40; ++frame) {
    // Frames 0 to 15 show the cursor, 16 to 31 hide it, and 32 to 39 show it again.
    EXPECT_EQ(blink[frame], frame < 16 || frame >= 32 ? 1 : 0) << "frame " << frame;
  }
}

// With no settings record wired in, the cursor still moves and back still leaves. Left and right
// make no calls and leave the settings at their defaults.
TEST(DisplaySettingsScreenWithoutSettings, TheCursorMovesAndBackWorksButNothingChanges) {
  test::SettingsScreensBench bench;
  GameStateDispatcher& dispatcher = bench.game.dispatcher();
  SettingsWiring wiring = bench.settingsWiring();
  // The pointer is cleared before the screen is installed, so the handlers run without any record
  // to change.
  wiring.settings = nullptr;
  installDisplaySettingsScreen(dispatcher, wiring);
  openDisplaySettings(bench.ctx());
  bench.press(in::kMenuDown);
  EXPECT_EQ(bench.ctx().displayRow, 1);
  bench.press(in::kMenuLeft);
  bench.press(in::kMenuRight);
  EXPECT_TRUE(bench.calls.empty());
  EXPECT_EQ(bench.settings(), Settings{});
  bench.press(in::kBack);
  EXPECT_EQ(bench.ctx().state, states::kSettingsPages);
}

}  // namespace
}  // namespace vastrel::systems
