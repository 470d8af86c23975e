// The rotation editor's questions about presets and levels, which its key
// handler and its scene both ask, so the arrows and dimmed rows on the
// screen say exactly what the keys will do.

#include "game/rotation_editor_model.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/builtin_shade_ramps_table.hpp"
#include "game/rotation_presets_table.hpp"

namespace vastrel {
namespace {

using render::ShadeRamp;

// Fills every level from seed + level with fixed colours, so equal seeds give equal ramps and the
// seeds used here give different ones.
RotationRamps rampsOf(std::uint32_t seed) {
  RotationRamps ramps;
  for (std::size_t i = 0; i < ramps.size(); ++i) {
    ramps[i] = render::opaqueShadeRamp(seed + static_cast<std::uint32_t>(i), 0x203040, 0x506070,
                                       0x8090A0, 0);
  }
  return ramps;
}

// Slot 4 holds the working rotation under the name "dusk", slot 9 another
// rotation without a name, slot 12 is unused.
std::unique_ptr<CustomRotations> sampleRotations() {
  auto rotations = std::make_unique<CustomRotations>();
  rotations->working = rampsOf(0x100000);
  rotations->slots[4 - 1] = {1, {'d', 'u', 's', 'k', ' ', ' ', ' '}, rampsOf(0x100000)};
  rotations->slots[9 - 1] = {1, kBlankRotationName, rampsOf(0x200000)};
  // Only the ramps are set and the used flag keeps its default, so slot 12 counts as unused.
  rotations->slots[12 - 1].ramps = rampsOf(0x300000);
  return rotations;
}

// Modes 1 to 3 with slot 0 are the built-in presets that the label test names hotter, colder and
// rainbow.
constexpr RotationChoice hotter{1, 0};
constexpr RotationChoice colder{2, 0};
constexpr RotationChoice rainbow{3, 0};
constexpr RotationChoice slot(std::uint8_t s) {
  return {4, s};
}

// Presets run from hotter through the built-ins and then over slots 1 to 99, used or not. Modes 0
// and 5 cannot step at all, and no step is possible without a record.
TEST(RotationEditorModel, PresetStepsGoThroughTheBuiltInsThenEverySlot) {
  const auto rotations = sampleRotations();
  struct Case {
    RotationChoice preset;
    bool back;
    bool forward;
  };
  const Case cases[] = {
      {hotter, false, true},   {colder, true, true},   {rainbow, true, true},
      {slot(1), true, true},   {slot(12), true, true}, {slot(98), true, true},
      {slot(99), true, false}, {{0, 0}, false, false}, {{5, 1}, false, false},
  };
  for (Case const& c : cases) {
    const std::string what =
        "mode " + std::to_string(c.preset.mode) + " slot " + std::to_string(c.preset.slot);
    EXPECT_EQ(canStepRotationPreset(c.preset, rotations.get(), -1), c.back) << what;
    EXPECT_EQ(canStepRotationPreset(c.preset, rotations.get(), +1), c.forward) << what;
    EXPECT_FALSE(canStepRotationPreset(c.preset, nullptr, -1)) << what << ", no record";
    EXPECT_FALSE(canStepRotationPreset(c.preset, nullptr, +1)) << what << ", no record";
  }
}

TEST(RotationEditorModel, EachActionRowIsEnabledExactlyWhenItWouldAct) {
  auto rotations = sampleRotations();
  struct Case {
    const char* what;
    RotationChoice preset;
    bool load;
    bool save;
    bool clear;
  };
  // Load needs a preset with ramps that are not already the working rotation. Save needs a slot
  // from 1 to 99. Clear needs a used slot.
  const Case cases[] = {
      {"hotter, not the working rotation", hotter, true, false, false},
      {"the slot holding the working rotation", slot(4), false, true, true},
      {"a used slot with another rotation", slot(9), true, true, true},
      {"an unused slot, ramps and all", slot(12), false, true, false},
      {"slot 0", slot(0), false, false, false},
      {"slot 100", slot(100), false, false, false},
      {"mode 0", {0, 4}, false, false, false},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(rotationEditorRowEnabled(1, c.preset, rotations.get()), c.load) << c.what;
    EXPECT_EQ(rotationEditorRowEnabled(2, c.preset, rotations.get()), c.save) << c.what;
    EXPECT_EQ(rotationEditorRowEnabled(3, c.preset, rotations.get()), c.clear) << c.what;
    // Rows 0 and 4 are never enabled, and no row is enabled without a record.
    EXPECT_FALSE(rotationEditorRowEnabled(0, c.preset, rotations.get())) << c.what;
    EXPECT_FALSE(rotationEditorRowEnabled(4, c.preset, rotations.get())) << c.what;
    for (std::uint8_t row = 0; row <= 4; ++row) {
      EXPECT_FALSE(rotationEditorRowEnabled(row, c.preset, nullptr)) << c.what << ", no record";
    }
  }
  // Loading a built-in rotation that is already the working one does nothing.
  rotations->working = rotationPresetTables[1];
  EXPECT_FALSE(rotationEditorRowEnabled(1, colder, rotations.get()));
  EXPECT_TRUE(rotationEditorRowEnabled(1, hotter, rotations.get()));
}

TEST(RotationEditorModel, PresetLabels) {
  auto rotations = sampleRotations();
  rotations->slots[42 - 1].name = {' ', 'a', ' ', 'b', ' ', ' ', ' '};
  struct Case {
    RotationChoice preset;
    std::string label;
  };
  // A name is shown with its trailing spaces trimmed and its leading spaces kept. Slots without a
  // name show their number, and out-of-range presets show an empty label.
  const Case cases[] = {
      {hotter, "hotter"}, {colder, "colder"}, {rainbow, "rainbow"}, {slot(4), "dusk"},
      {slot(9), "9"},     {slot(12), "12"},   {slot(42), " a b"},   {slot(0), ""},
      {slot(100), ""},    {{0, 0}, ""},       {{7, 1}, ""},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(rotationPresetLabel(c.preset, rotations.get()), c.label)
        << "mode " << int{c.preset.mode} << " slot " << int{c.preset.slot};
  }
  // Without a record, a slot falls back to its number.
  EXPECT_EQ(rotationPresetLabel(slot(4), nullptr), "4");
}

TEST(RotationEditorModel, ALevelShowsItsPaletteOrThePaletteBeingPicked) {
  CustomPalettes palettes;
  const ShadeRamp custom = render::opaqueShadeRamp(0x0A0B0C, 0x1A1B1C, 0x2A2B2C, 0x3A3B3C, 1);
  palettes.slots[3 - 1] = {1, custom};
  RotationRamps working = rampsOf(0x400000);
  // Level 0 equals built-in shade ramp 0 and level 1 equals custom slot 3. Levels match by
  // comparing ramps.
  working[0] = builtinShadeRamps[0];
  working[1] = custom;
  working[1].flag = 0;  // the flag byte is not compared
  RotationEditorState state;
  state.level = 1;

  EXPECT_EQ(rotationLevelChoice(state, working, &palettes, 0), PaletteChoice::builtin(0));
  EXPECT_EQ(rotationLevelChoice(state, working, &palettes, 1), PaletteChoice::custom(3));
  // Without palettes the custom match cannot be made, and level 2 matches no palette.
  EXPECT_EQ(rotationLevelChoice(state, working, nullptr, 1), PaletteChoice::none());
  EXPECT_EQ(rotationLevelChoice(state, working, &palettes, 2), PaletteChoice::none());

  // While level 1 is picked it shows the pending choice; the others stay.
  state.picking = 1;
  // The stored fields are custom flag, index and valid flag, as the packing test shows.
  state.choice = {0, 41, 1};
  EXPECT_EQ(rotationLevelChoice(state, working, &palettes, 1), PaletteChoice::builtin(41));
  EXPECT_EQ(rotationLevelChoice(state, working, &palettes, 0), PaletteChoice::builtin(0));
}

TEST(RotationEditorModel, ThePickedPaletteStepsWhereStepPaletteChoiceReachesAPalette) {
  CustomPalettes palettes;
  RotationEditorState state;
  struct Case {
    const char* what;
    std::uint8_t picking;
    StoredPaletteChoice choice;
    bool slotUsed;
    bool back;
    bool forward;
  };
  // Stepping needs a level being picked. Built-in 0 is the first palette and built-in 79 the last
  // built-in. A step forward past 79, or from no palette, needs a used slot. Slot 5 is the last
  // slot that can be used.
  const Case cases[] = {
      {"not picking", 0, {0, 10, 1}, true, false, false},
      {"built-in 0", 1, {0, 0, 1}, false, false, true},
      {"built-in 79, no slot used", 1, {0, 79, 1}, false, true, false},
      {"built-in 79, a slot used", 1, {0, 79, 1}, true, true, true},
      {"the last used slot", 1, {1, 5, 1}, true, true, false},
      {"no palette, no slot used", 1, {0, 0, 0}, false, true, false},
      {"no palette, a slot used", 1, {0, 0, 0}, true, true, true},
  };
  for (Case const& c : cases) {
    // Slot 5 is the only slot toggled, and the shared palettes are reset for each case.
    palettes.slots[5 - 1].used = c.slotUsed ? 1 : 0;
    state.picking = c.picking;
    state.choice = c.choice;
    EXPECT_EQ(canStepRotationLevelChoice(state, &palettes, -1), c.back) << c.what;
    EXPECT_EQ(canStepRotationLevelChoice(state, &palettes, +1), c.forward) << c.what;
  }
}

TEST(RotationEditorModel, AStoredChoiceUnpacksAndPacksAgain) {
  EXPECT_EQ(unpackPaletteChoice({0, 12, 1}), PaletteChoice::builtin(12));
  EXPECT_EQ(unpackPaletteChoice({1, 7, 1}), PaletteChoice::custom(7));
  // A choice whose valid flag is 0 unpacks to none, whatever its other fields hold.
  EXPECT_EQ(unpackPaletteChoice({1, 7, 0}), PaletteChoice::none());
  const StoredPaletteChoice packed = packPaletteChoice(PaletteChoice::custom(42));
  EXPECT_EQ(packed.custom, 1);
  EXPECT_EQ(packed.index, 42);
  EXPECT_EQ(packed.valid, 1);
  EXPECT_EQ(packPaletteChoice(PaletteChoice::none()).valid, 0);
}

}  // namespace
}  // namespace vastrel
