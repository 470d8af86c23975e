// The rotation editor presented by the real renderer on the platform's
// window, driven through its key handler on the headless game with the
// palette step wired to the renderer as the application wires it: each
// level's strip shows that level's exact colours, and holding Select shows
// the level box in the colours of the level under the cursor.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "engine/render/gpu/gpu_test_device.hpp"
#include "engine/render/gpu/presented_pixels.hpp"
#include "game/builtin_shade_ramps_table.hpp"
#include "game/views/frame_composition.hpp"
#include "game/views/texture_uploads.hpp"
#include "game/views/tile_refs.hpp"
#include "platform_fixture.hpp"
#include "rotation_editor_bench.hpp"

namespace vastrel::systems {
namespace {

namespace in = input;
using render::ShadeRamp;
using travune::test::Rgba;

// Ten ramps of colours the sheets never give; one colour of level 0 is
// clear.
RotationRamps vividRamps() {
  RotationRamps ramps;
  for (std::size_t i = 0; i < ramps.size(); ++i) {
    const auto n = static_cast<std::uint8_t>(i);
    ramps[i] = ShadeRamp{{{{static_cast<std::uint8_t>(0x10 + 9 * n), 0x21, 0x32, 0xFF},
                           {0x80, static_cast<std::uint8_t>(0x13 + 11 * n), 0x44, 0xFF},
                           {0xC5, 0x66, static_cast<std::uint8_t>(0x07 + 13 * n), 0xFF},
                           {static_cast<std::uint8_t>(0xF0 - 7 * n), 0xE1, 0x99, 0xFF}}},
                         0};
  }
  // A strip square does not use a colour's alpha.
  ramps[0].colours[2][3] = 0x00;
  return ramps;
}

Rgba opaque(std::array<std::uint8_t, 4> const& c) {
  return {c[0], c[1], c[2], 255};
}

class RotationEditorPresent : public test::PresentSuite<RotationEditorPresent> {
 protected:
  void setUpOnPlatform() override {
    PresentSuite::setUpOnPlatform();
    // The harness's palette step hands its ramp on to the renderer, as the
    // application's step does.
    bench_.game.afterFrameSteps = [this](GameContext&) {
      if (bench_.game.liveRamp != textures_.rotationRamp) {
        render::applyRotationRamp(*uploads_, textures_, bench_.game.liveRamp);
      }
    };
    bench_.settings().paletteIndex = 23;
    bench_.working() = vividRamps();
    bench_.open();
  }

  travune::test::TargetPixels present() {
    const render::FrameSources sources{bench_.settings(),
                                       bench_.rotations(),
                                       bench_.palettes,
                                       controls_,
                                       bench_.ctx(),
                                       textures_,
                                       travune::PadFamily::standard,
                                       0};
    return presentFrame(sources);
  }

  Controls controls_;
  test::RotationEditorBench bench_;
};

TEST_F(RotationEditorPresent, EachLevelsStripShowsItsExactColoursAlsoAfterAPick) {
  auto expectStrips = [&](travune::test::TargetPixels const& pixels, std::string const& when) {
    const std::uint32_t scale = pixels.width / 160;
    ASSERT_GE(scale, 1u);
    for (std::uint32_t level = 0; level < 10; ++level) {
      const std::uint32_t x0 = (level < 5 ? 0 : 80) + 16;
      const std::uint32_t y0 = 76 + 15 * (level % 5);
      for (std::uint32_t k = 0; k < 4; ++k) {
        const Rgba expected = opaque(bench_.working()[level].colours[k]);
        for (std::uint32_t y = y0 * scale; y < (y0 + 5) * scale; ++y) {
          for (std::uint32_t x = (x0 + 5 * k) * scale; x < (x0 + 5 * k + 5) * scale; ++x) {
            ASSERT_EQ(pixels.at(x, y), expected)
                << when << ": level " << level << " square " << k << ", pixel " << x << ", " << y;
          }
        }
      }
    }
  };
  bench_.step();
  expectStrips(present(), "opened");

  // Level 7 picks the palette after built-in 79's left neighbour.
  bench_.editor().row = 4;
  bench_.editor().level = 7;
  bench_.press(in::kConfirm);
  bench_.press(in::kMenuLeft);
  bench_.press(in::kMenuLeft);
  ASSERT_EQ(bench_.working()[7].colours, builtinShadeRamps[78].colours);
  expectStrips(present(), "after picking");
}

TEST_F(RotationEditorPresent, HoldingSelectShowsTheLevelBoxInTheColoursOfTheLevelUnderTheCursor) {
  bench_.editor().level = 4;
  bench_.step(in::kSelect);
  bench_.step(in::kSelect | in::kMenuUp);
  ASSERT_EQ(bench_.editor().level, 5);
  ASSERT_EQ(textures_.rotationRamp, bench_.working()[5]);
  const travune::test::TargetPixels pixels = present();
  const std::uint32_t scale = pixels.width / 160;
  ASSERT_GE(scale, 1u);

  // The level box's top-left corner (code 48) at column 6, row 0, and the
  // level's digit (code 5) at column 10, row 2, each through its shades.
  struct Cell {
    std::uint8_t code;
    std::uint32_t column;
    std::uint32_t row;
  };
  const std::array<Rgba, 4> colours{
      opaque(bench_.working()[5].colours[0]), opaque(bench_.working()[5].colours[1]),
      opaque(bench_.working()[5].colours[2]), opaque(bench_.working()[5].colours[3])};
  for (Cell const& cell : {Cell{48, 6, 0}, Cell{5, 10, 2}}) {
    const render::TileRef ref =
        render::bgTileRef(cell.code, render::kGameplayTileSet, textures_, kRotationPaletteId);
    const bool font = ref.sheet == textures_.fontSheet;
    test::SyntheticSheet const& sheet = font ? test::kFontSheet : test::kGameplaySheet;
    for (std::uint32_t y = 0; y < 8; ++y) {
      for (std::uint32_t x = 0; x < 8; ++x) {
        const std::uint8_t index = test::syntheticIndex(sheet, ref.tile, x, y);
        // A one-bit cell draws ink in the darkest colour on the lightest.
        const Rgba expected = font ? (index == 0 ? colours[0] : colours[3]) : colours[index];
        ASSERT_EQ(pixels.at((8 * cell.column + x) * scale, (8 * cell.row + y) * scale), expected)
            << "code " << int{cell.code} << ", pixel " << x << ", " << y;
      }
    }
  }

  // Releasing Select shows the editor again, in the settings' palette.
  bench_.step(0);
  EXPECT_EQ(bench_.editor().preview, 0);
  const travune::test::TargetPixels after = present();
  EXPECT_NE(after.at(48 * scale, 0), pixels.at(48 * scale, 0));
}

}  // namespace
}  // namespace vastrel::systems
