/*
 * Tests the CPU-side region helpers, none of which needs a GPU. It covers evaluating a chain of
 * segments at a parameter, choosing a region's form, and sampling cubic regions into 64-point
 * polygons. It also covers computing a region's scissor box and packing shapes into uniform blocks
 * capped at 64 vertices or 32 segments. `SdlLogCapture` collects SDL log messages so warnings can
 * be compared word for word. The once-per-process cubic warning is checked in a death-test child
 * so that samples taken elsewhere in the process cannot hide it.
 */
#include "engine/render/gpu/region_uniforms.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/sdl_log_capture.hpp"

namespace travune {
namespace {

// The logical size; its reciprocals appear in each packed block's misc row.
constexpr IntSize kLogical{160, 144};

CurveSegment line(Vec2 from, Vec2 to) {
  return {from, to, {}, {}, CurveKind::linear};
}

CurveSegment quadratic(Vec2 from, Vec2 control, Vec2 to) {
  return {from, control, to, {}, CurveKind::quadratic};
}

// A cubic uses all four points, in order.
CurveSegment cubic(Vec2 from, Vec2 c1, Vec2 c2, Vec2 to) {
  return {from, c1, c2, to, CurveKind::cubic};
}

// Corners go round from the top left.
RegionShape square(float x0, float y0, float x1, float y1) {
  RegionShape shape;
  shape.points = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  return shape;
}

// Keeps only the message texts, in the order they were logged.
std::vector<std::string> messages(const vastrel::test::SdlLogCapture& log) {
  std::vector<std::string> result;
  for (const auto& entry : log.entries()) result.push_back(entry.message);
  return result;
}

// Each of the two segments takes half the range: t 0.75 is halfway along the second, giving (2,
// 1), while -3 and 7 clamp to the chain's start and end.
TEST(EvalCurve, WalksTheSegmentsInEqualShares) {
  const std::vector<CurveSegment> corner{line({0, 0}, {2, 0}), line({2, 0}, {2, 2})};
  struct Case {
    float t;
    Vec2 expected;
  };
  const Case cases[] = {
      {0.75f, {2.0f, 1.0f}}, {0.25f, {1.0f, 0.0f}}, {-3.0f, {0.0f, 0.0f}},
      {1.0f, {2.0f, 2.0f}},  {7.0f, {2.0f, 2.0f}},
  };
  for (const Case& c : cases) {
    const Vec2 at = evalCurve(corner, c.t);
    EXPECT_FLOAT_EQ(at.x, c.expected.x) << "t " << c.t;
    EXPECT_FLOAT_EQ(at.y, c.expected.y) << "t " << c.t;
  }
  // An empty chain gives the origin.
  const Vec2 none = evalCurve({}, 0.5f);
  EXPECT_EQ(none.x, 0.0f);
  EXPECT_EQ(none.y, 0.0f);

  const std::vector<CurveSegment> bends{quadratic({0, 0}, {2, 4}, {4, 0}),
                                        cubic({4, 0}, {4, 8}, {8, 8}, {8, 0})};
  // At local t 0.5 the weights are 1/4, 1/2, 1/4: x = 0.5 * 2 + 0.25 * 4 = 2 and y = 0.5 * 4 = 2.
  const Vec2 top = evalCurve(bends, 0.25f);  // the quadratic's middle
  EXPECT_FLOAT_EQ(top.x, 2.0f);
  EXPECT_FLOAT_EQ(top.y, 2.0f);
  // Weights 1, 3, 3, 1 in 8ths: x = (4 + 12 + 24 + 8) / 8 = 6 and y = (24 + 24) / 8 = 6.
  const Vec2 middle = evalCurve(bends, 0.75f);  // the cubic's middle
  EXPECT_FLOAT_EQ(middle.x, 6.0f);
  EXPECT_FLOAT_EQ(middle.y, 6.0f);
}

TEST(RegionForm, FollowsTheSegmentsAndTheMaskHandle) {
  RegionShape shape = square(0, 0, 4, 4);
  // Without segments the points make a polygon, and lines or quadratics alone make a curve.
  EXPECT_EQ(regionForm(shape, 0), RegionForm::polygon);
  shape.segments = {line({0, 0}, {4, 0}), quadratic({4, 0}, {4, 4}, {0, 0})};
  EXPECT_EQ(regionForm(shape, 0), RegionForm::curve);
  shape.segments.push_back(cubic({0, 0}, {1, 1}, {2, 2}, {0, 0}));
  // Any cubic needs sampling unless its mask handle is in range of the second argument: handle 2
  // is in range when the second argument is 2.
  EXPECT_EQ(regionForm(shape, 0), RegionForm::sampledCurve);
  shape.maskHandle = 2;
  EXPECT_EQ(regionForm(shape, 2), RegionForm::maskedCurve);
  // A handle beyond the renderer's masks samples the curve.
  EXPECT_EQ(regionForm(shape, 1), RegionForm::sampledCurve);
}

TEST(SampleCurveRegion, SamplesSixtyFourPointsAndKeepsTheShape) {
  RegionShape shape;
  shape.segments = {cubic({0, 0}, {0, 10}, {10, 10}, {10, 0}), line({10, 0}, {0, 0})};
  shape.grow = 1.5f;
  shape.invert = 1;
  shape.outlineWidth = 2.0f;
  shape.transform = translationMat3(3, 4);
  shape.maskHandle = 7;
  // Sampling replaces the segments with points and clears the mask handle, but keeps grow, invert,
  // outline and transform as they were.
  const RegionShape sampled = sampleCurveRegion(shape);
  ASSERT_EQ(sampled.points.size(), 64u);
  EXPECT_TRUE(sampled.segments.empty());
  EXPECT_EQ(sampled.maskHandle, 0u);
  EXPECT_EQ(sampled.grow, 1.5f);
  EXPECT_EQ(sampled.invert, 1);
  EXPECT_EQ(sampled.outlineWidth, 2.0f);
  EXPECT_EQ(sampled.transform, shape.transform);
  // Point i is at i / 64 of the way round: the cubic takes the first 32, the
  // line the rest.
  struct Case {
    std::size_t index;
    Vec2 expected;
  };
  // Point 8 is t 0.25 on the cubic, so x = (10 * 9 + 10 * 1) / 64 = 1.5625 and y = (10 * 27 + 10 *
  // 9) / 64 = 5.625; point 63 is 31/32 along the line, at x 10 - 10 * 31/32 = 0.3125.
  const Case cases[] = {
      {0, {0.0f, 0.0f}},
      {8, {1.5625f, 5.625f}},  // a quarter along the cubic: weights 27, 27, 9, 1 in 64ths
      {16, {5.0f, 7.5f}},      // its middle: weights 1, 3, 3, 1 in 8ths
      {32, {10.0f, 0.0f}},     // the line's start
      {48, {5.0f, 0.0f}},      // its middle
      {63, {0.3125f, 0.0f}},   // 31/32 of the line
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(sampled.points[c.index].x, c.expected.x) << "point " << c.index;
    EXPECT_FLOAT_EQ(sampled.points[c.index].y, c.expected.y) << "point " << c.index;
  }
}

// Samples cubic regions three times and exits with 0 when the log says so
// exactly once.
[[noreturn]] void sampleThriceAndExit() {
  RegionShape first;
  first.segments = {cubic({0, 0}, {0, 10}, {10, 10}, {10, 0})};
  RegionShape second;  // another region, as in a later frame
  second.segments = {cubic({5, 5}, {9, 0}, {0, 9}, {2, 2}), line({2, 2}, {5, 5})};
  vastrel::test::SdlLogCapture log;
  // Sampling first a second time checks that repeated regions also stay silent.
  sampleCurveRegion(first);
  sampleCurveRegion(second);
  sampleCurveRegion(first);
  const bool once = messages(log) == std::vector<std::string>{
                                         "travune: curve region contains a cubic segment; "
                                         "sampling to a faceted polygon (linear + quadratic "
                                         "boundaries are exact)"};
  std::_Exit(once ? 0 : 1);
}

// Run in a fresh process, where no other test has sampled a cubic yet.
TEST(SampleCurveRegionDeathTest, SaysSoOncePerProcess) {
  // The threadsafe style re-executes the test binary for the child, which then runs only this
  // death test, so no earlier sample in the process exists.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The empty pattern accepts any output; only the exit code decides.
  EXPECT_EXIT(sampleThriceAndExit(), testing::ExitedWithCode(0), "");
}

TEST(RegionScissor, BoxesAnUninvertedPolygonMovedAtMostElseTakesTheWholeTarget) {
  RegionShape grown = square(10, 10, 20, 20);
  grown.grow = 1.0f;
  RegionShape outlined = square(10, 10, 20, 20);
  outlined.outlineWidth = 4.0f;
  RegionShape inverted = square(10, 10, 20, 20);
  inverted.invert = 1;
  RegionShape moved = square(10, 10, 20, 20);
  moved.transform = translationMat3(2, 8);
  RegionShape turned = square(10, 10, 20, 20);
  turned.transform = {0, -1, 40, 1, 0, 0, 0, 0, 1};
  RegionShape scaled = square(10, 10, 20, 20);
  scaled.transform = {2, 0, 0, 0, 2, 0, 0, 0, 1};
  RegionShape curved = square(10, 10, 20, 20);
  curved.segments = {line({0, 0}, {4, 0})};
  RegionShape corner = square(-30, -30, -20, -20);
  RegionShape beyond = square(500, 500, 510, 510);
  RegionShape shrunk = square(10, 10, 20, 20);
  shrunk.grow = -8.0f;
  RegionShape point;
  point.points = {{5.5f, 6.5f}};
  struct Case {
    const char* name;
    const RegionShape& shape;
    std::int32_t scale, width, height;
    PixelRect expected;
  };
  // The box is the shape's bounds moved by the grow and half the outline, then widened by one
  // logical pixel each way and scaled: the grown square runs 10 - 1 - 1 = 8 to 20 + 1 + 1 = 22,
  // giving {8, 8, 14, 14} at scale 1 and times 3 at scale 3.
  const Case cases[] = {
      {"grown square at scale 3", grown, 3, 480, 432, {24, 24, 42, 42}},
      {"grown square at scale 1", grown, 1, 160, 144, {8, 8, 14, 14}},
      {"outline band", outlined, 1, 160, 144, {7, 7, 16, 16}},
      {"inverted", inverted, 3, 480, 432, {0, 0, 480, 432}},
      {"moved", moved, 3, 480, 432, {33, 51, 36, 36}},
      {"turned", turned, 3, 480, 432, {0, 0, 480, 432}},
      {"scaled", scaled, 1, 160, 144, {0, 0, 160, 144}},
      {"curved", curved, 1, 160, 144, {0, 0, 160, 144}},
      {"no points", RegionShape{}, 2, 320, 288, {0, 0, 320, 288}},
      {"off the top left", corner, 1, 160, 144, {0, 0, 1, 1}},
      {"off the bottom right", beyond, 1, 160, 144, {159, 143, 1, 1}},
      {"shrunk past nothing", shrunk, 1, 160, 144, {17, 17, 1, 1}},
      {"one point", point, 2, 320, 288, {8, 10, 6, 6}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(regionScissor(c.shape, c.scale, c.width, c.height), c.expected) << c.name;
  }
}

TEST(RegionPacking, LaysOutPointsRowsAndModes) {
  RegionShape shape = square(1, 2, 3, 4);
  // The inverse of x' = 2x + 10, y' = 4y + 20 is x = 0.5x' - 5 and y = 0.25y' - 5, the first three
  // entries of the rows below.
  shape.transform = {2, 0, 10, 0, 4, 20, 0, 0, 1};  // scale, then move
  shape.invert = 1;
  shape.outlineWidth = 3.0f;
  shape.grow = -0.5f;
  const PolygonRegionUniforms select = packRegionPolygon(shape, kLogical, 3, 0.4f, 1.0f);
  // Points are packed as x, y pairs, so entries 6 and 7 are the fourth corner (1, 4), and entry 8,
  // past the last vertex, is zero.
  EXPECT_EQ(select.points[0], 1.0f);
  EXPECT_EQ(select.points[1], 2.0f);
  EXPECT_EQ(select.points[6], 1.0f);
  EXPECT_EQ(select.points[7], 4.0f);
  EXPECT_EQ(select.points[8], 0.0f);
  // Each row's fourth float carries something else: invert, outline width, and the fourth argument
  // 0.4.
  EXPECT_EQ(select.invRow0, (std::array<float, 4>{0.5f, 0.0f, -5.0f, 1.0f}));
  EXPECT_EQ(select.invRow1, (std::array<float, 4>{0.0f, 0.25f, -5.0f, 3.0f}));
  EXPECT_EQ(select.invRow2, (std::array<float, 4>{0.0f, 0.0f, 1.0f, 0.4f}));
  // misc holds the reciprocals of the logical size, the vertex count 4 and the grow.
  EXPECT_EQ(select.misc, (std::array<float, 4>{1.0f / 160.0f, 1.0f / 144.0f, 4.0f, -0.5f}));
  EXPECT_EQ(select.mode, (std::array<float, 4>{3.0f, 1.0f, 0.0f, 0.0f}));

  const PolygonRegionUniforms stencil = packStencilPolygon(shape, 2, kLogical, 1.5f, 1.0f);
  EXPECT_EQ(stencil.invRow2[3], 0.0f);
  EXPECT_EQ(stencil.mode, (std::array<float, 4>{2.0f, 1.5f, 1.0f, 0.0f}));

  // A degenerate transform counts as the identity.
  shape.transform = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  // A zero logical width packs 0 rather than its reciprocal.
  const PolygonRegionUniforms flat = packRegionPolygon(shape, {0, 144}, 0, 1.0f, 0.0f);
  EXPECT_EQ(flat.invRow0, (std::array<float, 4>{1.0f, 0.0f, 0.0f, 1.0f}));
  EXPECT_EQ(flat.misc[0], 0.0f);

  RegionShape curve;
  curve.segments = {line({1, 2}, {3, 4}), quadratic({3, 4}, {5, 6}, {1, 2})};
  const CurveRegionUniforms packed = packRegionCurve(curve, kLogical, 0, 1.0f, 0.0f);
  // Eight floats per segment: start, control and end, then 1 for the line and 2 for the quadratic,
  // and a zero; the line repeats its start as its control point.
  EXPECT_EQ((std::vector<float>(packed.segments.begin(), packed.segments.begin() + 16)),
            (std::vector<float>{1, 2, 1, 2, 3, 4, 1, 0, 3, 4, 5, 6, 1, 2, 2, 0}));
  EXPECT_EQ(packed.misc[2], 2.0f);

  const CurveMaskRegionUniforms mask =
      packStencilCurveMask(curve, {{-2.0f, 4.0f}, {8.0f, 0.0f}}, kLogical, 1, 2.0f, 1.0f);
  EXPECT_EQ(mask.misc, (std::array<float, 4>{1.0f / 160.0f, 1.0f / 144.0f, 0.0f, 1.0f}));
  // The origin (-2, 4) is kept, and the size is stored as its reciprocal: 8 gives 0.125, and 0
  // gives 0.
  EXPECT_EQ(mask.bake, (std::array<float, 4>{-2.0f, 4.0f, 0.125f, 0.0f}));
  EXPECT_EQ(mask.tail, (std::array<float, 4>{2.0f, 1.0f, 0.0f, 0.0f}));
}

TEST(RegionPacking, CutsLongBoundariesWithAWarningEveryTime) {
  RegionShape polygon;
  // 65 vertices, one past the cap of 64; 33 segments, one past the cap of 32.
  for (int i = 0; i < 65; ++i) polygon.points.push_back({static_cast<float>(i), 0.0f});
  RegionShape curve;
  for (int i = 0; i < 33; ++i) {
    curve.segments.push_back(quadratic({0, 0}, {static_cast<float>(i), 1}, {0, 0}));
  }
  vastrel::test::SdlLogCapture log;
  const PolygonRegionUniforms select = packRegionPolygon(polygon, kLogical, 0, 1.0f, 0.0f);
  // Packing the same polygon twice logs twice: the warning is repeated on every call, unlike the
  // cubic one.
  packRegionPolygon(polygon, kLogical, 0, 1.0f, 0.0f);
  const PolygonRegionUniforms stencil = packStencilPolygon(polygon, 0, kLogical, 0.0f, 0.0f);
  const CurveRegionUniforms curveSelect = packRegionCurve(curve, kLogical, 0, 1.0f, 0.0f);
  const CurveRegionUniforms curveStencil = packStencilCurve(curve, 0, kLogical, 0.0f, 0.0f);
  EXPECT_EQ(messages(log),
            (std::vector<std::string>{
                "travune: region polygon has 65 vertices; truncated to 64 (cbuffer cap)",
                "travune: region polygon has 65 vertices; truncated to 64 (cbuffer cap)",
                "travune: stencil region polygon has 65 vertices; truncated to 64 (cbuffer cap)",
                "travune: curve region has 33 segments; truncated to 32 (cbuffer cap)",
                "travune: stencil curve region has 33 segments; truncated to 32 (cbuffer cap)",
            }));
  EXPECT_EQ(select.misc[2], 64.0f);
  // Vertex 64 is index 63, whose x sits at 63 * 2 = 126.
  EXPECT_EQ(select.points[126], 63.0f);  // the 64th vertex is the last kept
  EXPECT_EQ(stencil.misc[2], 64.0f);
  EXPECT_EQ(curveSelect.misc[2], 32.0f);
  // The third float of the 32nd segment is its control x, which is 31.
  EXPECT_EQ(curveSelect.segments[8 * 31 + 2], 31.0f);
  EXPECT_EQ(curveStencil.misc[2], 32.0f);

  log.clear();
  // At exactly 64 vertices and 32 segments nothing is cut and nothing is logged.
  polygon.points.pop_back();
  curve.segments.pop_back();
  packRegionPolygon(polygon, kLogical, 0, 1.0f, 0.0f);
  packStencilCurve(curve, 0, kLogical, 0.0f, 0.0f);
  EXPECT_TRUE(log.entries().empty());
}

}  // namespace
}  // namespace travune
