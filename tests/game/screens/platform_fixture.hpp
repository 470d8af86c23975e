#pragma once

// The real platform's window for screens tested on it, opened once per test
// suite, and on it the real renderer presenting the game's frames from the
// synthetic sheets. Without a display every test of the suite is skipped, or
// fails where the test script requires one, with the reason.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/asset_root.hpp"
#include "engine/engine_config.hpp"
#include "engine/render/gpu/presented_pixels.hpp"
#include "engine/render/gpu/renderer.hpp"
#include "engine/sdl_platform.hpp"
#include "game/views/frame_composition.hpp"
#include "game/views/game_textures.hpp"
#include "game/views/synthetic_sheets.hpp"
#include "game/views/texture_uploads.hpp"
#include "support/required_hardware.hpp"
#include "support/temp_directory.hpp"
#include "support/virtual_pad.hpp"

namespace vastrel::test {

// `Suite` is the test suite's own fixture, so each suite has a platform of
// its own; it may set its own public kWindowScale and kNoPlatform (the start
// of the reason a test cannot run).
template <typename Suite>
class PlatformSuite : public testing::Test {
 public:
  static constexpr int kWindowScale = 1;
  static constexpr char const* kNoPlatform = "no platform to present on: ";

 protected:
  static void SetUpTestSuite() {
    if (!displayAvailable()) {
      missing_ = kNoDisplayMessage;
      return;
    }
    travune::EngineConfig config;
    config.identity = {"Vastrel", "VastrelTests"};
    config.windowScale = Suite::kWindowScale;
    try {
      platform_ = std::make_unique<travune::SdlPlatform>(config);
    } catch (const std::runtime_error& error) {
      missing_ = std::string(Suite::kNoPlatform) + error.what();
    }
  }
  static void TearDownTestSuite() { platform_.reset(); }

  void SetUp() final {
    if (!platform_) {
      SKIP_OR_FAIL_WITHOUT_HARDWARE(missing_);
    }
    setUpOnPlatform();
  }
  void TearDown() final {
    if (platform_) tearDownOnPlatform();
  }

  // What a test needs beyond the platform; run only where there is one.
  virtual void setUpOnPlatform() {}
  virtual void tearDownOnPlatform() {}

  static travune::SdlPlatform& platform() { return *platform_; }

 private:
  inline static std::unique_ptr<travune::SdlPlatform> platform_;
  inline static std::string missing_;
};

// The renderer on the platform's window at the game's 160 x 144, its
// textures uploaded from synthetic sheets in a directory of the test's own,
// which is the asset root while the test runs.
template <typename Suite>
class PresentSuite : public PlatformSuite<Suite> {
 protected:
  void setUpOnPlatform() override {
    previousRoot_ = travune::assetRoot();
    writeSyntheticSheets(assets_.path());
    travune::setAssetRoot(assets_.path());
    renderer_ = std::make_unique<travune::Renderer>(
        this->platform().gpuDevice(), this->platform().window(), travune::IntSize{160, 144});
    uploads_ = std::make_unique<render::RendererTextureUploads>(*renderer_);
    textures_ = render::loadGameTextures(*uploads_);
  }

  void tearDownOnPlatform() override {
    uploads_.reset();
    renderer_.reset();
    travune::setAssetRoot(previousRoot_);
  }

  // Presents the frame of these sources and reads it back.
  travune::test::TargetPixels presentFrame(render::FrameSources const& sources) {
    render::presentGameFrame(*renderer_, composer_, sources);
    return travune::test::readPresented(*renderer_);
  }

  TempDirectory assets_;
  std::filesystem::path previousRoot_;
  std::unique_ptr<travune::Renderer> renderer_;
  std::unique_ptr<render::RendererTextureUploads> uploads_;
  render::GameTextures textures_;
  render::FrameComposer composer_;
};

}  // namespace vastrel::test
