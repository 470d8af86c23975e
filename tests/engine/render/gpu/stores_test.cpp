/*
 * Tests the renderer's palette and atlas stores along with the packing helpers behind the atlas.
 * AtlasPacker and growAtlas are called directly. The StoreTest fixture creates a Renderer on the
 * shared GPU device, uploads palettes and indexed sheets, presents an empty Frame to flush queued
 * writes, and reads the store textures back through RendererProbe. Tests compare the store
 * generation before and after a call to tell an in-place append from a rebuilt store. They also
 * inject failures into named GPU calls to check that a store whose write fails is dropped and
 * rebuilt whole by the next upload.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <lodepng.h>

#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/asset_root.hpp"
#include "engine/render/gpu/atlas_packer.hpp"
#include "engine/render/gpu/renderer.hpp"
#include "engine/render/gpu/renderer_probe.hpp"
#include "gpu_test_device.hpp"
#include "support/fresh_name.hpp"
#include "support/sdl_log_capture.hpp"
#include "support/temp_directory.hpp"

namespace travune {
namespace {

using test::sharedGpuDevice;

// The packer fills 32 by 32 with shelves, and a default AtlasPosition marks a refusal.
TEST(AtlasPacker, PlacesOnTheFirstShelfWithRoomElseOpensOneBelow) {
  AtlasPacker packer(32, 32);
  EXPECT_EQ(packer.place(16, 16), (AtlasPosition{0, 0, true}));
  EXPECT_EQ(packer.place(8, 8), (AtlasPosition{16, 0, true}));   // shelf 0 is tall enough
  // Shelf 0 is 16 tall and has only 8 columns left after x 24, so a 16-wide item opens a shelf at
  // y 16 that is 8 tall.
  EXPECT_EQ(packer.place(16, 8), (AtlasPosition{0, 16, true}));  // no room left on shelf 0
  EXPECT_EQ(packer.place(8, 16), (AtlasPosition{24, 0, true}));  // fills shelf 0
  EXPECT_EQ(packer.place(8, 16), (AtlasPosition{}));  // a new shelf at 24 would end at 40
  EXPECT_EQ(packer.place(33, 1), (AtlasPosition{}));
  // Zero width is refused even though it would fit.
  EXPECT_EQ(packer.place(0, 4), (AtlasPosition{}));
}

// A null current size means there is no store yet. The 128 square fits exactly and then doubles on
// one side to 256 by 128, and 8 by 8 likewise becomes 16 by 8.
TEST(GrowAtlas, StartsSquareGrowsOneSideAtATimeAndKeepsOneDoublingOfHeadroom) {
  AtlasGrowth growth;
  ASSERT_TRUE(growAtlas({{128, 128}}, nullptr, growth));
  EXPECT_EQ(growth.size, (AtlasSize{256, 128}));

  ASSERT_TRUE(growAtlas({{8, 8}}, nullptr, growth));
  EXPECT_EQ(growth.size, (AtlasSize{16, 8}));

  const AtlasSize current{16, 8};
  // 16 by 8 cannot hold both sheets and grows to 32 by 32. The 16 by 16 sheet takes 0,0 ahead of
  // the 8 by 8 one listed before it, while positions stay in input order.
  ASSERT_TRUE(growAtlas({{8, 8}, {16, 16}}, &current, growth));
  EXPECT_EQ(growth.size, (AtlasSize{32, 32}));
  EXPECT_EQ(growth.packing.positions[0], (AtlasPosition{16, 0, true}));
  EXPECT_EQ(growth.packing.positions[1], (AtlasPosition{0, 0, true}));

  // Without growth, no headroom is added.
  const AtlasSize roomy{64, 64};
  ASSERT_TRUE(growAtlas({{8, 8}}, &roomy, growth));
  EXPECT_EQ(growth.size, roomy);

  // 16385 is one past the largest store side of 16384, so growth fails.
  EXPECT_FALSE(growAtlas({{16385, 8}}, nullptr, growth));
}

class StoreTest : public testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_GPU();
    // Each test gets a fresh renderer on a device shared across tests.
    renderer_ = std::make_unique<Renderer>(sharedGpuDevice(), nullptr, IntSize{16, 8});
  }

  // Flushes pending store uploads through a frame.
  void flush() { renderer_->present(Frame{}); }

  // Downloads rows 0 through row, since the readback starts at the top, and copies out only the
  // requested row. Each texel is 8 bytes, four 16-bit channels.
  std::vector<std::array<std::uint16_t, 4>> paletteRow(std::int32_t row) {
    const std::vector<std::uint8_t> bytes =
        test::downloadTexture(sharedGpuDevice(), probe().paletteStoreTexture(), kPaletteStoreWidth,
                              static_cast<std::uint32_t>(row + 1), 8);
    std::vector<std::array<std::uint16_t, 4>> colours(kPaletteStoreWidth);
    std::memcpy(colours.data(),
                bytes.data() + static_cast<std::size_t>(row) * kPaletteStoreWidth * 8,
                kPaletteStoreWidth * 8);
    return colours;
  }

  // Reads the whole atlas store as one 32-bit value per texel, in row-major order at the store's
  // current width.
  std::vector<std::uint32_t> atlasTexels() {
    const AtlasSize size = probe().atlasStoreSize();
    const std::vector<std::uint8_t> bytes = test::downloadTexture(
        sharedGpuDevice(), probe().atlasStoreTexture(), static_cast<std::uint32_t>(size.width),
        static_cast<std::uint32_t>(size.height), 4);
    std::vector<std::uint32_t> texels(bytes.size() / 4);
    std::memcpy(texels.data(), bytes.data(), bytes.size());
    return texels;
  }

  // Reads the single-row region store, one 16-byte record of four 32-bit values per sheet slot up
  // to the capacity.
  std::vector<std::array<std::uint32_t, 4>> regionRecords() {
    const auto capacity = static_cast<std::uint32_t>(probe().atlasRegionCapacity());
    const std::vector<std::uint8_t> bytes = test::downloadTexture(
        sharedGpuDevice(), probe().atlasRegionStoreTexture(), capacity, 1, 16);
    std::vector<std::array<std::uint32_t, 4>> records(capacity);
    std::memcpy(records.data(), bytes.data(), bytes.size());
    return records;
  }

  // Only the indices, size and opacity mask vary; cells are always 8 by 8, and every other upload
  // argument is fixed.
  AtlasRef upload(const std::vector<std::uint8_t>& indices, std::int32_t width, std::int32_t height,
                  std::uint64_t mask = 0) {
    return renderer_->uploadAtlas(indices, width, height, {8, 8}, 1, {}, 0, mask, 0);
  }

  // The renderer's inside, for what a test checks.
  RendererProbe probe() const { return RendererProbe(*renderer_); }

  std::unique_ptr<Renderer> renderer_;
};

// Colours widen from 8 to 16 bits by multiplying by 257: 255 becomes 65535 and 128 becomes 32896.
// The empty palette takes no entries, so first also starts at 0 and second at 4.
TEST_F(StoreTest, PalettesGetConsecutiveIdsAndWidenedColours) {
  EXPECT_EQ(renderer_->uploadPalette({}), 0);  // creates the empty store
  EXPECT_EQ(probe().paletteStoreRows(), 2);
  const std::uint64_t generation = probe().storeGeneration();

  const Rgba8 first[] = {{255, 128, 0, 255}, {1, 2, 3, 4}, {0, 0, 0, 0}, {9, 9, 9, 255}};
  const Rgba8 second[] = {{10, 20, 30, 40}, {50, 60, 70, 80}};
  EXPECT_EQ(renderer_->uploadPalette(first), 0);
  EXPECT_EQ(renderer_->uploadPalette(second), 4);
  EXPECT_EQ(probe().storeGeneration(), generation);  // appended, not rebuilt
  flush();
  const auto row = paletteRow(0);
  EXPECT_EQ(row[0], (std::array<std::uint16_t, 4>{65535, 32896, 0, 65535}));
  EXPECT_EQ(row[1], (std::array<std::uint16_t, 4>{257, 514, 771, 1028}));
  EXPECT_EQ(row[5], (std::array<std::uint16_t, 4>{50 * 257, 60 * 257, 70 * 257, 80 * 257}));

  const Rgba8 replaced[] = {{255, 255, 255, 255}, {0, 0, 255, 255}};
  // Rewriting palette 4 in place bumps the generation by exactly one, and after a flush entry 5
  // reads the new blue.
  renderer_->updatePalette(4, replaced);
  EXPECT_EQ(probe().storeGeneration(), generation + 1);
  flush();
  EXPECT_EQ(paletteRow(0)[5], (std::array<std::uint16_t, 4>{0, 0, 65535, 65535}));
}

// updatePalette accepts only an id where a palette begins, together with exactly the uploaded
// count. A rejected call writes nothing, so row 0 stays zero.
TEST_F(StoreTest, UpdatingAPaletteNeedsItsFirstEntryAndItsCount) {
  const Rgba8 colours[4] = {};
  renderer_->uploadPalette(colours);
  try {
    renderer_->updatePalette(1, colours);
    FAIL() << "an id inside a palette was accepted";
  } catch (const std::invalid_argument& error) {
    EXPECT_STREQ(error.what(), "updatePalette: no uploaded palette begins at this PaletteId");
  }
  const Rgba8 three[3] = {{7, 7, 7, 7}, {7, 7, 7, 7}, {7, 7, 7, 7}};
  try {
    renderer_->updatePalette(0, three);
    FAIL() << "a count other than the palette's was accepted";
  } catch (const std::invalid_argument& error) {
    EXPECT_STREQ(error.what(),
                 "updatePalette: the colors must number the palette's entries as uploaded");
  }
  flush();
  EXPECT_EQ(paletteRow(0)[0], (std::array<std::uint16_t, 4>{0, 0, 0, 0}));
}

// The rows are 16384 entries wide. Ten entries at 16380 put 0..3 at the end of row 0 and 4..9 at
// the start of row 1, all without a rebuild.
TEST_F(StoreTest, APaletteCrossingARowEndIsUploadedAsTwoRegionsAndOutgrowingRebuilds) {
  std::vector<Rgba8> filler(16380, Rgba8{1, 1, 1, 255});
  renderer_->uploadPalette(filler);
  const std::uint64_t generation = probe().storeGeneration();
  std::vector<Rgba8> ten;
  for (std::uint8_t i = 0; i < 10; ++i) ten.push_back({i, 0, 0, 255});
  EXPECT_EQ(renderer_->uploadPalette(ten), 16380);
  EXPECT_EQ(probe().storeGeneration(), generation);
  flush();
  const auto row0 = paletteRow(0);
  const auto row1 = paletteRow(1);
  EXPECT_EQ(row0[16383][0], 3 * 257);
  EXPECT_EQ(row1[0][0], 4 * 257);
  EXPECT_EQ(row1[5][0], 9 * 257);

  // 32768 entries fill the two rows exactly; one more needs a larger store.
  std::vector<Rgba8> rest(32768 - 16390, Rgba8{2, 2, 2, 255});
  renderer_->uploadPalette(rest);
  EXPECT_EQ(probe().paletteStoreRows(), 2);
  const Rgba8 last{200, 0, 0, 255};
  EXPECT_EQ(renderer_->uploadPalette(std::span(&last, 1)), 32768 % 65536);
  EXPECT_EQ(probe().paletteStoreRows(), 6);  // twice the three rows now in use
  EXPECT_GT(probe().storeGeneration(), generation);
  // The rebuilt store is read without a flush, so its contents are written during the upload
  // itself.
  EXPECT_EQ(paletteRow(2)[0][0], 200 * 257);
}

// An 8 by 8 sheet alone gets a 16 by 8 store. The 16 by 16 sheet cannot fit, so the store is
// repacked to 32 by 32 with the large sheet at x 0 and the small one moved to x 16.
TEST_F(StoreTest, SheetsArePackedIncrementallyAndRepackedWhenTheyDoNotFit) {
  std::vector<std::uint8_t> small(64);
  for (std::size_t i = 0; i < small.size(); ++i) small[i] = static_cast<std::uint8_t>(i);
  std::vector<std::uint8_t> large(256, 200);
  const AtlasRef first = upload(small, 8, 8);
  EXPECT_EQ(first.sheet, 0);
  EXPECT_EQ(probe().atlasStoreSize(), (AtlasSize{16, 8}));
  const AtlasRef second = upload(large, 16, 16);
  EXPECT_EQ(second.sheet, 1);
  EXPECT_EQ(second.cells.size(), 4u);
  ASSERT_EQ(probe().atlasStoreSize(), (AtlasSize{32, 32}));
  EXPECT_EQ(probe().atlasSheets()[0].placementX, 16);
  EXPECT_EQ(probe().atlasSheets()[1].placementX, 0);

  const std::vector<std::uint32_t> texels = atlasTexels();
  EXPECT_EQ(texels[0], 200u);
  // The small sheet's index at (3, 2) is 2 × 8 + 3 = 19, and it sits at x 16 + 3 on row 2 of the
  // 32-wide store.
  EXPECT_EQ(texels[16 + 3 + 32 * 2], 19u);  // small's pixel (3, 2) = index 19
  EXPECT_EQ(texels[24 + 32 * 24], 0u);      // never written

  // A third sheet fits the shelves: it is queued, not repacked.
  const std::uint64_t generation = probe().storeGeneration();
  // The third sheet is appended to shelf 0 at x 24 and reaches the texture only on flush. Its mask
  // 0x5 shows up as the third field of its region record.
  const AtlasRef third = upload(std::vector<std::uint8_t>(64, 77), 8, 8, 0x5);
  EXPECT_EQ(probe().storeGeneration(), generation);
  EXPECT_EQ(probe().atlasSheets()[2].placementX, 24);
  flush();
  EXPECT_EQ(atlasTexels()[24], 77u);
  const auto records = regionRecords();
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0], (std::array<std::uint32_t, 4>{16, 1, 0, 0}));
  EXPECT_EQ(records[1], (std::array<std::uint32_t, 4>{0, 2, 0, 0}));
  EXPECT_EQ(records[2], (std::array<std::uint32_t, 4>{24, 1, 5, 0}));
  EXPECT_EQ(records[3], (std::array<std::uint32_t, 4>{0, 0, 0, 0}));  // no such sheet
  EXPECT_EQ(third.sheet, 2);
}

// A refused sheet consumes no id and leaves no entry. The size limit message quotes the 16384
// maximum, and an unknown sheet reports width 0.
TEST_F(StoreTest, RefusedSheetsLeaveTheStoreAndTheNextIdAlone) {
  try {
    upload({}, 0, 8);
    FAIL() << "a sheet of width 0 was stored";
  } catch (const std::runtime_error& error) {
    EXPECT_THAT(error.what(), testing::StartsWith("uploadAtlas: non-positive dimensions: "));
  }
  EXPECT_EQ(upload(std::vector<std::uint8_t>(64, 1), 8, 8).sheet, 0);
  try {
    upload(std::vector<std::uint8_t>(16400 * 8, 1), 16400, 8);
    FAIL() << "a sheet wider than the largest store was stored";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(),
                 "uploadAtlas: the sheets do not fit the atlas store at its largest size "
                 "(16384\u00d716384); the widest is 16400 and the tallest 8");
  }
  EXPECT_EQ(probe().atlasSheets().size(), 1u);
  EXPECT_EQ(upload(std::vector<std::uint8_t>(64, 2), 8, 8).sheet, 1);
  EXPECT_EQ(renderer_->atlasSheetWidth(65535), 0);
}

// Each wrong count (0, 63, 65) is refused both through uploadAtlas and directly through
// addAtlasSheet. The sheets, generation and store size stay exactly as they were.
TEST_F(StoreTest, ASheetOfOtherThanWidthTimesHeightTexelsIsRefusedAndChangesNothing) {
  upload(std::vector<std::uint8_t>(64, 1), 8, 8);
  flush();
  const std::uint64_t generation = probe().storeGeneration();
  const AtlasSize size = probe().atlasStoreSize();
  for (const std::size_t count : {std::size_t{0}, std::size_t{63}, std::size_t{65}}) {
    SCOPED_TRACE(testing::Message() << count << " texels for an 8 x 8 sheet");
    try {
      upload(std::vector<std::uint8_t>(count, 2), 8, 8);
      ADD_FAILURE() << "uploadAtlas took them";
    } catch (const std::invalid_argument& error) {
      EXPECT_EQ(std::string(error.what()),
                "uploadAtlas: the sheet is 8 x 8, so it needs 64 palette indices, not " +
                    std::to_string(count));
    }
    EXPECT_THROW(probe().addAtlasSheet(std::vector<std::uint32_t>(count, 2), 8, 8, 0),
                 std::invalid_argument);
  }
  EXPECT_EQ(probe().atlasSheets().size(), 1u);
  EXPECT_EQ(probe().storeGeneration(), generation);
  EXPECT_EQ(probe().atlasStoreSize(), size);
  EXPECT_EQ(upload(std::vector<std::uint8_t>(64, 3), 8, 8).sheet, 1) << "the next id is free";
}

// A store rebuilt on a command buffer of its own that SDL does not run must
// not be kept: its texels were never written. The next upload writes it whole.
TEST_F(StoreTest, AStoreWhoseWriteFailsIsNotKeptAndTheNextUploadWritesItWhole) {
  const std::vector<std::uint8_t> sheet(64, 9);
  const Rgba8 colours[] = {{1, 2, 3, 255}, {4, 5, 6, 255}};
  // Each of the three calls fails in turn for each store, and every round starts on a fresh
  // renderer. The expected message is the call name, the store in parentheses, then the injected
  // reason.
  for (const char* const call :
       {"SDL_AcquireGPUCommandBuffer", "SDL_BeginGPUCopyPass", "SDL_SubmitGPUCommandBuffer"}) {
    for (const bool atlas : {true, false}) {
      const std::string failure =
          std::string(call) + (atlas ? " (atlas store) failed" : " (palette store) failed");
      SCOPED_TRACE(failure);
      renderer_ = std::make_unique<Renderer>(sharedGpuDevice(), nullptr, IntSize{16, 8});
      // The predicate fails only the one call label chosen for this round.
      probe().setGpuCallFault([&failure](std::string_view asked) { return asked == failure; });
      try {
        if (atlas) {
          upload(sheet, 8, 8);
        } else {
          renderer_->uploadPalette(colours);
        }
        ADD_FAILURE() << "the upload went through";
      } catch (const std::runtime_error& error) {
        EXPECT_EQ(error.what(), failure + ": made to fail by a test");
      }
      EXPECT_EQ(atlas ? probe().atlasStoreTexture() : probe().paletteStoreTexture(), nullptr);
      // An empty predicate turns fault injection off again.
      probe().setGpuCallFault({});
      if (atlas) {
        EXPECT_TRUE(probe().atlasSheets().empty());
        EXPECT_EQ(upload(sheet, 8, 8).sheet, 0);
        // The last texel of the 8 by 8 sheet in the 16-wide store holds 9 without a flush, so the
        // next upload wrote the new store whole.
        EXPECT_EQ(atlasTexels()[7 + 16 * 7], 9u);
      } else {
        const PaletteId id = renderer_->uploadPalette(colours);
        EXPECT_EQ(paletteRow(0)[id + 1],
                  (std::array<std::uint16_t, 4>{4 * 257, 5 * 257, 6 * 257, 65535}));
      }
    }
  }
}

// The mask is checked only for indices below 64. Index 70 is opaque even though bit 70 % 64 = 6 is
// set, and coordinates off the sheet or an unknown sheet report not opaque.
TEST_F(StoreTest, OpacityFollowsTheMaskBelowIndex64) {
  std::vector<std::uint8_t> indices(64, 0);
  indices[0] = 3;
  indices[1] = 70;
  indices[2] = 4;
  upload(indices, 8, 8, 1ull << 3 | 1ull << 70 % 64);
  EXPECT_FALSE(renderer_->isAtlasPixelOpaque(0, 0, 0));  // index 3, masked
  EXPECT_TRUE(renderer_->isAtlasPixelOpaque(0, 1, 0));   // index 70, always opaque
  EXPECT_TRUE(renderer_->isAtlasPixelOpaque(0, 2, 0));   // index 4, not masked
  EXPECT_FALSE(renderer_->isAtlasPixelOpaque(0, -1, 0));
  EXPECT_FALSE(renderer_->isAtlasPixelOpaque(0, 8, 0));
  EXPECT_FALSE(renderer_->isAtlasPixelOpaque(1, 0, 0));
  EXPECT_EQ(renderer_->atlasSheetWidth(0), 8);
}

// Encodes an 8-bit PNG of the given colour type, where byte i is i % 7.
std::vector<std::uint8_t> greyPng(std::uint32_t width, std::uint32_t height,
                                  LodePNGColorType type) {
  const std::size_t channels = type == LCT_RGBA ? 4 : 1;
  std::vector<std::uint8_t> pixels(width * height * channels);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i % 7);
  std::vector<std::uint8_t> png;
  lodepng::State state;
  state.encoder.auto_convert = 0;  // keep the colour type asked for
  state.info_raw.colortype = type;
  state.info_raw.bitdepth = 8;
  state.info_png.color.colortype = type;
  state.info_png.color.bitdepth = 8;
  EXPECT_EQ(lodepng::encode(png, pixels, width, height, state), 0u);
  return png;
}

TEST_F(StoreTest, PngSheetsUploadTheirIndicesAndFullColourIsRefused) {
  const std::vector<std::uint8_t> grey = greyPng(16, 8, LCT_GREY);
  const AtlasRef ref = renderer_->uploadAtlasPng(grey, {8, 8}, 1, {}, 0, 0, 0);
  EXPECT_EQ(ref.cells.size(), 2u);
  // Texel 9 of the grey sheet is 9 % 7 = 2, so the grey values are stored as palette indices
  // unchanged.
  EXPECT_EQ(probe().atlasSheets()[0].texels[9], 2u);
  const std::vector<std::uint8_t> colour = greyPng(8, 8, LCT_RGBA);
  EXPECT_THROW(renderer_->uploadAtlasPng(colour, {8, 8}, 1, {}, 0, 0, 0), std::runtime_error);
  EXPECT_EQ(probe().atlasSheets().size(), 1u);
}

TEST_F(StoreTest, AnEmbeddedAssetThatWasNotBakedIsReadFromTheAssetRoot) {
  vastrel::test::TempDirectory directory;
  // The warning is given once per name per process: a name of this run's own.
  const std::string name = vastrel::test::freshName("sheet.png");
  const std::vector<std::uint8_t> grey = greyPng(8, 8, LCT_GREY);
  {
    std::ofstream file(directory.path() / name, std::ios::binary);
    file.write(reinterpret_cast<const char*>(grey.data()),
               static_cast<std::streamsize>(grey.size()));
  }
  const std::filesystem::path previous = assetRoot();
  // The previous root is restored right after the call, before any checks.
  setAssetRoot(directory.path());
  vastrel::test::SdlLogCapture log;
  const AtlasRef ref = renderer_->uploadAtlasAsset(name, {8, 8}, 1, {}, 0, 0, 0, kAssetEmbed);
  setAssetRoot(previous);
  EXPECT_EQ(ref.sheet, 0);
  bool warned = false;
  for (const auto& entry : log.entries()) {
    // The test passes if any captured entry names this file as declared Embed.
    warned = warned || entry.message.find("'" + name + "' is declared Embed") != std::string::npos;
  }
  EXPECT_TRUE(warned);
}

}  // namespace
}  // namespace travune
