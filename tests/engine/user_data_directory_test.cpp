/*
 * Checks how the per-user data directory is found for an organization and application identity. It
 * comes from the XDG data home, else from the home folder's .local/share, or from the identity
 * published through EngineConfig::setActive when none is passed. Each test points the lookup at a
 * temporary folder through ScopedUserDataHome and compares paths or exact SaveStoreError texts.
 */
#include "engine/user_data_directory.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "engine/save_store_error.hpp"
#include "engine/user_files.hpp"
#include "support/temp_directory.hpp"
#include "support/user_data_home.hpp"

namespace travune {
namespace {

namespace fs = std::filesystem;

// The exact text expected both for an identity with an empty part and for a call made before any
// identity was published.
constexpr const char* kIdentityNotSet =
    "travune: the application identity is not set — assign config.identity = {\"YourOrg\", "
    "\"YourGame\"} and call EngineConfig::setActive before asking for the user data directory "
    "(or root a store explicitly with atPath)";

TEST(UserDataDirectoryTest, ComesFromXdgDataHome) {
  vastrel::test::TempDirectory dir;
  const vastrel::test::ScopedUserDataHome home(dir.path() / "xdg", dir.path() / "home");
  // The XDG folder exists but the Org/Application folders below it do not; the test expects the
  // lookup to create them and to return the path with a trailing separator.
  fs::create_directories(dir.path() / "xdg");

  const fs::path found = userDataDirectory({.organization = "Vastrel", .application = "Vastrel"});
  EXPECT_EQ(found, dir.path() / "xdg/Vastrel/Vastrel/");
  EXPECT_TRUE(fs::is_directory(found));
}

TEST(UserDataDirectoryTest, FallsBackToHomeWithoutXdgDataHome) {
  vastrel::test::TempDirectory dir;
  const vastrel::test::ScopedUserDataHome home(std::nullopt, dir.path());
  EXPECT_EQ(userDataDirectory({.organization = "Org", .application = "Game"}),
            dir.path() / ".local/share/Org/Game/");
}

TEST(UserDataDirectoryTest, IncompleteIdentityIsRefusedWithoutAskingThePlatform) {
  vastrel::test::TempDirectory dir;
  const vastrel::test::ScopedUserDataHome home(dir.path());
  const EngineIdentity incomplete[] = {
      {.organization = "", .application = "Game"},
      {.organization = "Org", .application = ""},
      {},
  };
  for (const EngineIdentity& identity : incomplete) {
    try {
      userDataDirectory(identity);
      ADD_FAILURE() << "an incomplete identity was accepted";
    } catch (const SaveStoreError& error) {
      EXPECT_STREQ(error.what(), kIdentityNotSet);
    }
  }
  // The temporary folder stays empty only if the identity check runs before the lookup that would
  // create the identity's folders.
  EXPECT_TRUE(fs::is_empty(dir.path())) << "the platform was asked and made a folder";
}

TEST(UserDataDirectoryTest, PlatformWithoutADirectoryIsAnError) {
  vastrel::test::TempDirectory dir;
  // A regular file stands where the XDG data home should be, so no folder can be made below it.
  std::ofstream(dir.path() / "not-a-folder") << "a file where the data folder must be";
  const vastrel::test::ScopedUserDataHome home(dir.path() / "not-a-folder", dir.path());
  try {
    userDataDirectory({.organization = "Org", .application = "Game"});
    FAIL() << "expected SaveStoreError";
  } catch (const SaveStoreError& error) {
    EXPECT_STREQ(error.what(),
                 "travune: the platform did not supply a user data directory for \"Org/Game\"");
  }
}

TEST(UserDataDirectoryTest, WithoutArgumentsUsesThePublishedIdentity) {
  vastrel::test::TempDirectory dir;
  const vastrel::test::ScopedUserDataHome home(dir.path());
  EngineConfig config;
  config.identity = {.organization = "Published", .application = "Identity"};
  EngineConfig::setActive(config);

  const fs::path expected = dir.path() / "Published/Identity/";
  EXPECT_EQ(userDataDirectory(), expected);
  EXPECT_EQ(UserFiles().root(), expected);
}

TEST(UserDataDirectoryTest, BeforeAnyIdentityIsPublishedItIsRefused) {
  // The threadsafe style re-runs the test binary for the child, so the child starts with no
  // identity published, even though an earlier test in this process called setActive. Exit 0 means
  // the expected message, 2 means another SaveStoreError, and 1 means no error at all.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto askFresh = [] {
    try {
      userDataDirectory();
    } catch (const SaveStoreError& error) {
      std::exit(std::string_view(error.what()) == kIdentityNotSet ? 0 : 2);
    }
    std::exit(1);
  };
  EXPECT_EXIT(askFresh(), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace travune
