#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/host_loop.hpp"
#include "engine/render/gpu/renderer.hpp"
#include "engine/render/gpu/renderer_probe.hpp"
#include "gpu_test_device.hpp"

namespace travune {
namespace {

using test::Rgba;
using test::sharedGpuDevice;

// Three 8 x 8 areas side by side: tiles under everything, a raster whose
// middle texel alone is opaque, and a mirrored sprite on the right.
constexpr std::int32_t kWidth = 24;
constexpr std::int32_t kHeight = 8;
constexpr char kFaultMessage[] = "recording: the frame failed on purpose";

Rgba8 paletteColour(std::int32_t index, bool updated) {
  return {static_cast<std::uint8_t>(index * 2), static_cast<std::uint8_t>(255 - index),
          static_cast<std::uint8_t>(updated ? 200 : 40), 255};
}

std::vector<Rgba8> paletteColours(bool updated) {
  std::vector<Rgba8> colours;
  for (std::int32_t i = 0; i < 128; ++i) colours.push_back(paletteColour(i, updated));
  return colours;
}

// An 8 x 8 sheet whose pixel (x, y) holds index first + x + 8 y.
std::vector<std::uint8_t> sheetIndices(std::uint8_t first) {
  std::vector<std::uint8_t> indices(64);
  for (std::size_t i = 0; i < indices.size(); ++i) {
    indices[i] = static_cast<std::uint8_t>(first + i);
  }
  return indices;
}

// The content a frame views; `sheet` picks the art of tiles and sprite,
// `middle` the raster's opaque texel.
struct Scene {
  std::array<TileCell, 3> cells{};
  std::array<std::uint8_t, 12> raster{};
  std::vector<Sprite> sprites;
  Frame frame;

  Scene(std::uint16_t sheet, PaletteId palette, Rgba8 middle, std::uint64_t version) {
    cells.fill(TileCell{sheet, 0, palette, 0, 0, 0});
    raster = {0, 0, 0, 0, middle.r, middle.g, middle.b, middle.a, 0, 0, 0, 0};
    Sprite sprite;
    sprite.key = "mirrored";
    sprite.x = 16;
    sprite.width = 8;
    sprite.height = 8;
    sprite.sheet = sheet;
    sprite.palette = palette;
    sprite.flipX = 1;
    sprites.push_back(sprite);

    Layer tiles;
    tiles.key = "tiles";
    TileGrid grid;
    grid.cols = 3;
    grid.rows = 1;
    grid.cells = cells;
    grid.wrapMode = 2;
    tiles.content = grid;
    Layer picture;
    picture.key = "picture";
    picture.z = 1;
    RasterImage image;
    image.pixels = raster;
    image.width = 3;
    image.height = 1;
    image.fitWidth = kWidth;
    image.fitHeight = kHeight;
    image.version = version;
    picture.content = image;
    Layer layer;
    layer.key = "sprites";
    layer.z = 2;
    layer.content = SpriteSpan{sprites};
    frame.layers = {tiles, picture, layer};
  }
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;
};

class FailedFrameTest : public testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_GPU();
    publishFrameTiming(FrameTiming{});
  }
};

// A frame that fails has recorded uploads of every kind: the store's pending
// palette, sheet and sheet-region uploads, and the tile map, raster and
// sprite contents its caches remember. None of them reaches the GPU, so the
// next frame must upload them all again. A frame fails through the recording
// seam, or when SDL refuses a copy pass, a render pass or the submission.
TEST_F(FailedFrameTest, TheFrameAfterAFailedOneUploadsEverythingAgainAndDrawsCorrectly) {
  const Rgba8 before{10, 20, 30, 255};
  const Rgba8 after{90, 100, 110, 255};
  const char* const faults[] = {
      nullptr,  // the recording seam
      "SDL_BeginGPUCopyPass (frame uploads) failed",
      "SDL_BeginGPURenderPass (viewport) failed",
      "SDL_SubmitGPUCommandBuffer (frame) failed",
  };
  for (const char* const fault : faults) {
    for (const int failures : {1, 2}) {
      SCOPED_TRACE(testing::Message() << failures << " failed frames in a row, failing "
                                      << (fault != nullptr ? fault : "while recording"));
      Renderer renderer(sharedGpuDevice(), nullptr, {kWidth, kHeight});
      const RendererProbe probe(renderer);
      const std::vector<std::uint8_t> first = sheetIndices(0);
      renderer.uploadAtlas(first, 8, 8, {8, 8}, 1, {}, 0, 0, 0);
      const std::vector<Rgba8> oldColours = paletteColours(false);
      const PaletteId palette = renderer.uploadPalette(oldColours);
      const Scene earlier(0, palette, before, 1);
      renderer.present(earlier.frame);
      ASSERT_EQ(probe.stats().tilemapUploads, 1u);

      // Store uploads queued for the next frame, and new content for each cache.
      const std::vector<std::uint8_t> second = sheetIndices(64);
      const AtlasRef added = renderer.uploadAtlas(second, 8, 8, {8, 8}, 1, {}, 0, 0, 0);
      ASSERT_EQ(added.sheet, 1u);
      const std::vector<Rgba8> newColours = paletteColours(true);
      renderer.updatePalette(palette, newColours);
      const Scene later(1, palette, after, 2);

      int faults = failures;
      if (fault == nullptr) {
        probe.setRecordingFault([&faults] {
          if (faults > 0) {
            --faults;
            throw std::runtime_error(kFaultMessage);
          }
        });
      } else {
        probe.setGpuCallFault([&faults, fault](std::string_view failure) {
          if (failure != fault || faults == 0) return false;
          --faults;
          return true;
        });
      }
      const std::string raised =
          fault == nullptr ? kFaultMessage : std::string(fault) + ": made to fail by a test";
      for (int i = 0; i < failures; ++i) {
        try {
          renderer.present(later.frame);
          ADD_FAILURE() << "a frame that failed was presented";
        } catch (const std::runtime_error& error) {
          EXPECT_EQ(error.what(), raised);
        }
      }
      EXPECT_EQ(faults, 0) << "the fault was met";
      probe.setRecordingFault({});
      probe.setGpuCallFault({});
      EXPECT_EQ(&Renderer::instance(), &renderer);

      renderer.present(later.frame);
      EXPECT_EQ(probe.stats().tilemapUploads, 1u);
      EXPECT_EQ(probe.stats().rasterUploads, 1u);
      EXPECT_EQ(probe.stats().spriteUploads, 1u);
      ASSERT_NE(probe.lastOutput(), nullptr);
      const test::TargetPixels pixels =
          test::readTarget(sharedGpuDevice(), probe.lastOutput(), kWidth, kHeight);
      int mismatches = 0;
      for (std::int32_t y = 0; y < kHeight && mismatches < 5; ++y) {
        for (std::int32_t x = 0; x < kWidth && mismatches < 5; ++x) {
          // The sprite is mirrored; the tiles under it are not.
          const std::int32_t u = x >= 16 ? 7 - x % 8 : x % 8;
          const Rgba8 colour = x >= 8 && x < 16 ? after : paletteColour(64 + u + 8 * y, true);
          const Rgba expected{colour.r, colour.g, colour.b, colour.a};
          const Rgba& actual =
              pixels.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
          if (actual != expected) {
            ++mismatches;
            ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << test::describe(actual)
                          << ", expected " << test::describe(expected);
          }
        }
      }
    }
  }
}

// The device may give no command buffer for a turn: the turn draws nothing,
// and what was queued waits for the next one.
TEST_F(FailedFrameTest, ATurnWithoutACommandBufferDrawsNothingAndChangesNothing) {
  Renderer renderer(sharedGpuDevice(), nullptr, {kWidth, kHeight});
  const RendererProbe probe(renderer);
  const std::vector<std::uint8_t> first = sheetIndices(0);
  renderer.uploadAtlas(first, 8, 8, {8, 8}, 1, {}, 0, 0, 0);
  const std::vector<Rgba8> colours = paletteColours(false);
  const PaletteId palette = renderer.uploadPalette(colours);
  const Scene scene(0, palette, {1, 2, 3, 255}, 1);
  probe.setGpuCallFault([](std::string_view failure) {
    return failure == "SDL_AcquireGPUCommandBuffer (frame) failed";
  });
  renderer.present(scene.frame);
  EXPECT_EQ(probe.stats().compiledFrames, 0u);
  EXPECT_EQ(probe.lastOutput(), nullptr);
  probe.setGpuCallFault({});
  renderer.present(scene.frame);
  EXPECT_EQ(probe.stats().compiledFrames, 1u);
  EXPECT_EQ(probe.stats().tilemapUploads, 1u);
  ASSERT_NE(probe.lastOutput(), nullptr);
  const test::TargetPixels pixels =
      test::readTarget(sharedGpuDevice(), probe.lastOutput(), kWidth, kHeight);
  const Rgba8 colour = paletteColour(1 + 8 * 2, false);
  EXPECT_EQ(pixels.at(1, 2), (Rgba{colour.r, colour.g, colour.b, colour.a}));
}

}  // namespace
}  // namespace travune
