// The rotation editor through scripted input on the headless game: moving
// over the rows and the level grid, stepping the preset, picking a palette
// for a level (one or ten at a time, repeating while held), naming, storing,
// loading and clearing presets with their questions, the Select preview,
// and every change written through a real save store.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/builtin_shade_ramps_table.hpp"
#include "game/palette_model.hpp"
#include "game/rotation_editor_model.hpp"
#include "game/rotation_presets_table.hpp"
#include "rotation_editor_bench.hpp"

namespace vastrel::systems {
namespace {

namespace in = input;
using render::ShadeRamp;
using Calls = std::vector<std::string>;
using Effects = std::vector<std::uint8_t>;

// Sound codes as bench.effects() lists them. kMove plays for each cursor, value, answer or
// character step, and for a finished pick or stored name. kConfirm plays for opening or closing a
// question, entering or leaving name entry, moving right in a name, and leaving the editor.
constexpr std::uint8_t kMove = 1;
constexpr std::uint8_t kConfirm = 2;

// Ten ramps of their own, none of them a built-in palette.
RotationRamps rampsOf(std::uint32_t seed) {
  RotationRamps ramps;
  for (std::size_t i = 0; i < ramps.size(); ++i) {
    // Ramp i starts from seed + 0x010101 * i, so seed 0x400000 gives first colours 0x400000,
    // 0x410101, 0x420202 and so on. The ten levels differ from one another, different seeds give
    // different rotations, and the last argument leaves the flag at 0.
    ramps[i] = render::opaqueShadeRamp(seed + 0x010101u * static_cast<std::uint32_t>(i), 0x203040,
                                       0x506070, 0x8090A0, 0);
  }
  return ramps;
}

RotationName nameOf(std::string const& text) {
  // Starts from the blank name, so positions past the text stay blank. Text longer than the name
  // is cut to the name's length; "seventy" just fills it.
  RotationName name = kBlankRotationName;
  for (std::size_t i = 0; i < text.size() && i < name.size(); ++i) name[i] = text[i];
  return name;
}

std::string nameText(RotationName const& name) {
  // Takes every position, padding included, which is why expected names read like "dusk   ".
  return std::string(name.begin(), name.end());
}

// A palette written into a level always carries flag 0, so expected ramps are built through this
// with 0.
ShadeRamp withFlag(ShadeRamp ramp, std::uint8_t flag) {
  ramp.flag = flag;
  return ramp;
}

class RotationEditor : public testing::Test {
 protected:
  // The editor is open before each test body. Loops that need fresh state call open() again after
  // changing the records.
  void SetUp() override { bench.open(); }

  GameContext& ctx() { return bench.ctx(); }
  RotationEditorState& editor() { return bench.editor(); }
  CustomRotations& rotations() { return bench.rotations(); }

  void useSlot(std::uint8_t slot, RotationRamps const& ramps, std::string const& name = "") {
    // Slot numbers are 1-based as the editor shows them, so slot 12 is slots[11]. The record is
    // changed in memory only, with no save, so any "save rotations" call seen later comes from the
    // editor.
    rotations().slots[slot - 1] = {1, nameOf(name), ramps};
  }
  void usePaletteSlot(std::uint8_t slot, ShadeRamp const& ramp) {
    // Marks a 1-based palette slot used with the given ramp, in memory only.
    bench.palettes.slots[slot - 1] = {1, ramp};
  }
  // The cursor on the grid at a level, in the main mode.
  void onLevel(std::uint8_t level) {
    // Row 4 is the level grid. Rows 0 to 3 are the preset row, load, save and clear, as the cases
    // below name them.
    editor().row = 4;
    editor().level = level;
  }
  void onPreset(std::uint8_t mode, std::uint8_t slot, std::uint8_t row) {
    // Mode 1 to 3 is a built-in rotation with slot 0, and mode 4 is a custom slot. The cursor goes
    // to the given row.
    editor().preset = {mode, slot};
    editor().row = row;
  }

  // Gives access to the game, the records, the save store, and the recorded sounds and outside
  // calls the tests check.
  test::RotationEditorBench bench;
};

// The grid holds levels 0 to 4 in one column and 5 to 9 in the next, with levels 0 and 5 at the
// top. Up and down step by one inside a column, left and right jump by five, and up from a top
// level leaves for the clear row, keeping the level. Down from clear enters at the top of the
// level's column, so level 3 becomes 0 and level 9 becomes 5. Left and right do nothing on the
// load and clear rows.
TEST_F(RotationEditor, TheCursorMovesOverTheRowsAndTheLevelGrid) {
  struct Case {
    const char* what;
    std::uint8_t row, level;
    std::uint64_t key;
    std::uint8_t toRow, toLevel;
  };
  const Case cases[] = {
      {"up on the preset row", 0, 3, in::kMenuUp, 0, 3},
      {"up on load", 1, 3, in::kMenuUp, 0, 3},
      {"up on clear", 3, 3, in::kMenuUp, 2, 3},
      {"down on the preset row", 0, 3, in::kMenuDown, 1, 3},
      {"down on save", 2, 3, in::kMenuDown, 3, 3},
      {"down on clear, level 3", 3, 3, in::kMenuDown, 4, 0},
      {"down on clear, level 4", 3, 4, in::kMenuDown, 4, 0},
      {"down on clear, level 5", 3, 5, in::kMenuDown, 4, 5},
      {"down on clear, level 9", 3, 9, in::kMenuDown, 4, 5},
      {"up on level 0", 4, 0, in::kMenuUp, 3, 0},
      {"up on level 5", 4, 5, in::kMenuUp, 3, 5},
      {"up on level 3", 4, 3, in::kMenuUp, 4, 2},
      {"up on level 9", 4, 9, in::kMenuUp, 4, 8},
      {"down on level 2", 4, 2, in::kMenuDown, 4, 3},
      {"down on level 4", 4, 4, in::kMenuDown, 4, 4},
      {"down on level 9", 4, 9, in::kMenuDown, 4, 9},
      {"left on level 7", 4, 7, in::kMenuLeft, 4, 2},
      {"left on level 2", 4, 2, in::kMenuLeft, 4, 2},
      {"right on level 2", 4, 2, in::kMenuRight, 4, 7},
      {"right on level 7", 4, 7, in::kMenuRight, 4, 7},
      {"left on load", 1, 3, in::kMenuLeft, 1, 3},
      {"right on clear", 3, 3, in::kMenuRight, 3, 3},
  };
  // Each case starts from a freshly opened editor, so no earlier case's state leaks in.
  for (Case const& c : cases) {
    bench.open();
    editor().row = c.row;
    editor().level = c.level;
    // Drops what open() and the set-up recorded, so the sounds and calls checked are those of this
    // one press.
    bench.forget();
    bench.press(c.key);
    EXPECT_EQ(editor().row, c.toRow) << c.what;
    EXPECT_EQ(editor().level, c.toLevel) << c.what;
    // A blocked move, such as up on the preset row or down on level 9, must be silent. A real move
    // plays kMove exactly once.
    const bool moved = c.row != c.toRow || c.level != c.toLevel;
    EXPECT_EQ(bench.effects(), moved ? Effects{kMove} : Effects{}) << c.what;
    // Moving the cursor never writes the store.
    EXPECT_EQ(bench.calls, Calls{}) << c.what;
    EXPECT_EQ(ctx().state, states::kRotationEditor) << c.what;
  }
}

// Modes 1 to 3 are the built-in rotations hotter, colder and rainbow, each with slot 0. Mode 4
// walks slots 1 to 99 whether used or not. Right from rainbow enters slot 1, left from slot 1
// returns to rainbow, and hotter and slot 99 are the two ends, where a step is silent.
TEST_F(RotationEditor, ThePresetStepsThroughTheBuiltInsAndEverySlot) {
  struct Case {
    const char* what;
    RotationChoice from;
    std::uint64_t key;
    RotationChoice to;
  };
  const Case cases[] = {
      {"left on hotter", {1, 0}, in::kMenuLeft, {1, 0}},
      {"right on hotter", {1, 0}, in::kMenuRight, {2, 0}},
      {"left on colder", {2, 0}, in::kMenuLeft, {1, 0}},
      {"right on rainbow", {3, 0}, in::kMenuRight, {4, 1}},
      {"left on slot 1", {4, 1}, in::kMenuLeft, {3, 0}},
      {"right on unused slot 5", {4, 5}, in::kMenuRight, {4, 6}},
      {"left on unused slot 5", {4, 5}, in::kMenuLeft, {4, 4}},
      {"right on slot 99", {4, 99}, in::kMenuRight, {4, 99}},
  };
  for (Case const& c : cases) {
    // Row 0 is the preset row. The editor is not reopened between cases; only the preset and row
    // are set.
    onPreset(c.from.mode, c.from.slot, 0);
    bench.forget();
    bench.press(c.key);
    EXPECT_EQ(editor().preset.mode, c.to.mode) << c.what;
    EXPECT_EQ(editor().preset.slot, c.to.slot) << c.what;
    const bool moved = c.from.mode != c.to.mode || c.from.slot != c.to.slot;
    EXPECT_EQ(bench.effects(), moved ? Effects{kMove} : Effects{}) << c.what;
  }
}

// Picking walks an ordered list: built-ins 0 to 79, then the used custom slots in slot order. Left
// and right step one, up and down step ten, stopping at the ends. Up from built-in 75 with slots 6
// and 9 used runs 76, 77, 78, 79, slot 6, slot 9 and stops there; down from 5 stops at 0. A ramp
// matching no palette goes right to the first used slot and left to built-in 79.
TEST_F(RotationEditor, PickingStepsOneOrTenPalettesAndWritesTheLevelAtOnce) {
  struct Case {
    const char* what;
    ShadeRamp start;                         // the level's ramp before picking
    std::vector<std::uint8_t> paletteSlots;  // used custom palette slots
    std::uint64_t key;
    PaletteChoice to;  // none: nothing happens
  };
  // A ramp the cases treat as matching no built-in or custom palette.
  const ShadeRamp loose = rampsOf(0x0C0000)[0];
  const Case cases[] = {
      {"right on built-in 3", builtinShadeRamps[3], {}, in::kMenuRight, PaletteChoice::builtin(4)},
      {"left on built-in 3", builtinShadeRamps[3], {}, in::kMenuLeft, PaletteChoice::builtin(2)},
      {"left on no palette", loose, {}, in::kMenuLeft, PaletteChoice::builtin(79)},
      {"right on no palette", loose, {6, 9}, in::kMenuRight, PaletteChoice::custom(6)},
      {"right on no palette, no slot used", loose, {}, in::kMenuRight, PaletteChoice::none()},
      {"left on built-in 0", builtinShadeRamps[0], {}, in::kMenuLeft, PaletteChoice::none()},
      {"up on built-in 75, no slot",
       builtinShadeRamps[75],
       {},
       in::kMenuUp,
       PaletteChoice::builtin(79)},
      {"up on built-in 75, slots 6 and 9",
       builtinShadeRamps[75],
       {6, 9},
       in::kMenuUp,
       PaletteChoice::custom(9)},
      {"down on built-in 5", builtinShadeRamps[5], {}, in::kMenuDown, PaletteChoice::builtin(0)},
      {"down on built-in 30", builtinShadeRamps[30], {}, in::kMenuDown, PaletteChoice::builtin(20)},
      {"down on built-in 0", builtinShadeRamps[0], {}, in::kMenuDown, PaletteChoice::none()},
      {"left on slot 6",
       render::opaqueShadeRamp(0x600000, 1, 2, 3, 0),
       {6, 9},
       in::kMenuLeft,
       PaletteChoice::builtin(79)},
  };
  for (Case const& c : cases) {
    // Each case rebuilds the custom palettes from nothing, so only the listed slots are used.
    bench.palettes = CustomPalettes{};
    for (std::uint8_t s : c.paletteSlots) {
      // Slot s gets first colour 0x100000 * s with flag 1, so slot 6 is 0x600000. The last case
      // starts from that ramp with flag 0 and is still found as slot 6, so finding a palette does
      // not look at the flag.
      usePaletteSlot(s, render::opaqueShadeRamp(0x100000u * s, 1, 2, 3, 1));
    }
    // Every level but 7 gets a known ramp, so the check after the step proves that only level 7
    // changed.
    bench.working() = rampsOf(0x400000);
    bench.working()[7] = c.start;
    // Reopened so each case starts from a fresh editor state over these ramps.
    bench.open();
    onLevel(7);
    bench.forget();
    // Confirm on the grid starts picking. It keeps the level's ramp in savedRamp for Back and sets
    // the choice to the palette that ramp matches, with no sound and no save.
    bench.press(in::kConfirm);
    ASSERT_EQ(editor().picking, 1) << c.what;
    EXPECT_EQ(bench.effects(), Effects{}) << c.what << ": picking begins silently";
    EXPECT_EQ(editor().savedRamp, c.start) << c.what;
    EXPECT_EQ(unpackPaletteChoice(editor().choice), findShadeRamp(c.start, &bench.palettes))
        << c.what;

    // One step: a valid target is written into level 7 at once, flag cleared, and saved. With no
    // target, nothing changes.
    bench.press(c.key);
    RotationRamps expected = rampsOf(0x400000);
    if (c.to.valid()) {
      EXPECT_EQ(unpackPaletteChoice(editor().choice), c.to) << c.what;
      expected[7] = withFlag(paletteChoiceRamp(c.to, bench.palettes), 0);
      EXPECT_EQ(bench.calls, Calls{"save rotations"}) << c.what << ": one change, one save";
      EXPECT_EQ(bench.effects(), Effects{kMove}) << c.what;
      // Reloaded from the save store, proving the write reached it and not just the in-memory
      // record.
      EXPECT_EQ(bench.reloadedRotations().working, expected) << c.what << ": in the store";
    } else {
      expected[7] = c.start;
      EXPECT_EQ(bench.calls, Calls{}) << c.what;
      EXPECT_EQ(bench.effects(), Effects{}) << c.what;
    }
    EXPECT_EQ(bench.working(), expected) << c.what;
    // A step never ends picking; only accept or Back do.
    EXPECT_EQ(editor().picking, 1) << c.what;
  }
}

// A held key acts on the frame it is pressed, again 23 frames later, then every 9 frames. Over 51
// held frames that is frames 0, 23, 32, 41 and 50: five steps from built-in 10 to 15, each saved.
TEST_F(RotationEditor, AHeldStepKeyActsOnThePressThen23FramesLaterThenEvery9) {
  bench.working()[2] = builtinShadeRamps[10];
  onLevel(2);
  bench.press(in::kConfirm);
  bench.forget();
  std::vector<std::uint64_t> savedFrames;
  // Frame counts are measured from the first held frame.
  const std::uint64_t first = bench.game.frame;
  for (int i = 0; i < 51; ++i) {
    const std::size_t before = bench.saves();
    bench.step(in::kMenuRight);
    // step() advances the frame by one, so frame - 1 is the frame the step ran on. A new save
    // marks a frame on which the palette moved.
    if (bench.saves() > before) savedFrames.push_back(bench.game.frame - 1 - first);
  }
  EXPECT_EQ(savedFrames, (std::vector<std::uint64_t>{0, 23, 32, 41, 50}));
  EXPECT_EQ(unpackPaletteChoice(editor().choice), PaletteChoice::builtin(15));
  EXPECT_EQ(bench.working()[2], withFlag(builtinShadeRamps[15], 0));

  // Ten at a time repeats at the same pace.
  bench.step(0);
  // Releasing the key first resets the repeat, so the next hold starts with a fresh press.
  bench.forget();
  // 24 frames of down act on frames 0 and 23. 15 less ten is 5, and 5 less ten stops at built-in
  // 0: two saves.
  bench.hold(in::kMenuDown, 24);
  EXPECT_EQ(bench.saves(), 2u);
  EXPECT_EQ(unpackPaletteChoice(editor().choice), PaletteChoice::builtin(0));
}

// Confirm and Start both accept: picking ends, the choice is dropped, kMove plays, and nothing is
// saved, because each step was saved when made. Back puts savedRamp back with one silent save when
// the ramp changed, and writes nothing when it did not.
TEST_F(RotationEditor, AcceptKeepsThePickedRampAndBackRestoresTheOneBeforePicking) {
  const RotationRamps start = rampsOf(0x500000);
  for (std::uint64_t accept : {in::kConfirm, in::kStart}) {
    bench.working() = start;
    onLevel(5);
    bench.press(in::kConfirm);
    // The level starts on no palette, so the first left goes to built-in 79 and the second to 78.
    bench.press(in::kMenuLeft);
    bench.press(in::kMenuLeft);
    bench.forget();
    bench.press(accept);
    EXPECT_EQ(editor().picking, 0);
    EXPECT_EQ(editor().choice.valid, 0);
    EXPECT_EQ(bench.effects(), Effects{kMove});
    EXPECT_EQ(bench.calls, Calls{});
    EXPECT_EQ(bench.working()[5], withFlag(builtinShadeRamps[78], 0));
  }

  // Back after several steps: the ramp from before picking, saved, silently.
  bench.working() = start;
  onLevel(5);
  bench.press(in::kConfirm);
  // From no palette, left goes to built-in 79, then down ten goes to 69.
  bench.press(in::kMenuLeft);
  bench.press(in::kMenuDown);
  ASSERT_EQ(bench.working()[5], withFlag(builtinShadeRamps[69], 0));
  bench.forget();
  // Back restores the level as it was before Confirm, not just one step back.
  bench.press(in::kBack);
  EXPECT_EQ(editor().picking, 0);
  EXPECT_EQ(editor().choice.valid, 0);
  EXPECT_EQ(bench.working(), start);
  EXPECT_EQ(bench.calls, Calls{"save rotations"});
  EXPECT_EQ(bench.effects(), Effects{});
  EXPECT_EQ(bench.reloadedRotations().working, start);
  EXPECT_EQ(ctx().state, states::kRotationEditor) << "back while picking stays in the editor";

  // Back without a step writes nothing.
  bench.press(in::kConfirm);
  bench.forget();
  // The new pick made no step, so savedRamp still equals the level and Back has nothing to write.
  bench.press(in::kBack);
  EXPECT_EQ(editor().picking, 0);
  EXPECT_EQ(bench.calls, Calls{});
  EXPECT_EQ(bench.effects(), Effects{});
}

// Save on row 2 opens name entry at once for an unused slot, or for the slot whose ramps equal the
// working rotation. A used slot holding other ramps first asks question 2, with the answer on no.
// Name entry starts at position 0 with the slot's name, or with the slot number padded with spaces
// when the slot is unused, and stores nothing yet.
TEST_F(RotationEditor, SaveGoesToNameEntryOrAsksFirstWhenItWouldReplaceAnotherRotation) {
  struct Case {
    const char* what;
    std::uint8_t slot;
    bool used;
    bool holdsWorking;
    std::string name;
    bool asks;
    std::string startName;
  };
  const Case cases[] = {
      {"an unused slot 7", 7, false, false, "", false, "7      "},
      {"an unused slot 42", 42, false, false, "", false, "42     "},
      {"the slot holding the working rotation", 12, true, true, "dusk", false, "dusk   "},
      {"a used slot with another rotation", 12, true, false, "dawn", true, "dawn   "},
  };
  for (Case const& c : cases) {
    *bench.rotationsRecord = CustomRotations{};
    bench.working() = rampsOf(0x600000);
    // holdsWorking gives the slot the same ramps as the working rotation, rampsOf(0x600000), which
    // is what spares the question.
    if (c.used) useSlot(c.slot, c.holdsWorking ? rampsOf(0x600000) : rampsOf(0x700000), c.name);
    bench.open();
    onPreset(4, c.slot, 2);
    bench.forget();
    bench.press(in::kConfirm);
    if (c.asks) {
      // Question 2 is the replace question; its answer starts on no.
      ASSERT_EQ(editor().question, 2) << c.what;
      EXPECT_EQ(editor().answer, 0) << c.what;
      EXPECT_EQ(editor().naming, 0) << c.what;
      EXPECT_EQ(bench.effects(), Effects{kConfirm}) << c.what;
      // Right moves the answer to yes, and Confirm then goes on to name entry.
      bench.press(in::kMenuRight);
      bench.forget();
      bench.press(in::kConfirm);
      EXPECT_EQ(editor().question, 0) << c.what;
    }
    EXPECT_EQ(editor().naming, 1) << c.what;
    EXPECT_EQ(editor().nameCursor, 0) << c.what;
    EXPECT_EQ(nameText(editor().name), c.startName) << c.what;
    EXPECT_EQ(ctx().shiftRepeat, 0) << c.what;
    EXPECT_EQ(ctx().cursorBlink, 1) << c.what;
    EXPECT_EQ(bench.effects(), Effects{kConfirm}) << c.what;
    EXPECT_EQ(bench.calls, Calls{}) << c.what << ": nothing stored yet";
  }

  // "no" to replacing leaves the slot as it was.
  *bench.rotationsRecord = CustomRotations{};
  bench.working() = rampsOf(0x600000);
  useSlot(12, rampsOf(0x700000), "dawn");
  // Copied before the question, so the slot can be compared whole after answering no.
  const RotationSlot before = rotations().slots[11];
  bench.open();
  onPreset(4, 12, 2);
  bench.press(in::kConfirm);
  bench.press(in::kMenuRight);
  // Right then left returns the answer to no. Confirm on no closes the question with kConfirm and
  // changes nothing.
  bench.press(in::kMenuLeft);
  bench.forget();
  bench.press(in::kConfirm);
  EXPECT_EQ(editor().question, 0);
  EXPECT_EQ(editor().naming, 0);
  EXPECT_EQ(rotations().slots[11], before);
  EXPECT_EQ(bench.calls, Calls{});
  EXPECT_EQ(bench.effects(), Effects{kConfirm});
}

// Name entry turns the character under the cursor on a wheel, with up going forward: space, then
// 'a' to 'z'; 'z' is followed by '.', '-' by '0', and '9' by space. A character not on the wheel
// turns as a space would: 'Q' up gives 'a' and '#' down gives '9'.
TEST_F(RotationEditor, NameEntryTurnsMovesStoresAndLeaves) {
  bench.working() = rampsOf(0x800000);
  onPreset(4, 7, 2);
  bench.press(in::kConfirm);
  ASSERT_EQ(editor().naming, 1);
  // A one-letter name, the rest blank, for the turning checks on position 0.
  editor().name = nameOf("a");

  struct Turn {
    char from;
    std::uint64_t key;
    char to;
  };
  const Turn turns[] = {{'a', in::kMenuDown, ' '}, {' ', in::kMenuUp, 'a'}, {'z', in::kMenuUp, '.'},
                        {'-', in::kMenuUp, '0'},   {'9', in::kMenuUp, ' '}, {'Q', in::kMenuUp, 'a'},
                        {'#', in::kMenuDown, '9'}};
  for (Turn const& t : turns) {
    // Only the first character is set per case; the cursor stays on position 0.
    editor().name[0] = t.from;
    bench.forget();
    bench.press(t.key);
    EXPECT_EQ(editor().name[0], t.to) << "'" << t.from << "'";
    EXPECT_EQ(bench.effects(), Effects{kMove}) << "'" << t.from << "'";
  }

  // Held, the character turns on the press, 23 frames later, then every 9.
  editor().name[0] = 'a';
  // 33 held frames turn on frames 0, 23 and 32: three turns, 'a' to 'd'.
  bench.hold(in::kMenuUp, 33);
  bench.step(0);
  EXPECT_EQ(editor().name[0], 'd');

  // Confirm moves right, turning a space under the cursor into 'a'.
  editor().name = nameOf("ab");
  bench.forget();
  // Position 2 of "ab" is blank, so the second Confirm turns it into 'a', while position 1 keeps
  // its 'b'.
  bench.press(in::kConfirm);
  EXPECT_EQ(editor().nameCursor, 1);
  EXPECT_EQ(editor().name[1], 'b');
  bench.press(in::kConfirm);
  EXPECT_EQ(editor().nameCursor, 2);
  EXPECT_EQ(editor().name[2], 'a');
  EXPECT_EQ(bench.effects(), (Effects{kConfirm, kConfirm}));
  // Back moves left silently.
  bench.forget();
  // Back on any position past the first moves left without a sound and stays in name entry.
  bench.press(in::kBack);
  EXPECT_EQ(editor().nameCursor, 1);
  EXPECT_EQ(bench.effects(), Effects{});
  EXPECT_EQ(editor().naming, 1);

  // Confirm on the last position stores the slot.
  editor().nameCursor = 6;
  bench.forget();
  // Position 6 is the last of the seven. Confirm there stores the name, the working ramps and the
  // used flag into slot 7 (slots[6]), with one save and kMove.
  bench.press(in::kConfirm);
  EXPECT_EQ(editor().naming, 0);
  EXPECT_EQ(bench.calls, Calls{"save rotations"});
  EXPECT_EQ(bench.effects(), Effects{kMove});
  EXPECT_EQ(rotations().slots[6].used, 1);
  EXPECT_EQ(nameText(rotations().slots[6].name), "aba    ");
  EXPECT_EQ(rotations().slots[6].ramps, rampsOf(0x800000));
  // Storing leaves the working rotation as it was.
  EXPECT_EQ(rotations().working, rampsOf(0x800000));

  // Back on the first position leaves without storing.
  bench.press(in::kConfirm);
  // Slot 7 now holds the working rotation, so Save went straight to name entry without the replace
  // question.
  ASSERT_EQ(editor().naming, 1);
  editor().name = nameOf("zzz");
  bench.forget();
  // Back on position 0 leaves name entry with kConfirm; the typed "zzz" never reaches the slot.
  bench.press(in::kBack);
  EXPECT_EQ(editor().naming, 0);
  EXPECT_EQ(bench.calls, Calls{});
  EXPECT_EQ(bench.effects(), Effects{kConfirm});
  EXPECT_EQ(nameText(rotations().slots[6].name), "aba    ");
}

// Start stores from any cursor position. A name left all blank is stored as the slot's number,
// padded; any other name is stored exactly, leading and inner spaces included.
TEST_F(RotationEditor, StartStoresTheNameAsItStandsFromAnyPosition) {
  struct Case {
    std::uint8_t slot;
    std::string typed;
    std::string stored;
  };
  const Case cases[] = {
      {7, "       ", "7      "}, {42, "       ", "42     "}, {9, "  dusk ", "  dusk "},
      {9, "a b c  ", "a b c  "}, {99, "seventy", "seventy"},
  };
  for (Case const& c : cases) {
    *bench.rotationsRecord = CustomRotations{};
    bench.working() = rampsOf(0x900000);
    bench.open();
    // The cursor is on the save row of an unused slot, so Confirm goes straight to name entry.
    onPreset(4, c.slot, 2);
    bench.press(in::kConfirm);
    ASSERT_EQ(editor().naming, 1) << c.typed;
    editor().name = nameOf(c.typed);
    // Position 3 is mid-name, showing Start does not need the last position.
    editor().nameCursor = 3;
    bench.forget();
    bench.press(in::kStart);
    EXPECT_EQ(editor().naming, 0) << c.typed;
    EXPECT_EQ(bench.calls, Calls{"save rotations"}) << c.typed;
    RotationSlot const& slot = rotations().slots[c.slot - 1];
    EXPECT_EQ(nameText(slot.name), c.stored) << c.typed;
    // The store gives the slots back with their names.
    const CustomRotations reloaded = bench.reloadedRotations();
    EXPECT_EQ(reloaded.slots[c.slot - 1].used, 1) << c.typed;
    EXPECT_EQ(nameText(reloaded.slots[c.slot - 1].name), c.stored) << c.typed;
    EXPECT_EQ(reloaded.slots[c.slot - 1].ramps, rampsOf(0x900000)) << c.typed;
  }
}

// Load on row 1 acts at once when the working rotation is grey or equals a used slot's ramps. It
// asks question 1 over a working rotation like rampsOf(0xB00000) that no used slot holds. It does
// nothing when the target equals the working rotation or the slot is unused. A direct load saves
// once with kMove; through the question, yes loads and saves, and no changes nothing.
TEST_F(RotationEditor, LoadActsAtOnceAsksOverAnUnsavedRotationOrDoesNothing) {
  struct Case {
    const char* what;
    RotationRamps working;
    RotationChoice preset;
    bool asks;
    bool loads;
  };
  const RotationRamps stored = rampsOf(0xA00000);
  const Case cases[] = {
      {"hotter over ten grey ramps", kGreyRotation, {1, 0}, false, true},
      {"rainbow over a stored rotation", stored, {3, 0}, false, true},
      {"colder over itself", rotationPresetTables[1], {2, 0}, false, false},
      {"hotter over an unsaved rotation", rampsOf(0xB00000), {1, 0}, true, true},
      {"slot 5 over a stored rotation", stored, {4, 5}, false, true},
      {"slot 5 over an unsaved rotation", rampsOf(0xB00000), {4, 5}, true, true},
      {"slot 5 over itself", rampsOf(0xC00000), {4, 5}, false, false},
      {"an unused slot", stored, {4, 6}, false, false},
  };
  for (Case const& c : cases) {
    // Each case runs twice, answering no then yes, though only the asking cases use the answer.
    for (bool yes : {false, true}) {
      *bench.rotationsRecord = CustomRotations{};
      useSlot(3, stored, "kept");
      useSlot(5, rampsOf(0xC00000), "five");
      // Slot 6 gets ramps while staying unused, so loading it proves an unused slot is skipped
      // even when it has ramps.
      rotations().slots[5].ramps = rampsOf(0xD00000);  // slot 6: unused, ramps and all
      bench.working() = c.working;
      bench.open();
      onPreset(c.preset.mode, c.preset.slot, 1);
      bench.forget();
      bench.press(in::kConfirm);
      // Read after the press from the record itself: the built-in table for modes 1 to 3 (mode 1
      // is table 0), or the slot's ramps for mode 4.
      const RotationRamps target = c.preset.mode == 4 ? rotations().slots[c.preset.slot - 1].ramps
                                                      : rotationPresetTables[c.preset.mode - 1];
      if (c.asks) {
        ASSERT_EQ(editor().question, 1) << c.what;
        EXPECT_EQ(bench.working(), c.working) << c.what;
        EXPECT_EQ(bench.effects(), Effects{kConfirm}) << c.what;
        // The answer starts on no; right moves it to yes.
        if (yes) bench.press(in::kMenuRight);
        bench.forget();
        bench.press(in::kConfirm);
        EXPECT_EQ(editor().question, 0) << c.what;
        // Closing the question sounds over the load's move sound.
        EXPECT_EQ(bench.effects(), Effects{kConfirm}) << c.what;
        EXPECT_EQ(bench.working(), yes ? target : c.working) << c.what << ", yes " << yes;
        EXPECT_EQ(bench.calls, yes ? Calls{"save rotations"} : Calls{}) << c.what;
      } else if (c.loads) {
        EXPECT_EQ(editor().question, 0) << c.what;
        EXPECT_EQ(bench.working(), target) << c.what;
        EXPECT_EQ(bench.calls, Calls{"save rotations"}) << c.what;
        EXPECT_EQ(bench.effects(), Effects{kMove}) << c.what;
        EXPECT_EQ(bench.reloadedRotations().working, target) << c.what;
      } else {
        EXPECT_EQ(editor().question, 0) << c.what;
        EXPECT_EQ(bench.working(), c.working) << c.what;
        EXPECT_EQ(bench.calls, Calls{}) << c.what;
        EXPECT_EQ(bench.effects(), Effects{}) << c.what;
      }
      // A load copies the ramps only, never a slot's flag or name.
      EXPECT_EQ(nameText(rotations().slots[4].name), "five   ") << c.what;
      // The load writes only the working rotation: slot 5's name and slot 6's unused flag are the
      // same after every case.
      EXPECT_EQ(rotations().slots[5].used, 0) << c.what;
    }
  }
}

// Clear on row 3 asks question 3, and yes resets the slot to an empty RotationSlot while the
// working rotation stays. The setting drops to 0 only when the settings use rotation 4, the
// cleared slot held the working rotation, and no other used slot does. "apply display" and "save
// settings" then follow "save rotations". A built-in (2) or no rotation (0) is left alone.
TEST_F(RotationEditor, ClearingTheLastSlotHoldingTheRotationInUseSwitchesTheRotationOff) {
  struct Case {
    const char* what;
    std::uint8_t rotationSetting;
    bool anotherSlotHoldsIt;
    bool clearedHoldsIt;
    std::uint8_t rotationAfter;
  };
  const Case cases[] = {
      {"the only slot holding the rotation in use", 4, false, true, 0},
      {"another slot still holds it", 4, true, true, 4},
      {"the cleared slot held another rotation", 4, false, false, 4},
      {"a built-in rotation in use", 2, false, true, 2},
      {"no rotation in use", 0, false, true, 0},
  };
  for (Case const& c : cases) {
    *bench.rotationsRecord = CustomRotations{};
    bench.settings() = Settings{};
    bench.settings().rotation = c.rotationSetting;
    const RotationRamps working = rampsOf(0xE00000);
    bench.working() = working;
    // The cleared slot holds either the working ramps or ramps of its own, rampsOf(0xF00000).
    useSlot(20, c.clearedHoldsIt ? working : rampsOf(0xF00000), "gone");
    if (c.anotherSlotHoldsIt) useSlot(30, working, "kept");
    bench.open();
    onPreset(4, 20, 3);
    bench.press(in::kConfirm);
    ASSERT_EQ(editor().question, 3) << c.what;
    bench.press(in::kMenuRight);
    bench.forget();
    bench.press(in::kConfirm);

    EXPECT_EQ(editor().question, 0) << c.what;
    EXPECT_EQ(rotations().slots[19], RotationSlot{}) << c.what << ": grey, unnamed, unused";
    EXPECT_EQ(bench.working(), working) << c.what << ": the working rotation stays";
    EXPECT_EQ(bench.settings().rotation, c.rotationAfter) << c.what;
    const Calls expected = c.rotationAfter != c.rotationSetting
                               ? Calls{"save rotations", "apply display", "save settings"}
                               : Calls{"save rotations"};
    EXPECT_EQ(bench.calls, expected) << c.what;
    EXPECT_EQ(bench.reloadedRotations().slots[19], RotationSlot{}) << c.what;
    Settings reloaded;
    // Set to 0xEE first, so only a real load can make it read 0.
    reloaded.rotation = 0xEE;
    loadSettings(bench.store, reloaded);
    // Checked only when the setting changed, since only then were the settings saved.
    if (c.rotationAfter != c.rotationSetting) {
      EXPECT_EQ(reloaded.rotation, 0) << c.what << ": the settings are saved";
    }
  }

  // "no", and clear on an unused slot, change nothing.
  bench.forget();
  onPreset(4, 20, 3);
  // Slot 20 is unused now, so Clear neither asks nor plays a sound.
  bench.press(in::kConfirm);
  EXPECT_EQ(editor().question, 0) << "slot 20 is unused now";
  EXPECT_EQ(bench.effects(), Effects{});
  useSlot(21, rampsOf(0x110000), "x");
  onPreset(4, 21, 3);
  bench.press(in::kConfirm);
  ASSERT_EQ(editor().question, 3);
  // Back on the question answers no: slot 21 stays used and nothing is saved.
  bench.press(in::kBack);
  EXPECT_EQ(editor().question, 0);
  EXPECT_EQ(rotations().slots[20].used, 1);
  EXPECT_EQ(bench.calls, Calls{});
}

// Left and right move the answer between no (0) and yes (1), silent at either end; up is ignored.
// Start closes the question as Confirm does.
TEST_F(RotationEditor, QuestionAnswersMoveOnlyBetweenNoAndYes) {
  useSlot(21, rampsOf(0x110000), "x");
  onPreset(4, 21, 3);
  bench.press(in::kConfirm);
  ASSERT_EQ(editor().question, 3);
  struct Step {
    std::uint64_t key;
    std::uint8_t answer;
    Effects effects;
  };
  const Step steps[] = {{in::kMenuLeft, 0, {}},
                        {in::kMenuRight, 1, {kMove}},
                        {in::kMenuRight, 1, {}},
                        {in::kMenuUp, 1, {}},
                        {in::kMenuLeft, 0, {kMove}}};
  for (Step const& s : steps) {
    bench.forget();
    bench.press(s.key);
    EXPECT_EQ(editor().answer, s.answer);
    EXPECT_EQ(bench.effects(), s.effects);
    EXPECT_EQ(editor().question, 3);
  }
  bench.forget();
  // Start answers with the current answer, no, so slot 21 is kept; closing plays kConfirm.
  bench.press(in::kStart);
  EXPECT_EQ(editor().question, 0);
  EXPECT_EQ(rotations().slots[20].used, 1) << "answered no";
  EXPECT_EQ(bench.effects(), Effects{kConfirm});
}

// While Select is held, the level's ramp is shown live. Up or right raise the level by one and
// down or left lower it, within 0 to 9, without moving the row. Confirm, Start and Back do nothing
// then. In name entry, a question or picking, every key is ignored. Releasing Select ends the
// preview.
TEST_F(RotationEditor, SelectPreviewsTheLevelAndOnlyMovesItInTheMainMode) {
  bench.working() = rampsOf(0x120000);
  // The game plays the working rotation, so the preview shows working[level].
  bench.game.customRotation = bench.working();
  // The cursor is on the load row, not the grid, to show that Select moves the level from a main
  // row.
  editor().row = 1;
  editor().level = 3;
  bench.forget();
  // Select alone turns the preview on and applies the ramp, moving nothing.
  bench.step(in::kSelect);
  EXPECT_EQ(editor().preview, 1);
  ASSERT_FALSE(bench.game.appliedRamps.empty());
  EXPECT_EQ(bench.game.liveRamp, bench.working()[3]);
  bench.step(in::kSelect | in::kMenuUp);
  EXPECT_EQ(editor().level, 4);
  EXPECT_EQ(editor().row, 1);
  EXPECT_EQ(bench.game.liveRamp, bench.working()[4]);
  // Select alone between key presses releases the other key, so each combined step is a new press.
  bench.step(in::kSelect);
  bench.step(in::kSelect | in::kMenuLeft);
  EXPECT_EQ(editor().level, 3);
  // Confirm, Start and back do nothing while Select is held.
  for (std::uint64_t key : {in::kConfirm, in::kStart, in::kBack}) {
    bench.step(in::kSelect);
    bench.step(in::kSelect | key);
  }
  EXPECT_EQ(ctx().state, states::kRotationEditor);
  EXPECT_EQ(editor().row, 1);
  EXPECT_EQ(editor().question, 0);
  // Only the two level steps sounded.
  EXPECT_EQ(bench.effects(), (Effects{kMove, kMove}));
  // The ends of the levels.
  editor().level = 9;
  bench.step(in::kSelect);
  // Level 9 is the top end, so raising it stays put; level 0 below is the bottom end.
  bench.step(in::kSelect | in::kMenuRight);
  EXPECT_EQ(editor().level, 9);
  editor().level = 0;
  bench.step(in::kSelect);
  bench.step(in::kSelect | in::kMenuDown);
  EXPECT_EQ(editor().level, 0);
  bench.step(0);
  EXPECT_EQ(editor().preview, 0);

  // While naming or asking, every key is ignored until Select is released.
  for (int mode = 0; mode < 2; ++mode) {
    bench.open();
    // Level 2 is set before the preset, which onPreset leaves alone, so the preview shows level 2.
    editor().level = 2;
    // Slot 8 holds ramps other than the working rotation, so Save asks the replace question before
    // name entry.
    useSlot(8, rampsOf(0x130000), "x");
    onPreset(4, 8, mode == 0 ? 2 : 3);
    bench.press(in::kConfirm);
    if (mode == 0) bench.press(in::kMenuRight);  // "yes" to replacing: name entry
    if (mode == 0) bench.press(in::kConfirm);
    ASSERT_EQ(mode == 0 ? editor().naming : editor().question, mode == 0 ? 1 : 3);
    // Copied whole, so any field a key might change shows up in the byte comparison below.
    const RotationEditorState before = editor();
    bench.forget();
    for (std::uint64_t key :
         {in::kMenuUp, in::kMenuDown, in::kMenuRight, in::kConfirm, in::kStart, in::kBack}) {
      bench.step(in::kSelect);
      bench.step(in::kSelect | key);
    }
    EXPECT_EQ(bench.effects(), Effects{}) << "mode " << mode;
    EXPECT_EQ(bench.calls, Calls{}) << "mode " << mode;
    RotationEditorState after = editor();
    EXPECT_EQ(after.preview, 1);
    // Only preview may differ, so it is copied over before comparing.
    after.preview = before.preview;
    EXPECT_EQ(std::memcmp(&after, &before, sizeof after), 0) << "mode " << mode;
    EXPECT_EQ(bench.game.liveRamp, bench.working()[2]) << "mode " << mode;
    bench.step(0);
    EXPECT_EQ(editor().preview, 0);
  }

  // Picking, too.
  onLevel(6);
  // The loop leaves question 3 open, so name entry and the question are cleared by hand before a
  // pick starts.
  editor().naming = 0;
  editor().question = 0;
  bench.press(in::kConfirm);
  ASSERT_EQ(editor().picking, 1);
  bench.forget();
  bench.step(in::kSelect);
  // Under Select, a pick's step keys neither change the palette nor move the level.
  bench.step(in::kSelect | in::kMenuRight);
  EXPECT_EQ(bench.calls, Calls{});
  EXPECT_EQ(editor().level, 6);
}

// Back on a main row leaves for the rotation screen with its cursor on row 0, plays kConfirm,
// saves nothing, and keeps the editor state for the next visit.
TEST_F(RotationEditor, BackOnTheMainRowsReturnsToTheRotationScreensEditRow) {
  for (std::uint8_t row : {0, 2, 4}) {
    bench.open();
    editor().row = row;
    bench.forget();
    bench.press(in::kBack);
    EXPECT_EQ(ctx().state, states::kRotationScreen);
    EXPECT_EQ(ctx().rotationScreen.row, 0);
    EXPECT_EQ(bench.effects(), Effects{kConfirm});
    EXPECT_EQ(bench.calls, Calls{});
    EXPECT_EQ(editor().row, row) << "the editor's state is kept";
  }
}

// With no rotations record, the editor opens on slot 1 and only cursor moves work. Confirm and
// Start start nothing, and the preset does not step. A forced name entry ends on Start without a
// save, a forced pick does not step its choice, and Back still leaves.
TEST_F(RotationEditor, WithoutARotationsRecordOnlyTheCursorMovesAndBackLeaves) {
  bench.withoutRotations = true;
  bench.open();
  EXPECT_EQ(editor().preset.mode, 4);
  EXPECT_EQ(editor().preset.slot, 1);
  // Confirm then Start on each of rows 0 to 4.
  for (std::uint8_t row = 0; row <= 4; ++row) {
    editor().row = row;
    bench.press(in::kConfirm);
    bench.press(in::kStart);
    EXPECT_EQ(editor().picking, 0) << int{row};
    EXPECT_EQ(editor().question, 0) << int{row};
    EXPECT_EQ(editor().naming, 0) << int{row};
  }
  editor().row = 0;
  bench.press(in::kMenuLeft);
  bench.press(in::kMenuRight);
  EXPECT_EQ(editor().preset.mode, 4);
  EXPECT_EQ(editor().preset.slot, 1);
  // A finished name is not stored, nor a picked palette.
  editor().naming = 1;
  // Name entry and picking are forced on directly, as no key can reach them here.
  bench.press(in::kStart);
  EXPECT_EQ(editor().naming, 0);
  editor().row = 4;
  editor().picking = 1;
  editor().choice = {0, 4, 1};
  bench.press(in::kMenuRight);
  // Right while picking leaves the choice at index 4.
  EXPECT_EQ(editor().choice.index, 4);
  EXPECT_EQ(bench.calls, Calls{});
  bench.press(in::kConfirm);
  editor().row = 1;
  bench.press(in::kBack);
  EXPECT_EQ(ctx().state, states::kRotationScreen);
}

// With no palettes record, the editor sees only built-ins. Palette slot 3 is filled in the bench,
// yet right from built-in 79, the last, finds nothing further and saves nothing.
TEST_F(RotationEditor, WithoutPalettesOnlyTheBuiltInPalettesArePicked) {
  bench.withoutPalettes = true;
  usePaletteSlot(3, render::opaqueShadeRamp(0x333333, 1, 2, 3, 0));
  bench.working()[0] = builtinShadeRamps[79];
  onLevel(0);
  bench.press(in::kConfirm);
  bench.forget();
  bench.press(in::kMenuRight);
  EXPECT_EQ(bench.calls, Calls{});
  EXPECT_EQ(unpackPaletteChoice(editor().choice), PaletteChoice::builtin(79));
  bench.press(in::kMenuLeft);
  // Left still steps within the built-ins and writes 78 with flag 0.
  EXPECT_EQ(bench.working()[0], withFlag(builtinShadeRamps[78], 0));
}

}  // namespace
}  // namespace vastrel::systems
