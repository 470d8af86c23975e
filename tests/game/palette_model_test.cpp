/*
 * Tests the palette model: how a PaletteChoice packs a valid bit, an index and a custom bit; how
 * the current choice is derived from the settings and custom palettes; and stepping through the 80
 * built-ins and then the used custom slots. Further tests cover matching a ramp to a choice,
 * labels and rotation presets. Tests built on the GameContext fixture check which palette id each
 * game state draws with and which level ramp is applied through a callback. The last test runs a
 * harness frame by frame to confirm a ramp is applied only when it changes.
 */
#include "game/palette_model.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "game/builtin_shade_ramps_table.hpp"
#include "game/rotation_presets_table.hpp"
#include "support/game_harness.hpp"

namespace vastrel {
namespace {

using render::kGreyShadeRamp;
using render::ShadeRamp;
using systems::GameContext;

// All bits zero, so the choice is neither valid nor custom.
constexpr PaletteChoice kNone = PaletteChoice::none();
PaletteChoice builtin(std::uint8_t index) {
  return PaletteChoice::builtin(index);
}
PaletteChoice custom(std::uint8_t slot) {
  return PaletteChoice::custom(slot);
}

ShadeRamp slotRamp(std::uint8_t n) {
  // The first colour is 0x010203 * n. For n up to 99 it stays below 0x1000000, so each slot number
  // gives a distinct ramp.
  return render::opaqueShadeRamp(0x010203u * n, 0x112233, 0x445566, 0x778899, 0);
}

// Custom palettes with slots 3, 40 and 99 used and slot 7 holding a ramp but
// unused.
std::unique_ptr<CustomPalettes> palettesWithSlots() {
  auto palettes = std::make_unique<CustomPalettes>();
  // Slot 7 gets a ramp but a zero used byte. This lets the tests show that unused slots are
  // skipped even when they hold colours.
  for (std::uint8_t slot : {3, 40, 99}) palettes->slots[slot - 1] = {1, slotRamp(slot)};
  palettes->slots[7 - 1] = {0, slotRamp(7)};
  return palettes;
}

Settings settingsWith(std::uint8_t paletteIndex, std::uint8_t customPalette,
                      std::uint8_t rotation = 0) {
  Settings settings;
  settings.paletteIndex = paletteIndex;
  settings.customPalette = customPalette;
  settings.rotation = rotation;
  return settings;
}

TEST(PaletteChoice, PacksValidIndexAndCustomBits) {
  EXPECT_EQ(kNone.bits, 0u);
  // Bit 16 is the valid bit, bits 8..15 hold the index (79 = 0x4F) and bit 0 marks a custom slot.
  EXPECT_EQ(builtin(79).bits, 0x1'4F'00u);
  EXPECT_EQ(custom(12).bits, 0x1'0C'01u);
  EXPECT_TRUE(custom(12).valid());
  EXPECT_TRUE(custom(12).isCustom());
  EXPECT_EQ(custom(12).index(), 12);
  EXPECT_FALSE(builtin(5).isCustom());
  EXPECT_FALSE(kNone.valid());
}

TEST(PaletteChoice, CurrentChoiceFollowsTheSettings) {
  auto palettes = palettesWithSlots();
  palettes->working = slotRamp(40);
  auto unsaved = palettesWithSlots();
  unsaved->working = slotRamp(7);  // only in an unused slot
  struct Case {
    Settings settings;
    CustomPalettes const* palettes;
    PaletteChoice expected;
  };
  // Without the custom flag, paletteIndex is used directly and clamped to 79 (120 gives 79). With
  // it, the working ramp is looked up among the used slots: slot 40 matches, while a ramp found
  // only in unused slot 7, or no record at all, gives kNone.
  for (Case c : {
           Case{settingsWith(0, 0), nullptr, builtin(0)},
           Case{settingsWith(42, 0), palettes.get(), builtin(42)},
           Case{settingsWith(120, 0), nullptr, builtin(79)},
           Case{settingsWith(42, 1), palettes.get(), custom(40)},
           Case{settingsWith(42, 1), unsaved.get(), kNone},
           Case{settingsWith(42, 1), nullptr, kNone},
       }) {
    EXPECT_EQ(currentPaletteChoice(c.settings, c.palettes), c.expected)
        << int(c.settings.paletteIndex) << " custom " << int(c.settings.customPalette);
  }
}

TEST(PaletteChoice, StepsThroughBuiltinsThenUsedSlotsWithoutWrapping) {
  auto withSlots = palettesWithSlots();
  auto empty = std::make_unique<CustomPalettes>();
  struct Case {
    PaletteChoice from;
    CustomPalettes const* palettes;
    int delta;
    PaletteChoice expected;
  };
  // Order is built-ins 0..79, then used slots in ascending order, with no wrapping at either end.
  // kNone steps forward to the first used slot and back to built-in 79. A delta of 0 moves
  // backward from kNone or a custom slot but forward from a built-in. An unused start like
  // custom(5) moves to the next used slot beyond it.
  for (Case c : {
           Case{kNone, withSlots.get(), +1, custom(3)},
           Case{kNone, empty.get(), +1, kNone},
           Case{kNone, nullptr, +1, kNone},
           Case{kNone, withSlots.get(), -1, builtin(79)},
           Case{kNone, nullptr, 0, builtin(79)},  // 0 is backward here
           Case{builtin(0), withSlots.get(), +1, builtin(1)},
           Case{builtin(78), withSlots.get(), +1, builtin(79)},
           Case{builtin(79), withSlots.get(), +1, custom(3)},
           Case{builtin(79), empty.get(), +1, kNone},
           Case{builtin(79), nullptr, +1, kNone},
           Case{builtin(200), withSlots.get(), +1, custom(3)},  // read as 79
           Case{builtin(200), withSlots.get(), -1, builtin(78)},
           Case{builtin(5), nullptr, 0, builtin(6)},  // 0 is forward for a built-in
           Case{builtin(5), nullptr, -1, builtin(4)},
           Case{builtin(0), withSlots.get(), -1, kNone},
           Case{custom(3), withSlots.get(), +1, custom(40)},
           Case{custom(40), withSlots.get(), +1, custom(99)},
           Case{custom(99), withSlots.get(), +1, kNone},
           Case{custom(5), withSlots.get(), +1, custom(40)},  // from an unused slot
           Case{custom(3), nullptr, +1, kNone},
           Case{custom(99), withSlots.get(), -1, custom(40)},
           Case{custom(40), withSlots.get(), 0, custom(3)},
           Case{custom(3), withSlots.get(), -1, builtin(79)},
           Case{custom(40), nullptr, -1, builtin(79)},
       }) {
    EXPECT_EQ(stepPaletteChoice(c.from, c.palettes, c.delta), c.expected)
        << std::hex << c.from.bits << std::dec << " by " << c.delta
        << (c.palettes ? "" : " without palettes");
  }
}

TEST(PaletteChoice, CanStepWhereAStepFromTheCurrentChoiceReachesAPalette) {
  auto withSlots = palettesWithSlots();
  auto empty = std::make_unique<CustomPalettes>();
  auto atSlot = [&](std::uint8_t slot) {
    auto palettes = palettesWithSlots();
    palettes->working = slotRamp(slot);
    return palettes;
  };
  auto at3 = atSlot(3);
  auto at99 = atSlot(99);
  struct Case {
    Settings settings;
    CustomPalettes const* palettes;
    bool left;
    bool right;
  };
  // Built-in 0 cannot go left, and built-in 79 goes right only if a used slot exists. A custom
  // setting can always go left toward the built-ins. It can go right unless it is at the last used
  // slot or no used slot exists. In withSlots the working ramp matches no used slot, so the choice
  // is kNone and +1 reaches custom(3).
  for (Case c : {
           Case{settingsWith(0, 0), withSlots.get(), false, true},
           Case{settingsWith(40, 0), nullptr, true, true},
           Case{settingsWith(79, 0), withSlots.get(), true, true},
           Case{settingsWith(79, 0), empty.get(), true, false},
           Case{settingsWith(79, 0), nullptr, true, false},
           Case{settingsWith(0, 1), at3.get(), true, true},
           Case{settingsWith(0, 1), at99.get(), true, false},
           Case{settingsWith(0, 1), withSlots.get(), true, true},  // in no used slot
           Case{settingsWith(0, 1), empty.get(), true, false},
           Case{settingsWith(0, 1), nullptr, true, false},
       }) {
    EXPECT_EQ(canStepPaletteChoice(c.settings, c.palettes, -1), c.left)
        << int(c.settings.paletteIndex) << " custom " << int(c.settings.customPalette);
    EXPECT_EQ(canStepPaletteChoice(c.settings, c.palettes, +1), c.right)
        << int(c.settings.paletteIndex) << " custom " << int(c.settings.customPalette);
  }
}

// Two used slots with the same ramp: the choice names the lower one, so a
// step onto the higher one would name the lower one again and the player
// could never get past. Steps pass such a slot over.
TEST(PaletteChoice, StepsPassOverASlotThatALowerUsedSlotHolds) {
  auto palettes = std::make_unique<CustomPalettes>();
  ShadeRamp flagged = slotRamp(3);
  flagged.flag = 1;  // the same colours, but not the same ramp
  palettes->slots[3 - 1] = {1, slotRamp(3)};
  palettes->slots[5 - 1] = {1, slotRamp(5)};
  palettes->slots[8 - 1] = {1, slotRamp(3)};  // as slot 3
  palettes->slots[9 - 1] = {1, flagged};
  palettes->slots[12 - 1] = {1, slotRamp(5)};  // as slot 5
  palettes->slots[2 - 1] = {0, slotRamp(5)};   // unused: it names nothing
  struct Case {
    PaletteChoice from;
    int delta;
    PaletteChoice expected;
  };
  // Slot 8 repeats slot 3 and slot 12 repeats slot 5, so both are skipped. Slot 9, which differs
  // from slot 3 only in its flag, is reached as a stop of its own. Unused slot 2 is never a stop.
  for (Case c : {
           Case{builtin(79), +1, custom(3)},
           Case{kNone, +1, custom(3)},
           Case{custom(3), +1, custom(5)},
           Case{custom(5), +1, custom(9)},
           Case{custom(9), +1, kNone},
           Case{custom(9), -1, custom(5)},
           Case{custom(5), -1, custom(3)},
           Case{custom(3), -1, builtin(79)},
       }) {
    EXPECT_EQ(stepPaletteChoice(c.from, palettes.get(), c.delta), c.expected)
        << std::hex << c.from.bits << std::dec << " by " << c.delta;
  }

  // Every used slot with a ramp of its own is reached from built-in 79, and
  // each step lands on the slot the settings then name.
  Settings settings = settingsWith(79, 0);
  std::vector<PaletteChoice> reached;
  // The bound of 6 is above the three stops expected, so the loop is ended by the break on an
  // invalid choice.
  for (int i = 0; i < 6; ++i) {
    PaletteChoice const next =
        stepPaletteChoice(currentPaletteChoice(settings, palettes.get()), palettes.get(), +1);
    if (!next.valid()) break;
    // As the palette screen does: the slot's whole ramp becomes the working one.
    settings.customPalette = 1;
    palettes->working = palettes->slots[next.index() - 1].ramp;
    EXPECT_EQ(currentPaletteChoice(settings, palettes.get()), next);
    reached.push_back(next);
  }
  EXPECT_EQ(reached, (std::vector<PaletteChoice>{custom(3), custom(5), custom(9)}));
  // Slot 9 is the last distinct used slot, so no step to the right remains.
  EXPECT_FALSE(canStepPaletteChoice(settings, palettes.get(), +1));
  EXPECT_TRUE(canStepPaletteChoice(settings, palettes.get(), -1));
}

TEST(PaletteChoice, FindShadeRampPrefersBuiltinsAndIgnoresTheFlag) {
  auto palettes = palettesWithSlots();
  palettes->slots[20 - 1] = {1, kGreyShadeRamp};
  palettes->slots[50 - 1] = {1, slotRamp(99)};
  ShadeRamp flagged = slotRamp(40);
  flagged.flag = 1;
  ShadeRamp builtinFive = builtinShadeRamps[5];
  builtinFive.flag = 0;
  struct Case {
    ShadeRamp ramp;
    CustomPalettes const* palettes;
    PaletteChoice expected;
  };
  // Built-ins are matched first, so the grey ramp stored in slot 20 still gives built-in 0. The
  // flag is ignored: built-in 5 with its flag forced to 0 and slot 40's ramp with flag 1 still
  // match. When slots 50 and 99 hold the same ramp, the lower slot wins.
  for (Case c : {
           Case{kGreyShadeRamp, palettes.get(), builtin(0)},
           Case{builtinFive, nullptr, builtin(5)},
           Case{builtinShadeRamps[79], palettes.get(), builtin(79)},
           Case{flagged, palettes.get(), custom(40)},
           Case{slotRamp(99), palettes.get(), custom(50)},  // the lowest used slot
           Case{slotRamp(7), palettes.get(), kNone},        // unused slots do not count
           Case{slotRamp(40), nullptr, kNone},
       }) {
    EXPECT_EQ(findShadeRamp(c.ramp, c.palettes), c.expected) << std::hex << c.expected.bits;
  }
  // Each built-in table entry maps back to its own index, so no entry is shadowed by an identical
  // earlier one.
  for (std::size_t i = 0; i < builtinShadeRamps.size(); ++i) {
    EXPECT_EQ(findShadeRamp(builtinShadeRamps[i], nullptr), builtin(static_cast<std::uint8_t>(i)));
  }
}

TEST(PaletteChoice, RampOfAChoiceHasFlagZero) {
  auto palettes = palettesWithSlots();
  palettes->slots[40 - 1].ramp.flag = 1;
  auto withFlag = [](ShadeRamp ramp, std::uint8_t flag) {
    ramp.flag = flag;
    return ramp;
  };
  struct Case {
    PaletteChoice choice;
    ShadeRamp expected;
  };
  // The result always has flag 0, even though slot 40 is stored with flag 1. A built-in index past
  // 79 reads as 79. A custom slot returns its ramp whether used or not. Never-filled slot 5,
  // indexes 0 and 100 or more, and a custom bit without the valid bit all give kGreyShadeRamp.
  // Without the custom bit, the index (0x2A = 42) is used even when the valid bit is clear.
  for (Case c : {
           Case{kNone, withFlag(builtinShadeRamps[0], 0)},
           Case{builtin(2), withFlag(builtinShadeRamps[2], 0)},
           Case{builtin(120), builtinShadeRamps[79]},
           Case{custom(40), slotRamp(40)},
           Case{custom(7), slotRamp(7)},  // used or not
           Case{custom(5), kGreyShadeRamp},
           Case{custom(0), kGreyShadeRamp},
           Case{custom(100), kGreyShadeRamp},
           Case{custom(255), kGreyShadeRamp},
           Case{PaletteChoice{0x2A01}, kGreyShadeRamp},  // custom bit without valid bit
           Case{PaletteChoice{0x2A00}, builtinShadeRamps[42]},
       }) {
    EXPECT_EQ(paletteChoiceRamp(c.choice, *palettes), c.expected) << std::hex << c.choice.bits;
  }
}

TEST(PaletteChoice, Labels) {
  struct Case {
    PaletteChoice choice;
    char const* label;
  };
  // Built-ins show their 1-based number, with out-of-range indexes clamped to 80. Custom slots
  // show "C" and two digits, and kNone shows "C" alone.
  for (Case c : {
           Case{kNone, "C"},
           Case{builtin(0), "1"},
           Case{builtin(9), "10"},
           Case{builtin(79), "80"},
           Case{builtin(200), "80"},
           Case{custom(1), "C01"},
           Case{custom(5), "C05"},
           Case{custom(12), "C12"},
           Case{custom(99), "C99"},
       }) {
    EXPECT_EQ(paletteChoiceLabel(c.choice), c.label) << std::hex << c.choice.bits;
  }
}

TEST(PaletteRotation, PresetRampsFollowTheSettingsRotation) {
  RotationRamps custom = kGreyRotation;
  struct Case {
    std::uint8_t rotation;
    RotationRamps const* given;
    RotationRamps const* expected;
  };
  // Rotations 1 to 3 pick preset tables 0 to 2. Rotation 4 returns the given custom ramps, or null
  // when none are given. Rotation 0 and values of 5 or more give null.
  for (Case c : {
           Case{0, &custom, nullptr},
           Case{1, &custom, &rotationPresetTables[0]},
           Case{2, nullptr, &rotationPresetTables[1]},
           Case{3, &custom, &rotationPresetTables[2]},
           Case{4, &custom, &custom},
           Case{4, nullptr, nullptr},
           Case{5, &custom, nullptr},
           Case{255, &custom, nullptr},
       }) {
    EXPECT_EQ(rotationPresetRamps(settingsWith(0, 0, c.rotation), c.given), c.expected)
        << int(c.rotation);
  }
}

class PaletteForState : public ::testing::Test {
 protected:
  // The lambda runs once per test, so each test starts from a fresh default context.
  std::unique_ptr<GameContext> ctx = [] {
    auto ctx = std::make_unique<GameContext>();
    systems::makeDefaultGameContext(*ctx);
    return ctx;
  }();

  static bool isLive(GameState state) {
    return std::ranges::find(liveRotationStates, state) != liveRotationStates.end();
  }
};

TEST_F(PaletteForState, LiveRotationStatesDrawWithTheRotationPalette) {
  // Rotations 1 to 4 swap in kRotationPaletteId only in live states, while 0 and 5 keep the
  // settings palette 17. The rotation screen and editor are left to the next test, because their
  // preview flags decide there.
  for (std::uint8_t rotation = 0; rotation <= 5; ++rotation) {
    Settings const settings = settingsWith(17, 0, rotation);
    bool const rotating = rotation >= 1 && rotation <= 4;
    for (unsigned state = 0; state <= kLastGameState; ++state) {
      if (state == states::kRotationScreen || state == states::kRotationEditor) continue;
      ctx->state = static_cast<GameState>(state);
      std::uint8_t const expected = rotating && isLive(ctx->state) ? kRotationPaletteId : 17;
      EXPECT_EQ(paletteIdForState(settings, *ctx), expected)
          << "state " << state << " rotation " << int(rotation);
    }
  }
}

TEST_F(PaletteForState, PreviewScreensAndTheSettingsPalette) {
  struct Case {
    Settings settings;
    GameState state;
    std::uint8_t screenPreview;
    std::uint8_t editorPreview;
    std::uint8_t expected;
  };
  // Custom settings draw with id 80 and a showing rotation with 81. On the rotation screen, 81
  // appears only when the screen preview is set and the rotation is 1..4, so rotation 5 falls back
  // to 80. In the editor, the editor preview alone gives 81, even with rotation 0, and the screen
  // preview has no effect there.
  for (Case c : {
           Case{settingsWith(120, 0, 0), states::kTitleMenu, 0, 0, 79},
           Case{settingsWith(3, 1, 0), states::kTitleMenu, 0, 0, 80},
           Case{settingsWith(3, 1, 2), states::kPlay, 0, 0, 81},
           Case{settingsWith(3, 0, 2), states::kTitleMenu, 0, 0, 3},
           Case{settingsWith(3, 0, 2), states::kRotationScreen, 0, 0, 3},
           Case{settingsWith(3, 0, 2), states::kRotationScreen, 1, 0, 81},
           Case{settingsWith(3, 1, 4), states::kRotationScreen, 1, 0, 81},
           Case{settingsWith(3, 0, 0), states::kRotationScreen, 1, 0, 3},
           Case{settingsWith(3, 1, 5), states::kRotationScreen, 1, 0, 80},
           Case{settingsWith(3, 0, 2), states::kRotationScreen, 0, 1, 3},
           Case{settingsWith(3, 0, 0), states::kRotationEditor, 0, 1, 81},
           Case{settingsWith(3, 0, 2), states::kRotationEditor, 0, 0, 3},
           Case{settingsWith(3, 1, 2), states::kRotationEditor, 1, 0, 80},
       }) {
    ctx->state = c.state;
    ctx->rotationScreen.preview = c.screenPreview;
    ctx->rotationEditor.preview = c.editorPreview;
    EXPECT_EQ(paletteIdForState(c.settings, *ctx), c.expected)
        << "state " << int(c.state) << " rotation " << int(c.settings.rotation);
  }
}

// Custom rotation whose level n ramp starts with the byte 0xC0 + n.
RotationRamps numberedRotation() {
  // Tagging the first byte of each level's ramp makes every level's ramp distinguishable.
  RotationRamps ramps = kGreyRotation;
  for (std::size_t level = 0; level < ramps.size(); ++level) {
    ramps[level].colours[0][0] = static_cast<std::uint8_t>(0xC0 + level);
  }
  return ramps;
}

TEST_F(PaletteForState, LevelShadeRampShowsTheLevelOrThePreviewedRamp) {
  RotationRamps const customRotation = numberedRotation();
  RotationRamps const& colder = rotationPresetTables[1];
  ShadeRamp colder3WithFlag = colder[3];
  colder3WithFlag.flag = 1;
  struct Case {
    char const* what;
    std::uint8_t rotation;
    bool withCustom;
    GameState state;
    std::uint8_t level;
    std::uint8_t screenPreview;
    std::uint8_t editorPreview;
    ShadeRamp live;
    std::optional<ShadeRamp> expected;
  };
  // The level picks a ramp by its last digit (13 gives 3, 20 gives 0). Nothing is applied when the
  // live ramp already equals the target, but a flag difference still triggers an apply. Nothing is
  // applied on the title screen, with rotation 0 or 5, without the custom ramps when rotation 4 or
  // the editor needs them, or on a preview screen without its preview flag.
  for (Case c : {
           Case{"colder, level 13", 2, true, states::kPlay, 13, 0, 0, kGreyShadeRamp, colder[3]},
           Case{"already shown", 2, true, states::kPlay, 13, 0, 0, colder[3], std::nullopt},
           Case{"flag byte differs", 2, true, states::kPlay, 13, 0, 0, colder3WithFlag, colder[3]},
           Case{"level 20", 2, true, states::kGameOver, 20, 0, 0, kGreyShadeRamp, colder[0]},
           Case{"launch scene", 1, false, states::kRocketLaunch, 7, 0, 0, kGreyShadeRamp,
                rotationPresetTables[0][7]},
           Case{"custom rotation", 4, true, states::kPlay, 5, 0, 0, kGreyShadeRamp,
                customRotation[5]},
           Case{"custom rotation not given", 4, false, states::kPlay, 5, 0, 0, kGreyShadeRamp,
                std::nullopt},
           Case{"title screen", 2, true, states::kTitleMenu, 13, 0, 0, kGreyShadeRamp,
                std::nullopt},
           Case{"rotation off", 0, true, states::kPlay, 13, 0, 0, kGreyShadeRamp, std::nullopt},
           Case{"rotation out of range", 5, true, states::kPlay, 13, 0, 0, kGreyShadeRamp,
                std::nullopt},
           Case{"rotation screen, Select up", 3, true, states::kRotationScreen, 2, 0, 0,
                kGreyShadeRamp, std::nullopt},
           Case{"rotation screen, Select held", 3, true, states::kRotationScreen, 12, 1, 0,
                kGreyShadeRamp, rotationPresetTables[2][2]},
           Case{"rotation screen without a rotation", 0, true, states::kRotationScreen, 2, 1, 0,
                kGreyShadeRamp, std::nullopt},
           Case{"editor, Select held", 0, true, states::kRotationEditor, 14, 0, 1, kGreyShadeRamp,
                customRotation[4]},
           Case{"editor over a preset", 2, true, states::kRotationEditor, 9, 0, 1, kGreyShadeRamp,
                customRotation[9]},
           Case{"editor, Select up", 2, true, states::kRotationEditor, 9, 1, 0, kGreyShadeRamp,
                std::nullopt},
           Case{"editor without a custom rotation", 2, false, states::kRotationEditor, 9, 0, 1,
                kGreyShadeRamp, std::nullopt},
       }) {
    // The play level and both preview levels are all set to c.level, so whichever one the state
    // reads, it reads the case's level.
    ctx->state = c.state;
    ctx->level = c.level;
    ctx->rotationScreen.preview = c.screenPreview;
    ctx->rotationScreen.previewLevel = c.level;
    ctx->rotationEditor.preview = c.editorPreview;
    ctx->rotationEditor.level = c.level;
    std::vector<ShadeRamp> applied;
    // Each apply call is recorded by the callback, so the test can count applies as well as check
    // the ramp.
    levelShadeRamp(settingsWith(0, 0, c.rotation), c.withCustom ? &customRotation : nullptr, *ctx,
                   c.live, [&applied](ShadeRamp const& ramp) { applied.push_back(ramp); });
    if (c.expected) {
      ASSERT_EQ(applied.size(), 1u) << c.what;
      EXPECT_EQ(applied[0], *c.expected) << c.what;
    } else {
      EXPECT_TRUE(applied.empty()) << c.what;
    }
  }
}

TEST_F(PaletteForState, LevelShadeRampWithoutACallbackDoesNothing) {
  ctx->state = states::kPlay;
  Settings const settings = settingsWith(0, 0, 1);
  // With a callback, the same call applies a ramp ...
  std::vector<ShadeRamp> applied;
  levelShadeRamp(settings, nullptr, *ctx, kGreyShadeRamp,
                 [&applied](ShadeRamp const& ramp) { applied.push_back(ramp); });
  ASSERT_EQ(applied.size(), 1u);
  // ... without one it neither fails nor touches the record.
  auto const before = std::make_unique<GameContext>(*ctx);
  EXPECT_NO_THROW(levelShadeRamp(settings, nullptr, *ctx, kGreyShadeRamp, {}));
  EXPECT_EQ(std::memcmp(before.get(), ctx.get(), sizeof(GameContext)), 0);
}

TEST(PaletteRotationInPlay, TheStepAppliesTheLevelRampOnlyWhenItChanges) {
  test::GameHarness game;
  GameContext& ctx = game.ctx();
  game.settings = settingsWith(6, 0, 2);  // "colder"
  // Starting at level 9 with preset "colder" applies tables[1][9] exactly once and makes it the
  // live ramp.
  ctx.levelA = 9;
  game.startGame();
  ASSERT_EQ(ctx.state, states::kPlay);
  ASSERT_EQ(game.appliedRamps.size(), 1u);
  EXPECT_EQ(game.appliedRamps[0].ramp, rotationPresetTables[1][9]);
  EXPECT_EQ(game.liveRamp, rotationPresetTables[1][9]);

  // Five frames with the level unchanged apply nothing further.
  game.hold(0, 5);
  EXPECT_EQ(game.appliedRamps.size(), 1u) << "nothing changed";

  // Level 13 maps to entry 3, and the apply is recorded at frame 6.
  ctx.level = 13;
  game.step();
  ASSERT_EQ(game.appliedRamps.size(), 2u);
  EXPECT_EQ(game.appliedRamps[1].frame, 6u);
  EXPECT_EQ(game.appliedRamps[1].ramp, rotationPresetTables[1][3]);
  EXPECT_EQ(paletteIdForState(game.settings, ctx), kRotationPaletteId);

  // Turning rotation off applies no ramp, but the palette id falls back to the settings index 6.
  game.settings.rotation = 0;
  game.step();
  EXPECT_EQ(game.appliedRamps.size(), 2u);
  EXPECT_EQ(paletteIdForState(game.settings, ctx), 6);
}

}  // namespace
}  // namespace vastrel
