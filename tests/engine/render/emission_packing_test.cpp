/*
 * These tests pin down how emission fields are packed into sheets and how the emission atlas size
 * is chosen. Each field gets a slot padded by a margin on every side that depends on its radius.
 * Fields are grouped into one band per radius and laid out on shelves within each band. Whole
 * layers spill over into further sheets, and a rect row maps a placed field back to its slot. The
 * atlas only grows at once; it shrinks after a long run of frames that need much less.
 */
#include "engine/render/emission_packing.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace travune {
namespace {

// In these cases the margin is the radius rounded up plus 2, with a negative radius counted as 0:
// 3.2 gives 4 + 2 = 6. The reach is radius + 1 below 8 and radius + 4 at 8 and above: 7.5 gives
// 8.5, but 8 gives 12.
TEST(EmissionPackingTest, MarginAndReachFollowTheRadius) {
  struct Case {
    float radius;
    std::int32_t margin;
    float reach;
  };
  for (const Case& c :
       {Case{-3.0f, 2, 1.0f}, Case{0.0f, 2, 1.0f}, Case{0.5f, 3, 1.5f}, Case{3.2f, 6, 4.2f},
        Case{7.5f, 10, 8.5f}, Case{8.0f, 10, 12.0f}, Case{10.0f, 12, 14.0f}}) {
    SCOPED_TRACE(testing::Message() << "radius " << c.radius);
    EXPECT_EQ(emissionMargin(c.radius), c.margin);
    EXPECT_FLOAT_EQ(emissionReach(c.radius), c.reach);
  }
}

// Radius 2 gives margin 4, so each 8 x 8 field takes a 16 x 16 slot, and the slots sit side by
// side at x 0, 16 and 32.
TEST(EmissionPackingTest, FieldsOfOneRadiusShareOneShelfOfOneBand) {
  const std::vector<EmissionField> fields(3, EmissionField{0, 0, 8, 8, 2.0f});
  const EmissionSheet sheet = packEmissionFields(fields, 256);
  EXPECT_EQ(sheet.width, 256);
  EXPECT_EQ(sheet.height, 16);
  ASSERT_EQ(sheet.bands.size(), 1u);
  EXPECT_EQ(sheet.bands[0], (EmissionBand{2.0f, 0, 0, 256, 16}));
  EXPECT_EQ(sheet.placements, (std::vector<FieldPlacement>{
                                  {0, 0, 16, 16, 0}, {16, 0, 16, 16, 0}, {32, 0, 16, 16, 0}}));
  EXPECT_EQ(sheet.notPlaced, 0u);
}

// Bands are opened in the order their radius first appears. Field 2 shares radius 2 with field 0,
// so it joins band 0 at x 16 rather than opening a third band.
TEST(EmissionPackingTest, EachRadiusGetsABandBelowThePreviousOne) {
  const std::vector<EmissionField> fields{
      {0, 0, 8, 8, 2.0f}, {0, 0, 8, 8, 6.0f}, {0, 0, 8, 8, 2.0f}};
  const EmissionSheet sheet = packEmissionFields(fields, 256);
  ASSERT_EQ(sheet.bands.size(), 2u);
  EXPECT_EQ(sheet.bands[0], (EmissionBand{2.0f, 0, 0, 256, 16}));
  // Margin 8: slots of 24 x 24 below the first band.
  EXPECT_EQ(sheet.bands[1], (EmissionBand{6.0f, 0, 16, 256, 24}));
  EXPECT_EQ(sheet.placements[1], (FieldPlacement{0, 16, 24, 24, 1}));
  EXPECT_EQ(sheet.placements[2], (FieldPlacement{16, 0, 16, 16, 0}));
  // The bands fill 16 + 24 = 40 rows, and the sheet reports a height of 64.
  EXPECT_EQ(sheet.height, 64);
}

// The second 200-wide slot would end at 400, past 256, so it starts a shelf at y 20 and the band
// grows to 40 rows.
TEST(EmissionPackingTest, AFullShelfStartsTheNextOneBelowIt) {
  // Slots of 200 x 20: two do not fit side by side in 256.
  const std::vector<EmissionField> fields(2, EmissionField{5, 5, 196, 16, 0.0f});
  const EmissionSheet sheet = packEmissionFields(fields, 256);
  EXPECT_EQ(sheet.width, 256);
  EXPECT_EQ(sheet.height, 64);
  ASSERT_EQ(sheet.bands.size(), 1u);
  EXPECT_EQ(sheet.bands[0].height, 40);
  EXPECT_EQ(sheet.placements[1], (FieldPlacement{0, 20, 200, 20, 0}));
}

// Margin 2 turns the 8 x 12 field into a 12 x 16 slot, which goes first at x 0. The shorter 12 x 8
// slot follows at x 12, even though its field comes first in the input.
TEST(EmissionPackingTest, TallerFieldsOfABandArePlacedFirst) {
  const std::vector<EmissionField> fields{{0, 0, 8, 4, 0.0f}, {0, 0, 8, 12, 0.0f}};
  const EmissionSheet sheet = packEmissionFields(fields, 256);
  EXPECT_EQ(sheet.placements[1], (FieldPlacement{0, 0, 12, 16, 0}));
  EXPECT_EQ(sheet.placements[0], (FieldPlacement{12, 0, 12, 8, 0}));
}

// The second argument bounds both sides in these cases. At 256, one 200-row shelf of two fits and
// the remaining four fields are counted in notPlaced. At 512, two shelves of five hold all six,
// and the sixth opens the second shelf at y 200.
TEST(EmissionPackingTest, TheSheetWidensBeforeFieldsAreLeftOut) {
  // Slots of 100 x 200: a 256-wide sheet holds two a shelf, a 512-wide one
  // five; 256 rows take one shelf, 512 two.
  const std::vector<EmissionField> fields(6, EmissionField{0, 0, 96, 196, 0.0f});
  const EmissionSheet sheet = packEmissionFields(fields, 256);
  EXPECT_EQ(sheet.width, 256);
  EXPECT_EQ(sheet.height, 256);
  EXPECT_EQ(sheet.notPlaced, 4u);
  const EmissionSheet wider = packEmissionFields(fields, 512);
  EXPECT_EQ(wider.width, 512);
  EXPECT_EQ(wider.height, 512);
  EXPECT_EQ(wider.notPlaced, 0u);
  EXPECT_EQ(wider.placements[5], (FieldPlacement{0, 200, 100, 200, 0}));
}

// A width of 0 or a height of -1 gives no slot. When nothing is placed, the sheet is 0 x 0 and has
// no bands.
TEST(EmissionPackingTest, EmptyAndOversizedFieldsAreNotPlaced) {
  const std::vector<EmissionField> fields{
      {0, 0, 0, 8, 1.0f}, {0, 0, 8, -1, 1.0f}, {0, 0, 253, 8, 1.0f}, {0, 0, 8, 8, 1.0f}};
  const EmissionSheet sheet = packEmissionFields(fields, 256);
  EXPECT_EQ(sheet.notPlaced, 3u);  // 253 + 2 x 3 is wider than 256
  EXPECT_FALSE(sheet.placements[0].placed());
  EXPECT_FALSE(sheet.placements[2].placed());
  EXPECT_TRUE(sheet.placements[3].placed());
  const EmissionSheet none =
      packEmissionFields(std::vector<EmissionField>(fields.begin(), fields.begin() + 3), 256);
  EXPECT_EQ(none.width, 0);
  EXPECT_EQ(none.height, 0);
  EXPECT_TRUE(none.bands.empty());
}

// A field too large for any sheet is counted in tooLarge and mapped to sheet -1. Everything else
// fits a single sheet of width 2048.
TEST(EmissionPackingTest, ALayerPacksIntoSheetsOfGrowingSizeAndReportsWhatFitsNone) {
  // Two small fields, one too wide for any sheet, and one of 2000 x 2000.
  const std::vector<EmissionField> fields{
      {0, 0, 8, 8, 2.0f}, {0, 0, 5000, 10, 0.0f}, {0, 0, 2000, 2000, 0.0f}, {10, 10, 8, 8, 2.0f}};
  const LayerEmissionPacking packing = packLayerEmission(fields);
  EXPECT_EQ(packing.tooLarge, 1u);
  EXPECT_EQ(packing.sheetOf, (std::vector<std::int32_t>{0, -1, 0, 0}));
  ASSERT_EQ(packing.sheets.size(), 1u);
  EXPECT_EQ(packing.sheets[0].width, 2048);
  EXPECT_FALSE(packing.placements[1].placed());
}

// A 4096 sheet holds 2 x 2 of these slots, so field 4 starts sheet 1 at its origin.
TEST(EmissionPackingTest, FieldsLeftOverGoOnIntoTheNextSheet) {
  // Slots of 2004 x 2004: four fit a 4096 sheet, the fifth opens a second.
  const std::vector<EmissionField> fields(5, EmissionField{0, 0, 2000, 2000, 0.0f});
  const LayerEmissionPacking packing = packLayerEmission(fields);
  EXPECT_EQ(packing.tooLarge, 0u);
  ASSERT_EQ(packing.sheets.size(), 2u);
  EXPECT_EQ(packing.sheetOf, (std::vector<std::int32_t>{0, 0, 0, 0, 1}));
  EXPECT_EQ(packing.sheets[0].width, 4096);
  EXPECT_EQ(packing.placements[4], (FieldPlacement{0, 0, 2004, 2004, 0}));
}

// With margin 6, the first pair is slot origin minus field origin plus margin: 0 - 10 + 6 = -4 and
// 0 - 20 + 6 = -14. The second pair is the field's corner in the slot. Then come the field size
// and the last argument. The second case, with margin 2, gives 16 + 2 = 18 and 32 + 2 = 34.
TEST(EmissionPackingTest, ARectRowShiftsLogicalPixelsToTheFieldInItsSlot) {
  const EmissionRectRow row = emissionRectRow({10, 20, 8, 8, 3.2f}, 0, 0, 2);
  EXPECT_EQ(row, (EmissionRectRow{-4.0f, -14.0f, 6.0f, 6.0f, 8.0f, 8.0f, 2.0f, 0.0f}));
  EXPECT_EQ(emissionRectRow({0, 0, 4, 2, 0.0f}, 16, 32, 0),
            (EmissionRectRow{18.0f, 34.0f, 18.0f, 34.0f, 4.0f, 2.0f, 0.0f, 0.0f}));
}

// Until the shrink, the request keeps the current width and height but takes the need's last two
// values. Frame 120 returns the need itself and resets the counter. A 600 need is more than half
// of 1024, so it restarts the count.
TEST(EmissionPackingTest, TheAtlasShrinksOnlyAfter120FramesAtMoreThanTwiceTheNeed) {
  const EmissionAtlasSize current{1024, 1024, 2, 8};
  const EmissionAtlasSize need{256, 256, 1, 3};
  std::int32_t oversized = 0;
  for (int frame = 1; frame < 120; ++frame) {
    ASSERT_EQ(emissionAtlasRequest(need, current, oversized), (EmissionAtlasSize{1024, 1024, 1, 3}))
        << "frame " << frame;
  }
  EXPECT_EQ(emissionAtlasRequest(need, current, oversized), need);
  EXPECT_EQ(oversized, 0);

  // One frame that needs 600 x 600 starts the count again.
  for (int frame = 1; frame < 119; ++frame) emissionAtlasRequest(need, current, oversized);
  EXPECT_EQ(emissionAtlasRequest({600, 600, 1, 1}, current, oversized),
            (EmissionAtlasSize{1024, 1024, 1, 1}));
  EXPECT_EQ(oversized, 0);
  for (int frame = 1; frame < 120; ++frame) {
    ASSERT_EQ(emissionAtlasRequest(need, current, oversized).width, 1024) << "frame " << frame;
  }
  EXPECT_EQ(emissionAtlasRequest(need, current, oversized).width, 256);
}

// Each side grows to the larger of need and current, and any growth clears the counter. An empty
// current size yields the need.
TEST(EmissionPackingTest, TheAtlasGrowsToTheNeedOnEitherSide) {
  std::int32_t oversized = 7;
  EXPECT_EQ(emissionAtlasRequest({512, 64, 3, 9}, {256, 256, 1, 1}, oversized),
            (EmissionAtlasSize{512, 256, 3, 9}));
  EXPECT_EQ(oversized, 0);
  EXPECT_EQ(emissionAtlasRequest({256, 16, 1, 1}, {}, oversized),
            (EmissionAtlasSize{256, 16, 1, 1}));
}

}  // namespace
}  // namespace travune
