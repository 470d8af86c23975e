/*
 * Tests the window helpers that need no display, chooseWindowScale and refreshPeriodForRate, and
 * then SdlPlatform against a real SDL window and GPU device. Tests that need a configuration of
 * their own open their own window in SdlPlatformConfigTest. The rest share one window that
 * SdlPlatformTest opens once per suite and returns to its opening state before every test. Where
 * no display or platform is available, tests go through SKIP_OR_FAIL_WITHOUT_HARDWARE with the
 * reason.
 */
#include "engine/sdl_platform.hpp"

#include <SDL3/SDL_events.h>
#include <SDL3/SDL_hints.h>
#include <SDL3/SDL_mouse.h>
#include <SDL3/SDL_timer.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "support/required_hardware.hpp"
#include "support/virtual_pad.hpp"
#include "support/window_manager_stand_in.hpp"

namespace travune {
namespace {

using vastrel::test::displayAvailable;
using vastrel::test::kNoDisplayMessage;

TEST(ChooseWindowScale, FitsTheUsableDisplayArea) {
  struct Case {
    std::int32_t scale;
    std::optional<IntSize> usable;
    std::int32_t expected;
  };
  const Case cases[] = {
      {4, IntSize{1280, 720}, 4},  // fit min(8, 5) = 5
      {8, IntSize{1280, 720}, 5},  // 800 x 720
      {4, IntSize{319, 1000}, 1},  // not even twice the width
      {4, IntSize{1000, 287}, 1},  // not even twice the height
      {4, IntSize{320, 288}, 2},   // exactly twice
      {4, std::nullopt, 4},        // no display information
      {0, std::nullopt, 1},        // scales below 1 count as 1
      {-3, std::nullopt, 1},      {-3, IntSize{1280, 720}, 1},
      {4, IntSize{0, 720}, 4},  // unusable bounds count as none
      {6, IntSize{-1, -1}, 6},
  };
  // The base picture is 160 x 144, and a requested scale below 1 becomes 1. With usable bounds
  // whose sides are both positive, the scale drops to the smaller of floor(width / 160) and
  // floor(height / 144). For 1280 x 720 that is min(8, 5) = 5, so 4 stays and 8 becomes 5.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "scale " << c.scale);
    EXPECT_EQ(chooseWindowScale(c.scale, {160, 144}, c.usable), c.expected);
  }
  // A base width of 0 leaves the requested scale as it is.
  EXPECT_EQ(chooseWindowScale(3, {0, 144}, IntSize{1280, 720}), 3);
}

TEST(RefreshPeriodForRate, RoundsToWholeNanosecondsWithA60HzFallback) {
  // Period = round(1e9 / rate) ns: 1e9 / 60 = 16666666.7 rounds up to 16666667, and 1e9 / 144 =
  // 6944444.4 rounds down; a rate of zero or below falls back to the 60 Hz period.
  EXPECT_EQ(refreshPeriodForRate(60.0f), 16666667);
  EXPECT_EQ(refreshPeriodForRate(144.0f), 6944444);
  EXPECT_EQ(refreshPeriodForRate(59.94f), 16683350);
  EXPECT_EQ(refreshPeriodForRate(0.0f), 16666667);
  EXPECT_EQ(refreshPeriodForRate(-30.0f), 16666667);
}

EngineConfig testConfig(std::int32_t scale) {
  EngineConfig config;
  config.identity = {"Vastrel", "VastrelTests"};
  config.title = "Platform test";
  config.windowScale = scale;
  return config;
}

// Platforms with their own configuration; each opens its own window.
class SdlPlatformConfigTest : public testing::Test {
 protected:
  // Each test here builds its own platform, so only the display check is shared.
  void SetUp() override {
    if (!displayAvailable()) {
      SKIP_OR_FAIL_WITHOUT_HARDWARE(kNoDisplayMessage);
    }
  }
};

TEST_F(SdlPlatformConfigTest, OpensTheWindowAtTheFittingScaleOnTheGpuDevice) {
  SdlPlatform platform(testConfig(10));
  ASSERT_NE(platform.window(), nullptr);
  ASSERT_NE(platform.gpuDevice(), nullptr);
  // The Xvfb screen of the test scripts, 1920 x 1080, fits scale 7 at most.
  if (platform.displayUsableSize() != IntSize{1920, 1080}) {
    SKIP_OR_FAIL_WITHOUT_HARDWARE(
        "the display is not the 1920 x 1080 Xvfb screen of the test scripts");
  }
  // 1920 / 160 = 12 and 1080 / 144 = 7.5, so the requested 10 drops to 7: 7 x 160 = 1120 and 7 x
  // 144 = 1008.
  EXPECT_EQ(platform.windowSize(), (IntSize{1120, 1008}));
  EXPECT_EQ(platform.windowPixelSize(), (IntSize{1120, 1008}));
  EXPECT_FALSE(platform.fullscreen());
  EXPECT_EQ(SDL_GetWindowFlags(platform.window()) & SDL_WINDOW_FULLSCREEN, 0u);
  EXPECT_FALSE(platform.borderless());
  EXPECT_TRUE(platform.cursorVisible());
  EXPECT_TRUE(SDL_CursorVisible());
  EXPECT_FALSE(platform.relativeMouseMode());
  EXPECT_STREQ(SDL_GetWindowTitle(platform.window()), "Platform test");
}

// Whether SDL itself takes the window to be fullscreen.
bool sdlFullscreen(SdlPlatform& platform) {
  // Events are pumped first, so that the flags take in what the window manager has answered since
  // the last call.
  platform.pumpEvents();
  return (SDL_GetWindowFlags(platform.window()) & SDL_WINDOW_FULLSCREEN) != 0;
}

TEST_F(SdlPlatformConfigTest, StartsBorderlessAndFullscreenWhenConfigured) {
  vastrel::test::WindowManagerStandIn windowManager;
  EngineConfig config = testConfig(2);
  config.borderless = true;
  config.startFullscreen = true;
  SdlPlatform platform(config);
  EXPECT_TRUE(platform.borderless());
  EXPECT_TRUE(platform.fullscreen());
  EXPECT_NE(SDL_GetWindowFlags(platform.window()) & SDL_WINDOW_BORDERLESS, 0u);
  EXPECT_TRUE(windowManager.serveUntil([&] { return sdlFullscreen(platform); }))
      << "SDL never made the window fullscreen";
}

TEST(SdlPlatformFailure, NamesTheSdlCallThatFailed) {
  struct DriverHint {
    // The hint names a driver that does not exist, so SDL_Init fails; the destructor resets the
    // hint even if the test fails, so later platforms in this process get the usual driver.
    DriverHint() { SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "no-such-video-driver"); }
    ~DriverHint() { SDL_ResetHint(SDL_HINT_VIDEO_DRIVER); }
  } hint;
  try {
    SdlPlatform platform(testConfig(2));
    FAIL() << "a platform opened without a video driver";
  } catch (const std::runtime_error& error) {
    // The message names the failing call first, then SDL's error text.
    EXPECT_THAT(error.what(), testing::StartsWith("SDL_Init failed: "));
  }
}

// One 640 x 576 window (scale 4) serves the rest: opening a window on the GPU device takes most
// of a second on the software driver. Each test starts from the window's opening state.
class SdlPlatformTest : public testing::Test {
 protected:
  // Opens the shared window once per suite; a failure is kept in missing_ instead of failing here,
  // and every test's SetUp reports it.
  static void SetUpTestSuite() {
    if (!displayAvailable()) {
      missing_ = kNoDisplayMessage;
      return;
    }
    try {
      platform_ = std::make_unique<SdlPlatform>(testConfig(4));
    } catch (const std::runtime_error& error) {
      missing_ = std::string("no platform: ") + error.what();
    }
  }
  // Destroys the shared platform when the suite ends rather than at static destruction.
  static void TearDownTestSuite() { platform_.reset(); }

  void SetUp() override {
    if (!platform_) {
      SKIP_OR_FAIL_WITHOUT_HARDWARE(missing_);
    }
    // Fullscreen is left before the size is set back to 640 x 576, and SDL_SyncWindow waits for
    // those changes; the pump and clear then drop any quit request an earlier test left.
    platform().setFullscreen(false);
    platform().setWindowSize(640, 576);
    SDL_SyncWindow(platform().window());
    platform().drag().setDragRegions({});
    platform().pumpEvents();
    platform().clearQuitRequest();
  }

  static SdlPlatform& platform() { return *platform_; }

  static std::unique_ptr<SdlPlatform> platform_;
  static std::string missing_;  // why there is no platform
};

std::unique_ptr<SdlPlatform> SdlPlatformTest::platform_;
std::string SdlPlatformTest::missing_;

TEST_F(SdlPlatformTest, ClaimedWindowPresentsSwapchainFrames) {
  SdlPlatform& platform = this->platform();
  EXPECT_EQ(platform.windowSize(), (IntSize{640, 576}));
  EXPECT_NE(SDL_GetGPUSwapchainTextureFormat(platform.gpuDevice(), platform.window()),
            SDL_GPU_TEXTUREFORMAT_INVALID);
  // Two frames are drawn; the swapchain texture may be null when SDL has none to give, and the
  // command buffer is submitted either way.
  for (int frame = 0; frame < 2; ++frame) {
    SDL_GPUCommandBuffer* commands = SDL_AcquireGPUCommandBuffer(platform.gpuDevice());
    ASSERT_NE(commands, nullptr) << SDL_GetError();
    SDL_GPUTexture* target = nullptr;
    ASSERT_TRUE(SDL_WaitAndAcquireGPUSwapchainTexture(commands, platform.window(), &target, nullptr,
                                                      nullptr))
        << SDL_GetError();
    if (target != nullptr) {
      SDL_GPUColorTargetInfo colour{};
      colour.texture = target;
      colour.clear_color = {0.1f, 0.2f, 0.3f, 1.0f};
      colour.load_op = SDL_GPU_LOADOP_CLEAR;
      colour.store_op = SDL_GPU_STOREOP_STORE;
      SDL_EndGPURenderPass(SDL_BeginGPURenderPass(commands, &colour, 1, nullptr));
    }
    ASSERT_TRUE(SDL_SubmitGPUCommandBuffer(commands)) << SDL_GetError();
  }
}

TEST_F(SdlPlatformTest, WindowOperationsKeepTheirFlags) {
  SdlPlatform& platform = this->platform();
  EXPECT_TRUE(platform.setBorderless(true));
  EXPECT_TRUE(platform.borderless());
  EXPECT_NE(SDL_GetWindowFlags(platform.window()) & SDL_WINDOW_BORDERLESS, 0u);
  EXPECT_TRUE(platform.setBorderless(false));
  EXPECT_FALSE(platform.borderless());
  EXPECT_TRUE(platform.setCursorVisible(false));
  EXPECT_FALSE(platform.cursorVisible());
  EXPECT_FALSE(SDL_CursorVisible());
  EXPECT_TRUE(platform.setCursorVisible(true));
  EXPECT_TRUE(platform.cursorVisible());
  EXPECT_TRUE(SDL_CursorVisible());
  vastrel::test::WindowManagerStandIn windowManager;
  EXPECT_TRUE(platform.setFullscreen(true));
  EXPECT_TRUE(platform.fullscreen());
  EXPECT_TRUE(windowManager.serveUntil([&] { return sdlFullscreen(platform); }))
      << "SDL never made the window fullscreen";
  EXPECT_TRUE(platform.setFullscreen(false));
  EXPECT_FALSE(platform.fullscreen());
  EXPECT_TRUE(windowManager.serveUntil([&] { return !sdlFullscreen(platform); }))
      << "SDL never left fullscreen";
  EXPECT_GT(platform.refreshPeriodNs(), 0);
  const std::int64_t before = platform.nowNs();
  // A negative sleep returns without harm; the clock must still show at least the 1 ms of the
  // first sleep.
  platform.sleepNs(1'000'000);
  platform.sleepNs(-5);
  EXPECT_GE(platform.nowNs() - before, 1'000'000);
}

TEST_F(SdlPlatformTest, DragControllerResizesTheRealWindow) {
  SdlPlatform& platform = this->platform();
  // 480 x 432 is the picture at scale 3, which the drag controller pushes to the real window.
  platform.drag().setWindowSize(480, 432);
  SDL_SyncWindow(platform.window());
  EXPECT_EQ(platform.windowSize(), (IntSize{480, 432}));
  // The same size again is not pushed: a size set behind the controller's back stays.
  platform.setWindowSize(640, 576);
  SDL_SyncWindow(platform.window());
  platform.drag().setWindowSize(480, 432);
  SDL_SyncWindow(platform.window());
  EXPECT_EQ(platform.windowSize(), (IntSize{640, 576}));
}

TEST_F(SdlPlatformTest, HitTestAnswersDraggableOverDragRegionsOfThePicture) {
  SdlPlatform& platform = this->platform();  // 640 x 576: scale 4, no bars
  // At 640 x 576, window pixels map to picture pixels by dividing by 4, with no bars.
  ASSERT_EQ(platform.windowPixelSize(), (IntSize{640, 576}));
  const SDL_Point topLeft{2, 2};
  const SDL_Point middle{320, 288};
  EXPECT_EQ(windowHitTest(platform.window(), &topLeft, &platform), SDL_HITTEST_NORMAL);

  Region titleBar;
  titleBar.shape.points = {{0, 0}, {160, 0}, {160, 16}, {0, 16}};
  platform.drag().setDragRegions({titleBar});
  // (2, 2) maps to picture (0, 0), inside the 160 x 16 title bar; (320, 288) maps to (80, 72),
  // below it.
  EXPECT_EQ(windowHitTest(platform.window(), &topLeft, &platform), SDL_HITTEST_DRAGGABLE);
  EXPECT_EQ(windowHitTest(platform.window(), &middle, &platform), SDL_HITTEST_NORMAL);

  // A Region with no points covers the whole picture, yet a point left of the window is still not
  // draggable.
  platform.drag().setDragRegions({Region{}});
  EXPECT_EQ(windowHitTest(platform.window(), &middle, &platform), SDL_HITTEST_DRAGGABLE);
  const SDL_Point outside{-3, 10};
  EXPECT_EQ(windowHitTest(platform.window(), &outside, &platform), SDL_HITTEST_NORMAL);
}

TEST_F(SdlPlatformTest, QuitEventsRaiseTheQuitRequestUntilCleared) {
  SdlPlatform& platform = this->platform();
  platform.pumpEvents();
  EXPECT_FALSE(platform.quitRequested());
  SDL_Event quit{};
  quit.type = SDL_EVENT_QUIT;
  ASSERT_TRUE(SDL_PushEvent(&quit));
  // The quit flag is latched: a later pump with no quit event keeps it until clearQuitRequest.
  platform.pumpEvents();
  EXPECT_TRUE(platform.quitRequested());
  platform.pumpEvents();
  EXPECT_TRUE(platform.quitRequested());
  platform.clearQuitRequest();
  EXPECT_FALSE(platform.quitRequested());
}

TEST_F(SdlPlatformTest, PointerFollowsTheMouseOverThePicture) {
  SdlPlatform& platform = this->platform();
  SDL_RaiseWindow(platform.window());
  SDL_SyncWindow(platform.window());
  SDL_WarpMouseInWindow(platform.window(), 322.0f, 90.0f);
  // The X server moves the pointer asynchronously: poll until the pointer
  // arrives, giving up only after a time that a hang alone reaches.
  DeviceState devices;
  const std::uint64_t giveUp = SDL_GetTicks() + 30'000;
  while (SDL_GetTicks() < giveUp) {
    platform.pumpEvents();
    devices = platform.input().players[0].devices;
    // Warping to (322, 90) and dividing by the scale of 4 gives 80.5 and 22.5, which the platform
    // reports as 80 and 22.
    if (devices.pointerX == 80 && devices.pointerY == 22) {
      break;
    }
    SDL_Delay(1);
  }
  EXPECT_EQ(devices.pointerX, 80);
  EXPECT_EQ(devices.pointerY, 22);
  EXPECT_TRUE(devices.pointerInside);
  // Only player 0 follows the mouse; player 1's pointer stays at 0.
  EXPECT_EQ(platform.input().players[1].devices.pointerX, 0);
}

}  // namespace
}  // namespace travune
