#include "game/views/sheet_asset.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <lodepng.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/asset_root.hpp"
#include "support/temp_directory.hpp"
#include "synthetic_sheets.hpp"

namespace vastrel::render {
namespace {

namespace fs = std::filesystem;
using testing::EndsWith;
using testing::HasSubstr;
using testing::StartsWith;

const std::string kAdvice =
    "). Remove it and start Vastrel again: Vastrel will ask for your ROM and extract the sheet "
    "from it again.";

// A temporary directory made the asset root while the fixture lives.
class SheetAsset : public testing::Test {
 protected:
  SheetAsset() : previousRoot_(travune::assetRoot()) { travune::setAssetRoot(root_.path()); }
  ~SheetAsset() override { travune::setAssetRoot(previousRoot_); }

  const fs::path& root() const { return root_.path(); }
  fs::path fileOf(const std::string& path) const { return root() / path; }

  void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) const {
    fs::create_directories(fileOf(path).parent_path());
    std::ofstream(fileOf(path), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }

  // The message loadSheetAsset throws for `path`, or "" when it throws none.
  static std::string failureOf(const std::string& path) {
    try {
      loadSheetAsset(path);
    } catch (const std::runtime_error& error) {
      return error.what();
    }
    return "";
  }

 private:
  test::TempDirectory root_;
  fs::path previousRoot_;
};

TEST_F(SheetAsset, ReadsAnExtractedSheetAsIndices) {
  test::writeSyntheticSheet(root(), test::kTitleSheet);
  const travune::PngImage image = loadSheetAsset(kTitleSheetPath);
  EXPECT_FALSE(image.direct);
  EXPECT_EQ(image.width, 128u);
  EXPECT_EQ(image.height, 64u);
  EXPECT_EQ(image.indices.at(0), test::syntheticIndex(test::kTitleSheet, 0, 0, 0));
}

// Whatever stands at a sheet's path and cannot be used as one, the player
// learns which file it is and how to get it back.
TEST_F(SheetAsset, AFileThatCannotBeUsedIsNamedWithWhatToDo) {
  const std::string damaged(kFontSheetPath);
  writeBytes(damaged, {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'});
  const std::string folder(kGameplaySheetPath);
  fs::create_directories(fileOf(folder));
  const std::string colour(kSpriteSheetPath);
  // Colours, not greys, so that the encoder keeps it a full-colour image.
  std::vector<std::uint8_t> rgba;
  for (std::uint8_t pixel = 0; pixel < 64; ++pixel) {
    rgba.insert(rgba.end(), {pixel, static_cast<std::uint8_t>(255 - pixel), 0, 255});
  }
  std::vector<std::uint8_t> png;
  ASSERT_EQ(lodepng::encode(png, rgba, 8, 8), 0u);
  writeBytes(colour, png);

  struct Case {
    std::string path;
    std::string cause;
  };
  for (const Case& c : {Case{damaged, "(loadPng: "}, Case{folder, "(loadPng: "},
                        Case{colour,
                             "(it is a full-colour image; a sheet is a palette or "
                             "greyscale image"}}) {
    const std::string message = failureOf(c.path);
    EXPECT_THAT(message, StartsWith("loadSheetAsset: the sheet " + fileOf(c.path).string() +
                                    " could not be loaded " + c.cause))
        << c.path;
    EXPECT_THAT(message, EndsWith(kAdvice)) << c.path;
  }
}

}  // namespace
}  // namespace vastrel::render
