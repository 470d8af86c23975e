// The palette settings screen: one step at a time through the built-in
// palettes and then the used custom slots, repeating while held, each step
// shown, saved into a real store and sounded; up and down to the rotation
// screen and the palette editor.

#include "game/screens/palette_settings_screen.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/palette_model.hpp"
#include "settings_screens_bench.hpp"

namespace vastrel::systems {
namespace {

namespace in = input;
using render::ShadeRamp;
using Calls = std::vector<std::string>;
using Effects = std::vector<std::uint8_t>;

// A ramp of its own for each slot, its flag set so a copy must keep it.
ShadeRamp slotRamp(std::uint8_t slot) {
  // The first colour grows with the slot, 0x300000 for slot 3 and 0x700000 for slot 7, so slots 3,
  // 7 and 9 each get different colours, and a ramp can be matched back to one of them by its
  // colours alone.
  return render::opaqueShadeRamp(0x100000u * slot, 0x203040, 0x506070, 0x8090A0, 1);
}

// A ramp that is in no slot.
constexpr ShadeRamp kLooseRamp = render::opaqueShadeRamp(0x010101, 0x020202, 0x030303, 0x040404, 0);

// Each test starts on the palette settings screen. The helpers write into the bench's own settings
// and palette record, which the screen's wiring reads and saves.
class PaletteSettingsScreen : public testing::Test {
 protected:
  void SetUp() override { openPaletteSettings(ctx()); }

  GameContext& ctx() { return bench.ctx(); }
  Settings& settings() { return bench.settings(); }
  CustomPalettes& palettes() { return bench.palettes; }

  // Slot numbers count from 1 and are stored at index slot - 1. The first field set to 1 marks the
  // slot as used, and the slot holds its own ramp.
  void useSlots(std::initializer_list<std::uint8_t> slots) {
    for (std::uint8_t slot : slots) palettes().slots[slot - 1] = {1, slotRamp(slot)};
  }
  // Clearing customPalette makes paletteIndex the choice.
  void chooseBuiltin(std::uint8_t index) {
    settings().paletteIndex = index;
    settings().customPalette = 0;
  }
  // Only the working ramp is set. Which slot is chosen is then read back by finding a used slot
  // with the same colours, so a ramp that is in no slot leaves no valid choice.
  void chooseSlot(std::uint8_t slot) {
    settings().customPalette = 1;
    palettes().working = slotRamp(slot);
  }
  PaletteChoice choice() { return currentPaletteChoice(settings(), &palettes()); }

  test::SettingsScreensBench bench;
};

// Built-in palettes run from 0 to 79. After 79 come the used slots in rising order. Moving left
// from the first used slot goes back to 79, and the ends of the range block the step.
TEST_F(PaletteSettingsScreen, OneStepLeftOrRight) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> usedSlots;
    int from;  // a built-in index, or -slot for a custom slot, or 1000 for no valid choice
    std::uint64_t key;
    int to;  // the same, after the step
    Calls calls;
  };
  // Each log lists every call the wiring makes, in order. Going from built-in 79 to a slot saves
  // the palettes first and the settings second.
  const Calls settingsSaved{"apply display", "save settings"};
  const Calls palettesSaved{"apply ramp", "save palettes"};
  const Calls both{"apply ramp", "save palettes", "apply display", "save settings"};
  const std::vector<Case> cases{
      {"built-in 0 to the left", {}, 0, in::kMenuLeft, 0, {}},
      {"built-in 0 to the right", {}, 0, in::kMenuRight, 1, settingsSaved},
      {"built-in 41 to the left", {3}, 41, in::kMenuLeft, 40, settingsSaved},
      {"built-in 79 with no slot used", {}, 79, in::kMenuRight, 79, {}},
      {"built-in 79 to the first used slot", {3, 7}, 79, in::kMenuRight, -3, both},
      {"slot 3 to slot 7", {3, 7, 50}, -3, in::kMenuRight, -7, palettesSaved},
      {"slot 50 to slot 7", {3, 7, 50}, -50, in::kMenuLeft, -7, palettesSaved},
      {"the last used slot to the right", {3, 7}, -7, in::kMenuRight, -7, {}},
      {"the first used slot to the left", {3, 7}, -3, in::kMenuLeft, 79, settingsSaved},
      {"no valid choice to the right", {9, 12}, 1000, in::kMenuRight, -9, palettesSaved},
      {"no valid choice to the left", {9, 12}, 1000, in::kMenuLeft, 79, settingsSaved},
      {"no valid choice and no slot, right", {}, 1000, in::kMenuRight, 1000, {}},
  };
  for (Case const& c : cases) {
    // Every case starts from an empty palette record and default settings, so nothing is left over
    // from the case before.
    bench.palettes = CustomPalettes{};
    useSlots({});
    for (std::uint8_t slot : c.usedSlots) useSlots({slot});
    settings() = Settings{};
    if (c.from == 1000) {
      // A custom choice whose working ramp matches no slot: pressing right goes to the lowest used
      // slot, pressing left goes to built-in 79.
      settings().customPalette = 1;
      palettes().working = kLooseRamp;
    } else if (c.from < 0) {
      settings().paletteIndex = 79;  // where built-in 79 to the first slot leaves it
      chooseSlot(static_cast<std::uint8_t>(-c.from));
    } else {
      chooseBuiltin(static_cast<std::uint8_t>(c.from));
    }
    // These copies let the test check which fields the step left alone.
    Settings const before = settings();
    ShadeRamp const workingBefore = palettes().working;
    bench.forget();
    bench.press(c.key);

    // The logged calls must match exactly. A step that changes the choice plays one sound (1). A
    // blocked step plays none and saves nothing.
    ASSERT_EQ(bench.calls, c.calls) << c.what;
    EXPECT_EQ(bench.effects(), c.calls.empty() ? Effects{} : Effects{1}) << c.what;
    if (c.to == 1000) {
      EXPECT_FALSE(choice().valid()) << c.what;
    } else if (c.to < 0) {
      auto const slot = static_cast<std::uint8_t>(-c.to);
      EXPECT_EQ(choice(), PaletteChoice::custom(slot)) << c.what;
      EXPECT_EQ(palettes().working, slotRamp(slot)) << c.what << ": all 17 bytes";
      // Moving to a slot leaves paletteIndex as it was, so moving back left returns to 79.
      EXPECT_EQ(settings().paletteIndex, before.paletteIndex) << c.what;
      // A step that stays on the same slot applies no ramp, so there is no applied ramp to check.
      if (c.from != c.to) {
        EXPECT_EQ(bench.appliedRamps.back(), slotRamp(slot)) << c.what;
      }
    } else {
      EXPECT_EQ(choice(), PaletteChoice::builtin(static_cast<std::uint8_t>(c.to))) << c.what;
      // A step between built-ins leaves the working ramp untouched.
      EXPECT_EQ(palettes().working, workingBefore) << c.what << ": the working ramp stays";
    }
  }
}

TEST_F(PaletteSettingsScreen, TheChoiceIsSavedAndReloads) {
  useSlots({5, 20});
  chooseBuiltin(78);
  // From 78, three presses go to 79, then slot 5, then slot 20. Each step is saved to the store as
  // it happens.
  for (int i = 0; i < 3; ++i) bench.press(in::kMenuRight);  // 79, slot 5, slot 20
  Settings reloadedSettings;
  CustomPalettes reloadedPalettes;
  ASSERT_TRUE(loadSettings(bench.store, reloadedSettings));
  ASSERT_TRUE(loadPalettes(bench.store, reloadedPalettes));
  EXPECT_EQ(reloadedSettings, settings());
  EXPECT_EQ(reloadedPalettes.working.colours, slotRamp(20).colours);
  EXPECT_EQ(currentPaletteChoice(reloadedSettings, &reloadedPalettes), PaletteChoice::custom(20));
  // Back to the built-in palettes: only the settings change.
  bench.forget();
  bench.press(in::kMenuLeft);
  bench.press(in::kMenuLeft);
  // From slot 20, the first left press goes to slot 5 and only saves the palettes. The second goes
  // to 79 and only saves the settings.
  EXPECT_EQ(bench.calls, (Calls{"apply ramp", "save palettes", "apply display", "save settings"}));
  ASSERT_TRUE(loadSettings(bench.store, reloadedSettings));
  // With customPalette cleared, the choice can be read without any palette record.
  EXPECT_EQ(currentPaletteChoice(reloadedSettings, nullptr), PaletteChoice::builtin(79));
}

TEST_F(PaletteSettingsScreen, AHeldKeyStepsOnThePressThenAfter23FramesThenEvery9) {
  chooseBuiltin(10);
  std::vector<int> stepsAt;
  for (int frame = 0; frame < 60; ++frame) {
    std::uint8_t const before = settings().paletteIndex;
    // Holding right for 60 frames steps on frame 0, then on 23, then every 9 frames: 32, 41, 50
    // and 59. That is six steps, so index 10 ends at 16, with one sound for each step.
    bench.step(in::kMenuRight);
    if (settings().paletteIndex != before) stepsAt.push_back(frame);
  }
  EXPECT_EQ(stepsAt, (std::vector<int>{0, 23, 32, 41, 50, 59}));
  EXPECT_EQ(settings().paletteIndex, 16);
  EXPECT_EQ(bench.effects(), Effects(6, 1));
}

TEST_F(PaletteSettingsScreen, TwoSlotsWithTheSameColoursDoNotTrapTheChoice) {
  // Slot 7 holds slot 3's ramp, as the palette editor can leave it.
  useSlots({3, 7, 9});
  // Slot 7 now holds slot 3's colours. Reading the choice back from the colours would therefore
  // give slot 3, so a step to slot 7 would seem not to move.
  palettes().slots[7 - 1].ramp = slotRamp(3);
  chooseSlot(3);
  bench.press(in::kMenuRight);
  EXPECT_EQ(choice(), PaletteChoice::custom(9)) << "slot 7 would name slot 3 again";
  EXPECT_EQ(palettes().working, slotRamp(9));
  bench.press(in::kMenuRight);
  EXPECT_EQ(choice(), PaletteChoice::custom(9)) << "nothing after slot 9";
  // Moving left from slot 9 also skips slot 7 and lands on slot 3.
  bench.press(in::kMenuLeft);
  EXPECT_EQ(choice(), PaletteChoice::custom(3));
  bench.press(in::kMenuLeft);
  EXPECT_EQ(choice(), PaletteChoice::builtin(79));
}

TEST_F(PaletteSettingsScreen, BackWaitsUntilLeftAndRightAreReleased) {
  chooseBuiltin(30);
  bench.step(in::kMenuRight);
  // While right is held, Back is ignored. Only after a frame with no keys does Back go back to the
  // settings pages. The sounds are 1 for the step and 2 for leaving.
  bench.step(in::kMenuRight | in::kBack);
  bench.step(in::kMenuRight | in::kBack);
  EXPECT_EQ(ctx().state, states::kPaletteSettings);
  bench.step(0);
  bench.step(in::kBack);
  EXPECT_EQ(ctx().state, states::kSettingsPages);
  EXPECT_EQ(bench.effects(), (Effects{1, 2}));
}

TEST_F(PaletteSettingsScreen, UpOpensTheRotationScreenDownThePaletteEditor) {
  useSlots({2, 6});
  chooseSlot(6);
  // Whatever these fields held before, the up step must leave row 1 and both preview fields at 0.
  ctx().rotationScreen = {0, 1, 7};
  bench.forget();
  bench.step(in::kMenuUp);
  EXPECT_EQ(ctx().state, states::kRotationScreen);
  EXPECT_EQ(ctx().rotationScreen.row, 1);
  EXPECT_EQ(ctx().rotationScreen.preview, 0);
  EXPECT_EQ(ctx().rotationScreen.previewLevel, 0);
  EXPECT_EQ(ctx().cursorBlink, 1);

  // Up has left this screen, so it is opened again before trying down.
  openPaletteSettings(ctx());
  ctx().paletteEditor.row = 5;
  ctx().paletteEditor.question = 2;
  bench.step(in::kMenuDown);
  EXPECT_EQ(ctx().state, states::kPaletteEditor);
  // Row and question go back to a fresh editor's values, and the editor shows the slot found by
  // matching colours. Moving up or down only plays sound 2 and makes no calls through the wiring.
  PaletteEditorState expected;
  expected.slot = 6;  // the slot that holds the working palette
  EXPECT_EQ(ctx().paletteEditor.row, expected.row);
  EXPECT_EQ(ctx().paletteEditor.question, expected.question);
  EXPECT_EQ(ctx().paletteEditor.slot, 6);
  EXPECT_EQ(bench.effects(), (Effects{2, 2}));
  EXPECT_TRUE(bench.calls.empty());

  // Up and down pressed together: up wins.
  openPaletteSettings(ctx());
  bench.step(in::kMenuUp | in::kMenuDown);
  EXPECT_EQ(ctx().state, states::kRotationScreen);
}

TEST_F(PaletteSettingsScreen, ThePaletteEditorShowsSlotOneWhenNoSlotHoldsTheWorkingPalette) {
  palettes().working = kLooseRamp;
  // The stale slot 40 is replaced with 1, because the loose ramp matches no slot.
  ctx().paletteEditor.slot = 40;
  bench.step(in::kMenuDown);
  EXPECT_EQ(ctx().paletteEditor.slot, 1);
}

TEST_F(PaletteSettingsScreen, EnteringClearsTheAutoRepeat) {
  // These fields are dirtied first so that opening the screen visibly resets them: auto-repeat
  // cleared, the cursor shown, the blink delay set to 16.
  ctx().shiftRepeat = 5;
  ctx().cursorBlink = 0;
  openPaletteSettings(ctx());
  EXPECT_EQ(ctx().shiftRepeat, 0);
  EXPECT_EQ(ctx().cursorBlink, 1);
  EXPECT_EQ(ctx().delayTimer, 16);
  EXPECT_EQ(ctx().state, states::kPaletteSettings);
}

// With both record pointers cleared, stepping starts from the default settings. Nothing can be
// saved, so no calls are logged, but a step still plays its sound.
TEST(PaletteSettingsScreenWithoutRecords, StepsFromTheDefaultsAndReachesOnlyBuiltins) {
  test::SettingsScreensBench bench;
  SettingsWiring settingsWiring = bench.settingsWiring();
  settingsWiring.settings = nullptr;
  CustomPaletteWiring paletteWiring = bench.paletteWiring();
  paletteWiring.palettes = nullptr;
  installPaletteSettingsScreen(bench.game.dispatcher(), settingsWiring, paletteWiring);
  openPaletteSettings(bench.ctx());
  bench.press(in::kMenuRight);  // built-in 1 of the defaults: nothing to store it in
  EXPECT_TRUE(bench.calls.empty());
  EXPECT_EQ(bench.effects(), (Effects{1}));
  // Built-in 0 blocks the left step, so the sound list stays at one entry.
  bench.press(in::kMenuLeft);  // left of built-in 0: nothing
  EXPECT_EQ(bench.effects(), (Effects{1}));
  bench.press(in::kMenuDown);
  EXPECT_EQ(bench.ctx().state, states::kPaletteEditor);
  EXPECT_EQ(bench.ctx().paletteEditor.slot, 1);
}

}  // namespace
}  // namespace vastrel::systems
