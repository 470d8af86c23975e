/*
 * Checks the GPU renderer's layer passes by comparing what it draws with pictures worked out on
 * the CPU. The fixture uploads a 16 x 8 sheet of two 8 x 8 cells with index 5 masked, and two
 * 128-colour palettes in which entry 9 has alpha 0. It also builds a 2 x 2 grid of four cells that
 * differ in tile, flip, turn and palette. Each test builds a Frame and calls draw, which renders
 * it at an output scale and reads the target back. The test then checks the pixels against
 * expectedTile or hand-worked values, or checks the probe's upload and draw counters, which
 * describe only the latest draw.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/host_loop.hpp"
#include "engine/render/gpu/renderer.hpp"
#include "engine/render/gpu/renderer_probe.hpp"
#include "gpu_test_device.hpp"

namespace travune {
namespace {

using test::Rgba;
using test::sharedGpuDevice;

// Logical size of the renderer's picture; an output scale multiplies both sides.
constexpr std::int32_t kWidth = 24;
constexpr std::int32_t kHeight = 20;
constexpr std::uint8_t kMaskedIndex = 5;      // transparent by the sheet's mask
constexpr std::uint8_t kClearEntryIndex = 9;  // palette entry of alpha 0
constexpr Rgba kBlack{0, 0, 0, 255};

// Sheet pixel (x, y) of a 16 x 8 sheet of two cells: cell 0 holds indices
// 0-63, cell 1 indices 64-127, each x + 8 y within its cell.
std::uint8_t sheetIndex(std::int32_t x, std::int32_t y) {
  // Example: (10, 3) lies in cell 1 and gives 64 + 2 + 24 = 90; the largest, (15, 7), gives 127,
  // so every index fits a byte.
  return static_cast<std::uint8_t>((x / 8) * 64 + (x % 8) + 8 * y);
}

// Red and green follow the index, and blue tells the palettes apart (40 or 200). This one function
// fills the palettes and predicts the colours, so both sides always agree.
Rgba8 paletteColour(std::int32_t palette, std::int32_t index) {
  if (index == kClearEntryIndex) return {0, 0, 0, 0};
  return {static_cast<std::uint8_t>(index * 2), static_cast<std::uint8_t>(255 - index),
          static_cast<std::uint8_t>(palette == 0 ? 40 : 200), 255};
}

Rgba asRgba(const Rgba8& c) {
  return {c.r, c.g, c.b, c.a};
}

// What the tile shader must show at a logical pixel, worked out on the CPU:
// empty when the pixel shows nothing.
std::optional<Rgba> expectedTile(const std::vector<TileCell>& cells, std::int32_t cols,
                                 std::int32_t rows, std::uint8_t wrap, std::int32_t scrollX,
                                 std::int32_t scrollY, std::int32_t x, std::int32_t y) {
  // A layer's position acts as a scroll: logical pixel x shows map pixel x + scrollX.
  std::int32_t sx = x + scrollX;
  std::int32_t sy = y + scrollY;
  const std::int32_t mw = cols * 8;
  const std::int32_t mh = rows * 8;
  // Mode 2 shows nothing outside the map, mode 1 repeats the edge pixel, and any other mode
  // repeats the whole map.
  if (wrap == 2) {
    if (sx < 0 || sy < 0 || sx >= mw || sy >= mh) return std::nullopt;
  } else if (wrap == 1) {
    sx = std::clamp(sx, 0, mw - 1);
    sy = std::clamp(sy, 0, mh - 1);
  } else {
    // The double modulo keeps negative positions in range: sx = -4 with mw = 16 gives (-4 + 16) %
    // 16 = 12.
    sx = ((sx % mw) + mw) % mw;
    sy = ((sy % mh) + mh) % mh;
  }
  // Cells are stored row by row, so grid cell (0, 1) is cells[2].
  const TileCell& cell = cells[static_cast<std::size_t>((sy / 8) * cols + sx / 8)];
  std::int32_t px = sx % 8;
  std::int32_t py = sy % 8;
  // Flips are applied before the turn.
  if (cell.flipX) px = 7 - px;
  if (cell.flipY) py = 7 - py;
  std::int32_t u = px;
  std::int32_t v = py;
  // One quarter turn maps (px, py) = (2, 6) to texel (6, 5).
  switch (cell.quarterTurns) {
    case 1:
      u = py, v = 7 - px;
      break;
    case 2:
      u = 7 - px, v = 7 - py;
      break;
    case 3:
      u = 7 - py, v = px;
      break;
    default:
      break;
  }
  // The sheet has one row of cells, so a tile number only moves the texel 8 pixels right per tile.
  const std::uint8_t index = sheetIndex(cell.tile * 8 + u, v);
  // A masked index and the transparent palette entry both let whatever is underneath show.
  if (index == kMaskedIndex || index == kClearEntryIndex) return std::nullopt;
  // A palette id of 0 picks the first set of colours, and any other id picks the second.
  return asRgba(paletteColour(cell.palette == 0 ? 0 : 1, index));
}

class LayerPassTest : public testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_GPU();
    // The renderer has no window here; it draws into its own targets at the logical size.
    renderer_ = std::make_unique<Renderer>(sharedGpuDevice(), nullptr, IntSize{kWidth, kHeight});
    std::vector<std::uint8_t> indices(16 * 8);
    for (std::int32_t y = 0; y < 8; ++y) {
      for (std::int32_t x = 0; x < 16; ++x)
        indices[static_cast<std::size_t>(y * 16 + x)] = sheetIndex(x, y);
    }
    // The bit at kMaskedIndex in the mask argument makes index 5 transparent, which expectedTile
    // assumes.
    renderer_->uploadAtlas(indices, 16, 8, {8, 8}, 1, {}, 0, 1ull << kMaskedIndex, 0);
    for (std::int32_t palette = 0; palette < 2; ++palette) {
      std::vector<Rgba8> colours;
      // 128 entries cover every index the sheet holds (0 to 127).
      for (std::int32_t i = 0; i < 128; ++i) colours.push_back(paletteColour(palette, i));
      palettes_[palette] = renderer_->uploadPalette(colours);
    }
    // Each cell keeps its own palette id, so cells_[2] draws with the second palette.
    cells_ = {
        {0, 0, palettes_[0], 0, 0, 0},  // plain
        {0, 1, palettes_[0], 1, 0, 0},  // flipped left to right
        {0, 0, palettes_[1], 1, 0, 1},  // flipped, one quarter turn
        {0, 1, palettes_[0], 0, 1, 2},  // flipped top to bottom, half a turn
    };
  }

  // Compiles the frame at an output scale and reads the composed picture.
  test::TargetPixels draw(const Frame& frame, std::int32_t scale) {
    SDL_GPUCommandBuffer* commands = SDL_AcquireGPUCommandBuffer(sharedGpuDevice());
    // The targets are sized for the scale before the frame renders into them.
    probe().resizeTargets(scale);
    FrameUploads uploads(sharedGpuDevice());
    SDL_GPUTexture* output = probe().renderFrame(commands, frame, uploads, FrameTiming{}, false);
    SDL_SubmitGPUCommandBuffer(commands);
    // The upload buffers are released only after the command buffer that reads them has been
    // submitted.
    uploads.releaseAll();
    // The read-back size is the logical size times the scale.
    return test::readTarget(sharedGpuDevice(), output, static_cast<std::uint32_t>(kWidth * scale),
                            static_cast<std::uint32_t>(kHeight * scale));
  }

  Layer tileLayer(std::uint8_t wrap, std::int32_t x, std::int32_t y) const {
    Layer layer;
    layer.key = "tiles";
    layer.x = x;
    layer.y = y;
    TileGrid grid;
    grid.cols = 2;
    grid.rows = 2;
    // One test edits cells_ after building a frame and expects an upload, so the grid must see the
    // fixture's cells as they stand at draw time.
    grid.cells = cells_;
    grid.wrapMode = wrap;
    layer.content = grid;
    return layer;
  }

  // The renderer's inside, for what a test checks.
  RendererProbe probe() const { return RendererProbe(*renderer_); }

  std::unique_ptr<Renderer> renderer_;
  // Filled by SetUp from uploadPalette, in the order of paletteColour's palette argument.
  PaletteId palettes_[2] = {};
  std::vector<TileCell> cells_;
};

TEST_F(LayerPassTest, ATileLayerShowsFlipsTurnsScrollAndWrapModesAtScalesOneAndThree) {
  for (const std::int32_t scale : {1, 3}) {
    for (const std::uint8_t wrap : {0, 1, 2}) {
      SCOPED_TRACE(testing::Message() << "scale " << scale << ", wrap mode " << int{wrap});
      Frame frame;
      // A layer at (-4, 3) is checked below as a scroll of (-4, 3), which brings the negative and
      // clamped edges of every wrap mode into view.
      frame.layers.push_back(tileLayer(wrap, -4, 3));
      const test::TargetPixels pixels = draw(frame, scale);
      int mismatches = 0;
      // Reporting stops after five mismatches in each scale and mode, so one fault does not flood
      // the log.
      for (std::int32_t y = 0; y < kHeight * scale && mismatches < 5; ++y) {
        for (std::int32_t x = 0; x < kWidth * scale && mismatches < 5; ++x) {
          // Each logical pixel covers a scale x scale block, and pixels that show nothing are
          // black.
          const Rgba expected =
              expectedTile(cells_, 2, 2, wrap, -4, 3, x / scale, y / scale).value_or(kBlack);
          const Rgba& actual =
              pixels.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
          if (actual != expected) {
            ++mismatches;
            ADD_FAILURE() << "output pixel (" << x << ", " << y << ") is " << test::describe(actual)
                          << ", expected " << test::describe(expected);
          }
        }
      }
    }
  }
}

TEST_F(LayerPassTest, HandWorkedTilePixels) {
  Frame frame;
  // Wrap mode 2 with no scroll and scale 1 puts map pixels straight onto output pixels.
  frame.layers.push_back(tileLayer(2, 0, 0));
  const test::TargetPixels pixels = draw(frame, 1);
  // Cell (0, 1) is flipped and turned once: its pixel (x, y) reads sheet pixel (y, x).
  EXPECT_EQ(pixels.at(0 + 2, 8 + 6), asRgba(paletteColour(1, sheetIndex(6, 2))));
  // Cell (1, 0) is cell 1 mirrored: its pixel (1, 0) reads sheet pixel (8 + 6, 0).
  EXPECT_EQ(pixels.at(9, 0), asRgba(paletteColour(0, 64 + 6)));
  // Index 5 is masked and index 9 has a transparent palette entry.
  EXPECT_EQ(pixels.at(5, 0), kBlack);
  // Plain cell 0 at (1, 1) reads index 1 + 8 = 9.
  EXPECT_EQ(pixels.at(1, 1), kBlack);
  // Wrap mode 2 shows nothing beyond the 16 x 16 map.
  EXPECT_EQ(pixels.at(20, 4), kBlack);
}

// An 8 x 8 sprite shows exactly one sheet cell, chosen by tile.
Sprite cellSprite(std::string key, std::int32_t x, std::int32_t y, std::uint16_t tile,
                  std::uint16_t palette) {
  Sprite sprite;
  sprite.key = std::move(key);
  sprite.x = x;
  sprite.y = y;
  sprite.width = 8;
  sprite.height = 8;
  sprite.tile = tile;
  sprite.palette = palette;
  return sprite;
}

TEST_F(LayerPassTest, SpritesDrawOverTheTilesWithTheirFlipsAndTurns) {
  std::vector<Sprite> sprites{cellSprite("s", 5, 6, 1, palettes_[1])};
  sprites[0].flipX = 1;
  sprites[0].quarterTurns = 1;
  for (const std::int32_t scale : {1, 3}) {
    SCOPED_TRACE(testing::Message() << "scale " << scale);
    Frame frame;
    frame.layers.push_back(tileLayer(2, 0, 0));
    Layer layer;
    layer.key = "sprites";
    // A z of 1 puts the sprite layer over the tile layer.
    layer.z = 1;
    layer.content = SpriteSpan{sprites};
    frame.layers.push_back(layer);
    const test::TargetPixels pixels = draw(frame, scale);
    int mismatches = 0;
    for (std::int32_t y = 0; y < kHeight * scale && mismatches < 5; ++y) {
      for (std::int32_t x = 0; x < kWidth * scale && mismatches < 5; ++x) {
        const std::int32_t lx = x / scale;
        const std::int32_t ly = y / scale;
        // The tile colour comes first, and the sprite replaces it wherever its texel is opaque.
        Rgba expected = expectedTile(cells_, 2, 2, 2, 0, 0, lx, ly).value_or(kBlack);
        const std::int32_t tx = lx - 5;
        const std::int32_t ty = ly - 6;
        if (tx >= 0 && tx < 8 && ty >= 0 && ty < 8) {
          // Flip x, then one quarter turn: texel (tx, ty) reads cell pixel (ty, tx).
          const std::uint8_t index = sheetIndex(8 + ty, tx);
          // Example: tx = 2, ty = 3 reads sheetIndex(11, 2) = 64 + 3 + 16 = 83.
          if (index != kMaskedIndex && index != kClearEntryIndex) {
            expected = asRgba(paletteColour(1, index));
          }
        }
        const Rgba& actual =
            pixels.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
        if (actual != expected) {
          ++mismatches;
          ADD_FAILURE() << "output pixel (" << x << ", " << y << ") is " << test::describe(actual)
                        << ", expected " << test::describe(expected);
        }
      }
    }
  }
}

TEST_F(LayerPassTest, TransformedLayersAndSpritesShowWholeLogicalPixelsWhenSnapped) {
  // Transposing content: target pixel (x, y) shows content pixel (y, x).
  const Mat3 transpose{0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
  std::vector<Sprite> sprites{cellSprite("s", 4, 4, 1, palettes_[1])};
  sprites[0].transform = transpose;
  Frame frame;
  Layer tiles = tileLayer(0, 0, 0);
  tiles.transform = transpose;
  frame.layers.push_back(tiles);
  Layer layer;
  layer.key = "sprites";
  layer.z = 1;
  layer.content = SpriteSpan{sprites};
  frame.layers.push_back(layer);
  const std::int32_t scale = 3;
  const test::TargetPixels pixels = draw(frame, scale);
  int mismatches = 0;
  for (std::int32_t y = 0; y < kHeight * scale && mismatches < 5; ++y) {
    for (std::int32_t x = 0; x < kWidth * scale && mismatches < 5; ++x) {
      // At scale 3, every output pixel of one logical pixel must match, so transformed content may
      // not blend between logical pixels.
      const std::int32_t lx = x / scale;
      const std::int32_t ly = y / scale;
      Rgba expected = kBlack;
      // The layer's content spans kWidth x kHeight. A pixel whose transposed source lies beyond
      // that stays black, even though wrap mode 0 repeats the map.
      if (ly < kWidth && lx < kHeight) {
        expected = expectedTile(cells_, 2, 2, 0, 0, 0, ly, lx).value_or(kBlack);
      }
      const std::int32_t tx = lx - 4;
      const std::int32_t ty = ly - 4;
      // A transposed sprite reads cell pixel (ty, tx), the same as a flip in x followed by one
      // quarter turn in the earlier test.
      if (tx >= 0 && tx < 8 && ty >= 0 && ty < 8) {
        const std::uint8_t index = sheetIndex(8 + ty, tx);
        if (index != kMaskedIndex && index != kClearEntryIndex) {
          expected = asRgba(paletteColour(1, index));
        }
      }
      const Rgba& actual = pixels.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
      if (actual != expected) {
        ++mismatches;
        ADD_FAILURE() << "output pixel (" << x << ", " << y << ") is " << test::describe(actual)
                      << ", expected " << test::describe(expected);
      }
    }
  }
}

TEST_F(LayerPassTest, FortySpritesDrawInOneCallAndAreNotUploadedAgain) {
  std::vector<Sprite> sprites;
  for (int i = 0; i < 40; ++i) {
    // Eight sprites per row, 3 pixels apart, in five rows; all show tile 0.
    sprites.push_back(cellSprite("s" + std::to_string(i), (i % 8) * 3, (i / 8) * 3, 0, 0));
  }
  Frame frame;
  Layer layer;
  layer.key = "sprites";
  layer.content = SpriteSpan{sprites};
  frame.layers.push_back(layer);

  draw(frame, 1);
  // One instanced call draws all 40 sprites after one upload.
  EXPECT_EQ(probe().stats().spriteDrawCalls, 1u);
  EXPECT_EQ(probe().stats().spriteInstancesDrawn, 40u);
  EXPECT_EQ(probe().stats().spriteUploads, 1u);
  // An identical frame reuses the uploaded sprite data.
  draw(frame, 1);
  EXPECT_EQ(probe().stats().spriteDrawCalls, 1u);
  EXPECT_EQ(probe().stats().spriteUploads, 0u);
  EXPECT_EQ(probe().stats().tilemapUploads, 0u);

  // Moving one sprite is enough to upload the data again.
  sprites[7].x += 1;
  draw(frame, 1);
  EXPECT_EQ(probe().stats().spriteUploads, 1u);

  // Blend modes split the layer into runs, each its own call.
  sprites[10].blendMode = 1;
  // Sprite 10's blend mode splits the layer into three runs (0-9, 10 and 11-39), each uploaded and
  // drawn on its own.
  draw(frame, 1);
  EXPECT_EQ(probe().stats().spriteDrawCalls, 3u);
  EXPECT_EQ(probe().stats().spriteInstancesDrawn, 40u);
  EXPECT_EQ(probe().stats().spriteUploads, 3u);
}

TEST_F(LayerPassTest, ATileGridIsUploadedOnlyWhenItsCellsChange) {
  Frame frame;
  frame.layers.push_back(tileLayer(0, 0, 0));
  draw(frame, 1);
  EXPECT_EQ(probe().stats().tilemapUploads, 1u);
  draw(frame, 1);
  EXPECT_EQ(probe().stats().tilemapUploads, 0u);
  // Editing a cell through cells_ changes the grid the frame sees, so it is uploaded again.
  cells_[0].tile = 1;
  draw(frame, 1);
  EXPECT_EQ(probe().stats().tilemapUploads, 1u);

  auto& grid = std::get<TileGrid>(frame.layers[0].content);
  grid.cellsChanged = 0;  // unchanged by the hint, already uploaded
  draw(frame, 1);
  EXPECT_EQ(probe().stats().tilemapUploads, 0u);
  // A hint of 1 forces an upload at every draw, so the second draw counts one as well.
  grid.cellsChanged = 1;
  draw(frame, 1);
  draw(frame, 1);
  EXPECT_EQ(probe().stats().tilemapUploads, 1u);
}

TEST_F(LayerPassTest, ARasterLayerIsDrawnFromItsPixelsAndUploadedPerVersion) {
  std::vector<std::uint8_t> pixels(4 * 4 * 4, 0);
  // Texel i has red i * 16 and full alpha, and green and blue stay 0.
  for (std::size_t i = 0; i < 16; ++i) {
    pixels[i * 4 + 0] = static_cast<std::uint8_t>(i * 16);
    pixels[i * 4 + 3] = 255;
  }
  RasterImage image;
  image.pixels = pixels;
  image.width = 4;
  image.height = 4;
  image.fitWidth = 8;  // each texel covers 2 x 2 logical pixels
  image.fitHeight = 8;
  image.version = 5;
  Frame frame;
  Layer layer;
  layer.key = "picture";
  layer.content = image;
  frame.layers.push_back(layer);
  const test::TargetPixels out = draw(frame, 1);
  EXPECT_EQ(probe().stats().rasterUploads, 1u);
  EXPECT_EQ(out.at(0, 0), (Rgba{0, 0, 0, 255}));
  // Logical (3, 1) falls in texel (1, 0), i = 1, so red is 16.
  EXPECT_EQ(out.at(3, 1), (Rgba{16, 0, 0, 255}));
  // Logical (7, 7) falls in texel (3, 3), i = 15, so red is 240.
  EXPECT_EQ(out.at(7, 7), (Rgba{240, 0, 0, 255}));
  // Past the 8-pixel fit width nothing is drawn.
  EXPECT_EQ(out.at(8, 0), kBlack);
  draw(frame, 1);
  // The same version is not uploaded again.
  EXPECT_EQ(probe().stats().rasterUploads, 0u);
}

TEST_F(LayerPassTest, ASpriteMovingBetweenStepsIsDrawnAtItsInterpolatedPosition) {
  std::vector<Sprite> sprites{cellSprite("mover", 0, 0, 1, palettes_[0])};
  Frame frame;
  Layer layer;
  layer.key = "sprites";
  layer.content = SpriteSpan{sprites};
  frame.layers.push_back(layer);
  // The first present records the sprite at x = 0 as its starting point.
  publishFrameTiming({0.0f, true, 0.0f, 1});
  renderer_->present(frame);

  sprites[0].x = 16;  // one step later, half a step of time towards the next
  publishFrameTiming({0.5f, true, 0.5f, 1});
  renderer_->present(frame);
  const test::TargetPixels pixels =
      test::readTarget(sharedGpuDevice(), probe().lastOutput(), kWidth, kHeight);
  // Half a step from 0 towards 16 puts the sprite at x = 8, so its first column shows index 64 of
  // tile 1 and the column before it stays black.
  EXPECT_EQ(pixels.at(8, 0), asRgba(paletteColour(0, 64)));
  EXPECT_EQ(pixels.at(7, 0), kBlack);
  EXPECT_EQ(pixels.at(15, 7), asRgba(paletteColour(0, 64 + 63)));
  // The timing is published globally, so it is reset for the tests that follow.
  publishFrameTiming(FrameTiming{});
}

TEST_F(LayerPassTest, CustomEffectParametersAreUploadedAsRowsEveryFrame) {
  Frame frame;
  frame.layers.push_back(tileLayer(0, 0, 0));
  draw(frame, 1);
  // Without custom effects no rows are used, and the store keeps a capacity of one row.
  EXPECT_EQ(probe().rowDataRows(), 0u);
  EXPECT_EQ(probe().rowDataCapacity(), 1);

  const CustomParam frameParams[] = {{{1, 2, 3, 4}}};
  const CustomParam layerParams[] = {{{5, 6, 7, 8}}, {{9, 10, 11, 12}}, {{13, 14, 15, 16}}};
  Effect frameEffect;
  frameEffect.kind = EffectKind::Custom;
  frameEffect.params = frameParams;
  Effect layerEffect = frameEffect;
  layerEffect.params = layerParams;
  Effect empty = frameEffect;
  empty.params = {};
  frame.effects.push_back(frameEffect);
  frame.layers[0].effects.push_back(empty);
  frame.layers[0].effects.push_back(layerEffect);
  draw(frame, 1);
  // Each parameter takes one row of four floats: one from the frame and three from the layer make
  // four, and the empty effect adds none.
  ASSERT_EQ(probe().rowDataRows(), 4u);
  ASSERT_EQ(probe().rowDataCapacity(), 4);
  const std::vector<std::uint8_t> bytes =
      test::downloadTexture(sharedGpuDevice(), probe().rowDataStore(), 1, 4, 16);
  std::vector<float> values(16);
  // The four rows hold 16 floats, and the values 1 to 16 show the frame's row first, followed by
  // the layer's rows in order.
  std::memcpy(values.data(), bytes.data(), bytes.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(values[i], static_cast<float>(i + 1)) << "value " << i;
  }
}

}  // namespace
}  // namespace travune
