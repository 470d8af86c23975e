/*
 * Checks the frame validation helpers. It covers layerDrawOrder's ordering and warnings,
 * validateSpriteKeys' duplicate and empty-key reports, the tile grid's cell count and cell lookup,
 * the raster upload check, and quoteKey. Every logging test builds an SdlLogCapture before the
 * call under test and then compares what it captured. So a test that expects an empty log also
 * proves that nothing was reported.
 */
#include "engine/render/frame_validation.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "support/sdl_log_capture.hpp"

namespace travune {
namespace {

using vastrel::test::SdlLogCapture;

// Gathers only the message texts, so a whole log can be compared against a vector of strings in
// one expectation.
std::vector<std::string> messagesOf(const SdlLogCapture& log) {
  std::vector<std::string> texts;
  for (const auto& entry : log.entries()) texts.push_back(entry.message);
  return texts;
}

// Sets only key and z; every other layer field keeps its default, so these layers carry no sprite
// or raster content.
Layer makeLayer(std::string key, std::int32_t z) {
  Layer layer;
  layer.key = std::move(key);
  layer.z = z;
  return layer;
}

// The name becomes the test's suffix through the lambda passed to INSTANTIATE_TEST_SUITE_P. The
// order holds the indices into layers, listed in the order they are drawn.
struct LayerCase {
  const char* name;
  std::vector<Layer> layers;
  std::vector<std::uint64_t> order;
  std::string warning;  // empty: no warning
};

class LayerDrawOrderTest : public testing::TestWithParam<LayerCase> {};

// The order is compared even when a warning is expected, so a reported problem must not stop the
// layers from being ordered. Exactly one entry is allowed, which means only the first problem
// found is logged.
TEST_P(LayerDrawOrderTest, ReportsTheFirstProblemAndStillOrdersEveryLayer) {
  const LayerCase& c = GetParam();
  SdlLogCapture log;
  EXPECT_EQ(layerDrawOrder(c.layers), c.order);
  const auto entries = log.entries();
  if (c.warning.empty()) {
    EXPECT_TRUE(entries.empty());
  } else {
    // ASSERT rather than EXPECT, so entries[0] is never read when the log is empty or too long.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, c.warning);
    EXPECT_EQ(entries[0].priority, SDL_LOG_PRIORITY_WARN);
    EXPECT_EQ(entries[0].category, SDL_LOG_CATEGORY_RENDER);
  }
}

// SortedByZ: z values 10, 0, 5 sort to b (index 1), c (2), a (0). EqualZKeepsVectorOrder: y and z
// share z=2 and stay in vector order, giving {1, 2, 0}. The embedded-NUL keys differ only after
// the NUL, so comparing them as C strings would wrongly flag a duplicate.
INSTANTIATE_TEST_SUITE_P(
    Cases, LayerDrawOrderTest,
    testing::Values(
        LayerCase{"NoLayers", {}, {}, ""},
        LayerCase{
            "SortedByZ", {makeLayer("a", 10), makeLayer("b", 0), makeLayer("c", 5)}, {1, 2, 0}, ""},
        LayerCase{"DuplicateKeyWinsOverDuplicateZ",
                  {makeLayer("a", 0), makeLayer("a", 0)},
                  {0, 1},
                  "layerDrawOrder: duplicate key=\"a\" — layer key must be unique within a frame"},
        LayerCase{"DuplicateZNamesBothKeysAndStopsBeforeTheEmptyKey",
                  {makeLayer("a", 1), makeLayer("b", 1), makeLayer("", 2)},
                  {0, 1, 2},
                  "layerDrawOrder: duplicate z=1 between layers key=\"a\" and key=\"b\" — z must "
                  "be unique within a frame"},
        LayerCase{"EmptyKeyWithNegativeZ",
                  {makeLayer("", -3)},
                  {0},
                  "layerDrawOrder: empty layer key at z=-3 — every layer needs a non-empty "
                  "reconciliation key"},
        LayerCase{"EqualZKeepsVectorOrder",
                  {makeLayer("x", 4), makeLayer("y", 2), makeLayer("z", 2)},
                  {1, 2, 0},
                  "layerDrawOrder: duplicate z=2 between layers key=\"y\" and key=\"z\" — z must "
                  "be unique within a frame"},
        LayerCase{"KeysCompareByEveryByte",
                  {makeLayer(std::string("a\0b", 3), 0), makeLayer(std::string("a\0c", 3), 1)},
                  {0, 1},
                  ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Builds a layer whose content is a SpriteSpan made from the given vector; each test keeps that
// vector as a named local beside its layers.
Layer spriteLayer(std::string key, std::int32_t z, const std::vector<Sprite>& sprites) {
  Layer layer = makeLayer(std::move(key), z);
  layer.content = SpriteSpan{sprites};
  return layer;
}

Sprite keyed(std::string key) {
  Sprite sprite;
  sprite.key = std::move(key);
  return sprite;
}

// s1 sits in two different layers, yet it is still reported, because sprite keys must be unique
// across the whole frame, not per layer.
TEST(ValidateSpriteKeysTest, AKeyRepeatedInAnotherSpriteLayerIsReported) {
  const std::vector<Sprite> first{keyed("s1"), keyed("s2")};
  const std::vector<Sprite> second{keyed("s3"), keyed("s1")};
  const std::vector<Layer> layers{spriteLayer("one", 0, first), spriteLayer("two", 1, second)};
  SdlLogCapture log;
  validateSpriteKeys(layers);
  EXPECT_EQ(messagesOf(log),
            std::vector<std::string>{"validateSpriteKeys: duplicate sprite key=\"s1\" — "
                                     "sprite keys must be unique within a frame (one "
                                     "interpolation slot per key)"});
}

// The walk meets the empty key at index 1 before the second "a" at index 2, so only the empty-key
// message appears.
TEST(ValidateSpriteKeysTest, OnlyTheFirstProblemOfTheWalkIsReported) {
  const std::vector<Sprite> sprites{keyed("a"), keyed(""), keyed("a")};
  const std::vector<Layer> layers{spriteLayer("l", 0, sprites)};
  SdlLogCapture log;
  validateSpriteKeys(layers);
  EXPECT_EQ(messagesOf(log),
            std::vector<std::string>{"validateSpriteKeys: empty sprite key — every sprite "
                                     "needs a non-empty reconciliation key"});
}

// The layer keys "board" and "piece" equal two sprite keys and still draw no warning. The "piece"
// layer has default content and "picture" holds a raster.
TEST(ValidateSpriteKeysTest, LayerAndSpriteKeysAreSeparateNameSpaces) {
  const std::vector<Sprite> sprites{keyed("board"), keyed("piece")};
  std::vector<Layer> layers{spriteLayer("board", 0, sprites), makeLayer("piece", 1)};
  // Tile and raster layers hold no sprites to check.
  layers.push_back(makeLayer("picture", 2));
  layers.back().content = RasterImage{};
  SdlLogCapture log;
  validateSpriteKeys(layers);
  EXPECT_TRUE(log.entries().empty());
}

// The grid claims 20 x 18 = 360 cells but supplies 300. The count follows cols x rows, index 299
// is the last supplied cell, and index 300 reads as an all-zero cell.
TEST(TileGridTest, CellsBeyondTheSuppliedOnesReadAsZeroAndExtraCellsAreIgnored) {
  std::vector<TileCell> cells(300, TileCell{1, 2, 3, 1, 1, 3});
  TileGrid grid;
  grid.cols = 20;
  grid.rows = 18;
  grid.cells = cells;
  EXPECT_EQ(tileGridCellCount(grid), 360u);
  EXPECT_EQ(tileGridCell(grid, 299).tile, 2);
  const TileCell blank = tileGridCell(grid, 300);
  EXPECT_EQ(blank.sheet, 0);
  EXPECT_EQ(blank.tile, 0);
  EXPECT_EQ(blank.palette, 0);
  EXPECT_EQ(blank.quarterTurns, 0);
}

// (2^31 - 1)^2 = 2^62 - 2^32 + 1 = 0x3FFFFFFF00000001, which only fits if the product is formed in
// 64 bits. A negative or zero dimension gives 0.
TEST(TileGridTest, CellCountIsComputedWithoutWrapping) {
  TileGrid grid;
  grid.cols = std::numeric_limits<std::int32_t>::max();
  grid.rows = std::numeric_limits<std::int32_t>::max();
  EXPECT_EQ(tileGridCellCount(grid), 0x3FFFFFFF00000001ull);
  grid.rows = -1;
  EXPECT_EQ(tileGridCellCount(grid), 0u);
  grid.rows = 0;
  EXPECT_EQ(tileGridCellCount(grid), 0u);
}

struct RasterCase {
  std::int32_t width;
  std::int32_t height;
  std::size_t bytes;
  std::int32_t format;
  bool uploadable;
};

// 4 x 4 pixels at 4 bytes each need exactly 64 bytes, so 63 fails. A nonzero format, a zero width
// or a negative height also refuse the upload.
TEST(RasterImageTest, UploadNeedsAPositiveSizeFormatZeroAndEnoughBytes) {
  std::vector<std::uint8_t> storage(64);
  const RasterCase cases[] = {
      {4, 4, 64, 0, true},
      {4, 4, 63, 0, false},
      {4, 4, 64, 1, false},
      {0, 4, 64, 0, false},
      {4, -1, 64, 0, false},
      // 65536 x 65536 x 4 wraps a 32-bit product to 0; 64 bytes must not pass.
      {65536, 65536, 64, 0, false},
      // 0x40000000 x 4 x 4 wraps to 0 in 32 bits as well.
      {0x40000000, 4, 64, 0, false},
  };
  for (const RasterCase& c : cases) {
    RasterImage image;
    image.width = c.width;
    image.height = c.height;
    image.format = c.format;
    // Every case's byte count is at most 64, so each span stays inside storage.
    image.pixels = std::span<const std::uint8_t>(storage.data(), c.bytes);
    EXPECT_EQ(rasterImageUploadable(image), c.uploadable)
        << c.width << " x " << c.height << ", " << c.bytes << " bytes, format " << c.format;
  }
}

// The inner quote is left as it is, and an empty key becomes just two quote marks.
TEST(QuoteKeyTest, WrapsTheKeyInDoubleQuotesWithoutEscaping) {
  EXPECT_EQ(quoteKey("a\"b"), "\"a\"b\"");
  EXPECT_EQ(quoteKey(""), "\"\"");
}

}  // namespace
}  // namespace travune
