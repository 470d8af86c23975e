#include "engine/asset_root.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace travune {
namespace {

TEST(AssetRootTest, IsEmptyInAFreshProcess) {
  // Other tests set the root; a fresh process shows the state at start.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(assetRoot().empty() ? 0 : 1), testing::ExitedWithCode(0), "");
}

TEST(AssetRootTest, StoresWhatItIsGivenUnchanged) {
  const std::filesystem::path roots[] = {"relative/dir", "/abs/dir/", "./x/../y", ""};
  for (const auto& root : roots) {
    setAssetRoot(root);
    EXPECT_EQ(assetRoot().native(), root.native());
  }
  setAssetRoot("/same");
  setAssetRoot(assetRoot());
  EXPECT_EQ(assetRoot(), std::filesystem::path("/same"));
}

}  // namespace
}  // namespace travune
