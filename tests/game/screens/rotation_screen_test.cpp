// The rotation screen on the headless game: the rotation chosen in order
// through off, the built-in rotations and the stored custom ones, a custom
// one becoming the working rotation, everything written into a real save
// store; the preview held with Select, its colours pushed by the game's
// per-frame palette update; the way to the rotation editor.

#include "game/screens/rotation_screen.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/palette_model.hpp"
#include "game/rotation_presets_table.hpp"
#include "game/screens/palette_settings_screen.hpp"
#include "game/screens/rotation_editor_keys.hpp"
#include "settings_screens_bench.hpp"

namespace vastrel::systems {
namespace {

namespace in = input;
using Calls = std::vector<std::string>;
using Effects = std::vector<std::uint8_t>;

// Each level's first argument to opaqueShadeRamp is 0x010000 * n + level, so n = 4 at level 2
// passes 0x040002; every level of the grey start is overwritten, and ramps built from different n
// differ, which lets a test tell which slot the working rotation was copied from.
RotationRamps rotationFor(std::uint8_t n) {
  RotationRamps ramps = kGreyRotation;
  for (std::size_t level = 0; level < kRotationLevels; ++level) {
    ramps[level] = render::opaqueShadeRamp(0x010000u * n + level, 0x203040, 0x506070, 0x8090A0, 0);
  }
  return ramps;
}

// Expected wiring calls: a change of byte 8 (settings().rotation) applies the display and then
// saves the settings, while a change of only the custom record saves the rotations.
const Calls kSettingsSaved{"apply display", "save settings"};
const Calls kRotationsSaved{"save rotations"};

class RotationScreen : public testing::Test {
 protected:
  void SetUp() override {
    // The screen gets the bench's settings wiring and a rotations wiring that points at this
    // fixture's record.
    installRotationScreen(bench.game.dispatcher(), bench.settingsWiring(), rotationWiring());
    // The game plays the working rotation of the record.
    bench.game.beforeTick = [this] { bench.game.customRotation = rotations->working; };
    // Most tests start on the choice row, so their first Left or Right moves the rotation choice.
    openRotationScreen(ctx(), kRotationChoiceRow);
  }

  RotationWiring rotationWiring() {
    RotationWiring w;
    w.rotations = rotations.get();
    // The save records its name and then really writes into the bench's store, so the later
    // loadRotations reads what the screen wrote.
    w.saveRotations = [this](CustomRotations const& r) {
      bench.calls.push_back("save rotations");
      saveRotations(r, bench.store);
    };
    return w;
  }

  GameContext& ctx() { return bench.ctx(); }
  Settings& settings() { return bench.settings(); }
  RotationScreenState& screen() { return ctx().rotationScreen; }

  // Tests number slots from 1, stored at index slot - 1; a first field of 1 marks the slot used,
  // and 0 leaves it skipped.
  void useSlot(std::uint8_t slot, RotationRamps const& ramps) {
    rotations->slots[slot - 1] = {1, kBlankRotationName, ramps};
  }
  // Sets the state as if the screen had chosen the slot: byte 8 at 4, the custom choice, and the
  // working ramps copied from that slot, with nothing saved.
  void chooseSlot(std::uint8_t slot) {
    settings().rotation = 4;
    rotations->working = rotations->slots[slot - 1].ramps;
  }

  test::SettingsScreensBench bench;
  std::unique_ptr<CustomRotations> rotations = std::make_unique<CustomRotations>();
};

TEST_F(RotationScreen, EntersOnTheRowItWasOpenedFor) {
  openPaletteSettings(ctx());
  // Nonzero stale values, so the checks below show that opening the screen resets the preview and
  // its level.
  screen() = {0, 1, 6};
  bench.press(in::kMenuUp);
  EXPECT_EQ(ctx().state, states::kRotationScreen);
  EXPECT_EQ(screen().row, kRotationChoiceRow) << "from the palette settings: on \"rotation\"";
  EXPECT_EQ(screen().preview, 0);
  EXPECT_EQ(screen().previewLevel, 0);
  // Leaving the rotation editor opens it on "edit rotation".
  openRotationScreen(ctx(), kEditRotationRow);
  EXPECT_EQ(screen().row, kEditRotationRow);
  EXPECT_EQ(ctx().cursorBlink, 1);
  EXPECT_EQ(ctx().delayTimer, 16);
}

TEST_F(RotationScreen, UpAndDownMoveBetweenTheRowsAndDownOnRotationLeaves) {
  openRotationScreen(ctx(), kEditRotationRow);
  bench.press(in::kMenuUp);
  EXPECT_EQ(screen().row, kEditRotationRow);
  EXPECT_EQ(bench.effects(), Effects{});
  bench.press(in::kMenuDown);
  EXPECT_EQ(screen().row, kRotationChoiceRow);
  bench.press(in::kMenuUp);
  EXPECT_EQ(screen().row, kEditRotationRow);
  // Left and Right do nothing on this row: no sound, no change to byte 8, and the effects stay the
  // two row moves.
  bench.press(in::kMenuLeft);  // nothing on "edit rotation"
  bench.press(in::kMenuRight);
  EXPECT_EQ(settings().rotation, 0);
  EXPECT_EQ(bench.effects(), (Effects{1, 1}));
  // The first Down returns to the choice row with effect 1; the second leaves for the palette
  // settings with effect 2.
  bench.press(in::kMenuDown);
  bench.press(in::kMenuDown);
  EXPECT_EQ(ctx().state, states::kPaletteSettings);
  EXPECT_EQ(bench.effects(), (Effects{1, 1, 1, 2}));

  for (std::uint8_t row : {kEditRotationRow, kRotationChoiceRow}) {
    openRotationScreen(ctx(), row);
    bench.press(in::kBack);
    EXPECT_EQ(ctx().state, states::kPaletteSettings) << "back from row " << int{row};
  }
  // Moving between rows, leaving and Back never call the wiring.
  EXPECT_TRUE(bench.calls.empty());
}

TEST_F(RotationScreen, StepsThroughTheChoicesInOrderWritingWhatChanged) {
  useSlot(4, rotationFor(4));
  useSlot(9, rotationFor(9));
  // A matching ramp in an unused slot must be stepped over: the walk goes 0, 1, 2, 3, slot 4, slot
  // 9.
  rotations->slots[6 - 1] = {0, kBlankRotationName, rotationFor(6)};  // unused
  struct Step {
    std::uint64_t key;
    std::uint8_t byte8;
    std::uint8_t workingFrom;  // the slot whose ramps the working rotation holds, or 0: grey
    Calls calls;
  };
  // Entering the custom choice from 3 writes the working rotation first, then byte 8.
  const Calls both{"save rotations", "apply display", "save settings"};
  const Step steps[] = {
      {in::kMenuLeft, 0, 0, {}},  // nothing left of off
      {in::kMenuRight, 1, 0, kSettingsSaved},
      {in::kMenuRight, 2, 0, kSettingsSaved},
      {in::kMenuRight, 3, 0, kSettingsSaved},
      {in::kMenuRight, 4, 4, both},
      {in::kMenuRight, 4, 9, kRotationsSaved},  // byte 8 stays: only the rotations
      {in::kMenuRight, 4, 9, {}},               // nothing right of the last slot
      {in::kMenuLeft, 4, 4, kRotationsSaved},
      {in::kMenuLeft, 3, 4, kSettingsSaved},
      {in::kMenuLeft, 2, 4, kSettingsSaved},
      {in::kMenuLeft, 1, 4, kSettingsSaved},
      {in::kMenuLeft, 0, 4, kSettingsSaved},
  };
  int n = 0;
  for (Step const& s : steps) {
    // Clears the recorded calls and effects so each step is checked alone; a step that writes
    // nothing also plays no sound.
    bench.forget();
    bench.press(s.key);
    EXPECT_EQ(settings().rotation, s.byte8) << "step " << n;
    EXPECT_EQ(rotations->working, s.workingFrom == 0 ? kGreyRotation : rotationFor(s.workingFrom))
        << "step " << n;
    EXPECT_EQ(bench.calls, s.calls) << "step " << n;
    EXPECT_EQ(bench.effects(), s.calls.empty() ? Effects{} : Effects{1}) << "step " << n;
    ++n;
  }
  // What was written is what a restart reads.
  Settings storedSettings;
  CustomRotations storedRotations;
  ASSERT_TRUE(loadSettings(bench.store, storedSettings));
  ASSERT_TRUE(loadRotations(bench.store, storedRotations));
  EXPECT_EQ(storedSettings, settings());
  EXPECT_EQ(storedRotations, *rotations);
}

TEST_F(RotationScreen, AnUnnamedCustomRotationStepsToRainbowOrTheFirstSlot) {
  useSlot(4, rotationFor(4));
  useSlot(9, rotationFor(9));
  settings().rotation = 4;
  // A working rotation that matches no used slot: Left from 4 goes to 3 and leaves it untouched.
  rotations->working = rotationFor(1);
  bench.press(in::kMenuLeft);
  EXPECT_EQ(settings().rotation, 3);
  EXPECT_EQ(rotations->working, rotationFor(1)) << "the working rotation is kept";

  settings().rotation = 4;
  bench.forget();
  // Right from an unmatched custom rotation takes the first used slot, 4, and only the rotations
  // record is written.
  bench.press(in::kMenuRight);
  EXPECT_EQ(settings().rotation, 4);
  EXPECT_EQ(rotations->working, rotationFor(4));
  EXPECT_EQ(bench.calls, kRotationsSaved) << "byte 8 was 4 already";
}

TEST_F(RotationScreen, TwoSlotsWithTheSameRampsDoNotBlockTheWay) {
  useSlot(4, rotationFor(4));
  // Two used slots hold identical ramps, so the current slot cannot be told apart from its ramps
  // alone.
  useSlot(6, rotationFor(4));  // as slot 4, stored by the rotation editor
  useSlot(9, rotationFor(9));
  chooseSlot(4);
  bench.press(in::kMenuRight);
  // Right from slot 4 goes past the duplicate to slot 9, and Left from 9 lands on 4, so the walk
  // never loops between the two.
  EXPECT_EQ(rotations->working, rotationFor(9)) << "slot 6 would name slot 4 again";
  bench.press(in::kMenuLeft);
  EXPECT_EQ(rotations->working, rotationFor(4));
  bench.press(in::kMenuLeft);
  EXPECT_EQ(settings().rotation, 3);
}

TEST_F(RotationScreen, SelectPreviewsTheChosenRotationLevelByLevel) {
  settings().rotation = 2;  // "colder"
  bench.forget();
  // step holds keys for a single frame; holding Select starts the preview and pushes level 0 of
  // preset table 1, the table for byte 8 = 2.
  bench.step(in::kSelect);
  EXPECT_EQ(screen().preview, 1);
  ASSERT_FALSE(bench.game.appliedRamps.empty());
  EXPECT_EQ(bench.game.appliedRamps.back().ramp, rotationPresetTables[1][0]);

  std::vector<std::uint8_t> levels;
  for (std::uint64_t key : {in::kMenuUp, in::kMenuRight, in::kMenuRight, in::kMenuDown,
                            in::kMenuLeft, in::kMenuLeft, in::kMenuLeft}) {
    // Each Select plus direction is followed by a frame of Select alone, so every press is a fresh
    // press; Up and Right raise the level and Down and Left lower it.
    bench.step(in::kSelect | key);
    bench.step(in::kSelect);
    levels.push_back(screen().previewLevel);
    EXPECT_EQ(bench.game.liveRamp, rotationPresetTables[1][screen().previewLevel]);
  }
  // Traced: Up 1, Right 2, Right 3, Down 2, Left 1, Left 0, Left stays 0; only the six moves that
  // changed the level sounded.
  EXPECT_EQ(levels, (std::vector<std::uint8_t>{1, 2, 3, 2, 1, 0, 0}));
  EXPECT_EQ(bench.effects(), Effects(6, 1)) << "no sound below level 0";
  EXPECT_EQ(settings().rotation, 2) << "left and right never change the rotation here";
  EXPECT_TRUE(bench.calls.empty());

  // Twelve raises from 0 stop at 9, the top level.
  for (int i = 0; i < 12; ++i) {
    bench.step(in::kSelect | in::kMenuUp);
    bench.step(in::kSelect);
  }
  EXPECT_EQ(screen().previewLevel, 9);
  EXPECT_EQ(bench.game.liveRamp, rotationPresetTables[1][9]);

  // Released: the preview ends, the level holds and nothing more is pushed.
  std::size_t const pushed = bench.game.appliedRamps.size();
  // A frame with no keys releases Select; the next Up moves the row instead of the level.
  bench.step(0);
  bench.press(in::kMenuUp);
  EXPECT_EQ(screen().preview, 0);
  EXPECT_EQ(screen().row, kEditRotationRow) << "the keys act on the rows again";
  EXPECT_EQ(screen().previewLevel, 9);
  EXPECT_EQ(bench.game.appliedRamps.size(), pushed);
}

TEST_F(RotationScreen, TheCustomRotationPreviewsTheWorkingRotationAndOffPreviewsNothing) {
  useSlot(7, rotationFor(7));
  // The preview reads the working rotation, which beforeTick copies into the game each frame, so
  // level 2 shows slot 7's ramp at index 2.
  chooseSlot(7);
  bench.step(in::kSelect);
  for (int i = 0; i < 2; ++i) {
    bench.step(in::kSelect | in::kMenuUp);
    bench.step(in::kSelect);
  }
  EXPECT_EQ(screen().previewLevel, 2);
  EXPECT_EQ(bench.game.liveRamp, rotationFor(7)[2]);
  bench.step(0);

  settings().rotation = 0;
  // Cleared so only the pushes made while the rotation is off are counted.
  bench.game.appliedRamps.clear();
  // Alternates Select plus Up with Select alone.
  for (int i = 0; i < 4; ++i) bench.step(in::kSelect | (i % 2 == 0 ? in::kMenuUp : 0));
  EXPECT_EQ(screen().preview, 1);
  EXPECT_TRUE(bench.game.appliedRamps.empty()) << "with the rotation off nothing is pushed";
}

TEST_F(RotationScreen, ConfirmOnEditRotationOpensTheRotationEditor) {
  useSlot(5, rotationFor(5));
  rotations->working = rotationFor(5);
  // Confirm and Start act the same way on both rows.
  for (std::uint64_t key : {in::kConfirm, in::kStart}) {
    openRotationScreen(ctx(), kRotationChoiceRow);
    bench.forget();
    bench.press(key);
    EXPECT_EQ(ctx().state, states::kRotationScreen) << "not on \"rotation\"";
    EXPECT_EQ(bench.effects(), Effects{});
    screen().row = kEditRotationRow;
    // On "edit rotation" the editor opens in mode 4 on slot 5, the slot whose ramps match the
    // working rotation, with effect 2.
    bench.press(key);
    EXPECT_EQ(ctx().state, states::kRotationEditor);
    EXPECT_EQ(ctx().rotationEditor.preset.mode, 4);
    EXPECT_EQ(ctx().rotationEditor.preset.slot, 5);
    EXPECT_EQ(bench.effects(), (Effects{2}));
  }
}

// Both screens installed as the program installs them: the editor opened
// from "edit rotation" edits the live record and back returns to that row.
TEST_F(RotationScreen, TheInstalledEditorEditsTheRecordAndBackReturnsToEditRotation) {
  // The editor needs a palettes record; an empty one is enough to open and leave it.
  CustomPalettes palettes;
  installRotationEditor(bench.game.dispatcher(), bench.settingsWiring(), rotationWiring(),
                        &palettes);
  useSlot(2, rotationFor(2));
  rotations->working = rotationFor(2);
  openRotationScreen(ctx(), kEditRotationRow);
  bench.press(in::kConfirm);
  // The editor is opened on slot 2, the slot matching the working rotation.
  ASSERT_EQ(ctx().state, states::kRotationEditor);
  EXPECT_EQ(ctx().rotationEditor.preset.slot, 2);
  bench.forget();
  bench.press(in::kBack);
  EXPECT_EQ(ctx().state, states::kRotationScreen);
  EXPECT_EQ(screen().row, kEditRotationRow);
}

TEST(RotationScreenWithoutRecords, OnlyTheBuiltInRotationsAreReachedAndNothingOpens) {
  test::SettingsScreensBench bench;
  SettingsWiring settingsWiring = bench.settingsWiring();
  // Without a settings record or a rotations record, choices still move and sound but nothing is
  // stored and no custom slot is reached.
  settingsWiring.settings = nullptr;
  RotationWiring rotationWiring;
  rotationWiring.saveRotations = [&bench](CustomRotations const&) {
    bench.calls.push_back("save rotations");
  };
  installRotationScreen(bench.game.dispatcher(), settingsWiring, rotationWiring);
  GameContext& ctx = bench.ctx();
  openRotationScreen(ctx, kRotationChoiceRow);
  bench.press(in::kMenuRight);  // "hotter" of the default settings: nothing to store it in
  EXPECT_EQ(bench.effects(), (Effects{1}));
  bench.press(in::kMenuLeft);  // left of off
  EXPECT_EQ(bench.effects(), (Effects{1}));
  // With no rotations record, Confirm on "edit rotation" keeps the screen.
  bench.press(in::kMenuUp);
  bench.press(in::kConfirm);
  EXPECT_EQ(ctx.state, states::kRotationScreen);
  EXPECT_TRUE(bench.calls.empty());
}

TEST(RotationScreenWithoutRecords, RainbowIsTheLastChoice) {
  test::SettingsScreensBench bench;
  RotationWiring rotationWiring;
  // With no rotations record attached, the built-in choice 3 is the last one: Right neither
  // changes it nor sounds.
  installRotationScreen(bench.game.dispatcher(), bench.settingsWiring(), rotationWiring);
  bench.settings().rotation = 3;
  openRotationScreen(bench.ctx(), kRotationChoiceRow);
  bench.press(in::kMenuRight);
  EXPECT_EQ(bench.settings().rotation, 3);
  EXPECT_EQ(bench.effects(), Effects{});
}

}  // namespace
}  // namespace vastrel::systems
