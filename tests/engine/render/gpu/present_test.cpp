#include <SDL3/SDL_video.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/asset_root.hpp"
#include "engine/engine_config.hpp"
#include "engine/host_loop.hpp"
#include "engine/render/gpu/pipeline_table.hpp"
#include "engine/render/gpu/renderer.hpp"
#include "engine/render/gpu/renderer_probe.hpp"
#include "engine/render/gpu/sprite_coverage.hpp"
#include "gpu_test_device.hpp"
#include "support/window_readback.hpp"

namespace travune {
namespace {

using test::sharedGpuDevice;

// A frame of one tile layer over a one-sheet, one-palette store.
class PresentTest : public testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_GPU();
    window_ = SDL_CreateWindow("Renderer test", 480, 432, 0);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    ASSERT_TRUE(SDL_ClaimWindowForGPUDevice(sharedGpuDevice(), window_)) << SDL_GetError();
    SDL_SyncWindow(window_);
    renderer_ = std::make_unique<Renderer>(sharedGpuDevice(), window_, IntSize{160, 144});
    const std::vector<std::uint8_t> indices(64, 1);
    renderer_->uploadAtlas(indices, 8, 8, {8, 8}, 1, {}, 0, 0, 0);
    palette_ = renderer_->uploadPalette(colours_);
    cells_.assign(20 * 18, TileCell{0, 0, palette_, 0, 0, 0});
    Layer layer;
    layer.key = "board";
    TileGrid grid;
    grid.cols = 20;
    grid.rows = 18;
    grid.cells = cells_;
    layer.content = grid;
    frame_.layers.push_back(layer);
  }

  void TearDown() override {
    renderer_.reset();
    if (window_ != nullptr) {
      SDL_ReleaseWindowFromGPUDevice(sharedGpuDevice(), window_);
      SDL_DestroyWindow(window_);
    }
  }

  std::uint32_t compiled() const { return probe().stats().compiledFrames; }

  // Clears the window to a colour no test frame uses, through a swapchain image of its own, and
  // waits until the window shows it: after that, only a newly presented frame can show the
  // frame's colour there.
  void wipeWindow() {
    SDL_GPUCommandBuffer* commands = SDL_AcquireGPUCommandBuffer(sharedGpuDevice());
    ASSERT_NE(commands, nullptr) << SDL_GetError();
    SDL_GPUTexture* swapchain = nullptr;
    if (!SDL_WaitAndAcquireGPUSwapchainTexture(commands, window_, &swapchain, nullptr, nullptr) ||
        swapchain == nullptr) {
      const std::string error = SDL_GetError();
      SDL_CancelGPUCommandBuffer(commands);
      FAIL() << "no swapchain image to wipe the window: " << error;
    }
    SDL_GPUColorTargetInfo target{};
    target.texture = swapchain;
    target.clear_color = SDL_FColor{0.0f, 1.0f, 0.0f, 1.0f};
    target.load_op = SDL_GPU_LOADOP_CLEAR;
    target.store_op = SDL_GPU_STOREOP_STORE;
    SDL_GPURenderPass* pass = SDL_BeginGPURenderPass(commands, &target, 1, nullptr);
    ASSERT_NE(pass, nullptr) << SDL_GetError();
    SDL_EndGPURenderPass(pass);
    ASSERT_TRUE(SDL_SubmitGPUCommandBuffer(commands)) << SDL_GetError();
    ASSERT_TRUE(readback_->waitFor(centreX(), centreY(), kWiped))
        << "the wiped window never showed green";
  }

  // Presents the frame over a wiped window and counts it when the window then shows `colour`
  // at its centre: a frame that really reached the window.
  void presentAndCount(const test::Rgba& colour) {
    wipeWindow();
    renderer_->present(frame_);
    if (readback_->waitFor(centreX(), centreY(), colour)) ++presented_;
  }

  int centreX() const { return windowPixels().x / 2; }
  int centreY() const { return windowPixels().y / 2; }
  SDL_Point windowPixels() const {
    SDL_Point size{};
    SDL_GetWindowSizeInPixels(window_, &size.x, &size.y);
    return size;
  }

  static constexpr test::Rgba kWiped{0, 255, 0, 255};
  std::unique_ptr<vastrel::test::WindowReadback> readback_;
  int presented_ = 0;  // frames seen in the window by presentAndCount

  SDL_Window* window_ = nullptr;
  // The renderer's inside, for what a test checks.
  RendererProbe probe() const { return RendererProbe(*renderer_); }

  std::unique_ptr<Renderer> renderer_;
  Rgba8 colours_[2] = {{0, 0, 0, 255}, {255, 0, 0, 255}};
  PaletteId palette_ = 0;
  std::vector<TileCell> cells_;
  Frame frame_;
};

TEST_F(PresentTest, AWindowPresentsFramesAndAnUnchangedFrameIsShownAgain) {
  if (!vastrel::test::WindowReadback::available(window_)) {
    SKIP_OR_FAIL_WITHOUT_HARDWARE("the window is not on X11, so what it shows cannot be read back");
  }
  readback_ = std::make_unique<vastrel::test::WindowReadback>(window_);
  constexpr test::Rgba kRed{255, 0, 0, 255};
  constexpr test::Rgba kBlue{0, 0, 255, 255};
  EXPECT_EQ(probe().pipelineCount(), 41u);
  EXPECT_TRUE(probe().hasBlitPipeline());
  EXPECT_EQ(probe().outputScale(), 3);
  presentAndCount(kRed);
  EXPECT_EQ(compiled(), 1u);
  EXPECT_EQ(probe().targetSize(), (IntSize{480, 432}));
  SDL_GPUTexture* first = probe().lastOutput();
  ASSERT_NE(first, nullptr);
  const test::TargetPixels pixels = test::readTarget(sharedGpuDevice(), first, 480, 432);
  EXPECT_EQ(pixels.at(479, 431), (test::Rgba{255, 0, 0, 255}));

  // An unchanged frame is not compiled again, but still reaches the window.
  presentAndCount(kRed);
  presentAndCount(kRed);
  EXPECT_EQ(compiled(), 1u);
  EXPECT_EQ(probe().lastOutput(), first);

  // New colours must be drawn, even though the frame is the same.
  colours_[1] = {0, 0, 255, 255};
  renderer_->updatePalette(palette_, colours_);
  presentAndCount(kBlue);
  EXPECT_EQ(compiled(), 2u);
  EXPECT_EQ(test::readTarget(sharedGpuDevice(), probe().lastOutput(), 480, 432).at(0, 0), kBlue);
  presentAndCount(kBlue);
  EXPECT_EQ(compiled(), 2u);

  // A larger window raises the output scale: new targets, a new compilation.
  ASSERT_TRUE(SDL_SetWindowSize(window_, 800, 600));
  SDL_SyncWindow(window_);
  const std::uint32_t creations = probe().stats().targetCreations;
  presentAndCount(kBlue);
  EXPECT_EQ(probe().outputScale(), 4);
  EXPECT_EQ(probe().targetSize(), (IntSize{640, 576}));
  EXPECT_EQ(probe().stats().targetCreations, creations + 1);
  EXPECT_EQ(compiled(), 3u);
  presentAndCount(kBlue);
  EXPECT_EQ(compiled(), 3u);

  EXPECT_EQ(presented_, 7) << "frames presented that never reached the window";
}

TEST_F(PresentTest, AGridHintedAsChangedIsCompiledEveryTurn) {
  auto& grid = std::get<TileGrid>(frame_.layers[0].content);
  grid.cellsChanged = 1;
  renderer_->present(frame_);
  renderer_->present(frame_);
  EXPECT_EQ(compiled(), 2u);
  grid.cellsChanged = 0;
  renderer_->present(frame_);
  cells_[0].tile = 3;  // left out of the hash while the hint is present
  renderer_->present(frame_);
  EXPECT_EQ(compiled(), 3u);
}

// A command buffer that holds the window's swapchain image cannot be
// cancelled: the frame goes to the GPU, then the turn fails.
TEST_F(PresentTest, AWindowPassThatCannotBeginFailsTheTurnOnceTheFrameIsSubmitted) {
  publishFrameTiming(FrameTiming{});
  int faults = 1;
  probe().setGpuCallFault([&faults](std::string_view failure) {
    if (failure != "SDL_BeginGPURenderPass (window) failed" || faults == 0) return false;
    --faults;
    return true;
  });
  try {
    renderer_->present(frame_);
    ADD_FAILURE() << "a frame that reached no window was presented";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "SDL_BeginGPURenderPass (window) failed: made to fail by a test");
  }
  EXPECT_EQ(faults, 0) << "the window pass was asked for";
  probe().setGpuCallFault({});
  ASSERT_NE(probe().lastOutput(), nullptr);
  EXPECT_EQ(test::readTarget(sharedGpuDevice(), probe().lastOutput(), 480, 432).at(0, 0),
            (test::Rgba{255, 0, 0, 255}))
      << "the frame itself was drawn";
  renderer_->present(frame_);
  EXPECT_EQ(compiled(), 1u) << "the next turn shows the same picture";
}

// Stands in for the pipelines' compilation once they are all made: every
// task succeeds at once but `failing`, which waits until `fail` and then
// throws `message`, as a pipeline the device refuses. Going away lets the
// task fail and waits for it, so no thread of the renderer's is left using
// this object.
class LatePipelineFailure {
 public:
  LatePipelineFailure(const RendererProbe& probe, std::size_t failing, std::string message)
      : probe_(probe) {
    probe_.replacePipelineBuilds(
        [this, failing, message](std::size_t task) {
          if (task != failing) return;
          std::unique_lock<std::mutex> held(lock_);
          released_.wait(held, [&] { return release_; });
          throw std::runtime_error(message);
        },
        2);
  }
  ~LatePipelineFailure() { fail(); }
  LatePipelineFailure(const LatePipelineFailure&) = delete;
  LatePipelineFailure& operator=(const LatePipelineFailure&) = delete;

  // Lets the task fail and waits until every task has run; whether the
  // compilation then reports a failure.
  bool fail() {
    {
      const std::lock_guard<std::mutex> held(lock_);
      release_ = true;
    }
    released_.notify_all();
    try {
      probe_.pipelineCount();
    } catch (const std::runtime_error&) {
      return true;
    }
    return false;
  }

 private:
  RendererProbe probe_;
  std::mutex lock_;
  std::condition_variable released_;
  bool release_ = false;
};

// The pipelines are compiled while frames go on, so one made before the blit
// pipeline can fail after the present step has fetched that: here it fails
// as the window's pass begins. The pass still ends before the frame goes to
// the GPU (SDL's debug mode, on for these tests, refuses a command buffer
// with a pass open), and the failure is reported by the next present.
TEST_F(PresentTest, APipelineThatFailsDuringAPresentLeavesNoPassOpen) {
  publishFrameTiming(FrameTiming{});
  // A frame of tiles never waits for the sprite pipeline.
  const std::size_t sprite = probe().pipelineTask(kSprite);
  ASSERT_LT(sprite, probe().blitPipelineTask());
  LatePipelineFailure pipeline(
      probe(), sprite, "SDL_CreateGPUGraphicsPipeline (sprite) failed: made to fail by a test");
  bool failedDuringPresent = false;
  probe().setGpuCallFault([&](std::string_view failure) {
    if (failure == "SDL_BeginGPURenderPass (window) failed" && !failedDuringPresent) {
      failedDuringPresent = pipeline.fail();
    }
    return false;
  });
  const test::IgnoredAssertions assertions;

  EXPECT_NO_THROW(renderer_->present(frame_));
  probe().setGpuCallFault({});
  EXPECT_TRUE(failedDuringPresent) << "the window's pass was not begun";
  EXPECT_EQ(assertions.count(), 0) << "SDL's debug mode refused what the present step submitted";
  try {
    renderer_->present(frame_);
    ADD_FAILURE() << "a present after a pipeline failed went on";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(),
                 "SDL_CreateGPUGraphicsPipeline (sprite) failed: made to fail by a test");
  }
}

// The blit pipeline failing while a frame is compiled fails the turn before
// the window's pass, and the frame is abandoned as one that failed to submit.
TEST_F(PresentTest, ABlitPipelineThatFailsWhileAFrameIsCompiledAbandonsTheFrame) {
  publishFrameTiming(FrameTiming{});
  LatePipelineFailure pipeline(
      probe(), probe().blitPipelineTask(),
      "SDL_CreateGPUGraphicsPipeline (blit) failed: made to fail by a test");
  probe().setRecordingFault([&] { pipeline.fail(); });
  try {
    renderer_->present(frame_);
    ADD_FAILURE() << "a frame was presented without its blit pipeline";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(),
                 "SDL_CreateGPUGraphicsPipeline (blit) failed: made to fail by a test");
  }
  probe().setRecordingFault({});
  EXPECT_EQ(compiled(), 1u) << "the frame was compiled";
  EXPECT_EQ(probe().lastOutput(), nullptr) << "the abandoned frame's picture is kept";
}

TEST_F(PresentTest, AFrameInMotionIsCompiledEveryTurnAndOnceMoreWhenItSettles) {
  std::vector<Sprite> sprites(1);
  sprites[0].key = "mover";
  sprites[0].width = 8;
  sprites[0].height = 8;
  sprites[0].palette = palette_;
  Layer layer;
  layer.key = "sprites";
  layer.z = 1;
  layer.content = SpriteSpan{sprites};
  frame_.layers.push_back(layer);
  publishFrameTiming({0.0f, true, 0.0f, 1});
  renderer_->present(frame_);
  sprites[0].x = 8;  // a step later: in motion until the next step
  publishFrameTiming({0.0f, true, 0.0f, 1});
  renderer_->present(frame_);
  publishFrameTiming({0.5f, false, 0.5f, 1});
  renderer_->present(frame_);
  EXPECT_EQ(compiled(), 3u);
  publishFrameTiming({0.0f, true, 0.0f, 1});  // arrived: settled
  renderer_->present(frame_);
  publishFrameTiming({0.5f, false, 0.5f, 1});
  renderer_->present(frame_);
  EXPECT_EQ(compiled(), 4u);
  publishFrameTiming(FrameTiming{});
}

TEST_F(PresentTest, WithoutSmoothMotionTheTargetsKeepTheLogicalSize) {
  EngineConfig config;
  config.identity = {"Vastrel", "VastrelRendererTests"};
  config.interpolate = false;
  config.assetDirectory = assetRoot();
  EngineConfig::setActive(config);
  Renderer still(sharedGpuDevice(), window_, IntSize{160, 144});
  config.interpolate = true;
  EngineConfig::setActive(config);
  EXPECT_FALSE(RendererProbe(still).smoothMotion());
  EXPECT_EQ(RendererProbe(still).outputScale(), 1);
  still.present(frame_);
  EXPECT_EQ(RendererProbe(still).targetSize(), (IntSize{160, 144}));
}

TEST_F(PresentTest, ACoverageMaskReadsTheSpriteFrameFromTheSheetCopies) {
  std::vector<std::uint8_t> indices(16 * 8, 7);  // sheet 1: two cells, index 7 masked
  for (int y = 2; y < 6; ++y) {
    for (int x = 10; x < 14; ++x) indices[static_cast<std::size_t>(y * 16 + x)] = 1;
  }
  const AtlasRef sheet = renderer_->uploadAtlas(indices, 16, 8, {8, 8}, 1, {}, 0, 1ull << 7, 0);
  Sprite sprite;
  sprite.sheet = sheet.sheet;
  sprite.tile = 1;
  sprite.width = 8;
  sprite.height = 8;
  const CoverageMask mask = spriteCoverageMask(sprite);
  ASSERT_EQ(mask.width, 8);
  EXPECT_EQ(mask.pixels[2 * 8 + 2], 1);
  EXPECT_EQ(mask.pixels[2 * 8 + 1], 0);
  EXPECT_EQ(mask.pixels[5 * 8 + 5], 1);
  EXPECT_EQ(mask.pixels[6 * 8 + 5], 0);

  sprite.x = 10;
  sprite.y = 20;
  const RegionShape shape = spriteSilhouette(sprite, 16, 1, 0);
  ASSERT_EQ(shape.points.size(), 4u);
  float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
  for (const Vec2& p : shape.points) {
    minX = std::min(minX, p.x);
    minY = std::min(minY, p.y);
    maxX = std::max(maxX, p.x);
    maxY = std::max(maxY, p.y);
  }
  EXPECT_EQ(minX, 12.0f);
  EXPECT_EQ(maxX, 16.0f);
  EXPECT_EQ(minY, 22.0f);
  EXPECT_EQ(maxY, 26.0f);

  renderer_.reset();
  EXPECT_THROW(spriteCoverageMask(sprite), std::logic_error);
}

}  // namespace
}  // namespace travune
