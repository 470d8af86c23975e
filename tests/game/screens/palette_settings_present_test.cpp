// The palette settings screen presented by the real renderer on the
// platform's window, as the application composes and wires it: its swatch
// shows the chosen palette's exact colours, and the next palette's after a
// step right.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "engine/render/gpu/gpu_test_device.hpp"
#include "engine/render/gpu/presented_pixels.hpp"
#include "game/builtin_shade_ramps_table.hpp"
#include "game/custom_palette_wiring.hpp"
#include "game/dispatcher.hpp"
#include "game/screens/palette_settings_screen.hpp"
#include "game/views/frame_composition.hpp"
#include "game/views/texture_uploads.hpp"
#include "platform_fixture.hpp"

namespace vastrel::systems {
namespace {

namespace in = input;
using render::ShadeRamp;
using travune::test::Rgba;

// Every alpha byte is 0xFF, so the opaque colours expected from the swatch equal the stored bytes.
constexpr ShadeRamp kSlotRamp{{{{0x12, 0x34, 0x56, 0xFF},
                                {0x9A, 0x10, 0xC3, 0xFF},
                                {0x05, 0xE1, 0x77, 0xFF},
                                {0xF0, 0xF0, 0x0F, 0xFF}}},
                              1};

class PaletteScreenPresent : public test::PresentSuite<PaletteScreenPresent> {
 protected:
  // The screen is opened once here, so each test starts on the palette settings screen. Only the
  // first tick, with no keys, runs it.
  void setUpOnPlatform() override {
    PresentSuite::setUpOnPlatform();
    makeDefaultGameContext(*ctx_);
    SettingsWiring settingsWiring;
    settingsWiring.settings = &settings_;
    CustomPaletteWiring paletteWiring;
    paletteWiring.palettes = &palettes_;
    paletteWiring.applyRamp = [this](ShadeRamp const& ramp) {
      render::applyCustomRamp(*uploads_, textures_, ramp);
    };
    installPaletteSettingsScreen(dispatcher_, settingsWiring, paletteWiring);
    openPaletteSettings(*ctx_);
  }

  // Presents the frame of the current state and reads the swatch's four
  // squares back, each from its centre.
  std::array<Rgba, 4> presentedSwatch() {
    const render::FrameSources sources{
        settings_, rotations_, palettes_, controls_, *ctx_, textures_, travune::PadFamily::standard,
        0};
    const travune::test::TargetPixels pixels = presentFrame(sources);
    const std::uint32_t scale = pixels.width / 160;
    std::array<Rgba, 4> swatch{};
    for (std::uint32_t k = 0; k < 4; ++k) {
      // Every pixel of the square must hold the same colour.
      const Rgba centre = pixels.at((68 + 8 * k) * scale, 52 * scale);
      for (std::uint32_t y = 48 * scale; y < 56 * scale; ++y) {
        for (std::uint32_t x = (64 + 8 * k) * scale; x < (72 + 8 * k) * scale; ++x) {
          EXPECT_EQ(pixels.at(x, y), centre) << "square " << k << ", pixel " << x << ", " << y;
        }
      }
      swatch[k] = centre;
    }
    return swatch;
  }

  // Alpha is set to 255 because the presented swatch is compared as opaque.
  static std::array<Rgba, 4> opaqueColours(ShadeRamp const& ramp) {
    std::array<Rgba, 4> colours{};
    for (std::size_t k = 0; k < 4; ++k) {
      colours[k] = {ramp.colours[k][0], ramp.colours[k][1], ramp.colours[k][2], 255};
    }
    return colours;
  }

  Settings settings_;
  CustomPalettes palettes_;
  CustomRotations rotations_;
  Controls controls_;
  GameStateDispatcher dispatcher_;
  std::unique_ptr<GameContext> ctx_ = std::make_unique<GameContext>();
};

TEST_F(PaletteScreenPresent, TheSwatchShowsThePaletteThenTheNextAfterAStepRight) {
  settings_.paletteIndex = 23;
  dispatcher_.tick(*ctx_, 0);
  EXPECT_EQ(presentedSwatch(), opaqueColours(builtinShadeRamps[23]));
  // A step right moves from built-in palette 23 to 24, and the swatch follows on the next frame.
  dispatcher_.tick(*ctx_, in::kMenuRight);
  ASSERT_EQ(settings_.paletteIndex, 24);
  EXPECT_EQ(presentedSwatch(), opaqueColours(builtinShadeRamps[24]));
}

TEST_F(PaletteScreenPresent, AStepIntoACustomSlotShowsTheSlotsColours) {
  // Slot 5 is the only slot in use. A step right from built-in palette 79 turns the custom palette
  // on, and the swatch then shows that slot's colours.
  palettes_.slots[4] = {1, kSlotRamp};
  settings_.paletteIndex = 79;
  dispatcher_.tick(*ctx_, 0);
  EXPECT_EQ(presentedSwatch(), opaqueColours(builtinShadeRamps[79]));
  dispatcher_.tick(*ctx_, in::kMenuRight);
  ASSERT_EQ(settings_.customPalette, 1);
  EXPECT_EQ(presentedSwatch(), opaqueColours(kSlotRamp));
}

}  // namespace
}  // namespace vastrel::systems
