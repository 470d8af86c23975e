// The palette editor and the rotation screen presented by the real renderer
// on the platform's window, as the application composes and wires them: the
// editor's shade squares and the rotation screen's forty strip squares show
// their exact colours, whatever palette the rest of the screen is drawn in.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "engine/render/gpu/gpu_test_device.hpp"
#include "engine/render/gpu/presented_pixels.hpp"
#include "game/builtin_shade_ramps_table.hpp"
#include "game/custom_palette_wiring.hpp"
#include "game/dispatcher.hpp"
#include "game/rotation_presets_table.hpp"
#include "game/rotation_wiring.hpp"
#include "game/screens/palette_editor.hpp"
#include "game/screens/rotation_screen.hpp"
#include "game/views/frame_composition.hpp"
#include "game/views/texture_uploads.hpp"
#include "platform_fixture.hpp"

namespace vastrel::systems {
namespace {

namespace in = input;
using render::ShadeRamp;
using travune::test::Rgba;

constexpr ShadeRamp kWorking{{{{0x12, 0x34, 0x56, 0xFF},
                               {0x9A, 0x10, 0xC3, 0x00},
                               {0x05, 0xE1, 0x77, 0xFF},
                               {0xF0, 0xF0, 0x0F, 0xFF}}},
                             1};

Rgba opaque(std::array<std::uint8_t, 4> const& colour) {
  return {colour[0], colour[1], colour[2], 255};
}

class PaletteEditorPresent : public test::PresentSuite<PaletteEditorPresent> {
 protected:
  void setUpOnPlatform() override {
    PresentSuite::setUpOnPlatform();
    makeDefaultGameContext(*ctx_);
    SettingsWiring settingsWiring;
    settingsWiring.settings = &settings_;
    CustomPaletteWiring paletteWiring;
    paletteWiring.palettes = palettes_.get();
    paletteWiring.applyRamp = [this](ShadeRamp const& ramp) {
      render::applyCustomRamp(*uploads_, textures_, ramp);
    };
    RotationWiring rotationWiring;
    rotationWiring.rotations = rotations_.get();
    installPaletteEditor(dispatcher_, settingsWiring, paletteWiring);
    installRotationScreen(dispatcher_, settingsWiring, rotationWiring);
  }

  // Presents the frame of the current state and keeps its pixels.
  void present() {
    const render::FrameSources sources{settings_,
                                       *rotations_,
                                       *palettes_,
                                       controls_,
                                       *ctx_,
                                       textures_,
                                       travune::PadFamily::standard,
                                       0};
    pixels_ = presentFrame(sources);
    scale_ = pixels_.width / 160;
  }

  // The colour of a square of the frame, which must be one colour all over.
  Rgba square(std::uint32_t x, std::uint32_t y, std::uint32_t side, std::string const& what) {
    const Rgba centre = pixels_.at((x + side / 2) * scale_, (y + side / 2) * scale_);
    for (std::uint32_t py = y * scale_; py < (y + side) * scale_; ++py) {
      for (std::uint32_t px = x * scale_; px < (x + side) * scale_; ++px) {
        if (pixels_.at(px, py) != centre) {
          ADD_FAILURE() << what << ": pixel " << px << ", " << py << " differs";
          return centre;
        }
      }
    }
    return centre;
  }

  std::array<Rgba, 4> shadeSquares() {
    std::array<Rgba, 4> shades{};
    for (std::uint32_t i = 0; i < 4; ++i) {
      shades[i] = square(120, 72 + 16 * i, 16, "shade " + std::to_string(i));
    }
    return shades;
  }

  static std::array<Rgba, 4> opaqueColours(ShadeRamp const& ramp) {
    return {opaque(ramp.colours[0]), opaque(ramp.colours[1]), opaque(ramp.colours[2]),
            opaque(ramp.colours[3])};
  }

  // Every strip square against the colours level by level.
  void expectStrips(RotationRamps const& levels, const char* what) {
    for (std::uint32_t level = 0; level < 10; ++level) {
      for (std::uint32_t k = 0; k < 4; ++k) {
        const std::uint32_t x = 4 + 32 * (level % 5) + 6 * k;
        const std::uint32_t y = level < 5 ? 40 : 64;
        const std::string name =
            std::string(what) + ", level " + std::to_string(level) + " square " + std::to_string(k);
        EXPECT_EQ(square(x, y, 6, name), opaque(levels[level].colours[k])) << name;
      }
    }
  }

  travune::test::TargetPixels pixels_;
  std::uint32_t scale_ = 1;
  Settings settings_;
  std::unique_ptr<CustomPalettes> palettes_ = std::make_unique<CustomPalettes>();
  std::unique_ptr<CustomRotations> rotations_ = std::make_unique<CustomRotations>();
  Controls controls_;
  GameStateDispatcher dispatcher_;
  std::unique_ptr<GameContext> ctx_ = std::make_unique<GameContext>();
};

TEST_F(PaletteEditorPresent, TheShadeSquaresShowTheWorkingPaletteAndEachStep) {
  palettes_->working = kWorking;
  render::applyCustomRamp(*uploads_, textures_, kWorking);
  for (std::uint8_t custom : {0, 1}) {
    // The screen is in built-in palette 23 either way.
    settings_.paletteIndex = 23;
    settings_.customPalette = custom;
    openPaletteEditor(*ctx_, palettes_.get());
    dispatcher_.tick(*ctx_, 0);
    present();
    EXPECT_EQ(shadeSquares(), opaqueColours(kWorking)) << "custom palette " << int{custom};
  }

  // Shade 2's green up by a hundred: shown at once.
  ctx_->paletteEditor.row = 5;
  ctx_->paletteEditor.component = 1;
  dispatcher_.tick(*ctx_, in::kConfirm);
  dispatcher_.tick(*ctx_, 0);
  dispatcher_.tick(*ctx_, in::kMenuUp);
  ASSERT_EQ(palettes_->working.colours[1][1], 0x10 + 100);
  present();
  EXPECT_EQ(shadeSquares()[1], (Rgba{0x9A, 0x10 + 100, 0xC3, 255}));
}

TEST_F(PaletteEditorPresent, TheFortyStripSquaresShowEachLevelsColours) {
  settings_.paletteIndex = 23;
  openRotationScreen(*ctx_, kRotationChoiceRow);
  dispatcher_.tick(*ctx_, 0);

  settings_.rotation = 3;
  present();
  expectStrips(rotationPresetTables[2], "rainbow");

  // The custom rotation, reached by a step right into slot 2.
  RotationRamps custom;
  for (std::size_t level = 0; level < 10; ++level) {
    custom[level] = render::opaqueShadeRamp(0x0F0000u * level + 0x11, 0x300000u + 0x1100u * level,
                                            0x00F000u + level, 0x808080u + level, 0);
  }
  rotations_->slots[1] = {1, kBlankRotationName, custom};
  dispatcher_.tick(*ctx_, in::kMenuRight);
  ASSERT_EQ(settings_.rotation, 4);
  present();
  expectStrips(custom, "the custom rotation");

  // Off: the screen's own built-in palette on every level.
  settings_.rotation = 0;
  present();
  RotationRamps plain;
  plain.fill(builtinShadeRamps[23]);
  expectStrips(plain, "off, built-in 23");
}

}  // namespace
}  // namespace vastrel::systems
