// The start-up steps before any component is built: the log, the per-user
// data directory and its fallback, and the engine configuration.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/engine_setup.hpp"
#include "app/log_setup.hpp"
#include "app/player_records.hpp"
#include "app/user_data_location.hpp"
#include "engine/asset_root.hpp"
#include "engine/save_store.hpp"
#include "game/log_capture.hpp"
#include "support/temp_directory.hpp"
#include "support/user_data_home.hpp"

namespace vastrel {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::HasSubstr;

// The closing sentence of each fallback error; the fallback test checks that every line it
// captures ends with it.
const std::string kFallback =
    "Falling back to the program's own directory, which works but is not where your files "
    "belong.";

// Reads the whole file into one string, newlines included, so substring checks can span lines.
std::string readText(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(LogSession, WritesAFreshLogInTheDataDirectoryStartingWithTheBanner) {
  test::TempDirectory home;
  const test::ScopedUserDataHome scoped(home.path());
  const fs::path log = home.path() / "Vastrel" / "Vastrel" / "vastrel.log";
  fs::create_directories(log.parent_path());
  // A stale log from an earlier run, so the test can show that the session starts the file afresh
  // instead of appending to it.
  std::ofstream(log) << "the previous run's log\n";

  // Kept so the test can check that the session puts this logger back as the default when it ends.
  const auto previous = spdlog::default_logger();
  {
    // Scoped to the inner block so its destructor runs before the default logger is compared
    // again.
    const LogSession session(programIdentity());
    EXPECT_TRUE(session.toFile());
    EXPECT_EQ(session.file(), log);
    logBanner();
    // Below info level, so it must not reach the file.
    spdlog::debug("not at info level");
    spdlog::info("{} and {}", "one", "two");
    // On disk at once, so a crash or a kill from here on loses none of it.
    const std::string open = readText(log);
    // Read while the session is still open: finding the lines now proves each is flushed as it is
    // logged.
    EXPECT_THAT(open, HasSubstr("Marrowline engine 0.1.0-dev\n"));
    EXPECT_THAT(open, HasSubstr("[vastrel] [info] one and two\n"));
  }
  // The session owned the default logger only for its lifetime.
  EXPECT_EQ(spdlog::default_logger(), previous) << "the earlier logger is back";

  const std::string text = readText(log);
  EXPECT_THAT(text, testing::Not(HasSubstr("previous run")));
  EXPECT_THAT(text, HasSubstr("[vastrel] [info] Vastrel 0.10.3 \xE2\x80\x94 Marrowline engine "
                              "0.1.0-dev\n"));
  EXPECT_THAT(text, HasSubstr("[vastrel] [info] one and two\n"));
  EXPECT_THAT(text, testing::Not(HasSubstr("not at info level")));
  // The text before the first newline ends with the engine version, so no earlier line precedes
  // the banner.
  EXPECT_THAT(text.substr(0, text.find('\n')), testing::EndsWith("Marrowline engine 0.1.0-dev"))
      << "the banner is the first line";
}

TEST(LogSession, WithoutADataDirectoryTheConsoleLoggerStays) {
  // No per-user data directory can be resolved in this scope, so the session has no file to write.
  const test::ScopedUserDataHome scoped(std::nullopt, std::nullopt);
  const auto previous = spdlog::default_logger();
  const LogSession session(programIdentity());
  EXPECT_FALSE(session.toFile());
  EXPECT_EQ(session.file(), std::nullopt);
  EXPECT_EQ(spdlog::default_logger(), previous);
}

TEST(UserDataLocation, WithoutADataDirectorySavesAndAssetsFallBackToTheProgramsDirectory) {
  const test::ScopedUserDataHome scoped(std::nullopt, std::nullopt);
  // The asset root is process-wide state; it is saved here and restored at the end so later tests
  // see it unchanged.
  const fs::path rootBefore = travune::assetRoot();
  const test::LogCapture log;

  EXPECT_EQ(userDataDirectoryOrProgramDirectory(programIdentity()), programDirectory());
  travune::EngineConfig::setActive(makeEngineConfig(Settings{}));
  const fs::path programRoot = travune::assetRoot();
  useUserDataDirectoryAsAssetRoot();
  EXPECT_EQ(travune::assetRoot(), programRoot) << "the root stays where setActive put it";

  const std::vector<std::string> lines = log.lines();
  // Exactly two error lines, each naming the failure and ending with the fallback sentence.
  ASSERT_EQ(lines.size(), 2u);
  for (const std::string& line : lines) {
    EXPECT_THAT(line,
                testing::StartsWith("error: Could not resolve the per-user data directory ("));
    EXPECT_THAT(line, testing::EndsWith(kFallback));
  }
  travune::setAssetRoot(rootBefore);
}

TEST(UserDataLocation, TheDataDirectoryBecomesTheAssetRoot) {
  test::TempDirectory home;
  const test::ScopedUserDataHome scoped(home.path());
  const fs::path rootBefore = travune::assetRoot();
  const test::LogCapture log;

  // The trailing empty element adds a separator, so the expected path ends in a slash, as the
  // function returns it.
  const fs::path expected = home.path() / "Vastrel" / "Vastrel" / "";
  EXPECT_EQ(userDataDirectoryOrProgramDirectory(programIdentity()), expected);
  travune::EngineConfig::setActive(makeEngineConfig(Settings{}));
  useUserDataDirectoryAsAssetRoot();
  EXPECT_EQ(travune::assetRoot(), expected);
  // A resolved directory logs nothing.
  EXPECT_THAT(log.lines(), testing::IsEmpty());
  travune::setAssetRoot(rootBefore);
}

TEST(EngineSetup, TheConfigurationTakesTheWindowFromTheSettings) {
  Settings settings;
  settings.windowScale = 3;
  travune::EngineConfig config = makeEngineConfig(settings);
  EXPECT_EQ(config.identity, (travune::EngineIdentity{"Vastrel", "Vastrel"}));
  EXPECT_EQ(config.title, "Vastrel");
  EXPECT_FALSE(config.borderless);
  EXPECT_EQ(config.logicalWidth, 160);
  EXPECT_EQ(config.logicalHeight, 144);
  EXPECT_EQ(config.timing, (travune::EngineTiming{16742706, 4194304, 70224, 140448, 1, true}));
  EXPECT_EQ(config.windowScale, 3);
  EXPECT_FALSE(config.startFullscreen);
  EXPECT_EQ(config.finalFilter, 0);
  EXPECT_TRUE(config.interpolate);
  EXPECT_EQ(config.rendererVariant, 0);
  // The configuration names no asset directory of its own.
  EXPECT_TRUE(config.assetDirectory.empty());

  settings.fullscreen = 1;
  EXPECT_TRUE(makeEngineConfig(settings).startFullscreen) << "a fullscreen player starts so";
}

TEST(PlayerRecords, EachRecordIsLoadedOverItsDefault) {
  test::TempDirectory directory;
  // An empty directory, so every load finds nothing and each record keeps its default.
  travune::SaveStore store = travune::SaveStore::atPath(directory.path());
  PlayerRecords records;
  loadPlayerRecords(store, records);
  EXPECT_EQ(records.settings, Settings{});
  // The default window scale is 4.
  EXPECT_EQ(records.settings.windowScale, 4);
  EXPECT_EQ(records.controls, defaultControls);
  EXPECT_EQ(records.palettes, CustomPalettes{});
  EXPECT_EQ(records.rotations, CustomRotations{});

  Settings saved;
  saved.ghost = 1;
  Controls swapped = defaultControls;
  // Swapping two bindings gives a controls record that differs from the default, so a successful
  // load is visible.
  std::swap(swapped.bindings[4], swapped.bindings[5]);
  ASSERT_TRUE(saveSettings(saved, store));
  ASSERT_TRUE(saveControls(swapped, store));
  // Loads into the same object again, over the defaults it already holds.
  loadPlayerRecords(store, records);
  EXPECT_EQ(records.settings, saved);
  EXPECT_EQ(records.controls, swapped);
}

}  // namespace
}  // namespace vastrel
