/*
 * Tests that build stage pass lists with pushStagePass and pushConfinedStagePass and then hand
 * them to prepareGatherBatches. The tests check which effects are dropped, how an unconfined pass
 * resets its region fields, and how runs of confined colour fills fold into gather batches of
 * packed float records. groupEqualRuns is checked on its own against a table of flag and handle
 * cases. prepareGatherBatches takes the serial counter by reference and gives one serial to each
 * batch it makes, which the tests verify. SdlLogCapture collects the SDL log so the skip messages
 * can be matched exactly.
 */
#include "engine/render/gpu/stage_passes.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/sdl_log_capture.hpp"

namespace travune {
namespace {

// The logical target size given to every push. The whole-target rectangle in the empty-shape case
// comes from it: 160 by 144 yields corners at -4,-4 and 164,148.
constexpr IntSize kLogical{160, 144};

// Builds an Effect with only its kind set; every other field keeps its default.
Effect ofKind(std::uint8_t kind) {
  Effect effect;
  effect.kind = kind;
  return effect;
}

// Corners go in the order (x0,y0), (x1,y0), (x1,y1), (x0,y1); the record checks below rely on this
// order.
RegionShape square(float x0, float y0, float x1, float y1) {
  RegionShape shape;
  shape.points = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  return shape;
}

// Two kinds of effect are dropped: kind none, and a Custom effect whose shader handle is not below
// the count passed just before kLogical. Only the custom rejections log, once per rejected push,
// whether the push is confined or not.
TEST(StagePasses, SkipKindZeroAndCustomEffectsWithoutAShader) {
  const Effect none = ofKind(EffectKind::none);
  Effect custom = ofKind(EffectKind::Custom);
  custom.shader = 0;
  const Effect saturation = ofKind(EffectKind::saturation);
  std::vector<StagePass> list;
  // Captures the SDL log from here on, so exactly the two custom rejections should appear.
  vastrel::test::SdlLogCapture log;
  pushStagePass(list, none, false, {}, 0, 1.0f, 0, kLogical);
  pushStagePass(list, saturation, false, {}, 0, 1.0f, 0, kLogical);
  pushStagePass(list, custom, false, {}, 0, 1.0f, 0, kLogical);
  pushConfinedStagePass(list, custom, square(0, 0, 4, 4), 0, 1.0f, 0, kLogical);
  pushStagePass(list, saturation, false, {}, 0, 1.0f, 0, kLogical);
  ASSERT_EQ(list.size(), 2u);
  // Passes keep the Effect by address, so the stored pointer is compared with the address of the
  // local.
  EXPECT_EQ(list[0].effect, &saturation);
  EXPECT_EQ(list[1].effect, &saturation);
  const auto entries = log.entries();
  ASSERT_EQ(entries.size(), 2u);
  for (const auto& entry : entries) {
    EXPECT_EQ(entry.message,
              "travune: skipping invalid custom shader stage pass (handle out of range)");
    EXPECT_EQ(entry.category, SDL_LOG_CATEGORY_APPLICATION);
    EXPECT_EQ(entry.priority, SDL_LOG_PRIORITY_INFO);
  }

  // A handle below the number of custom shaders passes.
  pushStagePass(list, custom, false, {}, 0, 1.0f, 1, kLogical);
  // The same Custom effect with a count of 1 accepts handle 0, so the list grows to three.
  EXPECT_EQ(list.size(), 3u);
}

// An unconfined push clears the shape and forces amount 1 and blend mode 0, whatever was passed. A
// confined push keeps all of them. A confined push with no points gets a rectangle 4 beyond each
// edge of the logical target, and its grow, invert and transform are reset.
TEST(StagePasses, AnUnconfinedStepIgnoresTheRegionAndAnEmptyShapeCoversTheTargetAndMore) {
  const Effect fill = ofKind(EffectKind::colorFill);
  RegionShape shape = square(1, 1, 5, 5);
  shape.grow = 2.0f;
  std::vector<StagePass> list;
  pushStagePass(list, fill, false, shape, 3, 0.5f, 0, kLogical);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].confined, 0);
  EXPECT_TRUE(list[0].shape.points.empty());
  EXPECT_EQ(list[0].shape.grow, 0.0f);
  EXPECT_EQ(list[0].amount, 1.0f);
  EXPECT_EQ(list[0].blendMode, 0);

  pushConfinedStagePass(list, fill, shape, 3, 0.5f, 0, kLogical);
  EXPECT_EQ(list[1].confined, 1);
  EXPECT_EQ(list[1].shape.points.size(), 4u);
  EXPECT_EQ(list[1].shape.grow, 2.0f);
  EXPECT_EQ(list[1].amount, 0.5f);
  EXPECT_EQ(list[1].blendMode, 3);

  RegionShape empty;
  empty.grow = 7.0f;
  empty.invert = 1;
  empty.transform = translationMat3(3, 3);
  // Only the shape is replaced: blend mode 4 and amount 0.25 pass through unchanged.
  pushConfinedStagePass(list, fill, empty, 4, 0.25f, 0, kLogical);
  const StagePass& whole = list[2];
  ASSERT_EQ(whole.shape.points.size(), 4u);
  // -4 = 0 - 4, 164 = 160 + 4 and 148 = 144 + 4. The margin is fixed and does not use the grow of
  // 7 that was given.
  EXPECT_EQ(whole.shape.points[0].x, -4.0f);
  EXPECT_EQ(whole.shape.points[0].y, -4.0f);
  EXPECT_EQ(whole.shape.points[2].x, 164.0f);
  EXPECT_EQ(whole.shape.points[2].y, 148.0f);
  EXPECT_EQ(whole.shape.grow, 0.0f);
  EXPECT_EQ(whole.shape.invert, 0);
  EXPECT_EQ(whole.shape.transform, kIdentityMat3);
  EXPECT_EQ(whole.amount, 0.25f);
  EXPECT_EQ(whole.blendMode, 4);
}

// Each run is a (start, length) pair over flagged items that share a handle. A run needs at least
// two neighbours, so a handle change splits a run, a lone flagged item forms none, and empty input
// yields nothing.
TEST(GroupEqualRuns, FindsRunsOfTwoOrMoreFlaggedItemsWithOneHandle) {
  struct Case {
    std::vector<std::uint8_t> flags;
    std::vector<std::int32_t> handles;
    std::vector<std::pair<std::size_t, std::size_t>> runs;
  };
  const Case cases[] = {
      {{1, 1, 1}, {-1, -1, -1}, {{0, 3}}},
      {{1, 0, 1}, {-1, -1, -1}, {}},
      {{1, 1, 0, 1, 1, 1}, {-1, -1, -1, -1, -1, -1}, {{0, 2}, {3, 3}}},
      {{1, 1, 1, 1}, {2, 2, 5, 5}, {{0, 2}, {2, 2}}},
      {{1, 1, 1}, {2, 5, 2}, {}},
      {{}, {}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(groupEqualRuns(c.flags, c.handles), c.runs);
}

// Three region colour fills, a gleam, then two more: the first three form a
// batch, the last two another.
TEST(PrepareGatherBatches, FoldsRunsOfRegionColourFillsIntoBatches) {
  // Colour {255, 51, 0, 9} at strength 0.5 becomes fill lane 0.5, 0.1, 0 in the record: 51 / 255 =
  // 0.2, then times 0.5. The fourth lane holds the pass amount 0.4, and the alpha of 9 appears
  // nowhere.
  Effect fill = ofKind(EffectKind::colorFill);
  fill.color = {255, 51, 0, 9};
  fill.strength = 0.5f;
  const Effect gleam = ofKind(EffectKind::gleam);
  std::vector<StagePass> passes;
  RegionShape moved = square(0, 0, 8, 8);
  moved.transform = translationMat3(0, 16);
  moved.invert = 1;
  moved.outlineWidth = 2.0f;
  RegionShape triangle;
  triangle.points = {{40, 40}, {50, 40}, {45, 49}};
  triangle.grow = 1.0f;
  pushConfinedStagePass(passes, fill, square(10, 10, 20, 20), 0, 0.4f, 0, kLogical);
  pushConfinedStagePass(passes, fill, triangle, 3, 1.0f, 0, kLogical);
  pushConfinedStagePass(passes, fill, square(30, 2, 31, 3), 0, 0.4f, 0, kLogical);
  pushConfinedStagePass(passes, gleam, square(0, 0, 4, 4), 0, 1.0f, 0, kLogical);
  pushConfinedStagePass(passes, fill, moved, 0, 1.0f, 0, kLogical);
  pushConfinedStagePass(passes, fill, square(1, 1, 2, 2), 0, 1.0f, 0, kLogical);

  std::uint32_t serial = 5;
  // Coordinates are multiplied by 3, the ratio of 480 to the logical 160, and each scissor gets 3
  // more pixels per side. Trace: the square 10..20 scales to 30..60 and widens to {27, 27, 36,
  // 36}. The triangle with grow 1 spans 39..51 by 39..50, which gives {114, 114, 42, 39}.
  const GatherPlan plan = prepareGatherBatches(passes, true, serial, 3, {480, 432});
  // The two batches took serials 5 and 6, so the counter is left at 7.
  EXPECT_EQ(serial, 7u);
  // batchOf maps each pass to its batch index or -1. The gleam at index 3 breaks the run of fills
  // and is left out of both batches.
  EXPECT_EQ(plan.batchOf, (std::vector<std::int32_t>{0, 0, 0, -1, 1, 1}));
  ASSERT_EQ(plan.batches.size(), 2u);
  const GatherBatch& first = plan.batches[0];
  EXPECT_EQ(first.handle, -1);
  EXPECT_EQ(first.edgeClamp, 0);
  EXPECT_EQ(first.serial, 5u);
  EXPECT_EQ(first.count, 3u);
  EXPECT_EQ(first.stride, 8);  // 6 + 4 points / 2
  EXPECT_EQ(first.firstMember, 0u);
  EXPECT_EQ(first.lastMember, 2u);
  // Scissors {27, 27, 36, 36}, {114, 114, 42, 39}, {87, 3, 9, 9}: their union.
  EXPECT_EQ(first.rect, (PixelRect{27, 3, 129, 150}));
  // The record size is count × stride × 4: the stride counts four-float lanes, sized for the
  // largest member, which has 4 points.
  ASSERT_EQ(first.records.size(), 3u * 8 * 4);
  // The first member's 32 floats hold: normalized scissor corners (27/480 … 63/432), the fill with
  // the amount, three lanes of the inverse transform carrying invert, outline width and blend mode
  // in their last slots, a lane with the point count and grow, then the points two per lane.
  const std::vector<float> record0(first.records.begin(), first.records.begin() + 32);
  const std::vector<float> expected0{
      27.0f / 480, 27.0f / 432, 63.0f / 480, 63.0f / 432,  // scissor
      1.0f * 0.5f, 0.2f * 0.5f, 0.0f,        0.4f,         // fill, amount
      1,           0,           0,           0,            // inverse row 0, invert
      0,           1,           0,           0,            // inverse row 1, outline width
      0,           0,           1,           0,            // inverse row 2, blend mode
      4,           0,           0,           0,            // points, grow
      10,          10,          20,          10,          20, 20, 10, 20};
  for (std::size_t i = 0; i < expected0.size(); ++i) {
    EXPECT_FLOAT_EQ(record0[i], expected0[i]) << "lane " << i / 4 << "." << i % 4;
  }
  // The triangle: blend mode 3, grow 1, three points and a zero pad.
  const float* record1 = first.records.data() + 32;
  EXPECT_EQ(record1[19], 3.0f);
  EXPECT_EQ(record1[20], 3.0f);
  EXPECT_EQ(record1[21], 1.0f);
  EXPECT_EQ(record1[28], 45.0f);
  EXPECT_EQ(record1[29], 49.0f);
  EXPECT_EQ(record1[30], 0.0f);

  const GatherBatch& second = plan.batches[1];
  EXPECT_EQ(second.serial, 6u);
  EXPECT_EQ(second.count, 2u);
  // The full target in pixels, as opposed to the union of the scissors in the first batch.
  EXPECT_EQ(second.rect, (PixelRect{0, 0, 480, 432}));  // the moved region needs everything
  // The transform translated by (0, 16) is stored inverted, so row 1 of the inverse carries -16 in
  // its third column.
  const float* moved0 = second.records.data();
  EXPECT_EQ(moved0[11], 1.0f);    // inverted
  EXPECT_EQ(moved0[15], 2.0f);    // outline width
  EXPECT_EQ(moved0[13], 1.0f);    // inverse row 1 ...
  EXPECT_EQ(moved0[14], -16.0f);  // ... moves back up
}

// In the first list no two neighbours can batch. The gleam separates the first fill, the curve
// shape is never batched, and the last fill is unconfined. No serial is consumed.
TEST(PrepareGatherBatches, LeavesCurvesSingleStepsAndMissingPipelinesAlone) {
  const Effect fill = ofKind(EffectKind::colorFill);
  const Effect gleam = ofKind(EffectKind::gleam);
  RegionShape curve;
  // A shape described by segments instead of points.
  curve.segments = {{{0, 0}, {4, 0}, {}, {}, CurveKind::linear}};
  std::vector<StagePass> passes;
  pushConfinedStagePass(passes, fill, square(0, 0, 4, 4), 0, 1.0f, 0, kLogical);
  pushConfinedStagePass(passes, gleam, square(0, 0, 4, 4), 0, 1.0f, 0, kLogical);
  pushConfinedStagePass(passes, fill, square(0, 0, 4, 4), 0, 1.0f, 0, kLogical);
  pushConfinedStagePass(passes, fill, curve, 0, 1.0f, 0, kLogical);
  pushStagePass(passes, fill, false, {}, 0, 1.0f, 0, kLogical);
  std::uint32_t serial = 0;
  GatherPlan plan = prepareGatherBatches(passes, true, serial, 1, {160, 144});
  EXPECT_TRUE(plan.batches.empty());
  EXPECT_EQ(plan.batchOf, (std::vector<std::int32_t>(5, -1)));
  EXPECT_EQ(serial, 0u);

  passes.clear();
  pushConfinedStagePass(passes, fill, square(0, 0, 4, 4), 0, 1.0f, 0, kLogical);
  pushConfinedStagePass(passes, fill, RegionShape{}, 0, 1.0f, 0, kLogical);  // the whole target
  // With false as the second argument, the same batchable pair yields no batches.
  plan = prepareGatherBatches(passes, false, serial, 1, {160, 144});
  EXPECT_TRUE(plan.batches.empty());
  plan = prepareGatherBatches(passes, true, serial, 1, {160, 144});
  ASSERT_EQ(plan.batches.size(), 1u);
  // The empty shape's rectangle reaches 4 past the target, yet the batch rect stops at the
  // target's 160 by 144.
  EXPECT_EQ(plan.batches[0].rect, (PixelRect{0, 0, 160, 144}));
}

}  // namespace
}  // namespace travune
