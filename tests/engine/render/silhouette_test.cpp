/*
 * Tests for tracing a coverage mask into an outline polygon and for placing that outline in a
 * sprite's box or its layer. Helpers build masks from rows of text or as solid blocks, compare
 * closed polygons whatever vertex they start at, and check that a point lies inside a
 * clockwise-on-screen polygon. The trace tests cover argument checks, empty and short masks,
 * holes, collinear points, separate blobs and both simplify modes. The shape tests cover quarter
 * turns, flips and the two projection choices. Outline coordinates sit on pixel corners, so an 8 x
 * 8 mask spans 0 to 8.
 */
#include "engine/render/silhouette.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace travune {
namespace {

// A mask drawn as rows of '#' (opaque) and '.' (transparent).
CoverageMask maskOf(std::initializer_list<const char*> rows) {
  CoverageMask mask;
  // Height is the row count, while width is reassigned on every row, so the last row's length wins
  // and all rows are expected to have the same length.
  mask.height = static_cast<std::int32_t>(rows.size());
  for (const char* row : rows) {
    mask.width = static_cast<std::int32_t>(std::string(row).size());
    // Pixels are stored row-major, one byte each; '#' gives 1 and every other character gives 0.
    for (const char* c = row; *c != '\0'; ++c) mask.pixels.push_back(*c == '#' ? 1 : 0);
  }
  return mask;
}

// Width times height is computed in int32 before the cast, giving one opaque byte per pixel.
CoverageMask solid(std::int32_t width, std::int32_t height) {
  return CoverageMask{width, height,
                      std::vector<std::uint8_t>(static_cast<std::size_t>(width * height), 1)};
}

using Points = std::vector<std::pair<float, float>>;

Points pointsOf(const std::vector<Vec2>& polygon) {
  Points points;
  for (const Vec2& p : polygon) points.emplace_back(p.x, p.y);
  return points;
}

// The same closed polygon, whichever vertex it starts at.
testing::AssertionResult sameLoop(const std::vector<Vec2>& got, const Points& want) {
  const Points have = pointsOf(got);
  // Lists of different lengths can never match and go straight to the failure message.
  if (have.size() == want.size()) {
    // Only rotations are tried, never reversal, so the winding direction must match as well as the
    // vertices.
    for (std::size_t shift = 0; shift < have.size(); ++shift) {
      Points rotated = have;
      std::rotate(rotated.begin(), rotated.begin() + static_cast<std::ptrdiff_t>(shift),
                  rotated.end());
      if (rotated == want) return testing::AssertionSuccess();
    }
  }
  auto print = [](const Points& points) {
    std::string text;
    for (const auto& [x, y] : points)
      text += "(" + std::to_string(x) + ", " + std::to_string(y) + ") ";
    return text;
  };
  return testing::AssertionFailure() << "got " << print(have) << "want " << print(want);
}

// Whether a point lies inside or on a polygon that turns clockwise on screen.
bool encloses(const std::vector<Vec2>& polygon, Vec2 p) {
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const Vec2 a = polygon[i];
    const Vec2 b = polygon[(i + 1) % polygon.size()];
    // This is the cross product of edge a-to-b with a-to-p, which is non-negative for interior
    // points of a clockwise-on-screen (y down) convex polygon. For the square
    // (0,0),(4,0),(4,4),(0,4) and p = (2,2), the first edge gives 4·2 − 0·2 = 8. The −1e-4
    // tolerance accepts points lying on an edge. Because each edge is a half-plane test, the
    // result only holds for convex polygons.
    if ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x) < -1e-4f) return false;
  }
  return true;
}

TEST(TraceSilhouetteTest, RefusesFewerThanThreePoints) {
  try {
    // maxPoints 2 is one below the minimum of 3, so the call must throw before tracing.
    traceSilhouette(solid(8, 8), 2, kSimplifyEnclosing);
    FAIL() << "no exception";
  } catch (const std::invalid_argument& error) {
    EXPECT_STREQ(error.what(), "traceSilhouette: maxPoints must be >= 3");
  }
}

TEST(TraceSilhouetteTest, ASolidMaskTracesToItsFourCorners) {
  const Points corners{{0, 0}, {8, 0}, {8, 8}, {0, 8}};
  // Both 16 and 3 allowed points give the same four corners.
  EXPECT_TRUE(sameLoop(traceSilhouette(solid(8, 8), 16, kSimplifyEnclosing), corners));
  // A rectangle does not shrink below four corners in enclosing mode.
  EXPECT_TRUE(sameLoop(traceSilhouette(solid(8, 8), 3, kSimplifyEnclosing), corners));
}

TEST(TraceSilhouetteTest, EmptyMasksGiveNoOutline) {
  // A fully transparent mask, a zero width and a negative height all give an empty outline rather
  // than an error.
  EXPECT_TRUE(traceSilhouette(CoverageMask{8, 8, std::vector<std::uint8_t>(64, 0)}, 16, 0).empty());
  EXPECT_TRUE(traceSilhouette(CoverageMask{0, 8, {}}, 16, 0).empty());
  EXPECT_TRUE(traceSilhouette(CoverageMask{8, -1, {1, 1}}, 16, 0).empty());
}

TEST(TraceSilhouetteTest, BytesTheMaskLacksAreTransparent) {
  // A claimed size far beyond the bytes held: only the held row is traced.
  const CoverageMask mask{4, 1 << 30, {1, 1, 1, 1}};
  // The mask claims 1 << 30 rows but holds only four bytes, so the trace stops after the first row
  // and gives a 4 x 1 box.
  EXPECT_TRUE(sameLoop(traceSilhouette(mask, 16, 0), {{0, 0}, {4, 0}, {4, 1}, {0, 1}}));
}

TEST(TraceSilhouetteTest, AHoleDropsOutAndTheOuterContourStays) {
  const CoverageMask mask = maskOf({"######",  //
                                    "######",  //
                                    "##..##",  //
                                    "##..##",  //
                                    "######",  //
                                    "######"});
  // The 2 x 2 hole has no effect on the result, which is just the outer square.
  EXPECT_TRUE(sameLoop(traceSilhouette(mask, 16, 0), {{0, 0}, {6, 0}, {6, 6}, {0, 6}}));
}

TEST(TraceSilhouetteTest, AnOutlineKeepsItsShapeWithoutCollinearPoints) {
  const CoverageMask mask = maskOf({"##..",  //
                                    "##..",  //
                                    "####",  //
                                    "####"});
  // The L shape's boundary also passes through points such as (0,2) and (4,3), which lie on
  // straight runs and are dropped, leaving only the six turning corners.
  EXPECT_TRUE(
      sameLoop(traceSilhouette(mask, 16, 0), {{0, 0}, {2, 0}, {2, 2}, {4, 2}, {4, 4}, {0, 4}}));
}

TEST(TraceSilhouetteTest, SeparateBlobsGiveTheirConvexHull) {
  const CoverageMask mask = maskOf({"#.....",  //
                                    "......",  //
                                    "......",  //
                                    "......",  //
                                    "......",  //
                                    ".....#"});
  // Two single pixels at opposite corners give eight pixel corners. (1,1) and (5,5) fall inside
  // their hull, leaving six vertices.
  EXPECT_TRUE(
      sameLoop(traceSilhouette(mask, 16, 0), {{0, 0}, {1, 0}, {6, 5}, {6, 6}, {5, 6}, {0, 1}}));
}

TEST(TraceSilhouetteTest, EnclosingSimplificationFillsTheNotchFirst) {
  const CoverageMask mask = maskOf({"##..",  //
                                    "##..",  //
                                    "####",  //
                                    "####"});
  // The six-vertex L is cut to four vertices in enclosing mode.
  const std::vector<Vec2> outline = traceSilhouette(mask, 4, kSimplifyEnclosing);
  ASSERT_EQ(outline.size(), 4u);
  // The reflex corner is gone and every opaque pixel stays covered.
  for (const Vec2& p : outline) EXPECT_FALSE(p.x == 2.0f && p.y == 2.0f);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      if (mask.pixels[static_cast<std::size_t>(y * 4 + x)] == 0) continue;
      // All four corners of each opaque pixel are checked, which is stricter than checking pixel
      // centres.
      for (Vec2 corner : {Vec2{float(x), float(y)}, Vec2{x + 1.0f, float(y)},
                          Vec2{float(x), y + 1.0f}, Vec2{x + 1.0f, y + 1.0f}}) {
        EXPECT_TRUE(encloses(outline, corner)) << corner.x << ", " << corner.y;
      }
    }
  }
}

TEST(TraceSilhouetteTest, EnclosingSimplificationCoversEveryPixelOfARoundShape) {
  const CoverageMask mask = maskOf({"..####..",  //
                                    ".######.",  //
                                    "########",  //
                                    "########",  //
                                    "########",  //
                                    "########",  //
                                    ".######.",  //
                                    "..####.."});
  // The stepped disc is cut to five vertices, and each opaque pixel's centre (x + 0.5, y + 0.5)
  // must still lie inside.
  const std::vector<Vec2> outline = traceSilhouette(mask, 5, kSimplifyEnclosing);
  EXPECT_EQ(outline.size(), 5u);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      if (mask.pixels[static_cast<std::size_t>(y * 8 + x)] == 0) continue;
      EXPECT_TRUE(encloses(outline, {x + 0.5f, y + 0.5f})) << x << ", " << y;
    }
  }
}

TEST(TraceSilhouetteTest, NearestSimplificationDropsTheLeastSignificantVertices) {
  // A rectangle with a one-pixel bump: the bump's corners matter least.
  const CoverageMask mask = maskOf({"...#....",  //
                                    "########",  //
                                    "########"});
  // The full outline has eight vertices: the bump adds (3,0), (4,0), (4,1) and (3,1) to the box's
  // four corners. Cutting to four must only delete vertices, never move them.
  const std::vector<Vec2> outline = traceSilhouette(mask, 4, kSimplifyNearest);
  ASSERT_EQ(outline.size(), 4u);
  const std::vector<Vec2> full = traceSilhouette(mask, 16, kSimplifyNearest);
  EXPECT_EQ(full.size(), 8u);
  for (const Vec2& p : outline) {
    EXPECT_TRUE(std::any_of(full.begin(), full.end(), [&](const Vec2& q) {
      return q.x == p.x && q.y == p.y;
    })) << "nearest mode only removes vertices";
  }
}

TEST(TraceSilhouetteTest, PixelsTouchingOnlyAtACornerStillTrace) {
  const CoverageMask mask = maskOf({"#.",  //
                                    ".#"});
  // The two pixels touch only at (1,1). The test only requires a polygon of at least three points
  // that stays within the 2-wide box.
  const std::vector<Vec2> outline = traceSilhouette(mask, 16, kSimplifyEnclosing);
  EXPECT_GE(outline.size(), 3u);
  for (const Vec2& p : outline) {
    EXPECT_GE(p.x, 0.0f);
    EXPECT_LE(p.x, 2.0f);
  }
}

// An 8 x 8 sprite with every other field left at its default.
Sprite cellSprite() {
  Sprite sprite;
  sprite.width = 8;
  sprite.height = 8;
  return sprite;
}

TEST(SilhouetteShapeTest, QuarterTurnsAndFlipsMapWithinTheSpriteBox) {
  struct Case {
    std::uint8_t turns, flipX, flipY;
    Vec2 expected;  // where the outline point (2, 0) lands
  };
  const Vec2 point{2.0f, 0.0f};
  // In the 8 x 8 box, one quarter turn maps (x,y) to (8−y, x), so (2,0) becomes (8,2). Two turns
  // give (6,8) and three give (0,6). With one turn plus flipX the result is (0,2), which shows
  // that the mirror is applied after the turn.
  for (const Case& c : {Case{0, 0, 0, {2, 0}}, Case{1, 0, 0, {8, 2}}, Case{2, 0, 0, {6, 8}},
                        Case{3, 0, 0, {0, 6}}, Case{1, 1, 0, {0, 2}}, Case{0, 0, 1, {2, 8}}}) {
    Sprite sprite = cellSprite();
    sprite.quarterTurns = c.turns;
    sprite.flipX = c.flipX;
    sprite.flipY = c.flipY;
    // Projection 0 bakes the orientation into the points themselves, leaving an identity transform
    // and no grow.
    const RegionShape shape = silhouetteShape(sprite, std::span(&point, 1), 0);
    ASSERT_EQ(shape.points.size(), 1u);
    EXPECT_EQ(shape.points[0].x, c.expected.x) << int(c.turns) << int(c.flipX) << int(c.flipY);
    EXPECT_EQ(shape.points[0].y, c.expected.y) << int(c.turns) << int(c.flipX) << int(c.flipY);
    EXPECT_EQ(shape.transform, kIdentityMat3);
    EXPECT_EQ(shape.grow, 0.0f);
  }
}

TEST(SilhouetteShapeTest, ProjectionPlacesTheOutlineInTheLayer) {
  Sprite sprite = cellSprite();
  sprite.x = 16;
  sprite.y = 24;
  sprite.pivot = {4.0f, 4.0f};
  sprite.anchor = {4.0f, 4.0f};
  sprite.transform = {2, 0, 0, 0, 2, 0, 0, 0, 1};  // doubled about the centre
  const Vec2 corners[] = {{0, 0}, {8, 8}};
  // Projection 1 traces as follows. Point (0,0) minus the pivot gives (−4,−4), doubling gives
  // (−8,−8), and adding the pivot back gives (−4,−4). Adding the position minus the anchor,
  // (12,20), gives (8,16). The same steps take (8,8) to (24,32).
  const RegionShape placed = silhouetteShape(sprite, corners, 1);
  ASSERT_EQ(placed.points.size(), 2u);
  EXPECT_FLOAT_EQ(placed.points[0].x, 8.0f);
  EXPECT_FLOAT_EQ(placed.points[0].y, 16.0f);
  EXPECT_FLOAT_EQ(placed.points[1].x, 24.0f);
  EXPECT_FLOAT_EQ(placed.points[1].y, 32.0f);
  // Any other projection value keeps sprite-local pixels.
  EXPECT_FLOAT_EQ(silhouetteShape(sprite, corners, 2).points[1].x, 8.0f);
}

}  // namespace
}  // namespace travune
