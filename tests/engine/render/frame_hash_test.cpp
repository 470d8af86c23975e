/*
 * These tests check that frameHash, hashEffect and hashRegion respond to every field a viewer can
 * see. They also check that they ignore what the renderer is told to ignore. Scene builds a frame
 * whose layers hold views into Scene's own vectors, so a test can change cells, sprites or named
 * values in place and the frame sees the change. Each change is applied to a fresh Scene or to a
 * copy of a record and compared against an unchanged baseline. A few focused tests cover blank
 * cells, the change hint, pixel versions and optional interpolation steps.
 */
#include "engine/render/frame_hash.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

namespace travune {
namespace {

// A frame with a layer of each kind and the storage its views point into;
// every field is away from its default, so that any change to it shows.
struct Scene {
  // Members declared below are initialised before this body runs, so cells, sprites, pixels and
  // named already exist when the views are taken from them.
  Scene() {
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
    sprite.alpha = 0.5f;
    sprite.blendMode = 1;
    sprite.flipX = 1;
    sprite.quarterTurns = 3;
    sprite.pivot = {4.0f, 4.0f};
    sprite.anchor = {1.0f, 2.0f};
    // The span points at the member named, so the named-value tests change s.named and the sprite
    // sees it.
    sprite.namedValues = std::span<const NamedValue>(&named, 1);
    sprite.effects.push_back(effect());
    sprite.regions.push_back(region());

    Layer tiles;
    tiles.key = "bg";
    tiles.width = 160;
    tiles.height = 144;
    TileGrid grid;
    grid.cols = 2;
    grid.rows = 1;
    grid.cells = cells;
    grid.wrapMode = 2;
    // The grid views the cells member, which lets tests change s.cells[1] after construction.
    tiles.content = grid;
    frame.layers.push_back(tiles);

    Layer objects;
    objects.key = "objects";
    objects.z = 1;
    objects.x = 3;
    objects.y = 4;
    objects.alpha = 0.75f;
    objects.blendMode = 2;
    objects.edgeMode = 1;
    objects.interpolationSteps = 4;
    // The span views sprites, so sprite() edits reach the hashed layer.
    objects.content = SpriteSpan{sprites};
    objects.effects.push_back(effect());
    objects.regions.push_back(region());
    frame.layers.push_back(objects);

    Layer picture;
    picture.key = "pic";
    picture.z = 2;
    RasterImage image;
    image.pixels = pixels;
    image.width = 2;
    image.height = 2;
    image.textureTag = 5;
    image.fitWidth = 8;
    image.fitHeight = 6;
    image.version = 9;
    picture.content = image;
    frame.layers.push_back(picture);

    frame.effects.push_back(effect());
    frame.regions.push_back(region());
  }
  Scene(const Scene&) = delete;  // the frame's views point into this one
  Scene& operator=(const Scene&) = delete;

  // This is not static because it reads params. Every field except strength is set away from its
  // default, so the strength test still changes something.
  Effect effect() const {
    Effect e;
    e.kind = EffectKind::Custom;
    e.shader = 0x01020304;
    e.amplitude = 1.0f;
    e.frequency = 2.0f;
    e.phase = 3.0f;
    e.axis = 1;
    e.edgeClamp = 1;
    e.scope = kBelowScope;
    e.centerX = 4.0f;
    e.centerY = 5.0f;
    e.decay = 6.0f;
    e.stencilMode = 1;
    e.feather = 7.0f;
    e.color = {10, 20, 30, 40};
    e.gleam = {0.5f, 0.2f, 0.3f, 0.4f};
    e.saturation = 128;
    e.radius = 8.0f;
    e.threshold = 9;
    e.intensity = 10;
    // otherParams differs from this only in the last float (4 vs 5), so the parameter test changes
    // one value and not the count.
    e.params = params;
    return e;
  }

  // This is static so that the region test can call it without a Scene, as Region holds no views
  // into Scene.
  static Region region() {
    Region r;
    r.name = "ghost-3";
    r.shape.points = {{1.0f, 2.0f}};
    r.shape.grow = 0.5f;
    r.shape.transform[5] = 24.0f;
    r.shape.segments.push_back(CurveSegment{{1, 1}, {2, 2}, {3, 3}, {4, 4}, CurveKind::cubic});
    r.shape.invert = 1;
    r.shape.outlineWidth = 4.0f;
    r.shape.maskHandle = 2;
    r.amount = 0.4f;
    r.blendMode = 6;
    return r;
  }

  Layer& tileLayer() { return frame.layers[0]; }
  // std::get requires layer 0 to still hold a TileGrid. The tile-map changes never replace that
  // layer's content.
  TileGrid& grid() { return std::get<TileGrid>(frame.layers[0].content); }
  Layer& spriteLayer() { return frame.layers[1]; }
  Sprite& sprite() { return sprites[0]; }
  RasterImage& raster() { return std::get<RasterImage>(frame.layers[2].content); }

  // Cell 1 has a value away from 0 in every field the tile-map test changes, so setting flipY to 0
  // is a real change.
  std::vector<TileCell> cells{TileCell{1, 5, 81, 1, 0, 2}, TileCell{3, 6, 82, 0, 1, 1}};
  NamedValue named{"n", {1, 2, 3, 4, 5, 6, 7, 8}};
  std::vector<Sprite> sprites = std::vector<Sprite>(1);
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(16, 0);
  std::vector<CustomParam> params{CustomParam{{1.0f, 2.0f, 3.0f, 4.0f}}};
  std::vector<CustomParam> otherParams{CustomParam{{1.0f, 2.0f, 3.0f, 5.0f}}};
  Frame frame;
};

// One change to a field a viewer can see.
struct Change {
  const char* what;
  std::function<void(Scene&)> apply;
};

// Each change, made to a fresh scene, must change the frame's hash.
void expectEachChangesTheHash(const std::vector<Change>& changes) {
  const std::uint64_t unchanged = frameHash(Scene().frame);
  for (const Change& change : changes) {
    Scene scene;
    change.apply(scene);
    EXPECT_NE(frameHash(scene.frame), unchanged) << change.what;
  }
}

// Each change, made to a copy of `record`, must change the record's own hash.
template <class Record>
void expectEachChangesItsHash(
    const Record& record, std::uint64_t (*hash)(std::uint64_t, const Record&),
    const std::vector<std::pair<const char*, std::function<void(Record&)>>>& changes) {
  const std::uint64_t unchanged = hash(kFnvOffsetBasis, record);
  for (const auto& [what, change] : changes) {
    Record changed = record;
    change(changed);
    EXPECT_NE(hash(kFnvOffsetBasis, changed), unchanged) << what;
  }
}

// Two Scenes have the same values in different storage. Hashing alike shows that the hash follows
// values, not addresses.
TEST(FrameHashTest, EqualFramesHashAlike) {
  Scene one;
  Scene other;
  EXPECT_EQ(frameHash(one.frame), frameHash(other.frame));
  EXPECT_NE(frameHash(one.frame), frameHash(Frame{}));
}

// The layer changes split between the tile layer and the sprite layer, and the last one swaps the
// sprite span for an empty TileGrid.
TEST(FrameHashTest, EveryFieldOfTheFrameAndItsLayersChangesTheHash) {
  expectEachChangesTheHash({
      {"frame blend mode", [](Scene& s) { s.frame.blendMode = 1; }},
      {"frame interpolation steps", [](Scene& s) { s.frame.interpolationSteps = 0; }},
      {"frame effect", [](Scene& s) { s.frame.effects[0].amplitude = 2.0f; }},
      {"frame effects' count", [](Scene& s) { s.frame.effects.clear(); }},
      {"frame region", [](Scene& s) { s.frame.regions[0].amount = 0.5f; }},
      {"frame regions' count", [](Scene& s) { s.frame.regions.clear(); }},
      {"a layer fewer", [](Scene& s) { s.frame.layers.pop_back(); }},
      {"layer key", [](Scene& s) { s.tileLayer().key = "bh"; }},
      {"layer z", [](Scene& s) { s.tileLayer().z = 5; }},
      {"layer width", [](Scene& s) { s.tileLayer().width = 161; }},
      {"layer height", [](Scene& s) { s.tileLayer().height = 143; }},
      {"layer x", [](Scene& s) { s.spriteLayer().x = 4; }},
      {"layer y", [](Scene& s) { s.spriteLayer().y = 3; }},
      {"layer alpha", [](Scene& s) { s.spriteLayer().alpha = 0.7f; }},
      {"layer blend mode", [](Scene& s) { s.spriteLayer().blendMode = 3; }},
      {"layer transform", [](Scene& s) { s.spriteLayer().transform[2] = 1.0f; }},
      {"layer edge mode", [](Scene& s) { s.spriteLayer().edgeMode = 0; }},
      {"layer interpolation steps", [](Scene& s) { s.spriteLayer().interpolationSteps = 5; }},
      {"layer effect", [](Scene& s) { s.spriteLayer().effects[0].phase = 1.0f; }},
      {"layer effects' count", [](Scene& s) { s.spriteLayer().effects.clear(); }},
      {"layer region", [](Scene& s) { s.spriteLayer().regions[0].blendMode = 1; }},
      {"layer regions' count", [](Scene& s) { s.spriteLayer().regions.clear(); }},
      {"layer content kind", [](Scene& s) { s.spriteLayer().content = TileGrid{}; }},
  });
}

// Setting cellsChanged to 1 changes the hash, so the hint's value is hashed and not just whether
// it is present.
TEST(FrameHashTest, EveryFieldOfATileMapChangesTheHash) {
  expectEachChangesTheHash({
      {"columns", [](Scene& s) { s.grid().cols = 1; }},
      {"rows", [](Scene& s) { s.grid().rows = 2; }},
      {"wrap mode", [](Scene& s) { s.grid().wrapMode = 1; }},
      {"change hint", [](Scene& s) { s.grid().cellsChanged = 1; }},
      {"cell sheet", [](Scene& s) { s.cells[1].sheet = 4; }},
      {"cell tile", [](Scene& s) { s.cells[1].tile = 7; }},
      {"cell palette", [](Scene& s) { s.cells[1].palette = 83; }},
      {"cell flipX", [](Scene& s) { s.cells[1].flipX = 1; }},
      {"cell flipY", [](Scene& s) { s.cells[1].flipY = 0; }},
      {"cell quarter turns", [](Scene& s) { s.cells[1].quarterTurns = 2; }},
  });
}

// The final case empties the sprite layer, which shows that the sprite count itself is hashed.
TEST(FrameHashTest, EveryFieldOfASpriteChangesTheHash) {
  expectEachChangesTheHash({
      {"key", [](Scene& s) { s.sprite().key = "q"; }},
      {"x", [](Scene& s) { s.sprite().x = 17; }},
      {"y", [](Scene& s) { s.sprite().y = -23; }},
      {"z", [](Scene& s) { s.sprite().z = 4; }},
      {"width", [](Scene& s) { s.sprite().width = 16; }},
      {"height", [](Scene& s) { s.sprite().height = 16; }},
      {"sheet", [](Scene& s) { s.sprite().sheet = 3; }},
      {"tile", [](Scene& s) { s.sprite().tile = 8; }},
      {"palette", [](Scene& s) { s.sprite().palette = 0x0103; }},
      {"alpha", [](Scene& s) { s.sprite().alpha = 0.25f; }},
      {"blend mode", [](Scene& s) { s.sprite().blendMode = 2; }},
      {"flipX", [](Scene& s) { s.sprite().flipX = 0; }},
      {"flipY", [](Scene& s) { s.sprite().flipY = 1; }},
      {"quarter turns", [](Scene& s) { s.sprite().quarterTurns = 1; }},
      {"transform", [](Scene& s) { s.sprite().transform[1] = 0.5f; }},
      {"pivot", [](Scene& s) { s.sprite().pivot.y = 3.0f; }},
      {"anchor", [](Scene& s) { s.sprite().anchor.x = 0.0f; }},
      {"named value's name", [](Scene& s) { s.named.name = "m"; }},
      {"named value", [](Scene& s) { s.named.value[7] = 9; }},
      {"named values' count", [](Scene& s) { s.sprite().namedValues = {}; }},
      {"effect", [](Scene& s) { s.sprite().effects[0].radius = 1.0f; }},
      {"effects' count", [](Scene& s) { s.sprite().effects.clear(); }},
      {"region", [](Scene& s) { s.sprite().regions[0].name = "ghost-4"; }},
      {"regions' count", [](Scene& s) { s.sprite().regions.clear(); }},
      {"sprites' count", [](Scene& s) { s.spriteLayer().content = SpriteSpan{}; }},
  });
}

// The format case is a field that Scene leaves at its default.
TEST(FrameHashTest, EveryFieldOfAPictureButItsPixelsChangesTheHash) {
  expectEachChangesTheHash({
      {"width", [](Scene& s) { s.raster().width = 1; }},
      {"height", [](Scene& s) { s.raster().height = 1; }},
      {"fit width", [](Scene& s) { s.raster().fitWidth = 7; }},
      {"fit height", [](Scene& s) { s.raster().fitHeight = 7; }},
      {"texture tag", [](Scene& s) { s.raster().textureTag = 6; }},
      {"version", [](Scene& s) { s.raster().version = 10; }},
      {"format", [](Scene& s) { s.raster().format = 1; }},
  });
  // The version stands for the pixels.
  Scene scene;
  const std::uint64_t before = frameHash(scene.frame);
  // Changing a pixel without bumping the version leaves the hash unchanged.
  scene.pixels[0] = 0xFF;
  EXPECT_EQ(frameHash(scene.frame), before);
}

// The parameter case captures scene by reference so that e.params can view otherParams, which
// lives as long as scene does.
TEST(FrameHashTest, EveryFieldOfAnEffectChangesItsHash) {
  const Scene scene;
  expectEachChangesItsHash<Effect>(
      scene.effect(), hashEffect,
      {
          {"kind", [](Effect& e) { e.kind = EffectKind::ripple; }},
          {"shader", [](Effect& e) { e.shader = 0x01020305; }},
          {"amplitude", [](Effect& e) { e.amplitude = 1.5f; }},
          {"frequency", [](Effect& e) { e.frequency = 2.5f; }},
          {"phase", [](Effect& e) { e.phase = 3.5f; }},
          {"axis", [](Effect& e) { e.axis = 0; }},
          {"edge clamp", [](Effect& e) { e.edgeClamp = 0; }},
          {"scope", [](Effect& e) { e.scope = kLayerScope; }},
          {"centre x", [](Effect& e) { e.centerX = 4.5f; }},
          {"centre y", [](Effect& e) { e.centerY = 5.5f; }},
          {"decay", [](Effect& e) { e.decay = 6.5f; }},
          {"stencil mode", [](Effect& e) { e.stencilMode = 0; }},
          {"feather", [](Effect& e) { e.feather = 7.5f; }},
          {"red", [](Effect& e) { e.color.r = 11; }},
          {"green", [](Effect& e) { e.color.g = 21; }},
          {"blue", [](Effect& e) { e.color.b = 31; }},
          {"alpha", [](Effect& e) { e.color.a = 41; }},
          {"strength", [](Effect& e) { e.strength = 0.5f; }},
          {"gleam sweep", [](Effect& e) { e.gleam.sweep = 0.6f; }},
          {"gleam width", [](Effect& e) { e.gleam.width = 0.25f; }},
          {"gleam gain", [](Effect& e) { e.gleam.gain = 0.35f; }},
          {"gleam slant", [](Effect& e) { e.gleam.slant = 0.45f; }},
          {"saturation", [](Effect& e) { e.saturation = 129; }},
          {"radius", [](Effect& e) { e.radius = 8.5f; }},
          {"threshold", [](Effect& e) { e.threshold = 10; }},
          {"intensity", [](Effect& e) { e.intensity = 11; }},
          {"a parameter", [&scene](Effect& e) { e.params = scene.otherParams; }},
          {"parameters' count", [](Effect& e) { e.params = {}; }},
      });
}

// Scene::region() adds no effects, so pushing one default Effect changes the effect count.
TEST(FrameHashTest, EveryFieldOfARegionChangesItsHash) {
  expectEachChangesItsHash<Region>(
      Scene::region(), hashRegion,
      {
          {"name", [](Region& r) { r.name = "ghost-4"; }},
          {"a point", [](Region& r) { r.shape.points[0].y = 3.0f; }},
          {"points' count", [](Region& r) { r.shape.points.push_back({}); }},
          {"grow", [](Region& r) { r.shape.grow = 0.25f; }},
          {"transform", [](Region& r) { r.shape.transform[5] = 25.0f; }},
          {"segment start", [](Region& r) { r.shape.segments[0].p0.x = 0.0f; }},
          {"segment first control", [](Region& r) { r.shape.segments[0].p1.y = 0.0f; }},
          {"segment second control", [](Region& r) { r.shape.segments[0].p2.x = 0.0f; }},
          {"segment end", [](Region& r) { r.shape.segments[0].p3.y = 0.0f; }},
          {"segment kind", [](Region& r) { r.shape.segments[0].kind = CurveKind::quadratic; }},
          {"segments' count", [](Region& r) { r.shape.segments.clear(); }},
          {"invert", [](Region& r) { r.shape.invert = 0; }},
          {"outline width", [](Region& r) { r.shape.outlineWidth = 3.0f; }},
          {"mask handle", [](Region& r) { r.shape.maskHandle = 1; }},
          {"effect", [](Region& r) { r.effects.push_back(Effect{}); }},
          {"amount", [](Region& r) { r.amount = 0.6f; }},
          {"blend mode", [](Region& r) { r.blendMode = 5; }},
      });
}

// The 2 x 1 grid gets only one cell. Appending a default TileCell gives the same hash, so a
// missing cell hashes as a default one.
TEST(FrameHashTest, CellsAGridDoesNotSupplyHashAsBlankCells) {
  std::vector<TileCell> cells{TileCell{1, 5, 81, 1, 0, 2}};
  Frame frame;
  frame.layers.emplace_back();
  frame.layers[0].key = "bg";
  TileGrid grid;
  grid.cols = 2;
  grid.rows = 1;
  grid.cells = cells;
  frame.layers[0].content = grid;
  const std::uint64_t fewer = frameHash(frame);
  cells.push_back(TileCell{});
  // The view is set again because push_back may have moved the vector's storage.
  std::get<TileGrid>(frame.layers[0].content).cells = cells;
  EXPECT_EQ(frameHash(frame), fewer);
}

// While cellsChanged holds a value, the cells are not read. Once it is reset, the hash reads the
// cells themselves.
TEST(FrameHashTest, ADeclaredChangeHintReplacesTheCells) {
  std::vector<TileCell> cells(4);
  Frame frame;
  frame.layers.emplace_back();
  frame.layers[0].key = "bg";
  TileGrid grid;
  grid.cols = 2;
  grid.rows = 2;
  grid.cells = cells;
  grid.cellsChanged = 0;
  frame.layers[0].content = grid;
  const std::uint64_t before = frameHash(frame);

  cells[3].tile = 9;  // ignored while the hint is present
  EXPECT_EQ(frameHash(frame), before);
  std::get<TileGrid>(frame.layers[0].content).cellsChanged.reset();
  const std::uint64_t detecting = frameHash(frame);
  cells[3].tile = 10;  // seen when the renderer detects changes itself
  EXPECT_NE(frameHash(frame), detecting);
}

// Two colorFill effects that differ only in alpha must hash differently.
TEST(FrameHashTest, EffectsDifferingOnlyInColourAlphaHashDifferently) {
  Frame a;
  a.effects.resize(1);
  a.effects[0].kind = EffectKind::colorFill;
  Frame b = a;
  b.effects[0].color.a = 1;
  EXPECT_NE(frameHash(a), frameHash(b));
}

// An unset interpolationSteps hashes like 0, but 1 differs from both.
TEST(FrameHashTest, AnEmptyInterpolationStepsHashesLikeAPresentZero) {
  Frame a;
  a.layers.emplace_back();
  a.layers[0].key = "bg";
  Frame b = a;
  b.layers[0].interpolationSteps = 0;
  EXPECT_EQ(frameHash(a), frameHash(b));
  b.layers[0].interpolationSteps = 1;
  EXPECT_NE(frameHash(a), frameHash(b));
}

}  // namespace
}  // namespace travune
