/*
 * Tests the palette-editing helpers with tables of cases: moving the chosen custom slot by a
 * delta, stepping one decimal digit of a colour byte, and deciding whether a load, save or clear
 * action on a slot would change anything. Where a helper takes a palettes record, every case is
 * also run with a null pointer, and that call must always return false.
 */
#include "game/palette_editing.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace vastrel {
namespace {

using render::ShadeRamp;

// An opaque ramp with flag 0. It serves as both the working ramp and the contents of several
// slots.
constexpr ShadeRamp kRampA = render::opaqueShadeRamp(0x102030, 0x405060, 0x708090, 0xA0B0C0, 0);

// Slot n of the record lives at slots[n - 1], so the valid slot range is 1 to 99.
TEST(PaletteEditing, ASlotStepsWithinOneTo99AndOnlyWithARecord) {
  CustomPalettes palettes;
  struct Case {
    std::uint8_t slot;
    int delta;
    bool expected;
  };
  // The target slot must land in 1..99: 50 + 49 = 99 passes, 50 + 50 = 100 fails, and 1 - 1 or 99
  // + 1 leave the range. A start outside the range is judged only by where it lands, e.g. 200 -
  // 101 = 99 is allowed but 200 - 1 is not.
  for (Case const& c :
       {Case{1, -1, false}, Case{2, -1, true}, Case{1, +1, true}, Case{98, +1, true},
        Case{99, +1, false}, Case{99, -1, true}, Case{50, +49, true}, Case{50, +50, false},
        Case{0, +1, true}, Case{200, -101, true}, Case{200, -1, false}}) {
    EXPECT_EQ(canStepPaletteSlot(c.slot, &palettes, c.delta), c.expected)
        << int{c.slot} << " by " << c.delta;
    EXPECT_FALSE(canStepPaletteSlot(c.slot, nullptr, c.delta)) << int{c.slot} << " by " << c.delta;
  }
}

TEST(PaletteEditing, AStepChangesTheDigitUnderTheCursorWithinZeroTo255) {
  struct Case {
    std::uint8_t value;
    std::uint8_t digit;
    int step;
    std::uint8_t expected;
  };
  // Digit 0 is the hundreds, 1 the tens and 2 the ones, and the result clamps to 0..255: 200 + 100
  // gives 255, 154 - 100 gives 54, 5 - 10 gives 0.
  for (Case const& c : {
           Case{200, 0, +1, 255},  // clamped
           Case{250, 0, +1, 255}, Case{255, 0, +1, 255}, Case{154, 0, -1, 54}, Case{54, 0, -1, 0},
           Case{5, 1, -1, 0}, Case{5, 1, +1, 15}, Case{250, 1, +1, 255}, Case{255, 2, +1, 255},
           Case{254, 2, +1, 255}, Case{0, 2, -1, 0}, Case{7, 2, -1, 6},
           Case{7, 9, +1, 8},  // any digit past 2 is the ones
       }) {
    EXPECT_EQ(steppedShadeValue(c.value, c.digit, c.step), c.expected)
        << int{c.value} << " digit " << int{c.digit} << " by " << c.step;
  }
  // A huge step still clamps to the range instead of wrapping.
  EXPECT_EQ(steppedShadeValue(10, 0, 2'000'000'000), 255) << "no overflow";
  EXPECT_EQ(steppedShadeValue(10, 0, -2'000'000'000), 0) << "no overflow";
}

TEST(PaletteEditing, APresetActionAppliesWhereItWouldDoSomething) {
  auto palettes = std::make_unique<CustomPalettes>();
  palettes->working = kRampA;
  palettes->slots[3 - 1] = {1, kRampA};  // used, the working ramp
  ShadeRamp flagged = kRampA;
  flagged.flag = 1;
  palettes->slots[4 - 1] = {1, flagged};  // used, differs in the flag byte only
  palettes->slots[5 - 1] = {0, kRampA};   // empty, though holding the colours
  struct Case {
    std::uint8_t kind;
    std::uint8_t slot;
    bool expected;
  };
  // Load needs a used slot that differs from the working ramp, and a flag-only difference counts
  // (4 yes, 3 same, 5 empty). Save applies unless a used slot already holds the working ramp, so
  // empty slot 5 can be saved. Clear needs a used slot. Slots 0 and 100 and kinds 0 and 4 never
  // apply.
  for (Case const& c : {
           Case{palette_action::kLoad, 3, false},
           Case{palette_action::kLoad, 4, true},
           Case{palette_action::kLoad, 5, false},
           Case{palette_action::kSave, 3, false},
           Case{palette_action::kSave, 4, true},
           Case{palette_action::kSave, 5, true},
           Case{palette_action::kClear, 3, true},
           Case{palette_action::kClear, 4, true},
           Case{palette_action::kClear, 5, false},
           Case{palette_action::kSave, 0, false},
           Case{palette_action::kSave, 100, false},
           Case{0, 4, false},
           Case{4, 4, false},
       }) {
    EXPECT_EQ(paletteSlotActionApplies(c.kind, c.slot, palettes.get()), c.expected)
        << "kind " << int{c.kind} << " slot " << int{c.slot};
    EXPECT_FALSE(paletteSlotActionApplies(c.kind, c.slot, nullptr))
        << "kind " << int{c.kind} << " slot " << int{c.slot};
  }
}

}  // namespace
}  // namespace vastrel
