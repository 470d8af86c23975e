#include "engine/window_drag.hpp"

#include <gtest/gtest.h>

#include "engine/platform.hpp"
#include "support/fake_platform.hpp"

namespace travune {
namespace {

using vastrel::test::FakePlatform;

TEST(WindowPointToGamePixel, CentredViewportAtTheLargestWholeScale) {
  struct Case {
    std::int32_t width, height;
    float x, y;
    std::int32_t gameX, gameY;
    bool inside;
  };
  const Case cases[] = {
      // 1000 x 900: fit 6, viewport 960 x 864 at (20, 18).
      {1000, 900, 20, 18, 0, 0, true},
      {1000, 900, 979, 881, 159, 143, true},
      {1000, 900, 19, 18, 0, 0, false},
      {1000, 900, 980, 500, 159, 80, false},
      {1000, 900, 500, 17, 80, 0, false},
      // 200 x 200: fit 1, viewport 160 x 144 at (20, 28), one window pixel a game pixel.
      {200, 200, 20, 28, 0, 0, true},
      {200, 200, 100, 100, 80, 72, true},
      {200, 200, 179, 171, 159, 143, true},
      {200, 200, 180, 171, 159, 143, false},
      // Smaller than the picture: still scale 1, centred (negative offset).
      {100, 100, 0, 0, 30, 22, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.x << "," << c.y);
    const auto p = windowPointToGamePixel(c.width, c.height, 160, 144, 1.0f, c.x, c.y);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->x, c.gameX);
    EXPECT_EQ(p->y, c.gameY);
    EXPECT_EQ(p->inside, c.inside);
  }
}

TEST(WindowPointToGamePixel, DensityTurnsWindowUnitsIntoPixels) {
  // A 500 x 450 window at density 2 has 1000 x 900 pixels.
  const auto p = windowPointToGamePixel(1000, 900, 160, 144, 2.0f, 489.9f, 440.9f);
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->x, 159);  // pixel 979
  EXPECT_EQ(p->y, 143);  // pixel 881
}

TEST(WindowPointToGamePixel, EmptyForDegenerateSizes) {
  EXPECT_FALSE(windowPointToGamePixel(0, 900, 160, 144, 1.0f, 1, 1));
  EXPECT_FALSE(windowPointToGamePixel(1000, -1, 160, 144, 1.0f, 1, 1));
  EXPECT_FALSE(windowPointToGamePixel(1000, 900, 0, 144, 1.0f, 1, 1));
  EXPECT_FALSE(windowPointToGamePixel(1000, 900, 160, 0, 1.0f, 1, 1));
}

Region polygon(std::vector<Vec2> points) {
  Region region;
  region.shape.points = std::move(points);
  return region;
}

const std::vector<Vec2> kSquare{{10, 10}, {50, 10}, {50, 50}, {10, 50}};

TEST(RegionContains, PolygonByEvenOddWithGrowAndInvert) {
  Region square = polygon(kSquare);
  EXPECT_TRUE(regionContains(square, {30, 30}));
  EXPECT_TRUE(regionContains(square, {10, 30}));  // on the outline
  EXPECT_FALSE(regionContains(square, {5, 30}));
  square.shape.grow = 6.0f;
  EXPECT_TRUE(regionContains(square, {5, 30}));
  EXPECT_FALSE(regionContains(square, {3, 30}));
  square.shape.grow = -6.0f;
  EXPECT_FALSE(regionContains(square, {14, 30}));
  EXPECT_TRUE(regionContains(square, {17, 30}));
  square.shape.invert = 1;
  EXPECT_TRUE(regionContains(square, {14, 30}));
  EXPECT_FALSE(regionContains(square, {17, 30}));

  // A bow tie: the crossing halves are inside, the gaps above and below the crossing are not.
  const Region bowTie = polygon({{0, 0}, {40, 40}, {40, 0}, {0, 40}});
  EXPECT_TRUE(regionContains(bowTie, {5, 20}));
  EXPECT_FALSE(regionContains(bowTie, {20, 5}));
}

TEST(RegionContains, StrokeWidthKeepsOnlyABandAlongTheOutline) {
  Region square = polygon(kSquare);
  square.shape.outlineWidth = 4.0f;
  EXPECT_TRUE(regionContains(square, {11.9f, 30}));
  EXPECT_TRUE(regionContains(square, {8.1f, 30}));
  EXPECT_FALSE(regionContains(square, {12.5f, 30}));
  EXPECT_FALSE(regionContains(square, {7.5f, 30}));
  EXPECT_FALSE(regionContains(square, {30, 30}));
  square.shape.invert = 1;
  EXPECT_FALSE(regionContains(square, {11.9f, 30}));
  EXPECT_TRUE(regionContains(square, {30, 30}));
  EXPECT_TRUE(regionContains(square, {0, 0}));
}

TEST(RegionContains, OnePointIsADiscAndTwoPointsACapsule) {
  Region dot = polygon({{20, 20}});
  dot.shape.grow = 5.0f;
  EXPECT_TRUE(regionContains(dot, {23, 24}));
  EXPECT_FALSE(regionContains(dot, {24, 24}));
  Region bar = polygon({{0, 0}, {100, 0}});
  bar.shape.grow = 2.0f;
  EXPECT_TRUE(regionContains(bar, {50, 1.9f}));
  EXPECT_FALSE(regionContains(bar, {50, 2.1f}));
  EXPECT_TRUE(regionContains(bar, {-1.9f, 0}));
  EXPECT_FALSE(regionContains(bar, {-2.1f, 0}));
}

TEST(RegionContains, EmptyRegionHoldsEverything) {
  EXPECT_TRUE(regionContains(Region{}, {-1000, 5000}));
}

TEST(RegionContains, TransformMapsTargetPixelsIntoRegionSpace) {
  Region square = polygon(kSquare);
  // Region space to target: scale by 2, then move by (100, 0).
  square.shape.transform = {2, 0, 100, 0, 2, 0, 0, 0, 1};
  EXPECT_TRUE(regionContains(square, {160, 60}));  // region (30, 30)
  EXPECT_FALSE(regionContains(square, {30, 30}));  // region (-35, 15)
  EXPECT_TRUE(regionContains(square, {121, 21}));  // region (10.5, 10.5)
  // A singular transform is taken as the identity.
  square.shape.transform = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_TRUE(regionContains(square, {30, 30}));
  EXPECT_FALSE(regionContains(square, {160, 60}));
  // Projective: w = 2 everywhere halves the coordinates on the way to the target, so the
  // inverse doubles them.
  square.shape.transform = {1, 0, 0, 0, 1, 0, 0, 0, 2};
  EXPECT_TRUE(regionContains(square, {15, 15}));
  EXPECT_FALSE(regionContains(square, {30, 30}));
}

CurveSegment line(Vec2 a, Vec2 b) {
  return {.p0 = a, .p1 = b, .kind = CurveKind::linear};
}

TEST(RegionContains, CurvesWithQuadraticsAndCubicsAsLines) {
  // A lens: a line along the bottom, closed by a quadratic arching up to y = 0 at x = 20
  // (its control point sits at y = -20).
  Region lens;
  lens.shape.segments = {
      line({0, 20}, {40, 20}),
      {.p0 = {40, 20}, .p1 = {20, -20}, .p2 = {0, 20}, .kind = CurveKind::quadratic},
  };
  EXPECT_TRUE(regionContains(lens, {20, 10}));
  EXPECT_TRUE(regionContains(lens, {20, 0.5f}));
  EXPECT_FALSE(regionContains(lens, {20, -0.5f}));
  EXPECT_FALSE(regionContains(lens, {2, 10}));  // outside the arch near its foot
  // A ray grazing the top of the arch does not cross it.
  EXPECT_FALSE(regionContains(lens, {5, 0}));
  EXPECT_FALSE(regionContains(lens, {35, 0}));
  // The nearest point of the arch: grow by 1 reaches 1 unit above its top.
  lens.shape.grow = 1.0f;
  EXPECT_TRUE(regionContains(lens, {20, -0.9f}));
  EXPECT_FALSE(regionContains(lens, {20, -1.1f}));

  // A cubic counts as the straight line to its end point, whatever its control points.
  Region triangle;
  triangle.shape.segments = {
      line({0, 0}, {40, 0}),
      {.p0 = {40, 0}, .p1 = {100, 100}, .p2 = {-100, 100}, .p3 = {0, 40}, .kind = CurveKind::cubic},
      line({0, 40}, {0, 0}),
  };
  EXPECT_TRUE(regionContains(triangle, {10, 10}));
  EXPECT_FALSE(regionContains(triangle, {30, 30}));
  // The points are ignored when there are segments.
  triangle.shape.points = {{1000, 1000}, {2000, 1000}, {1500, 2000}};
  EXPECT_FALSE(regionContains(triangle, {1500, 1200}));
  EXPECT_TRUE(regionContains(triangle, {10, 10}));
}

TEST(RegionContains, RaysThroughJointsOfQuadraticsCountOnce) {
  // A rounded square of four quadratic arcs joined at (20, 0), (40, 20), (20, 40) and (0, 20),
  // each bent toward a corner; the arcs pass through (5, 5), (35, 5), (35, 35) and (5, 35).
  Region rounded;
  auto arc = [](Vec2 from, Vec2 corner, Vec2 to) {
    return CurveSegment{.p0 = from, .p1 = corner, .p2 = to, .kind = CurveKind::quadratic};
  };
  rounded.shape.segments = {arc({20, 0}, {40, 0}, {40, 20}), arc({40, 20}, {40, 40}, {20, 40}),
                            arc({20, 40}, {0, 40}, {0, 20}), arc({0, 20}, {0, 0}, {20, 0})};
  EXPECT_TRUE(regionContains(rounded, {20, 20}));  // the ray passes the joint at (40, 20)
  EXPECT_FALSE(regionContains(rounded, {-1, 20}));
  EXPECT_FALSE(regionContains(rounded, {41, 20}));
  EXPECT_TRUE(regionContains(rounded, {6, 6}));
  EXPECT_FALSE(regionContains(rounded, {4, 4}));
  EXPECT_TRUE(regionContains(rounded, {34, 34}));
  EXPECT_FALSE(regionContains(rounded, {36, 36}));
}

TEST(RegionContains, StraightQuadraticIsTheLineToItsEnd) {
  Region square;
  square.shape.segments = {
      {.p0 = {0, 0}, .p1 = {20, 0}, .p2 = {40, 0}, .kind = CurveKind::quadratic},
      line({40, 0}, {40, 40}),
      line({40, 40}, {0, 40}),
      line({0, 40}, {0, 0}),
  };
  EXPECT_TRUE(regionContains(square, {20, 1}));
  EXPECT_FALSE(regionContains(square, {20, -1}));
}

TEST(RegionContains, OpenCurveClosesBackToItsStart) {
  // Three sides of a square; the fourth is the closing edge.
  Region open;
  open.shape.segments = {line({0, 0}, {40, 0}), line({40, 0}, {40, 40}), line({40, 40}, {0, 40})};
  EXPECT_TRUE(regionContains(open, {20, 20}));
  EXPECT_FALSE(regionContains(open, {-1, 20}));
}

TEST(WindowDragController, HitTestSamplesPixelCentresAcrossRegions) {
  FakePlatform platform;
  WindowDragController& drag = platform.drag();
  EXPECT_FALSE(drag.hitTest(5, 5));
  EXPECT_FALSE(platform.isDragPixel(5, 5));
  drag.setDragRegions({polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}),
                       polygon({{100, 100}, {110, 100}, {110, 110}, {100, 110}})});
  EXPECT_TRUE(drag.hitTest(5, 5));
  EXPECT_TRUE(drag.hitTest(9, 9));    // centre (9.5, 9.5)
  EXPECT_FALSE(drag.hitTest(10, 5));  // centre (10.5, 5.5)
  EXPECT_TRUE(platform.isDragPixel(105, 105));
  EXPECT_FALSE(platform.isDragPixel(50, 50));
  drag.setDragRegions({Region{}});
  EXPECT_TRUE(platform.isDragPixel(50, 50));
}

TEST(WindowDragController, PushesWindowSettingsOnlyWhenTheyChange) {
  FakePlatform platform;
  WindowDragController& drag = platform.drag();
  drag.setFullscreen(true);
  drag.setFullscreen(true);
  drag.setFullscreen(false);
  EXPECT_EQ(platform.fullscreenPushes, (std::vector<bool>{true, false}));
  drag.setWindowSize(640, 576);
  drag.setWindowSize(640, 576);
  drag.setWindowSize(800, 720);
  drag.setWindowSize(640, 576);
  EXPECT_EQ(platform.windowSizePushes, (std::vector<IntSize>{{640, 576}, {800, 720}, {640, 576}}));
}

TEST(WindowDragController, FirstFullscreenPushAlwaysGoesOut) {
  FakePlatform platform;
  platform.drag().setFullscreen(false);
  EXPECT_EQ(platform.fullscreenPushes, (std::vector<bool>{false}));
}

TEST(WindowDragController, MovesTheWindowWhileTheMoveActionIsHeld) {
  FakePlatform platform;
  WindowDragController& drag = platform.drag();
  InputSnapshot snapshot;
  PlayerInput& player = snapshot.players[0];
  player.devices.leftStick = {0.5f, 0.0f};
  player.devices.mouseMotion = {3.0f, -2.0f};

  drag.update(snapshot, 16666667);  // no move configured
  EXPECT_TRUE(platform.positionPushes.empty());

  drag.setWindowMove(WindowMove{.action = 5, .sources = {MoveSource::leftStick}});
  drag.update(snapshot, 16666667);  // action not held
  EXPECT_TRUE(platform.positionPushes.empty());

  player.held = 1u << 5;
  drag.update(snapshot, 16666667);
  drag.update(snapshot, 16666667);
  EXPECT_EQ(platform.positionPushes, (std::vector<IntPoint>{{102, 100}, {104, 100}}));

  // Fractions carry from turn to turn: 0.25 x 4 per turn is 1 unit a turn.
  platform.positionPushes.clear();
  player.devices.leftStick = {0.1f, 0.0f};
  drag.update(snapshot, 16666667);  // 0.4
  drag.update(snapshot, 16666667);  // 0.8
  EXPECT_TRUE(platform.positionPushes.empty());
  drag.update(snapshot, 16666667);  // 1.2
  EXPECT_EQ(platform.positionPushes, (std::vector<IntPoint>{{105, 100}}));

  // Mouse motion adds unscaled; unknown sources are ignored.
  platform.positionPushes.clear();
  drag.setWindowMove(
      WindowMove{.action = 5, .sources = {MoveSource::mouseMotion, static_cast<MoveSource>(9)}});
  drag.update(snapshot, 16666667);
  EXPECT_EQ(platform.positionPushes, (std::vector<IntPoint>{{108, 98}}));
}

TEST(WindowDragController, ReleasingTheActionDropsTheCarriedFraction) {
  FakePlatform platform;
  WindowDragController& drag = platform.drag();
  drag.setWindowMove(WindowMove{.action = 0, .sources = {MoveSource::dpad}});
  InputSnapshot snapshot;
  snapshot.players[0].held = 1;
  snapshot.players[0].devices.dpad = {0.0f, -0.2f};
  drag.update(snapshot, 16666667);  // -0.8 carried
  snapshot.players[0].held = 0;
  drag.update(snapshot, 16666667);
  snapshot.players[0].held = 1;
  drag.update(snapshot, 16666667);  // -0.8 again, not -1.6
  EXPECT_TRUE(platform.positionPushes.empty());
}

TEST(WindowDragController, HookLivesAsLongAsTheController) {
  FakePlatform platform;
  EXPECT_NE(platform.hitTestHook().function, nullptr);
  {
    WindowDragController second(platform);
    EXPECT_EQ(platform.hitTestHook().context, &second);
  }
  EXPECT_EQ(platform.hitTestHook().function, nullptr);
}

}  // namespace
}  // namespace travune
