/*
 * Tests the window-free parts of the presenting path and the building of a `Renderer` on the
 * shared GPU device without a window. It checks the whole-number output scale, letterboxing and
 * its scissor. Concepts show that frame steps and testing hooks cannot be reached through
 * `Renderer` itself. `RendererProbe` reaches them instead, and `setGpuCallFault` makes the GPU
 * call whose description matches a given text fail. The fixture tests cover registration as the
 * single instance, rebuilding targets on a scale change, recovery from failed resizes and
 * construction, and clearing of the idle textures the sprite pass binds.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/gpu/present_geometry.hpp"
#include "engine/render/gpu/renderer.hpp"
#include "engine/render/gpu/renderer_probe.hpp"
#include "gpu_test_device.hpp"
#include "support/sdl_log_capture.hpp"

namespace travune {
namespace {

using test::sharedGpuDevice;

TEST(OutputScaleForWindow, TakesTheSmallerWholeRatioWithinOneToSixteen) {
  struct Case {
    std::int32_t width, height, expected;
  };
  // The scale is the smaller whole ratio, clamped to 1..16: 480 x 300 gives 3 and 2, so 2; 4000 x
  // 3000 gives 25 and 20, so 16; a zero or negative side gives 1.
  const Case cases[] = {
      {160, 144, 1},    {480, 432, 3}, {480, 300, 2}, {159, 1000, 1},
      {4000, 3000, 16}, {0, 144, 1},   {160, -1, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(outputScaleForWindow(c.width, c.height, 160, 144), c.expected)
        << c.width << " x " << c.height;
  }
  EXPECT_EQ(outputScaleForWindow(480, 432, 0, 144), 1);
}

TEST(LetterboxRect, CentresTheLargestWholeEnlargement) {
  struct Case {
    std::int32_t sw, sh, cw, ch;
    BlitRect rect;
    BlitRect scissor;
  };
  // 800 x 600 fits 160 x 144 at most 4 times, giving 640 x 576 centred at (80, 12); content larger
  // than the surface stays at size 1 with negative offsets, and the scissor clips it to the
  // surface; a zero size anywhere gives empty rectangles.
  const Case cases[] = {
      {800, 600, 160, 144, {80, 12, 640, 576}, {80, 12, 640, 576}},
      {100, 100, 160, 144, {-30, -22, 160, 144}, {0, 0, 100, 100}},
      {640, 576, 640, 576, {0, 0, 640, 576}, {0, 0, 640, 576}},  // one to one
      {700, 600, 640, 576, {30, 12, 640, 576}, {30, 12, 640, 576}},
      {0, 600, 160, 144, {}, {}},
      {800, 600, 0, 144, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sw << " x " << c.sh);
    const BlitRect rect = letterboxRect(c.sw, c.sh, c.cw, c.ch);
    EXPECT_EQ(rect, c.rect);
    EXPECT_EQ(letterboxScissor(rect, c.sw, c.sh), c.scissor);
  }
}

// Whether callers of the public interface can reach the steps of a frame
// and the stores' inside, which only the renderer and its probe may use.
template <class R>
concept ExposesFrameSteps = requires(R& r, SDL_GPUCommandBuffer* commands, const Frame& frame,
                                     FrameUploads& uploads) {
  r.renderFrame(commands, frame, uploads, FrameTiming{}, false);
}
|| requires(R& r, SDL_GPUCommandBuffer* commands, SDL_GPUCopyPass*& pass, FrameUploads& uploads) {
  r.flushStoreUploads(commands, pass, uploads);
}
|| requires(R& r) {
  r.resizeTargets(1);
}
|| requires(R& r) {
  r.rebuildPaletteStore();
}
|| requires(R& r) {
  r.rebuildAtlasStore();
}
|| requires(R& r) {
  r.ensureAtlasStore(0);
};
template <class R>
concept ExposesTestingHooks = requires(R& r) {
  r.setRecordingFaultForTesting({});
}
|| requires(R& r) {
  r.setPassTraceForTesting(true);
};

TEST(RendererInterface, KeepsTheStepsOfAFrameAndTheTestingHooksToItsProbe) {
  EXPECT_FALSE(ExposesFrameSteps<Renderer>);
  EXPECT_FALSE(ExposesTestingHooks<Renderer>);
}

class RendererTest : public testing::Test {
 protected:
  // REQUIRE_GPU runs first in every test of this fixture.
  void SetUp() override { REQUIRE_GPU(); }
};

TEST_F(RendererTest, WithoutAWindowBuildsFortyPipelinesAndNoBlit) {
  // Before any renderer exists, instance() throws.
  EXPECT_THROW(Renderer::instance(), std::logic_error);
  {
    Renderer renderer(sharedGpuDevice(), nullptr, {160, 144});
    const RendererProbe probe(renderer);
    EXPECT_EQ(&Renderer::instance(), &renderer);
    EXPECT_EQ(probe.pipelineCount(), 40u);
    EXPECT_FALSE(probe.hasBlitPipeline());
    EXPECT_FALSE(probe.metalDriver());
    EXPECT_EQ(probe.outputScale(), 1);
    EXPECT_EQ(probe.targetSize(), (IntSize{160, 144}));
    // The sprite effect store already exists right after construction.
    EXPECT_NE(probe.spriteFxStore(), nullptr);  // bound by the first sprite frame
  }
  try {
    Renderer::instance();
    FAIL() << "the destroyed renderer is still registered";
  } catch (const std::logic_error& error) {
    EXPECT_STREQ(error.what(), "Renderer::instance() called before a Renderer was constructed");
  }
}

TEST_F(RendererTest, TargetsAreRemadeOncePerScaleChange) {
  Renderer renderer(sharedGpuDevice(), nullptr, {160, 144});
  const RendererProbe probe(renderer);
  EXPECT_EQ(probe.stats().targetCreations, 1u);
  // A resize to the current scale creates nothing.
  probe.resizeTargets(1);
  EXPECT_EQ(probe.stats().targetCreations, 1u);
  probe.resizeTargets(3);
  probe.resizeTargets(3);
  // Two resizes to 3 count as one creation, since only a change of scale rebuilds the targets.
  EXPECT_EQ(probe.stats().targetCreations, 2u);
  EXPECT_EQ(probe.targetSize(), (IntSize{480, 432}));
  probe.resizeTargets(1);
  EXPECT_EQ(probe.stats().targetCreations, 3u);
  EXPECT_EQ(probe.targetSize(), (IntSize{160, 144}));
}

// A resize that fails part-way keeps the old scale, so the next call at the
// new one makes all four targets instead of finding some of them missing.
TEST_F(RendererTest, AResizeThatFailsPartWayIsMadeWholeByTheNextCall) {
  Renderer renderer(sharedGpuDevice(), nullptr, {16, 8});
  const RendererProbe probe(renderer);
  for (const char* const target : {"viewport", "post0", "post1", "layerScratch"}) {
    const std::string failure = std::string("SDL_CreateGPUTexture (") + target + ") failed";
    SCOPED_TRACE(failure);
    // Each round starts back at scale 1 so that the failing call is a real change of scale.
    probe.resizeTargets(1);
    const std::uint32_t creations = probe.stats().targetCreations;
    // Only the call whose description matches this target's text fails.
    probe.setGpuCallFault([&failure](std::string_view asked) { return asked == failure; });
    EXPECT_THROW(probe.resizeTargets(2), std::runtime_error);
    probe.setGpuCallFault({});
    probe.resizeTargets(2);
    // The failed attempt adds no creation; the next call at scale 2 rebuilds all four targets and
    // counts once.
    EXPECT_EQ(probe.stats().targetCreations, creations + 1);
    EXPECT_EQ(probe.targetSize(), (IntSize{32, 16}));
    // A picture whose chain goes through the blend pass draws into the
    // scratch target, the scene and a post target.
    const std::array<std::uint8_t, 4> white{255, 255, 255, 255};
    RasterImage image;
    image.pixels = white;
    image.width = 1;
    image.height = 1;
    image.fitWidth = 16;
    image.fitHeight = 8;
    Layer layer;
    layer.key = "picture";
    layer.content = image;
    // White multiplied over opaque black stays black, so the expected pixel is the same whatever
    // the picture.
    layer.blendMode = 3;  // multiplied over the cleared, opaque black scene
    Effect grey;
    grey.kind = EffectKind::saturation;
    // The saturation effect gives the layer a chain, which sends it through the blend pass.
    layer.effects.push_back(grey);
    Frame frame;
    frame.layers.push_back(layer);
    SDL_GPUCommandBuffer* commands = SDL_AcquireGPUCommandBuffer(sharedGpuDevice());
    ASSERT_NE(commands, nullptr) << SDL_GetError();
    FrameUploads uploads(sharedGpuDevice());
    // The probe runs one frame's steps directly into the caller's command buffer, which must be
    // submitted before the output is read.
    SDL_GPUTexture* output = probe.renderFrame(commands, frame, uploads, FrameTiming{}, false);
    ASSERT_TRUE(SDL_SubmitGPUCommandBuffer(commands)) << SDL_GetError();
    ASSERT_NE(output, nullptr);
    // Pixel (31, 15) is the last one of the 32 x 16 target, so it exists only if the targets were
    // made at full size.
    EXPECT_EQ(test::readTarget(sharedGpuDevice(), output, 32, 16).at(31, 15),
              (test::Rgba{0, 0, 0, 255}));
  }
}

TEST_F(RendererTest, AFailedConstructionIsNotLeftRegistered) {
  test::IgnoredAssertions assertions;
  try {
    // Targets of size 0 cannot be created, so construction throws at the viewport target.
    Renderer renderer(sharedGpuDevice(), nullptr, {0, 0});
    FAIL() << "targets of size 0 were created";
  } catch (const std::runtime_error& error) {
    EXPECT_THAT(error.what(), testing::StartsWith("SDL_CreateGPUTexture (viewport) failed: "));
  }
  // The failed renderer did not stay registered.
  EXPECT_THROW(Renderer::instance(), std::logic_error);
  // The device is still whole: a renderer can be built on it afterwards.
  Renderer renderer(sharedGpuDevice(), nullptr, {160, 144});
  const RendererProbe probe(renderer);
  EXPECT_EQ(probe.pipelineCount(), 40u);
}

TEST_F(RendererTest, PresentingWithoutAWindowCompilesAnEmptyFrameToOpaqueBlack) {
  Renderer renderer(sharedGpuDevice(), nullptr, {16, 8});
  const RendererProbe probe(renderer);
  // With no window, presenting still renders into the last output texture.
  renderer.present(Frame{});
  ASSERT_NE(probe.lastOutput(), nullptr);
  const test::TargetPixels pixels = test::readTarget(sharedGpuDevice(), probe.lastOutput(), 16, 8);
  for (const test::Rgba& pixel : pixels.pixels) {
    ASSERT_EQ(pixel, (test::Rgba{0, 0, 0, 255}));
  }
}

// One 8 x 8 sprite of a one-cell sheet, its sheet and palette uploaded.
std::vector<Sprite> oneSpriteScene(Renderer& renderer) {
  // All 64 indices are 1, the white palette entry.
  const std::vector<std::uint8_t> indices(64, 1);
  renderer.uploadAtlas(indices, 8, 8, {8, 8}, 1, {}, 0, 0, 0);
  const Rgba8 colours[2] = {{0, 0, 0, 255}, {255, 255, 255, 255}};
  renderer.uploadPalette(colours);
  std::vector<Sprite> sprites(1);
  sprites[0].key = "s";
  sprites[0].width = 8;
  sprites[0].height = 8;
  return sprites;
}

// A frame of one sprite layer over `sprites`, which must outlive it.
Frame spriteFrame(const std::vector<Sprite>& sprites) {
  Frame frame;
  Layer layer;
  layer.key = "sprites";
  // The span refers to sprites rather than holding its own copy.
  layer.content = SpriteSpan{sprites};
  frame.layers.push_back(layer);
  return frame;
}

TEST_F(RendererTest, TexturesEverySpritePassBindsStartCleared) {
  Renderer renderer(sharedGpuDevice(), nullptr, {16, 8});
  const RendererProbe probe(renderer);
  std::vector<Sprite> sprites = oneSpriteScene(renderer);
  const Frame frame = spriteFrame(sprites);
  renderer.present(frame);
  // One present with one sprite makes exactly one sprite draw.
  EXPECT_EQ(probe.stats().spriteDrawCalls, 1u);

  const auto allZero = [](const std::vector<std::uint8_t>& bytes) {
    for (const std::uint8_t byte : bytes) {
      if (byte != 0) return false;
    }
    return true;
  };
  ASSERT_NE(probe.idleEmissionAtlas(), nullptr);
  ASSERT_NE(probe.idleEmissionRects(), nullptr);
  // Every byte read back from the idle textures and the effect store must be zero.
  EXPECT_TRUE(
      allZero(test::downloadTexture(sharedGpuDevice(), probe.idleEmissionAtlas(), 1, 1, 8)));
  EXPECT_TRUE(
      allZero(test::downloadTexture(sharedGpuDevice(), probe.idleEmissionRects(), 2, 1, 16)));
  EXPECT_TRUE(allZero(test::downloadTexture(sharedGpuDevice(), probe.spriteFxStore(), 10, 1, 16)));
}

// An idle emission atlas is bound only once it is cleared: one whose clear
// cannot be recorded is not kept, and the sprite pass that needs it is left
// out, until a later frame can clear one.
TEST_F(RendererTest, AnIdleEmissionAtlasThatCannotBeClearedIsNeverBound) {
  Renderer renderer(sharedGpuDevice(), nullptr, {16, 8});
  const RendererProbe probe(renderer);
  std::vector<Sprite> sprites = oneSpriteScene(renderer);
  const Frame frame = spriteFrame(sprites);

  // Each of the three calls needed to clear the atlas fails in turn.
  for (const char* const call :
       {"SDL_AcquireGPUCommandBuffer", "SDL_BeginGPURenderPass", "SDL_SubmitGPUCommandBuffer"}) {
    const std::string failure = std::string(call) + " (idle emission atlas) failed";
    SCOPED_TRACE(failure);
    probe.setGpuCallFault([&failure](std::string_view asked) { return asked == failure; });
    vastrel::test::SdlLogCapture log;
    // Moving the sprite makes each present a new frame.
    sprites[0].x = (sprites[0].x + 1) % 8;  // a new frame each time
    renderer.present(frame);
    // The uncleared atlas is not kept, and the sprite pass that needs it draws nothing; the last
    // log line reports the failure.
    EXPECT_EQ(probe.idleEmissionAtlas(), nullptr);
    EXPECT_EQ(probe.stats().spriteDrawCalls, 0u);
    ASSERT_FALSE(log.entries().empty());
    EXPECT_EQ(log.entries().back().message,
              "travune: idle emission atlas allocation failed \u2014 region Blooms add no light");
  }
  probe.setGpuCallFault({});
  // Once faults are off, the next frame clears a fresh atlas, binds it and draws the sprite.
  sprites[0].x = 0;
  renderer.present(frame);
  EXPECT_EQ(probe.stats().spriteDrawCalls, 1u);
  ASSERT_NE(probe.idleEmissionAtlas(), nullptr);
  for (const std::uint8_t byte :
       test::downloadTexture(sharedGpuDevice(), probe.idleEmissionAtlas(), 1, 1, 8)) {
    ASSERT_EQ(byte, 0);
  }
}

}  // namespace
}  // namespace travune
