#include "engine/asset_root.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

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

// The audio production thread reads the root while the main thread may set
// it: every read sees one whole root (and the thread sanitizer sees no race).
TEST(AssetRootTest, ReadsOnAnotherThreadSeeWholeRootsWhileItIsSet) {
  const std::filesystem::path roots[] = {"/short", "/a/much/longer/asset/directory/than/the/other"};
  setAssetRoot(roots[0]);
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::thread reader([&] {
    while (!done.load()) {
      const std::filesystem::path seen = assetRoot() / "driver.bin";
      if (seen != roots[0] / "driver.bin" && seen != roots[1] / "driver.bin") ++torn;
    }
  });
  for (int i = 0; i < 20000; ++i) setAssetRoot(roots[i % 2]);
  done = true;
  reader.join();
  EXPECT_EQ(torn.load(), 0);
  setAssetRoot({});
}

}  // namespace
}  // namespace travune
