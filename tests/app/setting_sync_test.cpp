/*
 * Tests PlatformSettingSync and applyDisplaySettings against a fake platform that records every
 * fullscreen and window-size push. The sync forwards a value only when it differs from the last
 * one it forwarded. applyDisplaySettings sets fullscreen each time, but sizes the window only when
 * the window is not fullscreen.
 */
#include "app/setting_sync.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/fake_platform.hpp"

namespace vastrel {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using travune::IntSize;

TEST(PlatformSettingSync, PassesEachValueOnlyWhenItDiffersFromTheLastOnePassed) {
  test::FakePlatform platform;
  PlatformSettingSync sync(platform);

  sync.setFullscreen(false);  // the first always goes, whatever the window shows
  sync.setFullscreen(false);
  sync.setFullscreen(true);
  sync.setFullscreen(true);
  sync.setFullscreen(false);
  EXPECT_THAT(platform.fullscreenPushes, ElementsAre(false, true, false));

  sync.setWindowSize(640, 576);
  sync.setWindowSize(640, 576);
  // Going back to 640x576 after 480x432 is a change again, so it is pushed a second time.
  sync.setWindowSize(480, 432);
  sync.setWindowSize(640, 576);
  EXPECT_THAT(platform.windowSizePushes,
              ElementsAre(IntSize{640, 576}, IntSize{480, 432}, IntSize{640, 576}));
}

TEST(PlatformSettingSync, DisplaySettingsSizeTheWindowOnlyWhenWindowed) {
  test::FakePlatform platform;
  PlatformSettingSync sync(platform);
  Settings settings;
  // Scale 2 gives 320x288 and scale 8 gives 1280x1152, so each scale step adds 160x144.
  settings.windowScale = 2;

  applyDisplaySettings(sync, settings);
  EXPECT_THAT(platform.fullscreenPushes, ElementsAre(false));
  EXPECT_THAT(platform.windowSizePushes, ElementsAre(IntSize{320, 288}));

  settings.fullscreen = 1;
  settings.windowScale = 8;
  applyDisplaySettings(sync, settings);
  EXPECT_THAT(platform.fullscreenPushes, ElementsAre(false, true));
  EXPECT_THAT(platform.windowSizePushes, ElementsAre(IntSize{320, 288}))
      << "a fullscreen window is not resized";

  settings.fullscreen = 0;
  applyDisplaySettings(sync, settings);
  // The scale-8 size, held back while fullscreen, is pushed as soon as the window is windowed
  // again.
  EXPECT_THAT(platform.windowSizePushes, ElementsAre(IntSize{320, 288}, IntSize{1280, 1152}));
}

}  // namespace
}  // namespace vastrel
