/*
 * Drives the real GPU renderer through the game's view code and checks the presented pixels
 * against the synthetic sheets written into a temporary asset root. The ViewsPresent fixture opens
 * a 160 x 144 window and builds a renderer and texture uploads over it. It also prepares a
 * title-screen GameContext. Each test loads the game textures through the uploads, builds or
 * presents a frame, and reads the picture back with readPresented. Expected colours come from
 * syntheticIndex, which gives a sheet's palette index at a pixel, mapped through the grey shades
 * or a custom ramp.
 */
#include <SDL3/SDL_video.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/asset_root.hpp"
#include "engine/render/gpu/gpu_test_device.hpp"
#include "engine/render/gpu/renderer.hpp"
#include "engine/render/gpu/presented_pixels.hpp"
#include "engine/render/gpu/renderer_probe.hpp"
#include "game/views/colour_swatches.hpp"
#include "game/views/frame_composition.hpp"
#include "game/views/frame_primitives.hpp"
#include "game/views/game_textures.hpp"
#include "game/views/gameplay_overlays.hpp"
#include "game/views/text_layout.hpp"
#include "game/views/texture_uploads.hpp"
#include "game/views/tile_refs.hpp"
#include "support/game_harness.hpp"
#include "support/temp_directory.hpp"
#include "synthetic_sheets.hpp"

namespace vastrel::render {
namespace {

using travune::test::Rgba;
using travune::test::sharedGpuDevice;

// Palette indices 0 to 3 as grey from darkest to lightest; tiles shown through the grey set are
// expected in exactly these colours.
constexpr std::array<Rgba, 4> kGrey{
    {{0, 0, 0, 255}, {85, 85, 85, 255}, {170, 170, 170, 255}, {255, 255, 255, 255}}};

// Four distinct orange colours, used to see a recolouring reach pixels of a frame that was already
// built.
constexpr ShadeRamp kOrangeRamp{{{{0x20, 0x10, 0x00, 0xFF},
                                  {0x80, 0x40, 0x00, 0xFF},
                                  {0xC0, 0x60, 0x20, 0xFF},
                                  {0xFF, 0xE0, 0xC0, 0xFF}}},
                                0};

// a + (b - a) x amount, channel by channel, as a region mixes its effect in.
Rgba mixed(Rgba const& a, Rgba const& b, double amount) {
  Rgba r{};
  for (std::size_t i = 0; i < 4; ++i) {
    // lround rounds halves away from zero; a channel of 170 mixed toward 32 at 0.4 gives 114.8,
    // stored as 115.
    r[i] = static_cast<int>(std::lround(a[i] + (b[i] - a[i]) * amount));
  }
  return r;
}

// True only when every channel, alpha included, is within tolerance; the ghost test passes 1 to
// absorb rounding in the blend.
bool near(Rgba const& a, Rgba const& b, int tolerance) {
  for (std::size_t i = 0; i < 4; ++i) {
    if (std::abs(a[i] - b[i]) > tolerance) return false;
  }
  return true;
}

// Unpacks the ramp's colours in palette index order, so an expected picture can index them the
// same way it indexes kGrey.
std::array<Rgba, 4> coloursOf(ShadeRamp const& ramp) {
  std::array<Rgba, 4> colours{};
  for (std::size_t i = 0; i < 4; ++i) {
    colours[i] = {ramp.colours[i][0], ramp.colours[i][1], ramp.colours[i][2], ramp.colours[i][3]};
  }
  return colours;
}

// The real renderer in a window over synthetic sheets, and the records of a
// title screen.
class ViewsPresent : public testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_GPU();
    // The old root is kept so TearDown can restore it; the switch to the temporary sheets must
    // come before any texture loads.
    previousRoot_ = travune::assetRoot();
    test::writeSyntheticSheets(assets_.path());
    travune::setAssetRoot(assets_.path());
    // The window matches the renderer's 160 x 144 size, which the first test relies on when it
    // asserts an output scale of 1.
    window_ = SDL_CreateWindow("Views test", 160, 144, 0);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    ASSERT_TRUE(SDL_ClaimWindowForGPUDevice(sharedGpuDevice(), window_)) << SDL_GetError();
    SDL_SyncWindow(window_);
    renderer_ =
        std::make_unique<travune::Renderer>(sharedGpuDevice(), window_, travune::IntSize{160, 144});
    // uploads_ is built over *renderer_, so TearDown resets it before the renderer.
    uploads_ = std::make_unique<RendererTextureUploads>(*renderer_);

    ctx_->state = states::kTitleMenu;
    ctx_->tileSet = kTitleTileSet;
    // Every cell starts blank. The placed cells are read back at pixel (column * 8, row * 8), so
    // (19, 17) lands at (152, 136), the last cell of the 20 x 18 grid.
    ctx_->tileMaps[0].fill(kBlankTile);
    place(0, 0, 39);     // title cell 0
    place(1, 2, 157);    // title cell 118, the sheet's last
    place(3, 4, 10);     // font cell 10
    place(19, 17, 100);  // title cell 61
    place(6, 6, 200);    // past the title tiles: the blank cell
    // The entry stores the sprite's y plus 16 and x plus 8, which gives the (40, 64) the first
    // test reads; code 88 shows title cell 49.
    ctx_->oamEntries[0] = {16 + 64, 8 + 40, 88, 0, 0, 0, 0};  // title cell 49 at (40, 64)
  }

  void TearDown() override {
    uploads_.reset();
    renderer_.reset();
    // window_ stays null if SDL_CreateWindow failed and SetUp stopped at its assertion, so there
    // is nothing to release.
    if (window_ != nullptr) {
      SDL_ReleaseWindowFromGPUDevice(sharedGpuDevice(), window_);
      SDL_DestroyWindow(window_);
    }
    travune::setAssetRoot(previousRoot_);
  }

  void place(std::size_t column, std::size_t row, std::uint8_t code) {
    ctx_->tileMaps[0][tileIndex(row, column)] = code;
  }

  // Built fresh on each call from the fixture's current members, so a change a test makes to
  // settings_ or ctx_ shows in the next frame it composes.
  FrameSources sources(GameTextures const& textures) const {
    return {
        settings_, rotations_, palettes_, controls_, *ctx_, textures, travune::PadFamily::standard,
        0};
  }

  travune::test::TargetPixels picture() const {
    return travune::test::readPresented(*renderer_);
  }

  // Compares the 8 x 8 cell at (column, row) of the picture with a tile of a
  // synthetic sheet drawn through `colours` (palette index to colour).
  static void expectTile(travune::test::TargetPixels const& pixels, std::uint32_t left,
                         std::uint32_t top, test::SyntheticSheet const& sheet, std::uint16_t tile,
                         std::array<Rgba, 4> const& colours, std::string const& what) {
    // ASSERT_EQ returns only from this helper, so a test goes on to its next check after the first
    // wrong pixel of a tile.
    for (std::uint32_t y = 0; y < 8; ++y) {
      for (std::uint32_t x = 0; x < 8; ++x) {
        const Rgba& expected = colours[test::syntheticIndex(sheet, tile, x, y)];
        ASSERT_EQ(pixels.at(left + x, top + y), expected)
            << what << ": pixel " << x << ", " << y << " should be "
            << travune::test::describe(expected);
      }
    }
  }

  test::TempDirectory assets_;
  std::filesystem::path previousRoot_;
  SDL_Window* window_ = nullptr;
  // The renderer's inside, for what a test checks.
  travune::RendererProbe probe() const { return travune::RendererProbe(*renderer_); }

  std::unique_ptr<travune::Renderer> renderer_;
  std::unique_ptr<RendererTextureUploads> uploads_;
  Settings settings_;
  CustomRotations rotations_;
  CustomPalettes palettes_;
  Controls controls_;
  std::unique_ptr<systems::GameContext> ctx_ = std::make_unique<systems::GameContext>();
};

TEST_F(ViewsPresent, ATitleScreenShowsItsTilesAndSpritesWhereTheGameDrewThem) {
  const GameTextures textures = loadGameTextures(*uploads_);
  // The five sheets are font, title, gameplay, sprite and glyph; the sprite sheet is expected 104
  // pixels high.
  ASSERT_EQ(probe().atlasSheets().size(), 5u);
  EXPECT_EQ(probe().atlasSheets()[textures.spriteSheet].height, 104);
  FrameComposer composer;
  presentGameFrame(*renderer_, composer, sources(textures));
  // Scale 1 means one picture pixel per game pixel, which every coordinate below assumes.
  ASSERT_EQ(probe().outputScale(), 1);
  const travune::test::TargetPixels pixels = picture();

  // Tile layers draw 1-bit cells ink on paper and 2-bit cells in all four shades.
  const std::array<Rgba, 4> fontColours{kGrey[0], kGrey[3], kGrey[3], kGrey[3]};
  // Title codes draw cell code - 39 (39 to 0, 100 to 61, 157 to 118), and font codes draw the same
  // font cell. Code 200 lies past the title cells and shows blank cell 8, as does the untouched
  // cell at (80, 0).
  expectTile(pixels, 0, 0, test::kTitleSheet, 0, kGrey, "code 39");
  expectTile(pixels, 8, 16, test::kTitleSheet, 118, kGrey, "code 157");
  expectTile(pixels, 24, 32, test::kFontSheet, 10, fontColours, "code 10");
  expectTile(pixels, 152, 136, test::kTitleSheet, 61, kGrey, "code 100");
  expectTile(pixels, 48, 48, test::kTitleSheet, 8, kGrey, "code 200");
  expectTile(pixels, 80, 0, test::kTitleSheet, 8, kGrey, "code 47");

  // The sprite's lightest shade is clear: the blank cell shows through.
  for (std::uint32_t y = 0; y < 8; ++y) {
    for (std::uint32_t x = 0; x < 8; ++x) {
      // Sprite cell 49 lies over the blank cell 8 beneath it at (40, 64); wherever the sprite has
      // index 3, the expected colour is that blank cell's pixel.
      const std::uint8_t index = test::syntheticIndex(test::kTitleSheet, 49, x, y);
      const Rgba expected =
          index == 3 ? kGrey[test::syntheticIndex(test::kTitleSheet, 8, x, y)] : kGrey[index];
      ASSERT_EQ(pixels.at(40 + x, 64 + y), expected) << "sprite pixel " << x << ", " << y;
    }
  }
}

TEST_F(ViewsPresent, TheCustomPaletteIsRecolouredInPlace) {
  GameTextures textures = loadGameTextures(*uploads_);
  settings_.customPalette = 1;  // palette id 80
  FrameComposer composer;
  // The frame is built once, before the recolouring, and presented twice.
  const travune::Frame frame = composer.build(sources(textures));
  renderer_->present(frame);
  expectTile(picture(), 0, 0, test::kTitleSheet, 0, kGrey, "grey at first");

  // applyCustomRamp must neither add palette entries nor change the ids in customSet, so a frame
  // built earlier still points at the rewritten colours.
  const std::size_t paletteEntries = probe().paletteEntryCount();
  const ShadePaletteSet set = textures.customSet;
  applyCustomRamp(*uploads_, textures, kOrangeRamp);
  EXPECT_EQ(probe().paletteEntryCount(), paletteEntries);
  EXPECT_EQ(textures.customSet, set);
  renderer_->present(frame);  // the same frame, not rebuilt
  expectTile(picture(), 0, 0, test::kTitleSheet, 0, coloursOf(kOrangeRamp), "recoloured");
}

TEST_F(ViewsPresent, ASheetShorterThanItsSizeIsRefusedBeforeTheRendererReadsIt) {
  // 32 x 8 needs 256 index bytes; one fewer throws and leaves the atlas empty, while 31 x 8 = 248
  // fits and the call returns 0.
  const std::vector<std::uint8_t> indices(32 * 8 - 1, 0);
  EXPECT_THROW(uploads_->uploadAtlas(indices, 32, 8), std::invalid_argument);
  EXPECT_TRUE(probe().atlasSheets().empty());
  EXPECT_EQ(uploads_->uploadAtlas(indices, 31, 8), 0);
}

TEST_F(ViewsPresent, AMissingSheetStopsTheLoading) {
  // Removing only the gameplay sheet is enough for the whole load to throw.
  std::filesystem::remove(assets_.path() / kGameplaySheetPath);
  EXPECT_THROW(loadGameTextures(*uploads_), std::runtime_error);
}

TEST_F(ViewsPresent, EachTextStyleDrawsItsInkInItsOwnColour) {
  GameTextures textures = loadGameTextures(*uploads_);
  applyCustomRamp(*uploads_, textures, kOrangeRamp);
  const std::array<Rgba, 4> orange = coloursOf(kOrangeRamp);
  // The three layouts and the backdrop share this palette, so every expected colour below comes
  // from kOrangeRamp.
  const std::uint8_t id = kCustomPaletteId;
  const std::vector<travune::Sprite> plain = layoutPlainText("a1.", 16, 16, 8, textures, id);
  const std::vector<travune::Sprite> dimmed = layoutDimmedText("a1.", 16, 40, 8, textures, id);
  const std::vector<travune::Sprite> selected = layoutSelectedText("a1.", 16, 64, 8, textures, id);
  travune::Frame frame;
  frame.layers.push_back(
      makeTileLayer("text-backdrop", 0, makeBlankGrid(textures, id), LayerOptions{}));
  // All three lines go in one sprite layer at depth 10, over the backdrop tile layer at depth 0.
  frame.layers.push_back(makeSpriteLayer("text", 10, {plain, dimmed, selected}, LayerOptions{}));
  renderer_->present(frame);
  const travune::test::TargetPixels pixels = picture();

  struct Line {
    const char* style;
    std::uint32_t y;
    Rgba ink;
  };
  const Line lines[] = {
      {"unselected", 16, orange[0]}, {"dimmed", 40, orange[2]}, {"selected", 64, orange[1]}};
  // The font cells the test expects for 'a', '1' and '.', in string order; glyph g starts at x =
  // 16 + 8 g.
  const std::uint16_t codes[] = {10, 1, 36};
  for (Line const& line : lines) {
    for (std::uint32_t g = 0; g < 3; ++g) {
      const std::uint32_t left = 16 + 8 * g;
      for (std::uint32_t y = 0; y < 8; ++y) {
        for (std::uint32_t x = 0; x < 8; ++x) {
          // Ink in the style's colour; paper is clear, so the backdrop shows.
          const bool ink = test::syntheticIndex(test::kFontSheet, codes[g], x, y) == 0;
          const Rgba expected =
              ink ? line.ink
                  : orange[test::syntheticIndex(test::kTitleSheet, kBlankTitleCell, x, y)];
          ASSERT_EQ(pixels.at(left + x, line.y + y), expected)
              << line.style << " glyph " << g << ", pixel " << x << ", " << y;
        }
      }
    }
  }
}

TEST_F(ViewsPresent, ThePaletteSwatchShowsItsFourExactColours) {
  GameTextures textures = loadGameTextures(*uploads_);
  // Colours no shade of the sheets would give, one of them with alpha 0.
  const ShadeRamp ramp{{{{0x11, 0x22, 0x33, 0xFF},
                         {0x44, 0x99, 0x10, 0x00},
                         {0xE0, 0x30, 0x70, 0x80},
                         {0xF0, 0xF8, 0x05, 0xFF}}},
                       0};
  applyCustomRamp(*uploads_, textures, ramp);
  // The backdrop uses palette 0, so only the swatch region shows the custom ramp.
  const std::uint8_t background = 0;  // the grey set draws the backdrop
  LayerOptions options;
  // The regions travel with the layer's options and are moved into the layer.
  options.regions = paletteSwatch(textures, kCustomPaletteId);
  travune::Frame frame;
  frame.layers.push_back(
      makeTileLayer("swatch-backdrop", 0, makeBlankGrid(textures, background), std::move(options)));
  renderer_->present(frame);
  const travune::test::TargetPixels pixels = picture();

  // The area checked is 48 x 24, an 8-pixel margin around the swatch. The inner 32 x 8 strip at
  // (64, 48) holds one 8-pixel cell per ramp colour, with alpha forced to 255. For example, x = 75
  // falls in cell (75 - 64) / 8 = 1 and shows that colour opaque even though its alpha is 0.
  for (std::uint32_t y = 40; y < 64; ++y) {
    for (std::uint32_t x = 56; x < 104; ++x) {
      // x % 8 and y % 8 work because the backdrop grid repeats kBlankTitleCell from pixel 0.
      Rgba expected = kGrey[test::syntheticIndex(test::kTitleSheet, kBlankTitleCell, x % 8, y % 8)];
      if (x >= 64 && x < 96 && y >= 48 && y < 56) {
        auto const& c = ramp.colours[(x - 64) / 8];
        expected = {c[0], c[1], c[2], 255};
      }
      ASSERT_EQ(pixels.at(x, y), expected) << "pixel " << x << ", " << y;
    }
  }
}

TEST_F(ViewsPresent, TheGhostTintsTheLandingCellsWithTheDarkestColourAt40Percent) {
  GameTextures textures = loadGameTextures(*uploads_);
  applyCustomRamp(*uploads_, textures, kOrangeRamp);
  test::GameHarness game;
  game.settings.customPalette = 1;
  game.pieces.reset({12, 4});
  game.startGame();
  game.hold(0, 2);
  systems::GameContext const& ctx = game.ctx();
  ASSERT_TRUE(ghostVisible(ctx));
  // The landing cells and drop distance are read before any frame; the distance only appears in
  // failure messages.
  const systems::PieceCells landing = ghostCells(ctx);
  const int distance = dropDistance(ctx);
  FrameSources from{game.settings,
                    rotations_,
                    palettes_,
                    controls_,
                    ctx,
                    textures,
                    travune::PadFamily::standard,
                    9};
  FrameComposer composer;

  // The first frame has the ghost setting still off and serves as the baseline picture.
  presentGameFrame(*renderer_, composer, from);
  const travune::test::TargetPixels without = picture();
  game.settings.ghost = 1;
  // The same sources are built again after the ghost is switched on, so the two pictures differ
  // only by what the ghost adds.
  const travune::Frame frame = composer.build(from);
  ASSERT_EQ(frame.layers[0].regions.size(), 4u) << "one region per entry of the piece";
  renderer_->present(frame);
  const travune::test::TargetPixels with = picture();

  // Which screen pixels the landing cells cover, and which of them the
  // piece's tiles draw (those lie inside the traced outline).
  std::vector<std::uint8_t> inLanding(160 * 144, 0);
  std::vector<std::uint8_t> drawn(160 * 144, 0);
  for (systems::BoardCell const& cell : landing) {
    const std::uint32_t left = (cell.column) * 8u;
    const std::uint32_t top = (cell.row) * 8u;
    // The landing cell's code minus 48 gives its gameplay sheet cell. Pixels with index 3 are
    // clear there and are marked as not drawn.
    const auto tile = static_cast<std::uint16_t>(cell.tile - 48);
    for (std::uint32_t y = 0; y < 8; ++y) {
      for (std::uint32_t x = 0; x < 8; ++x) {
        inLanding[(top + y) * 160 + left + x] = 1;
        drawn[(top + y) * 160 + left + x] =
            test::syntheticIndex(test::kGameplaySheet, tile, x, y) != 3 ? 1 : 0;
      }
    }
  }
  const Rgba darkest = coloursOf(kOrangeRamp)[0];
  std::size_t tinted = 0;
  // Outside the landing cells, the picture must be unchanged. Drawn pixels must sit 40% of the way
  // toward the darkest colour, within 1 per channel: 170 toward 0x20 gives 114.8, so 114 to 116
  // pass. Landing pixels the tile leaves clear are not checked.
  for (std::uint32_t y = 0; y < 144; ++y) {
    for (std::uint32_t x = 0; x < 160; ++x) {
      const std::size_t i = y * 160 + x;
      if (!inLanding[i]) {
        ASSERT_EQ(with.at(x, y), without.at(x, y)) << "untouched pixel " << x << ", " << y;
      } else if (drawn[i]) {
        const Rgba expected = mixed(without.at(x, y), darkest, 0.4);
        ASSERT_TRUE(near(with.at(x, y), expected, 1))
            << "pixel " << x << ", " << y << " is " << travune::test::describe(with.at(x, y))
            << ", not " << travune::test::describe(expected) << " (drop " << distance << ")";
        ++tinted;
      }
    }
  }
  // More than 128 tinted pixels over four cells means an average of more than 32 of each cell's
  // 64, so the test cannot pass on a nearly empty outline.
  EXPECT_GT(tinted, 4u * 32);
}

// The achievements screen over a custom palette of colours the sheets never
// give: group 0 with its first achievement earned and the second not.
constexpr ShadeRamp kBadgeRamp{{{{0x21, 0x43, 0x65, 0xFF},
                                 {0x9A, 0x30, 0x10, 0xFF},
                                 {0x40, 0xB0, 0x70, 0xFF},
                                 {0xF0, 0xE8, 0x30, 0xFF}}},
                               0};

TEST_F(ViewsPresent, AnEarnedAndAnUnearnedBadgeShowTheirOwnColours) {
  GameTextures textures = loadGameTextures(*uploads_);
  applyCustomRamp(*uploads_, textures, kBadgeRamp);
  settings_.customPalette = 1;
  ctx_->state = states::kAchievementsScreen;
  ctx_->achievementsPage = 0;
  ctx_->cursorBlink = 0;
  // Record 0 is earned and record 1 is left unearned; their badges sit at (16, 40) and (64, 40).
  ctx_->achievements.records[0].earned = 1;
  FrameComposer composer;
  presentGameFrame(*renderer_, composer, sources(textures));
  const travune::test::TargetPixels pixels = picture();

  // The first cell of each badge: piece type 6's tile, gameplay cell 85.
  const std::array<Rgba, 4> colours = coloursOf(kBadgeRamp);
  // The earned badge maps indices 0 to 2 onto ramp colours 0 to 2, and the unearned one lifts them
  // to 2, 2 and 3. Every index differs between the two, so differing counts each pixel that is not
  // clear and must exceed 8.
  const std::array<Rgba, 3> earned{colours[0], colours[1], colours[2]};
  const std::array<Rgba, 3> pale{colours[2], colours[2], colours[3]};
  std::size_t differing = 0;
  for (std::uint32_t y = 0; y < 8; ++y) {
    for (std::uint32_t x = 0; x < 8; ++x) {
      const std::uint8_t index = test::syntheticIndex(test::kGameplaySheet, 85, x, y);
      if (index == 3) continue;  // clear: the backdrop shows through
      ASSERT_EQ(pixels.at(16 + x, 40 + y), earned[index]) << "earned, pixel " << x << ", " << y;
      ASSERT_EQ(pixels.at(64 + x, 40 + y), pale[index]) << "unearned, pixel " << x << ", " << y;
      if (earned[index] != pale[index]) ++differing;
    }
  }
  EXPECT_GT(differing, 8u);
}

TEST_F(ViewsPresent, TheCursorBoxCornersShowThePalettesDarkestColourExactly) {
  GameTextures textures = loadGameTextures(*uploads_);
  applyCustomRamp(*uploads_, textures, kBadgeRamp);
  settings_.customPalette = 1;
  ctx_->state = states::kAchievementsScreen;
  ctx_->achievementsPage = 0;
  ctx_->achievementsCursor = 4;
  ctx_->cursorBlink = 0;
  FrameComposer composer;
  presentGameFrame(*renderer_, composer, sources(textures));
  // Blink 0 gives the picture without the box and blink 1 the picture with it.
  const travune::test::TargetPixels without = picture();
  ctx_->cursorBlink = 1;
  presentGameFrame(*renderer_, composer, sources(textures));
  const travune::test::TargetPixels pixels = picture();

  // The box around slot 4 (64, 80), a badge 24 x 16: (60, 76), 32 x 24. Each
  // corner is an L of a 6 x 2 and a 2 x 6 bar.
  const Rgba darkest = coloursOf(kBadgeRamp)[0];
  // right and bottom are exclusive: the box spans x 60 to 91 and y 76 to 99, so the right-hand
  // bars start at x 86 and 90.
  const std::uint32_t left = 60;
  const std::uint32_t top = 76;
  const std::uint32_t right = left + 32;
  const std::uint32_t bottom = top + 24;
  struct Bar {
    std::uint32_t x;
    std::uint32_t y;
    std::uint32_t w;
    std::uint32_t h;
  };
  const Bar bars[] = {
      {left, top, 6, 2},
      {left, top, 2, 6},
      {right - 6, top, 6, 2},
      {right - 2, top, 2, 6},
      {left, bottom - 2, 6, 2},
      {left, bottom - 6, 2, 6},
      {right - 6, bottom - 2, 6, 2},
      {right - 2, bottom - 6, 2, 6},
  };
  // Marks every bar pixel; where two bars of a corner overlap, the pixels are simply marked twice.
  std::vector<std::uint8_t> onBar(160 * 144, 0);
  for (Bar const& bar : bars) {
    for (std::uint32_t y = bar.y; y < bar.y + bar.h; ++y) {
      for (std::uint32_t x = bar.x; x < bar.x + bar.w; ++x) {
        ASSERT_EQ(pixels.at(x, y), darkest)
            << "pixel " << x << ", " << y << " is " << travune::test::describe(pixels.at(x, y));
        onBar[y * 160 + x] = 1;
      }
    }
  }
  // Everything else, the box's open sides included, is as without it.
  for (std::uint32_t y = 0; y < 144; ++y) {
    for (std::uint32_t x = 0; x < 160; ++x) {
      if (onBar[y * 160 + x] == 0) {
        ASSERT_EQ(pixels.at(x, y), without.at(x, y)) << "pixel " << x << ", " << y;
      }
    }
  }
}

}  // namespace
}  // namespace vastrel::render
