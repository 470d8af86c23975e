/*
 * Checks the palette-record helpers: channel access on a four-colour shade ramp, matching the
 * working ramp against saved presets, stepping through used preset slots, and the fixed-length
 * byte encoding of the whole set. Ramps come from warmRamp, which changes only the trailing flag,
 * so whether a working ramp matches a slot depends on that flag as well.
 */
#include "game/palette_records.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace vastrel {
namespace {

using render::kGreyShadeRamp;
using render::ShadeRamp;

// Four fixed RGBA colours plus the given flag; two calls that differ only in the flag compare
// unequal, which the preset tests rely on.
ShadeRamp warmRamp(std::uint8_t flag) {
  return {{{{0x1A, 0x0D, 0x00, 0xFF},
            {0x6B, 0x38, 0x00, 0xFF},
            {0xC8, 0x7A, 0x0A, 0xFF},
            {0xFF, 0xC7, 0x4A, 0xFF}}},
          flag};
}

TEST(PaletteRecords, ShadeComponentReadsAndWritesOneChannel) {
  ShadeRamp ramp = warmRamp(0);
  EXPECT_EQ(shadeComponent(ramp, 1, 0), 0x6B);
  EXPECT_EQ(shadeComponent(ramp, 1, 1), 0x38);
  EXPECT_EQ(shadeComponent(ramp, 1, 2), 0x00);
  // Reads clamp both indices: colour 7 reads colour 3, and channel 9 reads channel 0.
  EXPECT_EQ(shadeComponent(ramp, 1, 9), 0x6B);  // any other channel is red
  EXPECT_EQ(shadeComponent(ramp, 7, 1), 0xC7);  // colours above 3 read colour 3
  // Writes clamp the same way, so colour 9 writes into colours[3].
  setShadeComponent(ramp, 9, 2, 0x12);
  EXPECT_EQ(ramp.colours[3][2], 0x12);
  setShadeComponent(ramp, 0, 5, 0x34);
  EXPECT_EQ(ramp.colours[0][0], 0x34);
}

TEST(PaletteRecords, PresetQueriesVisitUsedSlotsOnly) {
  CustomPalettes palettes;
  EXPECT_FALSE(findPalettePreset(palettes));
  EXPECT_FALSE(isWorkingPaletteUnsaved(palettes));
  palettes.working.flag = 1;
  EXPECT_TRUE(isWorkingPaletteUnsaved(palettes));

  palettes.working = warmRamp(0);
  palettes.slots[9 - 1] = {0, warmRamp(0)};  // unused slot does not count
  palettes.slots[12 - 1] = {1, warmRamp(0)};
  palettes.slots[40 - 1] = {1, warmRamp(0)};
  palettes.slots[99 - 1] = {1, kGreyShadeRamp};
  // Preset numbers are one-based, and the lowest used slot equal to the working ramp wins: 12
  // comes before 40, slot 9 is unused and slot 99 holds the grey ramp.
  EXPECT_EQ(findPalettePreset(palettes), 12);
  EXPECT_FALSE(isWorkingPaletteUnsaved(palettes));

  // Each step answers the next used number above the given one; from 99 or 255 there is none.
  EXPECT_EQ(nextPalettePreset(palettes, 0), 12);
  EXPECT_EQ(nextPalettePreset(palettes, 12), 40);
  EXPECT_EQ(nextPalettePreset(palettes, 40), 99);
  EXPECT_FALSE(nextPalettePreset(palettes, 99));
  EXPECT_FALSE(nextPalettePreset(palettes, 255));
  // Going back answers the highest used number below the given one, so 100 and 255 both give 99,
  // and nothing lies below 12.
  EXPECT_FALSE(previousPalettePreset(palettes, 1));
  EXPECT_FALSE(previousPalettePreset(palettes, 12));
  EXPECT_EQ(previousPalettePreset(palettes, 40), 12);
  EXPECT_EQ(previousPalettePreset(palettes, 255), 99);
  EXPECT_EQ(previousPalettePreset(palettes, 100), 99);
  EXPECT_EQ(previousPalettePreset(palettes, 99), 40);
}

TEST(PaletteRecords, StoresRgbOnlySoFlagsComeBackClear) {
  CustomPalettes palettes;
  palettes.working = warmRamp(1);
  palettes.slots[0] = {1, warmRamp(1)};
  palettes.slots[98] = {7, kGreyShadeRamp};
  auto payload = encodePalettes(palettes);
  // One leading byte, then 12 RGB bytes for the working ramp, then 99 slots of one used byte and
  // 12 RGB bytes each: 13 + 99 × 13 = 1300. Alpha and flag are not stored.
  ASSERT_EQ(payload.size(), 1300u);
  EXPECT_EQ(payload[0], 1);
  EXPECT_EQ(payload[1], 0x1A);
  EXPECT_EQ(payload[12], 0x4A);
  EXPECT_EQ(payload[13], 1);
  EXPECT_EQ(payload[13 + 98 * 13], 7);  // used bytes are stored as held

  payload[0] = 0x5E;  // the format byte is not examined
  CustomPalettes decoded;
  ASSERT_TRUE(decodePalettes(payload, decoded));
  // The flag is lost in the encoding, so the flagged ramp comes back as warmRamp(0).
  EXPECT_EQ(decoded.working, warmRamp(0));
  EXPECT_EQ(decoded.slots[0], (PaletteSlot{1, warmRamp(0)}));
  EXPECT_EQ(decoded.slots[98].used, 1);
  EXPECT_EQ(decoded.slots[50], PaletteSlot{});

  // The preset saved from a flagged ramp now matches only a clear-flag ramp.
  decoded.working = warmRamp(1);
  EXPECT_FALSE(findPalettePreset(decoded));
  decoded.working = warmRamp(0);
  // slots[0] is preset 1.
  EXPECT_EQ(findPalettePreset(decoded), 1);
}

TEST(PaletteRecords, RefusesWrongLengthsKeepingTheRecord) {
  CustomPalettes palettes;
  palettes.slots[3].used = 1;
  CustomPalettes const before = palettes;
  // One byte short and one byte long are both refused, and the target keeps its earlier contents,
  // including slot 3's used byte.
  EXPECT_FALSE(decodePalettes(std::vector<std::uint8_t>(1299, 0), palettes));
  EXPECT_FALSE(decodePalettes(std::vector<std::uint8_t>(1301, 0), palettes));
  EXPECT_EQ(palettes, before);
}

}  // namespace
}  // namespace vastrel
