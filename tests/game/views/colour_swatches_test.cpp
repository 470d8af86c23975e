/*
 * Checks the square swatches: swatchStrip and paletteSwatch return one filled square region per
 * colour, and expectSquares compares each region with its expected name, corner, side and opaque
 * fill.
 */
#include "game/views/colour_swatches.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "views_fixtures.hpp"

namespace vastrel::render {
namespace {

struct Square {
  std::string name;
  float x;
  float y;
  float size;
  travune::Rgba8 fill;
};

// Each region must hold exactly four points, from (x, y) along x, then to (x + size, y + size),
// then back to x on that lower edge. It must have one full-strength colour fill and no transform,
// segments or blend mode.
void expectSquares(std::vector<travune::Region> const& regions,
                   std::vector<Square> const& squares) {
  ASSERT_EQ(regions.size(), squares.size());
  for (std::size_t k = 0; k < squares.size(); ++k) {
    travune::Region const& r = regions[k];
    Square const& s = squares[k];
    EXPECT_EQ(r.name, s.name);
    ASSERT_EQ(r.shape.points.size(), 4u) << s.name;
    const travune::Vec2 corners[] = {
        {s.x, s.y}, {s.x + s.size, s.y}, {s.x + s.size, s.y + s.size}, {s.x, s.y + s.size}};
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(r.shape.points[i].x, corners[i].x) << s.name << " corner " << i;
      EXPECT_EQ(r.shape.points[i].y, corners[i].y) << s.name << " corner " << i;
    }
    EXPECT_EQ(r.shape.transform, travune::kIdentityMat3);
    EXPECT_TRUE(r.shape.segments.empty());
    EXPECT_EQ(r.amount, 1.0f);
    EXPECT_EQ(r.blendMode, 0);
    ASSERT_EQ(r.effects.size(), 1u);
    travune::Effect const& fill = r.effects[0];
    EXPECT_EQ(fill.kind, travune::EffectKind::colorFill);
    EXPECT_EQ(fill.strength, 1.0f);
    EXPECT_EQ(fill.color.r, s.fill.r) << s.name;
    EXPECT_EQ(fill.color.g, s.fill.g) << s.name;
    EXPECT_EQ(fill.color.b, s.fill.b) << s.name;
    EXPECT_EQ(fill.color.a, s.fill.a) << s.name;
  }
}

TEST(ColourSwatches, AStripIsFourSquaresSideBySide) {
  // Source alphas 4, 8, 12 and 16 all come out as 255, so the strip does not pass alpha through.
  const ShadeColours colours{{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}}};
  // The squares touch, each starting one side further along x: 16, 21, 26 and 31 for a side of 5.
  // The prefix is joined to the index with nothing in between.
  expectSquares(swatchStrip("level-3-", colours, 16, 76, 5),
                {{"level-3-0", 16, 76, 5, {1, 2, 3, 255}},
                 {"level-3-1", 21, 76, 5, {5, 6, 7, 255}},
                 {"level-3-2", 26, 76, 5, {9, 10, 11, 255}},
                 {"level-3-3", 31, 76, 5, {13, 14, 15, 255}}});
  // Negative origins still get room reserved for all four squares.
  EXPECT_GE(swatchStrip("k", colours, -8, -8, 8).capacity(), 4u);
}

TEST(ColourSwatches, ThePaletteSwatchShowsThePalettesFourColoursOpaque) {
  GameTextures textures = test::labelledTextures();
  // The alphas 0 and 3 in the custom ramp must also come out opaque.
  textures.customRamp.colours = {
      {{0, 0, 0, 255}, {85, 85, 85, 0}, {170, 170, 170, 3}, {255, 255, 255, 255}}};
  // Id 80 draws from the custom ramp. The swatch sits at the fixed corner (64, 48) with a side of
  // 8, and its names carry no separator before the index.
  expectSquares(paletteSwatch(textures, 80),
                {{"palette-swatch0", 64, 48, 8, {0, 0, 0, 255}},
                 {"palette-swatch1", 72, 48, 8, {85, 85, 85, 255}},
                 {"palette-swatch2", 80, 48, 8, {170, 170, 170, 255}},
                 {"palette-swatch3", 88, 48, 8, {255, 255, 255, 255}}});
  // A built-in palette's colours come from its ramp.
  const ShadeColours ramp = shadeRampFor(textures, 23);
  const std::vector<travune::Region> builtin = paletteSwatch(textures, 23);
  ASSERT_EQ(builtin.size(), 4u);
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(builtin[k].effects[0].color.r, ramp[k][0]);
    EXPECT_EQ(builtin[k].effects[0].color.g, ramp[k][1]);
    EXPECT_EQ(builtin[k].effects[0].color.b, ramp[k][2]);
  }
}

}  // namespace
}  // namespace vastrel::render
