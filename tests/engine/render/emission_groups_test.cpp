#include "engine/render/emission_groups.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace travune {
namespace {

constexpr std::uint8_t kGlow = 1;
constexpr std::uint8_t kBloom = 0;

// Two 8 x 8 rectangles side by side, `gap` pixels apart.
std::vector<PixelRect> pairApart(std::int32_t gap) {
  return {{10, 20, 8, 8}, {18 + gap, 20, 8, 8}};
}

TEST(EmissionGroupsTest, FieldsCloserThanTwiceTheirMarginShareOneGroup) {
  // Radius 4: a margin of ceil(5) + 2 = 7 on each side links gaps up to 13.
  const std::vector<HaloSource> glows{{0, kGlow, 4.0f}, {0, kGlow, 4.0f}};
  const std::vector<EmissionGroup> one = groupEmissionFields(glows, pairApart(12));
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0], (EmissionGroup{kGlow, 4.0f, {10, 20, 28, 8}, {0, 1}}));
  EXPECT_EQ(groupEmissionFields(glows, pairApart(13)).size(), 1u);
  EXPECT_EQ(groupEmissionFields(glows, pairApart(14)).size(), 2u);

  // Radius 1: a margin of 4 keeps them apart.
  const std::vector<HaloSource> small{{0, kGlow, 1.0f}, {0, kGlow, 1.0f}};
  const std::vector<EmissionGroup> two = groupEmissionFields(small, pairApart(12));
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].rect, (PixelRect{10, 20, 8, 8}));
  EXPECT_EQ(two[1].members, (std::vector<std::uint64_t>{1}));
}

TEST(EmissionGroupsTest, TheMarginFollowsTheRadius) {
  struct Case {
    float radius;
    std::int32_t margin;  // on each side
  };
  for (const Case& c : {Case{0.0f, 3}, Case{-2.0f, 3}, Case{0.5f, 4}, Case{7.5f, 11},
                        Case{8.0f, 14}, Case{10.0f, 16}}) {
    SCOPED_TRACE(testing::Message() << "radius " << c.radius);
    const std::vector<HaloSource> sources(2, HaloSource{0, kBloom, c.radius});
    EXPECT_EQ(groupEmissionFields(sources, pairApart(2 * c.margin - 1)).size(), 1u);
    EXPECT_EQ(groupEmissionFields(sources, pairApart(2 * c.margin)).size(), 2u);
  }
}

TEST(EmissionGroupsTest, OnlyFieldsOfOneKindAndRadiusAreGrouped) {
  const std::vector<PixelRect> rects{{0, 0, 8, 8}, {8, 0, 8, 8}, {16, 0, 8, 8}, {24, 0, 8, 8}};
  // Radius 6 links gaps below 18.
  const std::vector<HaloSource> sources{
      {0, kGlow, 6.0f}, {1, kBloom, 6.0f}, {0, kGlow, 3.0f}, {1, kGlow, 6.0f}};
  const std::vector<EmissionGroup> groups = groupEmissionFields(sources, rects);
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0], (EmissionGroup{kGlow, 6.0f, {0, 0, 32, 8}, {0, 3}}));
  EXPECT_EQ(groups[1], (EmissionGroup{kBloom, 6.0f, {8, 0, 8, 8}, {1}}));
  EXPECT_EQ(groups[2], (EmissionGroup{kGlow, 3.0f, {16, 0, 8, 8}, {2}}));
}

TEST(EmissionGroupsTest, LinksAreFollowedThroughAChainAndGroupsComeInTheOrderOfTheirFirstMember) {
  // Radius 0 links gaps below 6: glows 1 and 5 are too far apart, but 3
  // lies close to both. The Blooms are a class of their own, met first.
  const std::vector<PixelRect> rects{{100, 0, 8, 8}, {0, 0, 8, 8},   {200, 0, 8, 8},
                                     {12, 0, 8, 8},  {50, 50, 0, 8}, {24, 0, 8, 8}};
  const std::vector<HaloSource> sources{{0, kBloom, 0.0f}, {0, kGlow, 0.0f}, {0, kBloom, 0.0f},
                                        {0, kGlow, 0.0f},  {0, kGlow, 0.0f}, {0, kGlow, 0.0f}};
  const std::vector<EmissionGroup> groups = groupEmissionFields(sources, rects);
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0], (EmissionGroup{kBloom, 0.0f, {100, 0, 8, 8}, {0}}));
  EXPECT_EQ(groups[1], (EmissionGroup{kGlow, 0.0f, {0, 0, 32, 8}, {1, 3, 5}}));
  EXPECT_EQ(groups[2], (EmissionGroup{kBloom, 0.0f, {200, 0, 8, 8}, {2}}));
}

TEST(EmissionGroupsTest, SourcesWithoutARectangleJoinNoGroup) {
  const std::vector<HaloSource> sources(3, HaloSource{0, kGlow, 2.0f});
  const std::vector<PixelRect> rects{{0, 0, 0, 8}, {0, 0, 8, 8}};
  const std::vector<EmissionGroup> groups = groupEmissionFields(sources, rects);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].members, (std::vector<std::uint64_t>{1}));
}

TEST(EmissionGroupsTest, RectanglesOverlapOnlyWhenTheyShareAPixel) {
  const PixelRect a{10, 10, 10, 10};
  EXPECT_TRUE(rectsOverlap(a, {19, 19, 5, 5}));
  EXPECT_TRUE(rectsOverlap(a, {12, 12, 2, 2}));
  EXPECT_FALSE(rectsOverlap(a, {20, 10, 5, 5}));
  EXPECT_FALSE(rectsOverlap(a, {10, 20, 5, 5}));
  EXPECT_FALSE(rectsOverlap(a, {5, 5, 5, 20}));
}

TEST(EmissionGroupsTest, OverlappingHalosGoIntoSuccessiveRunsAndTouchingOnesShareOne) {
  const std::vector<PixelRect> rects{{0, 0, 10, 10},    // opens the first run
                                     {10, 0, 10, 10},   // touches the first: same run
                                     {19, 5, 4, 4},     // overlaps the second by a pixel: a new run
                                     {30, 30, 0, 5},    // empty: dropped
                                     {0, 0, 2, 2},      // overlaps nothing of the second run
                                     {20, 0, 10, 10}};  // overlaps the third: a new run
  const std::vector<HaloRun> runs = cutHaloRuns(rects);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].halos, (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(runs[1].halos, (std::vector<std::size_t>{2, 4}));
  EXPECT_EQ(runs[1].rects, (std::vector<PixelRect>{{19, 5, 4, 4}, {0, 0, 2, 2}}));
  EXPECT_EQ(runs[2].halos, (std::vector<std::size_t>{5}));
  EXPECT_TRUE(cutHaloRuns({}).empty());
}

}  // namespace
}  // namespace travune
