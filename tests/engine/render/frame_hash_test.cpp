#include "engine/render/frame_hash.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string_view>
#include <vector>

namespace travune {
namespace {

// The folds a frame should produce, written out by hand: single bytes, and
// the whole 32-bit words in which tile cells are folded.
class Folds {
 public:
  Folds& u8(std::uint8_t b) {
    items_.push_back({false, b});
    return *this;
  }
  Folds& bytes(std::initializer_list<std::uint8_t> list) {
    for (std::uint8_t b : list) u8(b);
    return *this;
  }
  Folds& zeros(int n) {
    for (int i = 0; i < n; ++i) u8(0);
    return *this;
  }
  Folds& le32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) u8(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
  }
  Folds& le64(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) u8(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
  }
  Folds& f32(float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return le32(bits);
  }
  Folds& text(std::string_view s) {
    for (char c : s) u8(static_cast<std::uint8_t>(c));
    return le64(s.size());
  }
  Folds& identity() {
    for (int i = 0; i < 9; ++i) f32(i % 4 == 0 ? 1.0f : 0.0f);
    return *this;
  }
  Folds& word(std::uint32_t w) {
    items_.push_back({true, w});
    return *this;
  }

  std::uint64_t hash() const {
    std::uint64_t state = 0xcbf29ce484222325ull;
    for (const Item& item : items_) state = (state ^ item.value) * 0x100000001b3ull;
    return state;
  }

 private:
  struct Item {
    bool whole;
    std::uint32_t value;
  };
  std::vector<Item> items_;
};

// Frame tail with no frame-wide effects or regions.
Folds& frameTail(Folds& f, std::uint64_t layers, std::int32_t interpolationSteps) {
  return f.le64(layers).u8(0).le32(static_cast<std::uint32_t>(interpolationSteps)).zeros(16);
}

TEST(FrameHashTest, EmptyFrameWithItsDefaultOfOneInterpolationStep) {
  Folds expected;
  frameTail(expected, 0, 1);
  EXPECT_EQ(frameHash(Frame{}), expected.hash());
}

TEST(FrameHashTest, EmptyFrameWithZeroInterpolationSteps) {
  Frame frame;
  frame.interpolationSteps = 0;
  Folds expected;
  frameTail(expected, 0, 0);
  EXPECT_EQ(frameHash(frame), expected.hash());
  EXPECT_NE(frameHash(frame), frameHash(Frame{}));
}

Layer screenLayer(std::string key) {
  Layer layer;
  layer.key = std::move(key);
  layer.width = 160;
  layer.height = 144;
  return layer;
}

// Key, numbers, transform, edge mode and an empty interpolationSteps.
Folds& layerHead(Folds& f, std::string_view key, std::uint8_t contentIndex) {
  f.text(key).zeros(4).le32(160).le32(144).zeros(8).f32(1.0f).u8(0);
  return f.identity().u8(0).zeros(4).u8(contentIndex);
}

TEST(FrameHashTest, TileLayerFoldsEachMapCellAsTwoWholeWords) {
  const std::vector<TileCell> cells{TileCell{1, 5, 81, 1, 0, 2}};
  Frame frame;
  frame.layers.push_back(screenLayer("bg"));
  TileGrid grid;
  grid.cols = 2;
  grid.rows = 1;
  grid.cells = cells;
  grid.wrapMode = 2;
  frame.layers[0].content = grid;

  Folds expected;
  layerHead(expected, "bg", 0).le32(2).le32(1).u8(2).u8(0);
  expected.word(5 | 1 << 16 | 2 << 18).word(1 | 81 << 16);
  expected.word(0).word(0);  // the second cell is not supplied
  expected.zeros(16);        // no effects, no regions
  frameTail(expected, 1, 1);
  EXPECT_EQ(frameHash(frame), expected.hash());
}

TEST(FrameHashTest, ADeclaredChangeHintReplacesTheCells) {
  std::vector<TileCell> cells(4);
  Frame frame;
  frame.layers.push_back(screenLayer("bg"));
  TileGrid grid;
  grid.cols = 2;
  grid.rows = 2;
  grid.cells = cells;
  grid.cellsChanged = 0;
  frame.layers[0].content = grid;

  Folds expected;
  layerHead(expected, "bg", 0).le32(2).le32(2).u8(0).u8(1).zeros(16);
  frameTail(expected, 1, 1);
  const std::uint64_t before = frameHash(frame);
  EXPECT_EQ(before, expected.hash());

  cells[3].tile = 9;  // ignored while the hint is present
  EXPECT_EQ(frameHash(frame), before);
  std::get<TileGrid>(frame.layers[0].content).cellsChanged.reset();
  const std::uint64_t detecting = frameHash(frame);
  cells[3].tile = 10;  // seen when the renderer detects changes itself
  EXPECT_NE(frameHash(frame), detecting);
}

TEST(FrameHashTest, SpriteLayerFoldsEverySpriteFieldAndNamedValue) {
  const NamedValue named{"n", {1, 2, 3, 4, 5, 6, 7, 8}};
  std::vector<Sprite> sprites(1);
  Sprite& sprite = sprites[0];
  sprite.key = "p";
  sprite.x = 16;
  sprite.y = -24;
  sprite.z = 3;
  sprite.width = 8;
  sprite.height = 8;
  sprite.sheet = 2;
  sprite.tile = 7;
  sprite.palette = 0x0102;
  sprite.flipX = 1;
  sprite.quarterTurns = 3;
  sprite.pivot = {4.0f, 4.0f};
  sprite.namedValues = std::span<const NamedValue>(&named, 1);
  Frame frame;
  frame.layers.push_back(screenLayer("objects"));
  frame.layers[0].z = 1;
  frame.layers[0].interpolationSteps = 4;
  frame.layers[0].content = SpriteSpan{sprites};

  Folds expected;
  expected.text("objects").le32(1).le32(160).le32(144).zeros(8).f32(1.0f).u8(0);
  expected.identity().u8(0).le32(4).u8(1);
  expected.text("p").le32(16).le32(static_cast<std::uint32_t>(-24)).le32(3).le32(8).le32(8);
  expected.bytes({2, 0, 7, 0, 0x02, 0x01}).f32(1.0f).bytes({0, 1, 0, 3});
  expected.identity().f32(4.0f).f32(4.0f).f32(0.0f).f32(0.0f);
  expected.text("n").bytes({1, 2, 3, 4, 5, 6, 7, 8}).le64(1);
  expected.zeros(16);  // the sprite's effects and regions
  expected.le64(1);    // sprite count
  expected.zeros(16);  // the layer's effects and regions
  frameTail(expected, 1, 1);
  EXPECT_EQ(frameHash(frame), expected.hash());
}

TEST(FrameHashTest, RasterLayerFoldsItsFieldsButNotItsPixels) {
  std::vector<std::uint8_t> pixels(16, 0);
  Frame frame;
  frame.layers.push_back(screenLayer("pic"));
  RasterImage image;
  image.pixels = pixels;
  image.width = 2;
  image.height = 2;
  image.textureTag = 5;
  image.fitWidth = 8;
  image.version = 0x1122334455667788ull;
  frame.layers[0].content = image;

  Folds expected;
  layerHead(expected, "pic", 2).le32(2).le32(2).le32(8).le32(0).u8(5);
  expected.le64(0x1122334455667788ull).le32(0).zeros(16);
  frameTail(expected, 1, 1);
  EXPECT_EQ(frameHash(frame), expected.hash());

  pixels[0] = 0xFF;
  EXPECT_EQ(frameHash(frame), expected.hash());
}

TEST(FrameHashTest, EffectFoldsEveryFieldInOrderThenItsCustomEntries) {
  const CustomParam param{{1.0f, 2.0f, 3.0f, 4.0f}};
  Effect effect;
  effect.kind = EffectKind::Custom;
  effect.shader = 0x01020304;
  effect.color = {10, 20, 30, 40};
  effect.params = std::span<const CustomParam>(&param, 1);

  Folds expected;
  expected.u8(3).le32(0x01020304).zeros(12).zeros(3).zeros(12).u8(0).zeros(4);
  expected.bytes({10, 20, 30, 40}).f32(1.0f);
  expected.f32(0.0f).f32(0.1f).f32(0.0f).f32(0.35f);
  expected.u8(255).zeros(4).u8(0).u8(0);
  expected.f32(1.0f).f32(2.0f).f32(3.0f).f32(4.0f).le64(1);
  EXPECT_EQ(hashEffect(0xcbf29ce484222325ull, effect), expected.hash());
}

TEST(FrameHashTest, RegionFoldsItsShapeEffectsAndMix) {
  Region region;
  region.name = "ghost-3";
  region.shape.points = {{1.0f, 2.0f}};
  region.shape.grow = 0.5f;
  region.shape.transform[5] = 24.0f;
  region.shape.segments.push_back(CurveSegment{{1, 1}, {2, 2}, {3, 3}, {}, CurveKind::quadratic});
  region.shape.invert = 1;
  region.shape.outlineWidth = 4.0f;
  region.shape.maskHandle = 2;
  region.amount = 0.4f;
  region.blendMode = 6;

  Folds expected;
  expected.text("ghost-3").f32(1.0f).f32(2.0f).le64(1).f32(0.5f);
  for (float v : {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 24.0f, 0.0f, 0.0f, 1.0f}) expected.f32(v);
  for (float v : {1.0f, 1.0f, 2.0f, 2.0f, 3.0f, 3.0f, 0.0f, 0.0f}) expected.f32(v);
  expected.bytes({2, 0, 0, 0}).le64(1);
  expected.u8(1).f32(4.0f).le32(2).le64(0).f32(0.4f).u8(6);
  EXPECT_EQ(hashRegion(0xcbf29ce484222325ull, region), expected.hash());
}

TEST(FrameHashTest, EffectsDifferingOnlyInColourAlphaHashDifferently) {
  Frame a;
  a.effects.resize(1);
  a.effects[0].kind = EffectKind::colorFill;
  Frame b = a;
  b.effects[0].color.a = 1;
  EXPECT_NE(frameHash(a), frameHash(b));
}

TEST(FrameHashTest, AnEmptyInterpolationStepsHashesLikeAPresentZero) {
  Frame a;
  a.layers.push_back(screenLayer("bg"));
  Frame b = a;
  b.layers[0].interpolationSteps = 0;
  EXPECT_EQ(frameHash(a), frameHash(b));
  b.layers[0].interpolationSteps = 1;
  EXPECT_NE(frameHash(a), frameHash(b));
}

}  // namespace
}  // namespace travune
