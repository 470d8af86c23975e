// The controls screen with a scripted capture: moving between the rows and
// columns, what each kind of captured press does in each column, the wait
// for release, and restoring the defaults after the question.

#include "game/screens/controls_screen.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "settings_screens_bench.hpp"

namespace vastrel::systems {
namespace {

namespace in = input;
using test::capturedKey;
using test::capturedMouseButton;
using test::capturedPadCode;
using travune::PadFamily;
using Calls = std::vector<std::string>;
using Effects = std::vector<std::uint8_t>;

// The key code that the screen treats as cancel in either column.
constexpr std::int32_t kEscape = 41;

class ControlsScreen : public testing::Test {
 protected:
  void SetUp() override { openControlsScreen(ctx()); }

  GameContext& ctx() { return bench.ctx(); }
  Controls& controls() { return bench.controls; }

  // Sets the cursor directly, with no menu input and no sound.
  void moveTo(std::uint8_t row, std::uint8_t column) {
    ctx().controlsRow = row;
    ctx().controlsColumn = column;
  }

  // Confirm on the cursor's row starts a capture; the press is then taken
  // and the screen polls it, with the confirm key already released.
  void capture(travune::CapturedBinding const& pressed) {
    bench.step(in::kConfirm);
    ASSERT_EQ(ctx().controlsCapturing, 1);
    bench.captured = pressed;
    bench.step(0);
  }

  test::SettingsScreensBench bench;
};

TEST_F(ControlsScreen, TheCursorMovesOverEightActionsTwoColumnsAndRestoreDefaults) {
  struct Case {
    std::uint8_t row;
    std::uint8_t column;
    std::uint64_t key;
    std::uint8_t rowAfter;
    std::uint8_t columnAfter;
  };
  // Rows 0 to 7 have a key column 0 and a pad column 1; row 8, restore defaults, ignores left and
  // right and keeps whichever column it had. Rows stop at 0 and 8, and only a move plays sound
  // effect 1.
  const Case cases[] = {
      {0, 0, in::kMenuUp, 0, 0},
      {0, 0, in::kMenuDown, 1, 0},
      {7, 1, in::kMenuDown, 8, 1},
      {8, 1, in::kMenuDown, 8, 1},
      {8, 0, in::kMenuUp, 7, 0},
      {3, 0, in::kMenuRight, 3, 1},
      {3, 1, in::kMenuRight, 3, 1},
      {3, 1, in::kMenuLeft, 3, 0},
      {3, 0, in::kMenuLeft, 3, 0},
      {8, 0, in::kMenuRight, 8, 0},
      {8, 1, in::kMenuLeft, 8, 1},
      // Only the first key of the table acts, even when it does nothing.
      {0, 0, in::kMenuUp | in::kMenuDown, 0, 0},
      {2, 0, in::kMenuRight | in::kConfirm, 2, 1},
      {0, 0, in::kMenuUp | in::kBack, 0, 0},
  };
  for (Case const& c : cases) {
    moveTo(c.row, c.column);
    // Cleared after positioning, so the checks see only what this press produced.
    bench.forget();
    bench.press(c.key);
    EXPECT_EQ(ctx().controlsRow, c.rowAfter) << "from row " << int{c.row} << " keys " << c.key;
    EXPECT_EQ(ctx().controlsColumn, c.columnAfter) << "from row " << int{c.row};
    const bool moved = c.row != c.rowAfter || c.column != c.columnAfter;
    EXPECT_EQ(bench.effects(), moved ? Effects{1} : Effects{}) << "from row " << int{c.row};
    EXPECT_EQ(ctx().controlsCapturing, 0);
    // No key here starts a capture or leaves the screen, Back included when it comes after Up.
    EXPECT_EQ(ctx().state, states::kControlsScreen);
    EXPECT_TRUE(bench.calls.empty());
  }
}

TEST_F(ControlsScreen, ACapturedPressBindsCancelsOrWaitsForAnother) {
  enum class Outcome { bound, cancelled, waiting };
  struct Case {
    const char* what;
    std::uint8_t row;
    std::uint8_t column;
    travune::CapturedBinding pressed;
    Outcome outcome;
    Controls after;  // when bound
  };
  // Builds the defaults changed only at the listed actions; each binding is {scancode, padCode}.
  auto with = [](std::initializer_list<std::pair<std::size_t, ControlBinding>> changes) {
    Controls c = defaultControls;
    for (auto const& [action, binding] : changes) c.bindings[action] = binding;
    return c;
  };
  // A captured key already held by another action swaps with it: row 0 taking 29 from action 5
  // hands it 82. As the expected values show, binding a pad code turns actions 4 and 5 into
  // position codes, 0 and 1, crossed on Nintendo pads; in the start cases action 6 takes code 0
  // and the action holding it gets 18.
  const std::vector<Case> cases{
      {"a new key", 4, 0, capturedKey(14), Outcome::bound, with({{4, {14, 4}}})},
      {"the key of b, swapped", 0, 0, capturedKey(29), Outcome::bound,
       with({{0, {29, 8}}, {5, {82, 5}}})},
      {"the action's own key", 1, 0, capturedKey(81), Outcome::bound, defaultControls},
      {"a pad button on a standard pad, start", 6, 1, capturedPadCode(0, PadFamily::standard),
       Outcome::bound, with({{4, {27, 18}}, {5, {29, 1}}, {6, {40, 0}}})},
      {"the same on an Xbox pad", 6, 1, capturedPadCode(0, PadFamily::xbox), Outcome::bound,
       with({{4, {27, 18}}, {5, {29, 1}}, {6, {40, 0}}})},
      {"the same on a PlayStation pad", 6, 1, capturedPadCode(0, PadFamily::playStation),
       Outcome::bound, with({{4, {27, 18}}, {5, {29, 1}}, {6, {40, 0}}})},
      {"the same on a pad of no known family", 6, 1, capturedPadCode(0, PadFamily::other),
       Outcome::bound, with({{4, {27, 18}}, {5, {29, 1}}, {6, {40, 0}}})},
      {"the same on a Nintendo pad", 6, 1, capturedPadCode(0, PadFamily::nintendo), Outcome::bound,
       with({{4, {27, 1}}, {5, {29, 18}}, {6, {40, 0}}})},
      // Binding a pad code turns the labelled face buttons into positions.
      {"a trigger", 2, 1, capturedPadCode(14, PadFamily::xbox), Outcome::bound,
       with({{2, {80, 14}}, {4, {27, 0}}, {5, {29, 1}}})},
      {"Escape in the key column", 3, 0, capturedKey(kEscape), Outcome::cancelled, {}},
      {"Escape in the pad column", 3, 1, capturedKey(kEscape), Outcome::cancelled, {}},
      {"a key in the pad column", 3, 1, capturedKey(14), Outcome::waiting, {}},
      {"a pad button in the key column",
       3,
       0,
       capturedPadCode(2, PadFamily::xbox),
       Outcome::waiting,
       {}},
      {"a mouse button in the key column", 3, 0, capturedMouseButton(0), Outcome::waiting, {}},
      {"a mouse button in the pad column", 3, 1, capturedMouseButton(1), Outcome::waiting, {}},
      {"a labelled code, which is refused",
       3,
       1,
       capturedPadCode(5, PadFamily::xbox),
       Outcome::waiting,
       {}},
  };
  // Each case starts from the defaults on a freshly opened screen.
  for (Case const& c : cases) {
    controls() = defaultControls;
    openControlsScreen(ctx());
    moveTo(c.row, c.column);
    bench.forget();
    capture(c.pressed);

    switch (c.outcome) {
      case Outcome::bound:
        EXPECT_EQ(controls(), c.after) << c.what;
        // A bound press leads to begin capture, apply and save calls in that order, with the
        // applied record equal to the stored one, then effect 1 and a release wait.
        ASSERT_EQ(bench.calls, (Calls{"begin capture", "apply controls", "save controls"}))
            << c.what;
        EXPECT_EQ(bench.appliedControls.back(), c.after) << c.what;
        EXPECT_EQ(bench.effects(), Effects{1}) << c.what;
        EXPECT_EQ(ctx().controlsCapturing, 0) << c.what;
        EXPECT_EQ(ctx().controlsAwaitRelease, 1) << c.what;
        break;
      case Outcome::cancelled:
        EXPECT_EQ(controls(), defaultControls) << c.what;
        EXPECT_EQ(bench.calls, Calls{"begin capture"}) << c.what;
        EXPECT_EQ(bench.effects(), Effects{}) << c.what;
        EXPECT_EQ(ctx().controlsCapturing, 0) << c.what;
        EXPECT_EQ(ctx().controlsAwaitRelease, 1) << c.what;
        break;
      case Outcome::waiting:
        EXPECT_EQ(controls(), defaultControls) << c.what;
        // A press of the wrong kind for the column, or a refused code, is dropped, and the capture
        // begins again on the same cell.
        EXPECT_EQ(bench.calls, (Calls{"begin capture", "begin capture"}))
            << c.what << ": the capture starts again";
        EXPECT_EQ(bench.effects(), Effects{}) << c.what;
        EXPECT_EQ(ctx().controlsCapturing, 1) << c.what;
        EXPECT_EQ(ctx().controlsRow, c.row) << c.what;
        EXPECT_EQ(ctx().controlsColumn, c.column) << c.what;
        break;
    }
  }
}

TEST_F(ControlsScreen, WhileCapturingNothingButThePressCounts) {
  moveTo(2, 0);
  bench.step(in::kStart);  // Start starts a capture too
  ASSERT_EQ(ctx().controlsCapturing, 1);
  bench.forget();
  for (std::uint64_t key : {in::kMenuDown, in::kBack, in::kMenuRight, in::kConfirm}) {
    bench.press(key);
  }
  EXPECT_EQ(ctx().controlsRow, 2);
  EXPECT_EQ(ctx().controlsColumn, 0);
  EXPECT_EQ(ctx().state, states::kControlsScreen);
  EXPECT_TRUE(bench.calls.empty()) << "no press yet: the capture is only polled";
  EXPECT_EQ(bench.effects(), Effects{});
  // Only a press that the capture reports ends it, on the next step.
  bench.captured = capturedKey(20);
  bench.step();
  EXPECT_EQ(controls().bindings[2].scancode, 20);
}

TEST_F(ControlsScreen, TheBoundKeyActsOnlyAfterEverythingIsReleased) {
  moveTo(0, 0);
  // Confirm on row 0, then the capture reports key 26 on the same step that holds up.
  bench.step(in::kConfirm);
  bench.captured = capturedKey(26);
  // The key just bound to up is held: the release wait keeps it from acting.
  bench.step(in::kMenuUp);
  ASSERT_EQ(controls().bindings[0].scancode, 26);
  ASSERT_EQ(ctx().controlsAwaitRelease, 1);
  // Any held input, even a conflicting pair, keeps the wait; only a step with nothing held clears
  // it.
  for (int i = 0; i < 5; ++i) bench.step(in::kMenuUp | in::kMenuDown);
  EXPECT_EQ(ctx().controlsAwaitRelease, 1);
  EXPECT_EQ(ctx().controlsRow, 0);
  bench.step(0);
  EXPECT_EQ(ctx().controlsAwaitRelease, 0);
  bench.press(in::kMenuDown);
  EXPECT_EQ(ctx().controlsRow, 1);
}

TEST_F(ControlsScreen, RestoreDefaultsAsksOnlyWhenSomethingDiffers) {
  moveTo(8, 0);
  bench.forget();
  bench.press(in::kConfirm);
  EXPECT_EQ(ctx().controlsQuestion, 0) << "the defaults are in place: nothing to ask";
  EXPECT_EQ(bench.effects(), Effects{});

  // One changed binding is enough. Start opens the question too, with answer 0 (no) chosen, the
  // cursor blink reset to 1 and effect 2.
  controls().bindings[3] = {7, 2};
  ctx().cursorBlink = 0;
  bench.press(in::kStart);
  EXPECT_EQ(ctx().controlsQuestion, 1);
  EXPECT_EQ(ctx().controlsAnswer, 0);
  EXPECT_EQ(ctx().cursorBlink, 1);
  EXPECT_EQ(bench.effects(), Effects{2});
}

TEST_F(ControlsScreen, YesRestoresAllSixteenCodesAppliesAndSavesThem) {
  Controls changed = defaultControls;
  for (std::size_t action = 0; action < kControlActionCount; ++action) {
    changed.bindings[action] = {static_cast<std::int32_t>(100 + action),
                                static_cast<std::uint8_t>(20 + action)};
  }
  controls() = changed;
  moveTo(8, 0);
  bench.press(in::kConfirm);
  bench.forget();
  // Right picks yes (answer 1) once; the second right has nowhere to go, so effect 1 sounds only
  // for the first.
  bench.press(in::kMenuRight);
  EXPECT_EQ(ctx().controlsAnswer, 1);
  bench.press(in::kMenuRight);
  EXPECT_EQ(ctx().controlsAnswer, 1);
  EXPECT_EQ(bench.effects(), Effects{1});
  // Confirming yes restores every binding, applies then saves, closes the question and waits for
  // release; effect 2 joins the earlier 1.
  bench.step(in::kConfirm);
  EXPECT_EQ(controls(), defaultControls);
  EXPECT_EQ(bench.calls, (Calls{"apply controls", "save controls"}));
  EXPECT_EQ(ctx().controlsQuestion, 0);
  EXPECT_EQ(ctx().controlsAnswer, 0);
  EXPECT_EQ(ctx().controlsAwaitRelease, 1);
  EXPECT_EQ(bench.effects(), (Effects{1, 2}));
  bench.step(in::kConfirm);
  EXPECT_EQ(ctx().controlsQuestion, 0) << "the held confirm does not ask again";
  Controls reloaded;
  ASSERT_TRUE(loadControls(bench.store, reloaded));
  EXPECT_EQ(reloaded, defaultControls);
}

TEST_F(ControlsScreen, NoOrBackOnlyCloseTheQuestion) {
  controls().bindings[0].scancode = 5;
  Controls const changed = controls();
  // Confirm and Start close on no; Back closes from yes as well, without restoring. Each plays
  // effect 2 and sets no release wait.
  for (std::uint64_t key : {in::kConfirm, in::kStart, in::kBack}) {
    moveTo(8, 0);
    bench.press(in::kConfirm);
    ASSERT_EQ(ctx().controlsQuestion, 1);
    bench.press(in::kMenuRight);
    if (key != in::kBack) bench.press(in::kMenuLeft);  // back to "no"
    bench.forget();
    bench.press(key);
    EXPECT_EQ(ctx().controlsQuestion, 0);
    EXPECT_EQ(controls(), changed);
    EXPECT_TRUE(bench.calls.empty());
    EXPECT_EQ(bench.effects(), Effects{2});
    EXPECT_EQ(ctx().controlsAwaitRelease, 0);
    EXPECT_EQ(ctx().state, states::kControlsScreen);
  }
}

TEST_F(ControlsScreen, BindingsAreSavedAndReloadEqual) {
  moveTo(4, 0);
  // Each bound capture saves, so the record reloaded after two bindings matches the live controls.
  capture(capturedKey(13));
  // The empty step lets the release wait end before the next capture.
  bench.step();
  moveTo(6, 1);
  capture(capturedPadCode(3, PadFamily::nintendo));
  Controls reloaded;
  ASSERT_TRUE(loadControls(bench.store, reloaded));
  EXPECT_EQ(reloaded, controls());
  EXPECT_EQ(reloaded.bindings[4].scancode, 13);
  EXPECT_EQ(reloaded.bindings[6].padCode, 3);
}

TEST_F(ControlsScreen, BackReturnsToTheSettingsPage) {
  moveTo(5, 1);
  bench.forget();
  bench.press(in::kBack);
  EXPECT_EQ(ctx().state, states::kSettingsPages);
  EXPECT_EQ(bench.effects(), Effects{2});
}

TEST(ControlsScreenWithoutControls, ACaptureEndsAsIfCancelledAndNothingIsAsked) {
  test::SettingsScreensBench bench;
  ControlsWiring wiring = bench.controlsWiring();
  // With no controls record, a captured press is handled like a cancel, and the restore row
  // neither asks nor sounds.
  wiring.controls = nullptr;
  installControlsScreen(bench.game.dispatcher(), bench.settingsWiring(), wiring);
  openControlsScreen(bench.ctx());
  bench.step(in::kConfirm);
  bench.captured = test::capturedKey(14);
  bench.step();
  EXPECT_EQ(bench.ctx().controlsCapturing, 0);
  EXPECT_EQ(bench.ctx().controlsAwaitRelease, 1);
  EXPECT_EQ(bench.calls, Calls{"begin capture"});
  bench.step();
  bench.ctx().controlsRow = 8;
  bench.press(in::kConfirm);
  EXPECT_EQ(bench.ctx().controlsQuestion, 0);
  EXPECT_EQ(bench.effects(), Effects{});
}

TEST(ControlsScreenWithoutCallbacks, TheRecordStillChangesAndNothingIsCalled) {
  test::SettingsScreensBench bench;
  // The wiring gives only the record and none of the callbacks.
  ControlsWiring wiring;
  wiring.controls = &bench.controls;
  installControlsScreen(bench.game.dispatcher(), SettingsWiring{}, wiring);
  openControlsScreen(bench.ctx());
  bench.step(in::kConfirm);
  EXPECT_EQ(bench.ctx().controlsCapturing, 1);
  // Without a result callback nothing ever reports a press, so the capture stays open and the
  // record keeps its defaults.
  bench.step();
  EXPECT_EQ(bench.ctx().controlsCapturing, 1) << "without a result callback it keeps waiting";
  EXPECT_EQ(bench.controls, defaultControls);
}

}  // namespace
}  // namespace vastrel::systems
