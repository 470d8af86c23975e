/*
 * Checks that the renderer's region passes (a colour fill and a stencil confined to a region
 * shape) draw the pixels that a CPU signed-distance calculation predicts. The CPU helpers flatten
 * quadratic boundaries into polylines and measure even-odd signed distance at each pixel centre.
 * They apply the inverse transform, grow, outline band and invert in that order. `expectRegion`
 * tabulates that distance once per logical pixel, draws the frame at scales 1 and 3, and compares
 * every pixel except those whose centres lie within 0.05 of the edge. `RegionPassTest` puts a
 * frame-wide fill region over a picture. `StencilTest` adds a solid base under the picture and
 * predicts the stencilled composite with `stencilled`.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "effect_test_support.hpp"
#include "engine/render/gpu/region_uniforms.hpp"

namespace travune {
namespace {

using test::Colour;
using test::Rgba;

// The logical target size; every per-pixel table below is indexed as y * kW + x.
constexpr std::int32_t kW = 32;
constexpr std::int32_t kH = 24;

// Signed distances worked out on the CPU, independently of the shaders:
// distance to the nearest edge, negative inside by the even-odd rule.
double segmentDistance(Vec2 p, Vec2 a, Vec2 b) {
  // Projects p onto the line through a and b, then clamps the parameter so the nearest point stays
  // on the segment; for p (1, 1) on the segment (0, 0)-(2, 0), t is 2 / 4 = 0.5 and the distance
  // is 1.
  const double ex = b.x - a.x;
  const double ey = b.y - a.y;
  const double ee = ex * ex + ey * ey;
  // A zero-length segment has ee of 0, so t falls back to 0 and the distance is the one to a.
  double t = ee > 0.0 ? ((p.x - a.x) * ex + (p.y - a.y) * ey) / ee : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - a.x - ex * t, p.y - a.y - ey * t);
}

// With no points the loop never runs and the result is 1e30, which counts as outside.
double polylineDistance(const std::vector<Vec2>& points, Vec2 q) {
  // A single point gives the plain distance to it, so a grow turns it into a disc.
  if (points.size() == 1) return std::hypot(q.x - points[0].x, q.y - points[0].y);
  double best = 1e30;
  bool inside = false;
  // j trails i and starts at the last point, so the final edge joins the last point back to the
  // first and closes the polygon.
  for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
    const Vec2 a = points[j];
    const Vec2 b = points[i];
    best = std::min(best, segmentDistance(q, a, b));
    // The half-open test makes a vertex lying on the horizontal ray count once, and it also
    // ensures a.y != b.y before the division below.
    if ((a.y > q.y) != (b.y > q.y)) {
      const double x = a.x + (q.y - a.y) * (b.x - a.x) / (b.y - a.y);
      // The ray runs in +x, so each crossing to the right of q flips inside: the even-odd rule.
      if (q.x < x) inside = !inside;
    }
  }
  // Only shapes of three or more points can be negative; with two points the edge is crossed twice
  // anyway and the size check keeps the result positive.
  return points.size() >= 3 && inside ? -best : best;
}

// A line or quadratic boundary, flattened finely enough to measure.
std::vector<Vec2> flatten(const std::vector<CurveSegment>& segments) {
  std::vector<Vec2> points;
  for (const CurveSegment& s : segments) {
    // A line adds only its start point, and a quadratic adds 512 points for t from 0 to 511/512;
    // each end point comes from the next segment's start, or from the wrap back to the first
    // point.
    const int steps = s.kind == CurveKind::linear ? 1 : 512;
    for (int i = 0; i < steps; ++i) {
      const double t = static_cast<double>(i) / steps;
      if (s.kind == CurveKind::linear) {
        points.push_back(s.p0);
      } else {
        const double u = 1.0 - t;
        points.push_back(
            {static_cast<float>(u * u * s.p0.x + 2 * u * t * s.p1.x + t * t * s.p2.x),
             static_cast<float>(u * u * s.p0.y + 2 * u * t * s.p1.y + t * t * s.p2.y)});
      }
    }
  }
  return points;
}

// The region's signed distance at the centre of a logical pixel, after the
// inverse transform, grow and outline band; inverted regions negated.
double regionDistance(const RegionShape& shape, std::int32_t x, std::int32_t y) {
  // The pixel centre is mapped into shape coordinates, and the distance is measured there.
  const Vec2 q = transformPoint(invertMat3(shape.transform), {x + 0.5f, y + 0.5f});
  double d = shape.segments.empty() ? polylineDistance(shape.points, q)
                                    : polylineDistance(flatten(shape.segments), q);
  // A positive grow moves the edge outward: one point at (16, 12) grown by 6 gives d = hypot - 6,
  // a disc of radius 6.
  d -= shape.grow;
  // The band is applied after grow: a width of 3 makes inside any pixel within 1.5 of the grown
  // edge, on either side.
  if (shape.outlineWidth > 0.0f) d = std::abs(d) - shape.outlineWidth / 2.0;
  return shape.invert != 0 ? -d : d;
}

// Interpolates each channel linearly and rounds: 100 towards 255 by 0.25 is 138.75, which rounds
// to 139.
Rgba mixed(const Rgba& a, const Rgba& b, double amount) {
  Rgba r{};
  for (std::size_t i = 0; i < 4; ++i) {
    r[i] = static_cast<int>(std::lround(a[i] + (b[i] - a[i]) * amount));
  }
  return r;
}

// A line uses only p0 and p1; the other points stay default.
CurveSegment line(Vec2 from, Vec2 to) {
  return {from, to, {}, {}, CurveKind::linear};
}

// The control point is in p1 and the end point in p2.
CurveSegment quadratic(Vec2 from, Vec2 control, Vec2 to) {
  return {from, control, to, {}, CurveKind::quadratic};
}

class RegionPassTest : public test::SharedRendererTest {
 protected:
  // The size is assigned before the shared suite setup is called, so anything that setup builds
  // from logical_ uses 32 x 24.
  static void SetUpTestSuite() {
    logical_ = {kW, kH};
    SharedRendererTest::SetUpTestSuite();
  }

  // The picture with one frame-wide region filling `fill` into it.
  Frame fillFrame(const RegionShape& shape, float amount, std::uint8_t blendMode) {
    // The picture layer is the only layer; the region's amount and blend mode are passed straight
    // through, and the region's effect is the magenta fill.
    Frame frame;
    frame.layers.push_back(test::pictureLayer(picture_, "picture", 0));
    Region region;
    region.name = "fill";
    region.shape = shape;
    region.effects = {fillEffect_};
    region.amount = amount;
    region.blendMode = blendMode;
    frame.regions.push_back(region);
    return frame;
  }

  // Checks inside and outside against the CPU distance, leaving out pixels
  // whose centres lie too close to the boundary to call.
  void expectRegion(const RegionShape& shape,
                    const std::function<double(std::int32_t, std::int32_t)>& distance) {
    // The distance is tabulated per logical pixel and reused at both scales, since the expectation
    // callback receives logical coordinates.
    std::vector<double> table(kW * kH);
    for (std::int32_t y = 0; y < kH; ++y) {
      for (std::int32_t x = 0; x < kW; ++x)
        table[static_cast<std::size_t>(y * kW + x)] = distance(x, y);
    }
    for (const std::int32_t scale : {1, 3}) {
      SCOPED_TRACE(testing::Message() << "scale " << scale);
      const test::TargetPixels pixels = draw(fillFrame(shape, 1.0f, 0), scale);
      expectPixels(pixels, scale, [&](std::int32_t x, std::int32_t y) -> std::optional<Rgba> {
        const double d = table[static_cast<std::size_t>(y * kW + x)];
        // Centres this close to the edge could fall either side through float differences between
        // CPU and shader, so they are not checked.
        if (std::abs(d) < 0.05) return std::nullopt;
        // With amount 1 and blend mode 0 the fill replaces the picture inside, and outside the
        // picture is left untouched.
        return d <= 0.0 ? kFill : picture_.at(x, y);
      });
    }
  }

  test::Picture picture_ = test::gradientPicture(kW, kH);
  Effect fillEffect_ = [] {
    Effect effect;
    effect.kind = EffectKind::colorFill;
    effect.color = {255, 0, 255, 255};
    return effect;
  }();
  // Matches fillEffect_'s colour, so an inside pixel must equal it exactly.
  static constexpr Rgba kFill{255, 0, 255, 255};
};

// A concave L: a bar from x 4 to 20 between y 3 and 9, and a leg from x 4 to 12 reaching down to y
// 19.
RegionShape lShape() {
  RegionShape shape;
  shape.points = {{4, 3}, {20, 3}, {20, 9}, {12, 9}, {12, 19}, {4, 19}};
  return shape;
}

TEST_F(RegionPassTest, PolygonRegionsMatchTheirSignedDistance) {
  RegionShape grown = lShape();
  grown.grow = 1.5f;
  RegionShape band = lShape();
  band.outlineWidth = 3.0f;
  RegionShape turned;  // a triangle turned by 30 degrees and moved, inverted
  turned.points = {{0, 0}, {14, 0}, {0, 10}};
  const float c = std::cos(std::numbers::pi_v<float> / 6.0f);
  const float s = std::sin(std::numbers::pi_v<float> / 6.0f);
  // Row-major with the translation in the third column: a 30-degree rotation followed by a move of
  // (12, 4).
  turned.transform = {c, -s, 12.0f, s, c, 4.0f, 0, 0, 1};
  turned.invert = 1;
  RegionShape disc;
  disc.points = {{16, 12}};
  // One point grown by 6 is a disc of radius 6 centred on the target.
  disc.grow = 6.0f;
  RegionShape sliver;  // two points: only the band around the segment counts
  // Two points never give a negative distance, so only the band of 2 either side of the segment is
  // inside.
  sliver.points = {{3, 20}, {28, 4}};
  sliver.outlineWidth = 4.0f;
  struct Case {
    const char* name;
    RegionShape shape;
  };
  const Case cases[] = {{"concave", lShape()},  {"grown", grown},
                        {"outline band", band}, {"turned and inverted", turned},
                        {"one point", disc},    {"two points", sliver}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectRegion(c.shape,
                 [&](std::int32_t x, std::int32_t y) { return regionDistance(c.shape, x, y); });
  }
}

TEST_F(RegionPassTest, QuadraticCurveRegionsAreExact) {
  RegionShape dome;
  // An arch closed by a line; its apex at t 0.5 is y = 0.25 * 21 + 0.5 * -5 + 0.25 * 21 = 8, at
  // (16, 8).
  dome.segments = {quadratic({6, 21}, {16, -5}, {26, 21}), line({26, 21}, {6, 21})};
  RegionShape lens = dome;
  // The upper curve peaks at (16, 5) and the lower one at (16, 19); the grow of -1 shrinks the
  // lens before it is inverted.
  lens.segments = {quadratic({4, 12}, {16, -2}, {28, 12}), quadratic({28, 12}, {16, 26}, {4, 12})};
  lens.grow = -1.0f;
  lens.invert = 1;
  // The ring starts from the lens and resets grow and invert, so only its band of 2.5 and its move
  // by (1, 2) shape it.
  RegionShape ring = lens;
  ring.grow = 0.0f;
  ring.invert = 0;
  ring.outlineWidth = 2.5f;
  ring.transform = translationMat3(1.0f, 2.0f);
  struct Case {
    const char* name;
    RegionShape shape;
  };
  const Case cases[] = {{"dome", dome}, {"shrunk inverted lens", lens}, {"moved ring", ring}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectRegion(c.shape,
                 [&](std::int32_t x, std::int32_t y) { return regionDistance(c.shape, x, y); });
  }
}

TEST_F(RegionPassTest, ARegionWithoutPointsCoversEverythingAndStillMixesByItsAmount) {
  // An empty shape has no edge, so every pixel is checked and none is skipped.
  const Frame frame = fillFrame(RegionShape{}, 0.25f, 0);
  for (const std::int32_t scale : {1, 3}) {
    expectPixels(draw(frame, scale), scale, [&](std::int32_t x, std::int32_t y) {
      return std::optional(mixed(picture_.at(x, y), kFill, 0.25));
    });
  }
}

// Inside a rectangle the fill is combined with the picture by each blend
// mode, then mixed in by the amount.
TEST_F(RegionPassTest, SelectBlendModesCombineTheFillWithTheSource) {
  RegionShape box;
  // The box lies exactly on the target's edges, so every pixel centre is at least 0.5 inside and
  // none needs skipping.
  box.points = {{0, 0}, {kW, 0}, {kW, kH}, {0, kH}};
  const Colour e = test::toColour(kFill);
  // Modes 7 to 9 fall to the default below and are expected to give the plain fill, as mode 0
  // does.
  for (std::uint8_t mode = 0; mode <= 9; ++mode) {
    SCOPED_TRACE(testing::Message() << "blend mode " << int{mode});
    const test::TargetPixels pixels = draw(fillFrame(box, 0.6f, mode), 1);
    expectPixels(pixels, 1, [&](std::int32_t x, std::int32_t y) {
      const Colour s = picture_.colour(x, y);
      const auto combine = [&](double sv, double ev) {
        switch (mode) {
          case 0:
            return ev;
          case 1:
            return sv + ev;
          case 2:
            return sv - ev;
          case 3:
            return sv * ev;
          case 4:
            return 1 - (1 - sv) * (1 - ev);
          case 5:
            return (sv + ev) / 2;
          case 6:
            return (sv - ev) / 2;
          default:
            return ev;
        }
      };
      const auto channel = [&](double sv, double ev) {
        // Modes other than 0 are clamped to [0, 1] before mixing: for mode 1 with sv 0.5 and ev 1,
        // the sum 1.5 clamps to 1, and mixing by 0.6 gives 0.5 + 0.5 * 0.6 = 0.8.
        const double c = mode == 0 ? ev : std::clamp(combine(sv, ev), 0.0, 1.0);
        return sv + (c - sv) * 0.6;
      };
      // Alpha is expected to stay fully opaque in every mode.
      return std::optional(
          test::toRgba({channel(s.r, e.r), channel(s.g, e.g), channel(s.b, e.b), 1.0}));
    });
  }
}

class StencilTest : public RegionPassTest {
 protected:
  // The picture over a plain base, with one region holding a stencil
  // effect, either on the picture's layer (its chain draws the result over
  // the base) or frame-wide (cutting the composed picture itself).
  Frame stencilFrame(const RegionShape& shape, std::uint8_t mode, float feather, bool frameWide,
                     bool confined = true) {
    Frame frame;
    // The base comes first and the picture second, so frame.layers[1] below is the picture's
    // layer.
    frame.layers.push_back(test::pictureLayer(base_, "base", 0));
    frame.layers.push_back(test::pictureLayer(picture_, "picture", 1));
    Effect stencil;
    stencil.kind = EffectKind::stencil;
    stencil.stencilMode = mode;
    stencil.feather = feather;
    // These references are taken after both layers are pushed, so later pushes to frame.layers
    // never happen while they are held.
    std::vector<Region>& regions = frameWide ? frame.regions : frame.layers[1].regions;
    std::vector<Effect>& effects = frameWide ? frame.effects : frame.layers[1].effects;
    // Unconfined, the stencil goes straight onto the chain with no region, and the whole target is
    // cut.
    if (confined) {
      Region region;
      region.name = "cut";
      region.shape = shape;
      region.effects = {stencil};
      regions.push_back(region);
    } else {
      effects.push_back(stencil);
    }
    return frame;
  }

  // What a pixel keeps: the picture times the coverage, over the base on a
  // layer, or over nothing frame-wide.
  Rgba stencilled(std::int32_t x, std::int32_t y, double kept, bool frameWide) const {
    const Colour p = picture_.colour(x, y);
    // Frame-wide there is nothing under the picture, so the value-initialised Colour stands in for
    // the base.
    const Colour b = frameWide ? Colour{} : base_.colour(x, y);
    // The picture's alpha is taken as 1, so alpha is kept plus the base's share: kept 0.25 over
    // the base gives 0.25 * picture + 0.75 * base in each channel.
    return test::toRgba({p.r * kept + b.r * (1 - kept), p.g * kept + b.g * (1 - kept),
                         p.b * kept + b.b * (1 - kept), kept + b.a * (1 - kept)});
  }

  test::Picture base_ = test::makePicture(kW, kH, [](std::int32_t, std::int32_t) {
    return Rgba{20, 200, 90, 255};
  });
};

TEST_F(StencilTest, HardAndFeatheredEdgesInBothModesOnLayersAndFrames) {
  RegionShape shape = lShape();
  // The grow of 0.5 moves the L's edges off the pixel centres, which all lie on half-integers.
  shape.grow = 0.5f;
  for (const bool frameWide : {false, true}) {
    for (const std::uint8_t mode : {0, 1}) {
      for (const float feather : {0.0f, 2.0f}) {
        SCOPED_TRACE(testing::Message() << (frameWide ? "frame" : "layer") << ", mode " << int{mode}
                                        << ", feather " << feather);
        for (const std::int32_t scale : {1, 3}) {
          const test::TargetPixels pixels =
              draw(stencilFrame(shape, mode, feather, frameWide), scale);
          expectPixels(pixels, scale, [&](std::int32_t x, std::int32_t y) -> std::optional<Rgba> {
            const double d = regionDistance(shape, x, y);
            double coverage = 0.0;
            if (feather > 0.0f) {
              // A ramp as wide as the feather, centred on the edge: with feather 2, d of -1 gives
              // 1, d of 0 gives 0.5 and d of 1 gives 0; its values change smoothly across the
              // edge, so no pixels are skipped.
              coverage = std::clamp(0.5 - d / feather, 0.0, 1.0);
            } else {
              if (std::abs(d) < 0.05) return std::nullopt;
              coverage = d <= 0.0 ? 1.0 : 0.0;
            }
            // Mode 0 keeps the outside and mode 1 the inside.
            return stencilled(x, y, mode == 0 ? 1.0 - coverage : coverage, frameWide);
          });
        }
      }
    }
  }
}

TEST_F(StencilTest, CurveStencilsAndTheWholeTargetWithoutARegion) {
  RegionShape dome;
  dome.segments = {quadratic({6, 21}, {16, -5}, {26, 21}), line({26, 21}, {6, 21})};
  // Inverted, the dome's inside is everything outside the arch.
  dome.invert = 1;
  for (const std::uint8_t mode : {0, 1}) {
    const test::TargetPixels pixels = draw(stencilFrame(dome, mode, 0.0f, false), 1);
    expectPixels(pixels, 1, [&](std::int32_t x, std::int32_t y) -> std::optional<Rgba> {
      const double d = regionDistance(dome, x, y);
      if (std::abs(d) < 0.05) return std::nullopt;
      const bool inside = d <= 0.0;
      // Mode 0 keeps a pixel exactly when it is not inside, and mode 1 only when it is.
      return stencilled(x, y, (mode == 0) != inside ? 1.0 : 0.0, false);
    });
  }
  // Without a region the whole target is the region: mode 0 removes it all.
  for (const std::uint8_t mode : {0, 1}) {
    SCOPED_TRACE(testing::Message() << "unconfined, mode " << int{mode});
    // An empty shape unconfined at scale 3: mode 0 leaves only the base, and mode 1 keeps the
    // whole picture.
    const test::TargetPixels pixels = draw(stencilFrame({}, mode, 0.0f, false, false), 3);
    expectPixels(pixels, 3, [&](std::int32_t x, std::int32_t y) {
      return std::optional(stencilled(x, y, mode == 0 ? 0.0 : 1.0, false));
    });
  }
}

// A cubic boundary with a baked mask reads the mask's distances: here a disc
// of radius 7, which the curve itself does not describe.
TEST_F(StencilTest, MaskedCurvesReadTheBakedDistanceAndUnknownMasksSampleTheCurve) {
  // A distance field for a disc of radius 7 centred at (16, 12), sampled at pixel centres.
  std::vector<float> distances(kW * kH);
  for (std::int32_t y = 0; y < kH; ++y) {
    for (std::int32_t x = 0; x < kW; ++x) {
      distances[static_cast<std::size_t>(y * kW + x)] =
          static_cast<float>(std::hypot(x + 0.5 - 16.0, y + 0.5 - 12.0) - 7.0);
    }
  }
  // The mask spans the whole logical target from (0, 0) to (kW, kH).
  const std::uint32_t handle = probe().addCurveMask(distances, kW, kH, {0.0f, 0.0f}, {kW, kH});
  RegionShape shape;
  // One cubic segment through the target's corners; with the mask attached, the expected pixels
  // follow the disc rather than this curve.
  shape.segments = {{{2, 2}, {30, 2}, {30, 22}, {2, 22}, CurveKind::cubic}};
  shape.maskHandle = handle;
  shape.grow = 1.0f;
  const auto maskDistance = [&](std::int32_t x, std::int32_t y) {
    // The grow of 1 is subtracted from the baked distance, so the expected region is a disc of
    // radius 8.
    return distances[static_cast<std::size_t>(y * kW + x)] - 1.0;
  };
  {
    SCOPED_TRACE("select");
    expectRegion(shape, maskDistance);
  }
  for (const std::uint8_t mode : {0, 1}) {
    SCOPED_TRACE(testing::Message() << "stencil mode " << int{mode});
    const test::TargetPixels pixels = draw(stencilFrame(shape, mode, 0.0f, true), 3);
    expectPixels(pixels, 3, [&](std::int32_t x, std::int32_t y) -> std::optional<Rgba> {
      const double d = maskDistance(x, y);
      if (std::abs(d) < 0.05) return std::nullopt;
      return stencilled(x, y, (mode == 0) != (d <= 0.0) ? 1.0 : 0.0, true);
    });
  }

  RegionShape unknown = shape;
  // A handle past every mask that was added, so the region falls back to the sampled curve,
  // without a grow.
  unknown.maskHandle = handle + 100;
  unknown.grow = 0.0f;
  // The expectation is the CPU distance of the same 64-point polygon that sampling produces.
  const RegionShape sampled = sampleCurveRegion(unknown);
  SCOPED_TRACE("mask handle beyond the list");
  expectRegion(unknown,
               [&](std::int32_t x, std::int32_t y) { return regionDistance(sampled, x, y); });
}

}  // namespace
}  // namespace travune
