/*
 * Renders frames through a renderer shared by the whole suite at a 160 x 144 logical size. It
 * checks both the resulting pixels and the pass trace, which lists each pass and its target for
 * one draw. The fixture uploads a two-tile atlas and a five-colour palette once. Helpers build the
 * tiled background, 8 x 8 block sprites, colour-fill regions and boxes, and compute each expected
 * colour with plain arithmetic. Derived fixtures add a T piece with ghost regions, a model of the
 * blend pass, and saturation effects on picture layers.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effect_test_support.hpp"
#include "engine/render/gpu/sprite_coverage.hpp"
#include "support/sdl_log_capture.hpp"

namespace travune {
namespace {

using test::Colour;
using test::Rgba;
using testing::ElementsAre;

constexpr std::int32_t kW = 160;
constexpr std::int32_t kH = 144;

// The board's tiles (cell 0) and a falling block (cell 1, its four corner
// pixels transparent) on the game's screen, with layer effects, regions and
// blend modes on top.
class EffectChainTest : public test::SharedRendererTest {
 protected:
  // logical_ is set before the base setup runs. When no renderer is available the atlas and
  // palette are not uploaded and the tests skip.
  static void SetUpTestSuite() {
    logical_ = {kW, kH};
    SharedRendererTest::SetUpTestSuite();
    if (!renderer_) return;
    // A 16 x 8 index image holding two 8 x 8 tiles. The left tile cycles indices 1 to 3
    // diagonally. The right tile is index 4 except at its four corner pixels, which are index 0.
    std::vector<std::uint8_t> indices(16 * 8);
    for (std::int32_t y = 0; y < 8; ++y) {
      for (std::int32_t x = 0; x < 16; ++x) {
        const bool corner = (x % 8 == 0 || x % 8 == 7) && (y == 0 || y == 7);
        indices[static_cast<std::size_t>(y * 16 + x)] =
            x < 8 ? static_cast<std::uint8_t>(1 + (x + y) % 3) : (corner ? 0 : 4);
      }
    }
    renderer_->uploadAtlas(indices, 16, 8, {8, 8}, 1, {}, 0, 1, 0);
    palette_ = renderer_->uploadPalette(kColours);
  }

  // Palette index 4 is the block's red. Index 0 is used only at the block's corners, which the
  // tests treat as transparent.
  static constexpr Rgba8 kColours[5] = {{0, 0, 0, 255},
                                        {40, 40, 60, 255},
                                        {90, 100, 120, 255},
                                        {150, 160, 170, 255},
                                        {220, 60, 60, 255}};

  // Mirrors the left tile's index pattern. The screen pixel (9, 2) reads tile pixel (1, 2), giving
  // (1 + 2) % 3 = 0 and so kColours[1].
  static Rgba tileColour(std::int32_t x, std::int32_t y) {
    const Rgba8& c = kColours[1 + (x % 8 + y % 8) % 3];
    return {c.r, c.g, c.b, c.a};
  }

  // Refills cells_ on every call, so each returned layer's grid is assigned from the same 360
  // tile-0 cells, which exactly cover 160 x 144.
  Layer background() {
    cells_.assign(20 * 18, TileCell{0, 0, palette_, 0, 0, 0});
    Layer layer;
    layer.key = "background";
    layer.width = kW;
    layer.height = kH;
    TileGrid grid;
    grid.cols = 20;
    grid.rows = 18;
    grid.cells = cells_;
    grid.wrapMode = 2;
    layer.content = grid;
    return layer;
  }

  // Tile 1 is the red block. The palette is the one uploaded in SetUpTestSuite, so this is only
  // meaningful after suite setup.
  static Sprite block(std::string key, std::int32_t x, std::int32_t y) {
    Sprite sprite;
    sprite.key = std::move(key);
    sprite.x = x;
    sprite.y = y;
    sprite.width = 8;
    sprite.height = 8;
    sprite.tile = 1;
    sprite.palette = palette_;
    return sprite;
  }

  // Follows the atlas: inside the 8 x 8 square but not on one of its four corner pixels, which are
  // transparent.
  static bool blockCovers(const Sprite& s, std::int32_t x, std::int32_t y) {
    const std::int32_t u = x - s.x;
    const std::int32_t v = y - s.y;
    if (u < 0 || v < 0 || u > 7 || v > 7) return false;
    return !((u == 0 || u == 7) && (v == 0 || v == 7));
  }

  static Effect colourFill(Rgba8 colour) {
    Effect effect;
    effect.kind = EffectKind::colorFill;
    effect.color = colour;
    return effect;
  }

  static Region fillRegion(std::string name, RegionShape shape, Rgba8 colour, float amount) {
    Region region;
    region.name = std::move(name);
    region.shape = std::move(shape);
    region.effects = {colourFill(colour)};
    region.amount = amount;
    return region;
  }

  // Four corners in the order top-left, top-right, bottom-right, bottom-left, with y growing
  // downward.
  static RegionShape box(float x, float y, float w, float h) {
    RegionShape shape;
    shape.points = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    return shape;
  }

  // Tracing is switched off again after the draw, so later draws in the same test are not traced.
  std::vector<std::string> traced(const Frame& frame, std::int32_t scale = 1) {
    probe().setPassTrace(true);
    draw(frame, scale);
    std::vector<std::string> trace = probe().passTrace();
    probe().setPassTrace(false);
    return trace;
  }

  // Static, because the static SetUpTestSuite assigns it and the static block() reads it.
  static inline PaletteId palette_ = 0;
  std::vector<TileCell> cells_;
};

// The ghost of a falling T: four cell outlines moved down by the drop, each
// a region of the background with a 40 % colour fill.
class GhostTest : public EffectChainTest {
 protected:
  static constexpr std::int32_t kDrop = 80;
  static constexpr Rgba8 kGhostColour{60, 200, 255, 255};

  // The base SetUp may skip the test; returning at that point leaves piece_ and ghosts_ empty.
  void SetUp() override {
    EffectChainTest::SetUp();
    if (IsSkipped()) return;
    // A T piece: three blocks in a row at y 16, with a fourth under the middle one at y 24.
    piece_ = {block("cell-0", 48, 16), block("cell-1", 56, 16), block("cell-2", 64, 16),
              block("cell-3", 56, 24)};
    for (std::size_t i = 0; i < piece_.size(); ++i) {
      // Each ghost is the block's own silhouette, moved down by kDrop = 80, so the ghosts cover y
      // 96 to 111.
      RegionShape outline = spriteSilhouette(piece_[i], 16, 1, 0);
      outline.transform = translationMat3(0.0f, kDrop);
      ghosts_.push_back(fillRegion("ghost-" + std::to_string(i), outline, kGhostColour, 0.4f));
    }
  }

  Frame frame(const std::vector<Region>& regions) {
    Frame frame;
    Layer board = background();
    board.regions = regions;
    frame.layers.push_back(board);
    Layer sprites;
    sprites.key = "piece";
    sprites.z = 1;
    sprites.content = SpriteSpan{piece_};
    frame.layers.push_back(sprites);
    return frame;
  }

  // Piece pixels win over everything, since the sprite layer draws above the board. A pixel whose
  // point 80 rows up lies on a block gets the 40 % fill. Tile colour (40, 40, 60) with red target
  // 60 gives 40 + (60 - 40) x 0.4 = 48 for red.
  Rgba expected(std::int32_t x, std::int32_t y) const {
    for (const Sprite& s : piece_) {
      if (blockCovers(s, x, y)) return {220, 60, 60, 255};
    }
    const Rgba tile = tileColour(x, y);
    for (const Sprite& s : piece_) {
      if (blockCovers(s, x, y - kDrop)) {
        const Colour t = test::toColour(tile);
        const auto towards = [](double from, int to) { return from + (to / 255.0 - from) * 0.4; };
        return test::toRgba({towards(t.r, kGhostColour.r), towards(t.g, kGhostColour.g),
                             towards(t.b, kGhostColour.b), 1.0});
      }
    }
    return tile;
  }

  std::vector<Sprite> piece_;
  std::vector<Region> ghosts_;
};

TEST_F(GhostTest, FourGhostRegionsShowFortyPercentOfTheFillInsideTheMovedOutlines) {
  // Cutting each corner pixel replaces every corner with three points: for the top-left, (1,0) …
  // (0,1), (1,1). That gives 4 x 3 = 12 points.
  ASSERT_EQ(ghosts_[0].shape.points.size(), 12u);  // the cell with its corner pixels cut
  for (const std::int32_t scale : {1, 3}) {
    SCOPED_TRACE(testing::Message() << "scale " << scale);
    expectPixels(draw(frame(ghosts_), scale), scale,
                 [&](std::int32_t x, std::int32_t y) { return std::optional(expected(x, y)); });
  }
  // One gather pass draws all four over the cleared scene; the piece follows.
  EXPECT_THAT(traced(frame(ghosts_)),
              ElementsAre("layerScratch: tile", "viewport: emissionCopyBlend colorFillGatherBlend",
                          "viewport: sprite"));
}

// The "unchanged" saturation region between ghosts keeps any two fills from being adjacent, so
// nothing can be gathered. The pixels must still match the gathered draw.
TEST_F(GhostTest, GatheredRegionsDrawTheSamePixelsAsRegionsFilledOneAtATime) {
  Effect keep;
  keep.kind = EffectKind::saturation;
  keep.saturation = 255;
  Region unchanged;
  unchanged.name = "unchanged";
  unchanged.effects = {keep};
  unchanged.amount = 1.0f;
  std::vector<Region> apart;
  for (const Region& ghost : ghosts_) {
    apart.push_back(ghost);
    apart.push_back(unchanged);
  }
  // Overlapping fills show the order of mixing too.
  std::vector<Region> gathered = ghosts_;
  // This half-strength yellow box uses blend mode 3 and overlaps the ghosts at x 48 to 72, y 96 to
  // 110. It therefore checks that mixing happens in the same order.
  gathered.push_back(fillRegion("over", box(40, 90, 40, 20), {255, 255, 0, 255}, 0.5f));
  gathered.back().blendMode = 3;
  apart.push_back(gathered.back());
  for (const std::int32_t scale : {1, 3}) {
    SCOPED_TRACE(testing::Message() << "scale " << scale);
    const test::TargetPixels together = draw(frame(gathered), scale);
    const test::TargetPixels alone = draw(frame(apart), scale);
    expectEachPixel(alone, [&](std::int32_t x, std::int32_t y) {
      return std::optional(
          together.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)));
    });
  }
  EXPECT_THAT(traced(frame(gathered)),
              ElementsAre("layerScratch: tile", "viewport: emissionCopyBlend colorFillGatherBlend",
                          "viewport: sprite"));
  const std::vector<std::string> passes = traced(frame(apart));
  // Four ghosts plus "over" give five separate colorFill passes, whichever target each one lands
  // on.
  EXPECT_EQ(std::count(passes.begin(), passes.end(), "post0: colorFill") +
                std::count(passes.begin(), passes.end(), "layerScratch: colorFill"),
            5);
  EXPECT_EQ(
      std::count_if(passes.begin(), passes.end(),
                    [](const std::string& p) { return p.find("Gather") != std::string::npos; }),
      0);
}

// Forty boxes of 12 x 20 on a 15 x 30 grid starting at (4, 8). Swatch 39 sits at (139, 98) and
// ends at x 151, y 118, still inside the screen.
TEST_F(EffectChainTest, FortySwatchRegionsShowTheirExactColours) {
  std::vector<Region> swatches;
  const auto colourOf = [](int i) {
    return Rgba8{static_cast<std::uint8_t>(i * 6), static_cast<std::uint8_t>(255 - i * 5),
                 static_cast<std::uint8_t>((i * 97) % 256), 255};
  };
  for (int i = 0; i < 40; ++i) {
    swatches.push_back(fillRegion("swatch", box(4.0f + (i % 10) * 15, 8.0f + (i / 10) * 30, 12, 20),
                                  colourOf(i), 1.0f));
  }
  Frame frame;
  Layer board = background();
  board.regions = swatches;
  frame.layers.push_back(board);
  for (const std::int32_t scale : {1, 3}) {
    SCOPED_TRACE(testing::Message() << "scale " << scale);
    expectPixels(
        draw(frame, scale), scale,
        [&](std::int32_t x, std::int32_t y) {
          const int column = (x - 4) / 15;
          const int row = (y - 8) / 30;
          // The x >= 4 and y >= 8 tests must come first. For x = 0, (x - 4) / 15 is 0 and (x - 4)
          // % 15 is -4, which would wrongly match column 0.
          if (x >= 4 && y >= 8 && column < 10 && row < 4 && (x - 4) % 15 < 12 &&
              (y - 8) % 30 < 20) {
            const Rgba8 c = colourOf(row * 10 + column);
            return std::optional(Rgba{c.r, c.g, c.b, 255});
          }
          return std::optional(tileColour(x, y));
        },
        0);
  }
}

// A picture layer, premultiplied by the raster pass, over a plain scene.
class BlendTest : public EffectChainTest {
 protected:
  // "below" is at z 0 and "above" at z 1; only the upper layer gets the blend mode.
  static Frame twoLayers(const test::Picture& below, const test::Picture& above,
                         std::uint8_t blendMode) {
    Frame frame;
    frame.layers.push_back(test::pictureLayer(below, "below", 0));
    frame.layers.push_back(test::pictureLayer(above, "above", 1));
    frame.layers[1].blendMode = blendMode;
    return frame;
  }

  static test::Picture plain(Rgba colour) {
    return test::makePicture(kW, kH, [colour](std::int32_t, std::int32_t) { return colour; });
  }

  // The blend pass's arithmetic over an opaque scene colour d and a layer
  // colour s (premultiplied) of alpha a.
  static Rgba blended(const Colour& d, const Colour& s, std::uint8_t mode) {
    // The layer arrives premultiplied, so the channels are divided by alpha first. At zero alpha
    // the colour is left at its default, and a = 0 then returns the scene unchanged.
    const double a = s.a;
    const Colour sc = a > 0 ? Colour{s.r / a, s.g / a, s.b / a, 1} : Colour{};
    const auto channel = [&](double dc, double sv) {
      double f = sv;
      switch (mode) {
        case 0:
          // Modes 0 and 7 onward all give the plain source-over mix. Mode 0 returns it directly;
          // the others reach it with f = sv through the default branch.
          return std::clamp(dc * (1 - a) + sv * a, 0.0, 1.0);
        case 1:
          f = dc + sv;
          break;
        case 2:
          f = dc - sv;
          break;
        case 3:
          f = dc * sv;
          break;
        case 4:
          f = 1 - (1 - dc) * (1 - sv);
          break;
        case 5:
          f = (dc + sv) / 2;
          break;
        case 6:
          f = (dc - sv) / 2;
          break;
        default:
          break;
      }
      return std::clamp(dc * (1 - a) + f * a, 0.0, 1.0);
    };
    return test::toRgba({channel(d.r, sc.r), channel(d.g, sc.g), channel(d.b, sc.b), 1.0});
  }
};

TEST_F(BlendTest, MultiplyingHalfARedOverGreyGivesTheWorkedExample) {
  // Scene (0.5, 0.5, 0.5, 1) and layer (0.5, 0, 0, 0.5) premultiplied.
  const test::TargetPixels pixels =
      draw(twoLayers(plain({128, 128, 128, 255}), plain({255, 0, 0, 128}), 3), 1);
  // With a = 0.5 and the unpremultiplied source (1, 0, 0), multiply gives red 0.5 x 0.5 + 0.5 x
  // 0.5 = 0.5 (128) and green 0.5 x 0.5 + 0 = 0.25 (64). This is checked within 1 step.
  EXPECT_TRUE(test::within(pixels.at(5, 5), {128, 64, 64, 255}, 1))
      << test::describe(pixels.at(5, 5));
}

TEST_F(BlendTest, EveryModeOnOnePixelPair) {
  const Rgba scene{200, 100, 40, 255};
  const Rgba layer{60, 180, 250, 153};
  const test::Picture below = plain(scene);
  const test::Picture above = plain(layer);
  // Modes 7 and 9 have no case of their own, so they must draw like mode 0.
  for (const std::uint8_t mode : {0, 1, 2, 3, 4, 5, 6, 7, 9}) {
    SCOPED_TRACE(testing::Message() << "mode " << int{mode});
    const Rgba want = blended(below.colour(0, 0), above.colour(0, 0), mode);
    for (const std::int32_t scale : {1, 3}) {
      const test::TargetPixels pixels = draw(twoLayers(below, above, mode), scale);
      EXPECT_TRUE(test::within(pixels.at(7, 4), want, 1))
          << test::describe(pixels.at(7, 4)) << " against " << test::describe(want);
    }
  }
}

TEST_F(BlendTest, ABlendModeThreeLayerMultipliesOverTheScene) {
  const test::Picture below = test::gradientPicture(kW, kH);
  // The first 20 columns are fully transparent, so the scene shows through there unchanged.
  const test::Picture above = test::makePicture(kW, kH, [](std::int32_t x, std::int32_t y) {
    return Rgba{(x * 3) % 256, 255 - y, 128, x < 20 ? 0 : 255};
  });
  for (const std::int32_t scale : {1, 3}) {
    SCOPED_TRACE(testing::Message() << "scale " << scale);
    expectPixels(draw(twoLayers(below, above, 3), scale), scale,
                 [&](std::int32_t x, std::int32_t y) {
                   return std::optional(blended(below.colour(x, y), above.colour(x, y), 3));
                 });
  }
  // The layer alone in a cleared layerScratch, multiplied into post0, which
  // becomes the scene; a second such layer blends into post0 again, its
  // image being in layerScratch.
  Frame frame = twoLayers(below, above, 3);
  // A third layer in mode 3 shows that each blended layer gets its own raster pass into
  // layerScratch and its own blend into post0.
  frame.layers.push_back(test::pictureLayer(above, "again", 2));
  frame.layers[2].blendMode = 3;
  EXPECT_THAT(traced(frame), ElementsAre("viewport: raster", "layerScratch: raster", "post0: blend",
                                         "layerScratch: raster", "post0: blend"));
}

// Sprites in draw order with blend modes 0, 0, 1, 0: the first two draw on
// the scene, the third alone on a cleared target and added through the
// blend pass into another, where the fourth then draws.
TEST_F(BlendTest, SpriteRunsOfBlendModesZeroZeroOneZero) {
  std::vector<Sprite> sprites{block("a", 20, 20), block("b", 24, 24), block("c", 28, 28),
                              block("d", 32, 32)};
  sprites[2].blendMode = 1;
  const test::Picture below = plain({10, 100, 60, 255});
  Frame frame;
  frame.layers.push_back(test::pictureLayer(below, "below", 0));
  Layer layer;
  layer.key = "sprites";
  layer.z = 1;
  layer.content = SpriteSpan{sprites};
  frame.layers.push_back(layer);
  const Colour art = test::toColour({220, 60, 60, 255});
  for (const std::int32_t scale : {1, 3}) {
    SCOPED_TRACE(testing::Message() << "scale " << scale);
    expectPixels(draw(frame, scale), scale, [&](std::int32_t x, std::int32_t y) {
      Rgba colour = below.at(x, y);
      for (const Sprite& s : sprites) {
        if (!blockCovers(s, x, y)) continue;
        // Overlapping blocks are applied in draw order. The additive block adds the opaque red to
        // whatever lies under it, while the others replace it.
        colour = s.blendMode == 1 ? blended(test::toColour(colour), art, 1) : test::toRgba(art);
      }
      return std::optional(colour);
    });
  }
  EXPECT_THAT(traced(frame), ElementsAre("viewport: raster", "viewport: sprite", "post0: sprite",
                                         "post1: blend", "post1: sprite"));
  // One draw call per run of equal blend modes: a with b, then c, then d.
  EXPECT_EQ(probe().stats().spriteDrawCalls, 3u);
}

// Which passes a layer's chain and the frame stage record, and into which
// of the four targets.
class PassOrderTest : public BlendTest {
 protected:
  static Effect saturation(std::uint8_t kept) {
    Effect effect;
    effect.kind = EffectKind::saturation;
    effect.saturation = kept;
    return effect;
  }

  test::Picture below_ = plain({200, 100, 40, 255});
  test::Picture above_ = test::gradientPicture(kW, kH);
};

TEST_F(PassOrderTest, ALayerChainWritesTheSceneDirectlyOrThroughTheBlendPass) {
  Frame frame;
  frame.layers.push_back(test::pictureLayer(above_, "picture", 0));
  frame.layers[0].effects = {saturation(0)};
  // With blend mode 0 the saturation result is written straight into the scene in a single
  // combined pass.
  EXPECT_THAT(traced(frame), ElementsAre("layerScratch: raster", "viewport: saturationBlend"));

  frame.layers[0].blendMode = 3;
  EXPECT_THAT(traced(frame), ElementsAre("layerScratch: raster", "viewport:", "post0: saturation",
                                         "layerScratch: blend"));
  // Multiplied over the cleared, opaque black scene.
  expectPixels(draw(frame, 1), 1, [](std::int32_t, std::int32_t) {
    return std::optional(Rgba{0, 0, 0, 255});
  });

  frame.layers[0].blendMode = 0;
  frame.layers[0].effects.clear();
  frame.layers[0].regions = {fillRegion("a", box(2, 2, 4, 4), {255, 0, 0, 255}, 1.0f),
                             fillRegion("b", box(20, 2, 4, 4), {0, 255, 0, 255}, 1.0f),
                             fillRegion("c", box(40, 30, 4, 4), {0, 0, 255, 255}, 1.0f)};
  // Three fill regions with blend mode 0 are gathered into the same scene pass as the layer's
  // copy.
  EXPECT_THAT(traced(frame), ElementsAre("layerScratch: raster",
                                         "viewport: emissionCopyBlend colorFillGatherBlend"));
  frame.layers[0].blendMode = 3;
  // With mode 3 the layer image is first copied to post0, the fills are gathered there, and the
  // result is blended back through layerScratch.
  EXPECT_THAT(traced(frame),
              ElementsAre("layerScratch: raster", "viewport:", "copy layerScratch > post0",
                          "post0: colorFillGather", "layerScratch: blend"));

  // A gleam between two fills leaves nothing to gather.
  Effect gleam;
  gleam.kind = EffectKind::gleam;
  frame.layers[0].blendMode = 0;
  // Region b now holds only a gleam, so fills a and c are no longer adjacent and each is selected
  // on its own.
  frame.layers[0].regions[1].effects = {gleam};
  EXPECT_THAT(traced(frame),
              ElementsAre("layerScratch: raster", "post0: colorFill", "post1: regionSelect",
                          "layerScratch: gleam", "post0: regionSelect", "layerScratch: colorFill",
                          "viewport: regionSelectBlend"));

  // A curve is never gathered; a stencil last ends the chain on the scene.
  RegionShape dome;
  // A quadratic arch closed by a straight segment back to its start, so the region has a curved
  // outline.
  dome.segments = {{{6, 21}, {16, -5}, {26, 21}, {}, CurveKind::quadratic},
                   {{26, 21}, {6, 21}, {}, {}, CurveKind::linear}};
  Effect stencil;
  stencil.kind = EffectKind::stencil;
  frame.layers[0].regions = {fillRegion("a", box(2, 2, 4, 4), {255, 0, 0, 255}, 1.0f),
                             fillRegion("curved", dome, {0, 255, 0, 255}, 1.0f)};
  frame.layers[0].effects = {stencil};
  EXPECT_THAT(traced(frame),
              ElementsAre("layerScratch: raster", "post0: regionStencil", "layerScratch: colorFill",
                          "post1: regionSelect", "layerScratch: colorFill",
                          "viewport: regionSelectCurveBlend"));
  frame.layers[0].effects.clear();
  // A single region whose only effect is a stencil, ending the chain in one pass on the scene.
  frame.layers[0].regions = {fillRegion("a", box(2, 2, 4, 4), {255, 0, 0, 255}, 1.0f)};
  frame.layers[0].regions[0].effects = {stencil};
  EXPECT_THAT(traced(frame), ElementsAre("layerScratch: raster", "viewport: regionStencilBlend"));
}

TEST_F(PassOrderTest, TheBottomLayersChainClearsTheSceneToOpaqueBlack) {
  // The first 10 columns are transparent. The expected opaque black there shows the chain cleared
  // the scene before the first layer was composited.
  const test::Picture holed = test::makePicture(kW, kH, [](std::int32_t x, std::int32_t y) {
    return x < 10 ? Rgba{0, 0, 0, 0} : Rgba{x, y, 100, 255};
  });
  Frame frame;
  frame.layers.push_back(test::pictureLayer(holed, "holed", 0));
  frame.layers[0].effects = {saturation(255)};
  for (const std::int32_t scale : {1, 3}) {
    expectPixels(draw(frame, scale), scale, [&](std::int32_t x, std::int32_t y) {
      return std::optional(x < 10 ? Rgba{0, 0, 0, 255} : holed.at(x, y));
    });
  }
}

TEST_F(PassOrderTest, BelowScopeEntriesRunOverTheSceneAndAGroupDrawsOnce) {
  Frame frame;
  frame.layers.push_back(test::pictureLayer(below_, "below", 0));
  frame.layers.push_back(test::pictureLayer(above_, "above", 1));
  // A reference, so the assignments below change the layer inside frame.
  std::vector<Region>& regions = frame.layers[1].regions;
  regions = {fillRegion("a", box(2, 2, 4, 4), {255, 0, 0, 255}, 1.0f),
             fillRegion("b", box(30, 12, 4, 4), {0, 255, 0, 255}, 0.5f)};
  for (Region& region : regions) region.effects[0].scope = kBelowScope;
  EXPECT_THAT(traced(frame), ElementsAre("viewport: raster raster", "copy viewport > layerScratch",
                                         "layerScratch: colorFillGather"));
  for (const std::int32_t scale : {1, 3}) {
    expectPixels(draw(frame, scale), scale, [&](std::int32_t x, std::int32_t y) {
      const Rgba p = above_.at(x, y);
      if (x >= 2 && x < 6 && y >= 2 && y < 6) return std::optional(Rgba{255, 0, 0, 255});
      // Region b mixes 50 % toward green: each of red and blue is halved, and green becomes (g +
      // 255) / 2. The opaque gradient covers "below", so above_ is the starting colour.
      if (x >= 30 && x < 34 && y >= 12 && y < 16) {
        return std::optional(Rgba{static_cast<int>(std::lround(p[0] / 2.0)),
                                  static_cast<int>(std::lround((p[1] + 255) / 2.0)),
                                  static_cast<int>(std::lround(p[2] / 2.0)), 255});
      }
      return std::optional(p);
    });
  }

  // Ungathered entries: an unconfined saturation and a confined gleam.
  Effect grey = saturation(0);
  grey.scope = kBelowScope;
  Effect gleam;
  gleam.kind = EffectKind::gleam;
  gleam.scope = kBelowScope;
  frame.layers[1].effects = {grey};
  regions = {fillRegion("g", box(2, 2, 4, 4), {}, 1.0f)};
  regions[0].effects = {gleam};
  EXPECT_THAT(traced(frame), ElementsAre("viewport: raster raster", "layerScratch: saturation",
                                         "post0: gleam", "layerScratch: regionSelect"));
}

TEST_F(PassOrderTest, FrameEffectsAlternateBetweenPostTargets) {
  Frame frame;
  frame.layers.push_back(test::pictureLayer(below_, "below", 0));
  frame.layers.push_back(test::pictureLayer(above_, "above", 1));
  frame.effects = {saturation(0)};
  EXPECT_THAT(traced(frame), ElementsAre("viewport: raster raster", "post0: saturation"));
  frame.effects.push_back(saturation(100));
  EXPECT_THAT(traced(frame),
              ElementsAre("viewport: raster raster", "post0: saturation", "post1: saturation"));
  expectPixels(draw(frame, 1), 1, [&](std::int32_t x, std::int32_t y) {
    const Colour c = above_.colour(x, y);
    // Luma weights 0.299, 0.587 and 0.114. The first saturation(0) turns each pixel grey, and the
    // second saturation leaves an already grey pixel grey.
    const double grey = 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
    return std::optional(test::toRgba({grey, grey, grey, 1.0}));
  });

  // With a frame blend mode the effect goes to layerScratch and is blended
  // over the picture; a region's effect is confined and selected.
  frame.blendMode = 3;
  frame.effects = {saturation(0)};
  frame.regions = {fillRegion("r", box(4, 4, 8, 8), {0, 0, 255, 255}, 1.0f),
                   fillRegion("s", box(40, 4, 8, 8), {0, 255, 0, 255}, 1.0f)};
  Effect stencil;
  stencil.kind = EffectKind::stencil;
  // A stencil region placed after the two fills stays a separate pass after the gathered pair.
  frame.regions.push_back(fillRegion("t", box(60, 60, 8, 8), {}, 1.0f));
  frame.regions.back().effects = {stencil};
  EXPECT_THAT(traced(frame),
              ElementsAre("viewport: raster raster", "layerScratch: saturation", "post0: blend",
                          "copy post0 > post1", "post1: colorFillGather", "post0: regionStencil"));
  // Removing "s" leaves "r" as a lone fill, so it is filled in layerScratch and selected into
  // post1 instead of gathered.
  frame.regions.erase(frame.regions.begin() + 1);
  EXPECT_THAT(traced(frame), ElementsAre("viewport: raster raster", "layerScratch: saturation",
                                         "post0: blend", "layerScratch: colorFill",
                                         "post1: regionSelect", "post0: regionStencil"));
}

TEST_F(PassOrderTest, PlainLayersShareOneScenePassAndNothingDrawnStillClears) {
  Frame frame;
  frame.layers.push_back(background());
  std::vector<Sprite> sprites{block("s", 8, 8)};
  Layer layer;
  layer.key = "sprites";
  layer.z = 1;
  layer.content = SpriteSpan{sprites};
  frame.layers.push_back(layer);
  EXPECT_THAT(traced(frame), ElementsAre("viewport: tile sprite"));
  // An empty frame still records one viewport pass with no draws, and that pass clears the screen
  // to opaque black.
  EXPECT_THAT(traced(Frame{}), ElementsAre("viewport:"));
  expectPixels(draw(Frame{}, 1), 1, [](std::int32_t, std::int32_t) {
    return std::optional(Rgba{0, 0, 0, 255});
  });
}

TEST_F(PassOrderTest, CustomEffectsAreSkippedWithAMessageAndDrawAsWithoutThem) {
  Frame plainFrame;
  plainFrame.layers.push_back(test::pictureLayer(above_, "above", 0));
  // custom is plainFrame plus one Custom effect at each level: on the frame, in a region, and
  // between the layer's two saturations.
  Frame custom = plainFrame;
  Effect effect;
  effect.kind = EffectKind::Custom;
  effect.shader = 0;
  custom.effects = {effect};
  custom.regions = {fillRegion("r", box(4, 4, 8, 8), {}, 1.0f)};
  custom.regions[0].effects = {effect};
  custom.layers[0].effects = {saturation(0), effect, saturation(0)};
  plainFrame.layers[0].effects = {saturation(0), saturation(0)};

  vastrel::test::SdlLogCapture log;
  const test::TargetPixels with = draw(custom, 3);
  std::size_t skipped = 0;
  for (const auto& entry : log.entries()) {
    skipped +=
        entry.message == "travune: skipping invalid custom shader stage pass (handle out of range)";
  }
  // One skip message per Custom effect at its three places: frame, region and layer.
  EXPECT_EQ(skipped, 3u);
  const test::TargetPixels without = draw(plainFrame, 3);
  expectEachPixel(
      with,
      [&](std::int32_t x, std::int32_t y) {
        return std::optional(
            without.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)));
      },
      0);
  // The region and frame entries leave no pass at all, and the layer chain runs as if the custom
  // stage were absent.
  EXPECT_THAT(traced(custom), ElementsAre("layerScratch: raster", "post0: saturation",
                                          "viewport: saturationBlend"));
}

}  // namespace
}  // namespace travune
