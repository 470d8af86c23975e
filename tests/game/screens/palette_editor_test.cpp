// The palette editor on the headless game: the working palette's channels
// edited digit by digit, every change applied and written into a real save
// store at once; presets saved, loaded and cleared, asking first where
// something would be lost; the settings following a cleared palette.

#include "game/screens/palette_editor.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/palette_model.hpp"
#include "game/screens/palette_settings_screen.hpp"
#include "settings_screens_bench.hpp"

namespace vastrel::systems {
namespace {

namespace in = input;
using render::ShadeRamp;
using Calls = std::vector<std::string>;
using Effects = std::vector<std::uint8_t>;

// The last argument of opaqueShadeRamp differs between kRampA (0) and kRampB (1). kRampA and
// kRampB are the ramps the tests put into slots; kLooseRamp is never put into a slot by any test,
// so as the working palette it stands for one that saving has not kept.
constexpr ShadeRamp kRampA = render::opaqueShadeRamp(0x102030, 0x405060, 0x708090, 0xA0B0C0, 0);
constexpr ShadeRamp kRampB = render::opaqueShadeRamp(0x0A0B0C, 0x1A1B1C, 0x2A2B2C, 0x3A3B3C, 1);
constexpr ShadeRamp kLooseRamp = render::opaqueShadeRamp(0x010101, 0x020202, 0x030303, 0x040404, 0);

// The bench records calls in order. Storing a slot only saves, while changing the working palette
// applies the ramp first and then saves.
const Calls kSaved{"save palettes"};
const Calls kShownAndSaved{"apply ramp", "save palettes"};

// Each test builds a fresh bench, so palettes, settings, store and recorded calls start empty. The
// loops inside a test share it and must reset whatever they depend on.
class PaletteEditor : public testing::Test {
 protected:
  void SetUp() override {
    // The editor is installed into the bench's own dispatcher with the bench's wiring, so its
    // applies and saves land in bench.calls and bench.store.
    installPaletteEditor(bench.game.dispatcher(), bench.settingsWiring(), bench.paletteWiring());
  }

  GameContext& ctx() { return bench.ctx(); }
  PaletteEditorState& editor() { return ctx().paletteEditor; }
  CustomPalettes& palettes() { return bench.palettes; }
  Settings& settings() { return bench.settings(); }

  // Slots are numbered from 1 as the editor shows them; slot n lives at slots[n - 1], and used = 1
  // marks it as holding a ramp.
  void useSlot(std::uint8_t slot, ShadeRamp const& ramp) { palettes().slots[slot - 1] = {1, ramp}; }

  // The editor opened as the palette settings screen opens it and run for a
  // frame, with nothing heard or called yet.
  void open() {
    openPaletteEditor(ctx(), &palettes());
    // Runs the first frame with no keys held, so whatever the editor does on entering happens
    // before forget() wipes the records.
    bench.step(0);
    bench.forget();
  }
  // Then put on a row and channel, or on a row and slot.
  void openAt(std::uint8_t row, std::uint8_t component = 0) {
    open();
    // Set after open() because openPaletteEditor picks the row and slot itself: row 0 and the
    // lowest slot holding the working palette.
    editor().row = row;
    editor().component = component;
  }
  void openOnSlot(std::uint8_t row, std::uint8_t slot) {
    open();
    editor().row = row;
    editor().slot = slot;
  }

  // Colour is the shade counted from 0 and component is 0 red, 1 green, 2 blue. So channel(1, 1)
  // is shade 2's green.
  std::uint8_t channel(std::uint8_t colour, std::uint8_t component) {
    return shadeComponent(palettes().working, colour, component);
  }

  // Reads the store back into a fresh record, so comparisons show what was actually written rather
  // than what is held in memory.
  CustomPalettes reloaded() {
    CustomPalettes stored;
    EXPECT_TRUE(loadPalettes(bench.store, stored));
    return stored;
  }

  test::SettingsScreensBench bench;
};

TEST_F(PaletteEditor, DownOnThePaletteSettingsOpensTheEditorOnTheSlotHoldingTheWorkingPalette) {
  // Slots 8 and 9 both hold kRampB, so the editor must choose the lower one. Entering the editor
  // plays effect 2.
  useSlot(3, kRampA);
  useSlot(8, kRampB);
  useSlot(9, kRampB);
  palettes().working = kRampB;
  openPaletteSettings(ctx());
  bench.press(in::kMenuDown);
  EXPECT_EQ(ctx().state, states::kPaletteEditor);
  EXPECT_EQ(editor().slot, 8) << "the lowest slot that holds it";
  EXPECT_EQ(editor().row, 0);
  EXPECT_EQ(bench.effects(), (Effects{2}));

  palettes().working = kLooseRamp;
  // No slot holds kLooseRamp, so the editor falls back to slot 1.
  openPaletteSettings(ctx());
  bench.press(in::kMenuDown);
  EXPECT_EQ(editor().slot, 1);
}

TEST_F(PaletteEditor, MovesBetweenRowsSlotsAndChannels) {
  struct Case {
    const char* what;
    std::uint8_t row;
    std::uint8_t slot;
    std::uint8_t component;
    std::uint64_t key;
    std::uint8_t toRow;
    std::uint8_t toSlot;
    std::uint8_t toComponent;
    Effects effects;
  };
  // Rows as these cases use them: 0 is the slot row, 1 is load, 2 is save, 3 is clear, and 4 to 7
  // are shades 1 to 4. Slots run from 1 to 99. A move that happens plays effect 1, and a move
  // blocked at an edge is silent. With up and down held together, up wins.
  const Case cases[] = {
      {"up from a preset action", 2, 1, 0, in::kMenuUp, 1, 1, 0, {1}},
      {"up from the first shade", 4, 1, 1, in::kMenuUp, 3, 1, 1, {1}},
      {"down from the slot row", 0, 1, 0, in::kMenuDown, 1, 1, 0, {1}},
      {"down from the last shade", 7, 1, 0, in::kMenuDown, 7, 1, 0, {}},
      {"left from slot 1", 0, 1, 0, in::kMenuLeft, 0, 1, 0, {}},
      {"right from slot 99", 0, 99, 0, in::kMenuRight, 0, 99, 0, {}},
      {"left from slot 5", 0, 5, 0, in::kMenuLeft, 0, 4, 0, {1}},
      {"right from slot 5", 0, 5, 0, in::kMenuRight, 0, 6, 0, {1}},
      {"left on load preset", 1, 5, 0, in::kMenuLeft, 1, 5, 0, {}},
      {"right on save preset", 2, 5, 0, in::kMenuRight, 2, 5, 0, {}},
      {"right on clear preset", 3, 5, 0, in::kMenuRight, 3, 5, 0, {}},
      {"left from red", 5, 1, 0, in::kMenuLeft, 5, 1, 0, {}},
      {"right from red", 5, 1, 0, in::kMenuRight, 5, 1, 1, {1}},
      {"right from blue", 6, 1, 2, in::kMenuRight, 6, 1, 2, {}},
      {"left from blue", 6, 1, 2, in::kMenuLeft, 6, 1, 1, {1}},
      {"up and down together: up", 3, 1, 0, in::kMenuUp | in::kMenuDown, 2, 1, 0, {1}},
  };
  for (Case const& c : cases) {
    // Every case reopens the editor, so no row, slot or channel carries over from the case before.
    openAt(c.row, c.component);
    editor().slot = c.slot;
    bench.press(c.key);
    EXPECT_EQ(ctx().state, states::kPaletteEditor) << c.what;
    EXPECT_EQ(editor().row, c.toRow) << c.what;
    EXPECT_EQ(editor().slot, c.toSlot) << c.what;
    EXPECT_EQ(editor().component, c.toComponent) << c.what;
    EXPECT_EQ(bench.effects(), c.effects) << c.what;
    // Moving never applies, saves or asks anything.
    EXPECT_TRUE(bench.calls.empty()) << c.what;
  }
}

TEST_F(PaletteEditor, UpOnTheSlotRowAndBackLeaveForThePaletteSettings) {
  for (std::uint64_t key : {in::kMenuUp, in::kBack}) {
    openAt(0);
    // Set to 9 beforehand so the check below shows that leaving resets it to 0.
    ctx().shiftRepeat = 9;
    bench.press(key);
    EXPECT_EQ(ctx().state, states::kPaletteSettings);
    EXPECT_EQ(ctx().shiftRepeat, 0);
    EXPECT_EQ(bench.effects(), (Effects{2}));
  }
  openAt(6, 2);
  bench.press(in::kBack);
  EXPECT_EQ(ctx().state, states::kPaletteSettings) << "back leaves from any row";
}

TEST_F(PaletteEditor, AChannelIsEditedDigitByDigitEachStepShownAndWritten) {
  // Entering value editing starts on digit 0, the hundreds, and keeps the old value in startValue
  // for Back to restore.
  openAt(5, 1);  // shade 2, green: 85 in the grey ramp
  bench.press(in::kConfirm);
  EXPECT_EQ(editor().editing, 1);
  EXPECT_EQ(editor().digit, 0);
  EXPECT_EQ(editor().startValue, 85);
  EXPECT_EQ(bench.effects(), Effects{}) << "entering value editing is silent";
  EXPECT_TRUE(bench.calls.empty());

  // One hundred up from 85 gives 185. Every step applies the ramp and writes the store straight
  // away.
  bench.press(in::kMenuUp);  // 185
  EXPECT_EQ(channel(1, 1), 185);
  ASSERT_EQ(bench.calls, kShownAndSaved);
  EXPECT_EQ(bench.appliedRamps.back(), palettes().working);
  EXPECT_EQ(reloaded().working, palettes().working) << "written at once";
  bench.press(in::kMenuRight);  // the tens
  bench.press(in::kMenuDown);   // 175
  bench.press(in::kMenuRight);  // the ones
  bench.press(in::kMenuRight);  // no further
  bench.press(in::kMenuUp);     // 176
  EXPECT_EQ(editor().digit, 2);
  EXPECT_EQ(channel(1, 1), 176);
  // Effects so far: up, right, down, right and up, one each. The blocked right adds nothing, so 5.
  EXPECT_EQ(bench.effects(), Effects(5, 1)) << "the step past the ones is silent";
  bench.press(in::kMenuLeft);
  EXPECT_EQ(editor().digit, 1);
  bench.press(in::kConfirm);
  EXPECT_EQ(editor().editing, 0);
  // Left and the accepting confirm add one each, so 7. The three value steps gave three
  // apply-and-save pairs.
  EXPECT_EQ(bench.effects(), Effects(7, 1));
  EXPECT_EQ(bench.calls, (Calls{"apply ramp", "save palettes", "apply ramp", "save palettes",
                                "apply ramp", "save palettes"}));

  // Only that byte changed, and the store holds the record.
  ShadeRamp expected = render::kGreyShadeRamp;
  expected.colours[1][1] = 176;
  EXPECT_EQ(palettes().working, expected);
  EXPECT_EQ(reloaded(), palettes());

  // Start accepts as well, and leaves the value as it is.
  bench.press(in::kStart);
  EXPECT_EQ(editor().editing, 1);
  bench.press(in::kStart);
  EXPECT_EQ(editor().editing, 0);
  EXPECT_EQ(channel(1, 1), 176);
}

TEST_F(PaletteEditor, AStepPast0Or255DoesNothingSilently) {
  struct Case {
    const char* what;
    std::uint8_t start;
    std::uint8_t digit;
    std::uint64_t key;
    std::uint8_t after;
  };
  // A step that would pass a limit stops at it. For example 250 plus a hundred gives 255, and 54
  // minus a hundred gives 0. That clamped step still applies, saves and plays effect 1. A further
  // step at the limit is silent and writes nothing.
  const Case cases[] = {
      {"250 up a hundred", 250, 0, in::kMenuUp, 255},
      {"5 down ten", 5, 1, in::kMenuDown, 0},
      {"254 up one", 254, 2, in::kMenuUp, 255},
      {"54 down a hundred", 54, 0, in::kMenuDown, 0},
  };
  for (Case const& c : cases) {
    palettes().working = render::kGreyShadeRamp;
    // Row 7, component 2 is this byte. The loop below presses right once per digit to reach the
    // hundreds, tens or ones.
    palettes().working.colours[3][2] = c.start;  // shade 4, blue
    openAt(7, 2);
    bench.press(in::kConfirm);
    for (std::uint8_t d = 0; d < c.digit; ++d) bench.press(in::kMenuRight);
    bench.forget();
    bench.press(c.key);
    EXPECT_EQ(channel(3, 2), c.after) << c.what;
    EXPECT_EQ(bench.calls, kShownAndSaved) << c.what;
    EXPECT_EQ(bench.effects(), (Effects{1})) << c.what;
    bench.forget();
    bench.press(c.key);
    EXPECT_EQ(channel(3, 2), c.after) << c.what;
    EXPECT_TRUE(bench.calls.empty()) << c.what;
    EXPECT_EQ(bench.effects(), Effects{}) << c.what;
  }
}

TEST_F(PaletteEditor, AHeldKeyStepsOnThePressThenAfter23FramesThenEvery9AndAloneActs) {
  // Starts from 0 on the ones digit, so each step adds exactly 1 and the count of steps is the
  // final value.
  palettes().working.colours[0][0] = 0;
  openAt(4, 0);
  bench.press(in::kConfirm);
  bench.press(in::kMenuRight);
  bench.press(in::kMenuRight);  // the ones
  bench.forget();
  std::vector<int> stepsAt;
  for (int frame = 0; frame < 60; ++frame) {
    std::uint8_t const before = channel(0, 0);
    // Down, left and back pressed on the way are not looked at while up is held.
    std::uint64_t extra = frame == 5 ? in::kBack : frame == 7 ? in::kMenuLeft : 0;
    if (frame >= 10 && frame < 12) extra = in::kMenuDown;
    // Up is held for 60 frames. It steps on frame 0, then at 23, then every 9 frames: 32, 41, 50
    // and 59. That is six steps, ending at 6. The extra keys are ignored: editing stays on and the
    // digit stays 2.
    bench.step(in::kMenuUp | extra);
    if (channel(0, 0) != before) stepsAt.push_back(frame);
  }
  EXPECT_EQ(stepsAt, (std::vector<int>{0, 23, 32, 41, 50, 59}));
  EXPECT_EQ(channel(0, 0), 6);
  EXPECT_EQ(editor().editing, 1);
  EXPECT_EQ(editor().digit, 2);
  EXPECT_EQ(bench.effects(), Effects(6, 1));
  // Releasing for one frame makes the following down hold count as a fresh press.
  bench.step(0);

  // Holding down alone repeats downwards.
  stepsAt.clear();
  for (int frame = 0; frame < 30; ++frame) {
    std::uint8_t const before = channel(0, 0);
    bench.step(in::kMenuDown);
    if (channel(0, 0) != before) stepsAt.push_back(frame);
  }
  // Down alone repeats the same way. Within 30 frames that is frames 0 and 23, taking 6 down to 4.
  EXPECT_EQ(stepsAt, (std::vector<int>{0, 23}));
  EXPECT_EQ(channel(0, 0), 4);
}

TEST_F(PaletteEditor, BackRestoresTheValueFromBeforeEditing) {
  openAt(6, 2);  // shade 3, blue: 170
  bench.press(in::kConfirm);
  bench.press(in::kMenuRight);  // the tens
  // Two steps up on the tens take 170 to 190.
  bench.press(in::kMenuUp);
  bench.press(in::kMenuUp);
  EXPECT_EQ(channel(2, 2), 190);
  bench.forget();
  // Back ends editing and puts startValue back. That is a change, so the restored ramp is applied
  // and saved, but without a sound.
  bench.press(in::kBack);
  EXPECT_EQ(editor().editing, 0);
  EXPECT_EQ(ctx().state, states::kPaletteEditor) << "back ends the editing only";
  EXPECT_EQ(channel(2, 2), 170);
  ASSERT_EQ(bench.calls, kShownAndSaved);
  EXPECT_EQ(bench.appliedRamps.back(), render::kGreyShadeRamp);
  EXPECT_EQ(bench.effects(), Effects{}) << "cancelling is silent";
  EXPECT_EQ(reloaded().working, render::kGreyShadeRamp);

  // Without a step, back changes and writes nothing.
  bench.press(in::kConfirm);
  bench.forget();
  bench.press(in::kBack);
  EXPECT_EQ(editor().editing, 0);
  EXPECT_TRUE(bench.calls.empty());
  EXPECT_EQ(bench.effects(), Effects{});
}

// Row 2 saves the working palette into the highlighted slot. Question 2 is the replace question.
TEST_F(PaletteEditor, SaveStoresIntoAnEmptySlotAtOnceAndAsksBeforeReplacing) {
  palettes().working = kRampA;
  useSlot(6, kRampA);
  useSlot(7, kRampB);

  // Slot 5 is empty: stored at once, the working palette not touched.
  openOnSlot(2, 5);
  bench.press(in::kConfirm);
  EXPECT_EQ(palettes().slots[5 - 1].used, 1);
  EXPECT_EQ(palettes().slots[5 - 1].ramp, kRampA);
  // Only the slot changed, so nothing is applied, only saved.
  EXPECT_EQ(bench.calls, kSaved);
  EXPECT_EQ(bench.effects(), (Effects{1}));
  EXPECT_EQ(editor().question, 0);
  EXPECT_EQ(reloaded().slots[5 - 1], palettes().slots[5 - 1]);

  // Slot 6 already holds it: nothing.
  openOnSlot(2, 6);
  bench.press(in::kConfirm);
  EXPECT_TRUE(bench.calls.empty());
  EXPECT_EQ(bench.effects(), Effects{});
  EXPECT_EQ(editor().question, 0);

  // Slot 7 holds another: asked, "no" highlighted; "no" keeps the slot.
  openOnSlot(2, 7);
  // Cleared so the check below shows that opening the question sets it to 1.
  ctx().cursorBlink = 0;
  bench.press(in::kConfirm);
  EXPECT_EQ(editor().question, 2);
  EXPECT_EQ(editor().answer, 0);
  EXPECT_EQ(ctx().cursorBlink, 1);
  bench.press(in::kConfirm);
  EXPECT_EQ(editor().question, 0);
  EXPECT_EQ(palettes().slots[7 - 1].ramp, kRampB);
  EXPECT_TRUE(bench.calls.empty());
  // Opening the question and answering it play effect 2 each. Answering "no" writes nothing.
  EXPECT_EQ(bench.effects(), (Effects{2, 2}));

  // "yes" replaces it; the closing sound replaces the store's.
  bench.forget();
  bench.press(in::kConfirm);
  bench.press(in::kMenuRight);
  EXPECT_EQ(editor().answer, 1);
  bench.press(in::kStart);
  EXPECT_EQ(editor().question, 0);
  EXPECT_EQ(editor().answer, 0);
  EXPECT_EQ(palettes().slots[7 - 1].ramp, kRampA);
  EXPECT_EQ(bench.calls, kSaved);
  // The confirm that opens the question plays 2 and the step to "yes" plays 1. The accepting Start
  // plays only 2, with no second sound from the store.
  EXPECT_EQ(bench.effects(), (Effects{2, 1, 2}));
  // Only the colours are compared after reloading.
  EXPECT_EQ(reloaded().slots[7 - 1].ramp.colours, kRampA.colours);
}

TEST_F(PaletteEditor, LoadAsksOnlyOverAnUnsavedPalette) {
  useSlot(3, kRampA);
  useSlot(4, kRampB);
  struct Case {
    const char* what;
    ShadeRamp working;
    std::uint8_t slot;
    std::uint8_t question;  // opened by the confirm, or 0
    Calls calls;
    Effects effects;
  };
  ShadeRamp greyFlagged = render::kGreyShadeRamp;
  greyFlagged.flag = 1;
  // Row 1 loads, and question 1 is the load question. It is asked only when the working palette
  // would be lost, meaning no slot holds it and it is not the plain grey ramp. The grey colours
  // with flag 1 still count as lost, so the flag takes part in the comparison. A load that goes
  // ahead applies and saves the slot's ramp and plays effect 1.
  const Case cases[] = {
      {"an empty slot", kRampA, 10, 0, {}, {}},
      {"the slot holding the working palette", kRampA, 3, 0, {}, {}},
      {"over a saved palette", kRampA, 4, 0, kShownAndSaved, {1}},
      {"over the plain grey ramp", render::kGreyShadeRamp, 4, 0, kShownAndSaved, {1}},
      {"over an unsaved palette", kLooseRamp, 4, 1, {}, {2}},
      {"over the grey colours with a flag", greyFlagged, 3, 1, {}, {2}},
  };
  for (Case const& c : cases) {
    palettes().working = c.working;
    openOnSlot(1, c.slot);
    bench.press(in::kConfirm);
    EXPECT_EQ(editor().question, c.question) << c.what;
    ASSERT_EQ(bench.calls, c.calls) << c.what;
    EXPECT_EQ(bench.effects(), c.effects) << c.what;
    if (!c.calls.empty()) {
      EXPECT_EQ(palettes().working, palettes().slots[c.slot - 1].ramp) << c.what;
      EXPECT_EQ(bench.appliedRamps.back(), palettes().working) << c.what;
    }
  }

  // Answering the question: "no" keeps the unsaved palette, "yes" loads.
  palettes().working = kLooseRamp;
  openOnSlot(1, 4);
  bench.press(in::kConfirm);
  // Back answers the question as "no", closing it and keeping the working palette.
  bench.press(in::kBack);
  EXPECT_EQ(editor().question, 0);
  EXPECT_EQ(palettes().working, kLooseRamp);
  bench.press(in::kConfirm);
  // Right, left, right leaves the answer on "yes". The records are forgotten afterwards, so only
  // the accepting confirm is checked.
  bench.press(in::kMenuRight);
  bench.press(in::kMenuLeft);
  bench.press(in::kMenuRight);
  bench.forget();
  bench.press(in::kConfirm);
  EXPECT_EQ(palettes().working, kRampB);
  EXPECT_EQ(bench.calls, kShownAndSaved);
  EXPECT_EQ(bench.effects(), (Effects{2}));
  EXPECT_EQ(reloaded().working.colours, kRampB.colours);
}

TEST_F(PaletteEditor, ClearEmptiesAUsedSlotAfterAsking) {
  useSlot(5, kRampB);
  palettes().working = kRampA;
  // Row 3 clears, and question 3 asks first. An empty slot gives neither a question nor a sound.
  openOnSlot(3, 6);  // empty
  bench.press(in::kConfirm);
  EXPECT_EQ(editor().question, 0);
  EXPECT_EQ(bench.effects(), Effects{});

  openOnSlot(3, 5);
  bench.press(in::kConfirm);
  EXPECT_EQ(editor().question, 3);
  bench.press(in::kConfirm);  // "no"
  EXPECT_EQ(palettes().slots[5 - 1].used, 1);
  bench.press(in::kConfirm);
  bench.press(in::kMenuRight);
  bench.forget();
  bench.press(in::kConfirm);
  // A cleared slot goes back to unused with the grey ramp. The working palette stays as it was.
  EXPECT_EQ(palettes().slots[5 - 1], (PaletteSlot{0, render::kGreyShadeRamp}));
  EXPECT_EQ(palettes().working, kRampA);
  EXPECT_EQ(bench.calls, kSaved);
  EXPECT_EQ(bench.effects(), (Effects{2}));
  EXPECT_EQ(reloaded().slots[5 - 1].used, 0);
}

TEST_F(PaletteEditor, ClearingTheOnlySlotOfThePaletteInUseTurnsTheCustomPaletteOff) {
  struct Case {
    const char* what;
    std::uint8_t customPalette;
    bool anotherSlotHoldsIt;
    ShadeRamp clearedSlot;
    bool turnedOff;
  };
  // Only the first case turns the custom palette off. That needs the working palette's only slot
  // to be cleared while the custom palette is in use. The built-in index is kept either way.
  const Case cases[] = {
      {"the only slot, custom palette in use", 1, false, kRampA, true},
      {"another slot holds it too", 1, true, kRampA, false},
      {"the custom palette not in use", 0, false, kRampA, false},
      {"the slot holds another palette", 1, false, kRampB, false},
  };
  for (Case const& c : cases) {
    // The bench is shared by the loop, so palettes and settings are reset for each case.
    bench.palettes = CustomPalettes{};
    settings() = Settings{};
    settings().paletteIndex = 12;
    settings().customPalette = c.customPalette;
    palettes().working = kRampA;
    useSlot(4, c.clearedSlot);
    if (c.anotherSlotHoldsIt) useSlot(30, kRampA);
    openOnSlot(3, 4);
    // Confirm opens the clear question, right moves to "yes", and confirm accepts.
    bench.press(in::kConfirm);
    bench.press(in::kMenuRight);
    bench.press(in::kConfirm);
    EXPECT_EQ(palettes().slots[4 - 1].used, 0) << c.what;
    EXPECT_EQ(settings().customPalette, c.turnedOff ? 0 : c.customPalette) << c.what;
    EXPECT_EQ(settings().paletteIndex, 12) << c.what;
    const Calls expected =
        c.turnedOff ? Calls{"save palettes", "apply display", "save settings"} : kSaved;
    EXPECT_EQ(bench.calls, expected) << c.what;
    if (c.turnedOff) {
      Settings stored;
      ASSERT_TRUE(loadSettings(bench.store, stored));
      EXPECT_EQ(stored.customPalette, 0) << c.what;
      // The stored settings now resolve to built-in palette 12.
      EXPECT_EQ(currentPaletteChoice(stored, &palettes()), PaletteChoice::builtin(12)) << c.what;
    }
  }
}

TEST_F(PaletteEditor, HoldingSelectPreviewsAndFreezesEveryKey) {
  useSlot(2, kRampB);
  palettes().working = kRampA;
  openOnSlot(2, 2);
  bench.press(in::kConfirm);  // the replace question
  ASSERT_EQ(editor().question, 2);
  bench.forget();
  // Select is held on one frame and then pressed together with each key on the next. The key is
  // ignored, with no answer change, no closing, no sound and no call, while preview stays 1.
  for (std::uint64_t key : {in::kMenuRight, in::kConfirm, in::kBack, in::kStart}) {
    bench.step(in::kSelect);
    bench.step(in::kSelect | key);
    EXPECT_EQ(editor().preview, 1);
    EXPECT_EQ(editor().question, 2);
    EXPECT_EQ(editor().answer, 0);
  }
  EXPECT_EQ(bench.effects(), Effects{});
  EXPECT_TRUE(bench.calls.empty());
  bench.step(0);
  EXPECT_EQ(editor().preview, 0);
  bench.press(in::kMenuRight);
  EXPECT_EQ(editor().answer, 1) << "keys act again once Select is up";

  // In value editing too.
  bench.press(in::kBack);
  openAt(4, 0);
  bench.press(in::kConfirm);
  bench.step(in::kSelect | in::kMenuUp);
  EXPECT_EQ(channel(0, 0), kRampA.colours[0][0]);
  EXPECT_EQ(editor().preview, 1);
  EXPECT_EQ(editor().editing, 1);
}

TEST(PaletteEditorWithoutRecords, NothingCanBeSteppedEditedOrAsked) {
  test::SettingsScreensBench bench;
  CustomPaletteWiring paletteWiring = bench.paletteWiring();
  // With no palettes record the editor stays on slot 1. No row can be stepped, asked or edited,
  // and nothing is called.
  paletteWiring.palettes = nullptr;
  installPaletteEditor(bench.game.dispatcher(), bench.settingsWiring(), paletteWiring);
  GameContext& ctx = bench.ctx();
  openPaletteEditor(ctx, nullptr);
  EXPECT_EQ(ctx.paletteEditor.slot, 1);
  bench.press(in::kMenuRight);
  EXPECT_EQ(ctx.paletteEditor.slot, 1);
  for (std::uint8_t row = 1; row <= 7; ++row) {
    ctx.paletteEditor.row = row;
    bench.press(in::kConfirm);
    EXPECT_EQ(ctx.paletteEditor.question, 0) << "row " << int{row};
    EXPECT_EQ(ctx.paletteEditor.editing, 0) << "row " << int{row};
  }
  EXPECT_TRUE(bench.calls.empty());
  EXPECT_EQ(bench.effects(), Effects{});
}

TEST(PaletteEditorWithoutSettings, ClearingLeavesTheSettingsAlone) {
  test::SettingsScreensBench bench;
  SettingsWiring settingsWiring = bench.settingsWiring();
  // With no settings, clearing a palette's only slot still empties the slot and saves the
  // palettes, but the settings are neither applied nor saved.
  settingsWiring.settings = nullptr;
  installPaletteEditor(bench.game.dispatcher(), settingsWiring, bench.paletteWiring());
  bench.palettes.working = kRampA;
  bench.palettes.slots[0] = {1, kRampA};
  GameContext& ctx = bench.ctx();
  openPaletteEditor(ctx, &bench.palettes);
  ctx.paletteEditor.row = 3;
  bench.press(in::kConfirm);
  bench.press(in::kMenuRight);
  bench.press(in::kConfirm);
  EXPECT_EQ(bench.palettes.slots[0].used, 0);
  EXPECT_EQ(bench.calls, kSaved);
}

}  // namespace
}  // namespace vastrel::systems
