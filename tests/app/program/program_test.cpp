// The real program, started as players start it, with its per-user data
// directory in a temporary XDG_DATA_HOME. Needs a display with a Vulkan
// device (Xvfb and Mesa's software driver in the test script); SDL's dummy
// audio driver stands in for a sound card.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../data_directory.hpp"
#include "../synthetic_rom.hpp"
#include "app/rom_extraction.hpp"
#include "engine/asset_root.hpp"
#include "engine/save_store.hpp"
#include "game/settings_record.hpp"
#include "require_display.hpp"
#include "running_program.hpp"
#include "support/temp_directory.hpp"

namespace vastrel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

constexpr auto kStartLimit = 60s;
constexpr auto kEndLimit = 60s;

const std::string kNoRom =
    "No ROM was chosen, so there is nothing to extract from. Vastrel cannot start.";
const std::string kBanner =
    "[vastrel] [info] Vastrel 0.10.3 \xE2\x80\x94 Marrowline engine 0.1.0-dev\n";
const std::string kRunning =
    "[vastrel] [info] The game is running: its first frame went to the renderer.\n";

std::string readText(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// What a directory holds, by relative path, files only.
std::set<std::string> filesBelow(const fs::path& root) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) names.insert(fs::relative(entry.path(), root).string());
  }
  return names;
}

const std::set<std::string> kAssets = {
    "assets/audio/default/sound_driver.bin",          "assets/gfx/default/configandgameplay.png",
    "assets/gfx/default/copyrightandtitlescreen.png", "assets/gfx/default/font.png",
    "assets/gfx/default/multiplayerandburan.png",
};

class Program : public testing::Test {
 protected:
  // Where SDL puts the data directory of organisation and application
  // "Vastrel" under XDG_DATA_HOME.
  fs::path dataDirectory() const { return home.path() / "Vastrel" / "Vastrel"; }
  fs::path logFile() const { return dataDirectory() / "vastrel.log"; }

  fs::path placeSyntheticRom() const {
    const fs::path rom = home.path() / "nemlor.gb";
    test::writeFile(rom, test::makeSyntheticRom());
    return rom;
  }

  // The five assets, as our extraction writes them from the synthetic ROM.
  void extractSyntheticAssets() const {
    fs::create_directories(dataDirectory());
    const fs::path previous = travune::assetRoot();
    travune::setAssetRoot(dataDirectory());
    const ExtractionReport report = extractFromRom(placeSyntheticRom(), test::kSyntheticRom);
    travune::setAssetRoot(previous);
    ASSERT_TRUE(report.ok) << report.text;
  }

  // The program's environment: nobody is there to close a message box.
  test::RunningProgram::Environment environment() const {
    test::RunningProgram::Environment env{{"XDG_DATA_HOME", home.path().string()},
                                          {"SDL_AUDIO_DRIVER", "dummy"},
                                          {"VASTREL_NO_MESSAGE_BOX", "1"}};
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer build of the program quits SDL, which unloads the
    // software Vulkan driver and Xlib; what they keep for the life of the
    // process then lies in no library the leak suppressions can name. The
    // program's leak check is off; any memory error still ends it.
    const char* options = std::getenv("ASAN_OPTIONS");
    env["ASAN_OPTIONS"] = std::string(options ? options : "") + ":detect_leaks=0";
#endif
    return env;
  }

  test::RunningProgram start(const fs::path& program,
                             const test::RunningProgram::Environment& env) const {
    return test::RunningProgram(program, env, home.path() / "stderr.txt");
  }

  // Waits until the program has logged its first frame; whether it has.
  bool waitForTheFirstFrame(test::RunningProgram& program) const {
    return program.waitFor([&] { return readText(logFile()).find(kRunning) != std::string::npos; },
                           kStartLimit);
  }

  // Lets the started program reach its game, then ends it as a desktop's
  // log-out does; its exit status.
  std::optional<int> runUntilTerminated(test::RunningProgram& program) {
    EXPECT_TRUE(waitForTheFirstFrame(program))
        << "the game never showed its first frame: " << program.describe() << "\n"
        << readText(logFile());
    EXPECT_TRUE(program.catches(SIGTERM)) << "a running game takes SIGTERM as a quit request";
    program.signal(SIGTERM);
    return program.exitStatus(kEndLimit);
  }

  test::TempDirectory home;
};

TEST_F(Program, WithItsAssetsItRunsUntilSigtermAndWritesOnlyStatisticsAndAchievements) {
  REQUIRE_DISPLAY();
  extractSyntheticAssets();

  test::RunningProgram program = start(VASTREL_PROGRAM, environment());
  const std::optional<int> status = runUntilTerminated(program);
  EXPECT_EQ(status, 0) << program.describe() << "\n" << readText(logFile());

  std::set<std::string> expected = kAssets;
  expected.insert({"vastrel.log", "stats", "stats-heart", "achievements"});
  EXPECT_EQ(filesBelow(dataDirectory()), expected);
  const std::string log = readText(logFile());
  EXPECT_THAT(log, HasSubstr(kBanner));
  EXPECT_THAT(log, testing::Not(HasSubstr("[error]")));
  EXPECT_THAT(log, testing::Not(HasSubstr("[warning]")));
  EXPECT_EQ(program.errorOutput(), "");
}

// Every line is on disk as it is logged: a program killed outright (as a
// crash ends it) leaves the banner and the first frame's line.
TEST_F(Program, AKillAfterTheFirstFrameLeavesEveryLineLoggedBeforeIt) {
  REQUIRE_DISPLAY();
  extractSyntheticAssets();

  test::RunningProgram program = start(VASTREL_PROGRAM, environment());
  ASSERT_TRUE(waitForTheFirstFrame(program))
      << "no first frame in the log: " << program.describe() << "\n"
      << readText(logFile());
  program.signal(SIGKILL);
  EXPECT_EQ(program.exitStatus(kEndLimit), std::nullopt);
  EXPECT_EQ(program.ending(), "killed by signal 9");

  const std::string log = readText(logFile());
  EXPECT_THAT(log.substr(0, log.find('\n') + 1), testing::EndsWith(kBanner))
      << "the banner is the first line";
  EXPECT_THAT(log, HasSubstr(kRunning));
}

// A fullscreen start, run and stopped: the settings already say fullscreen,
// so the program writes no settings. (Where a window manager makes the
// window fullscreen, destroying it sends the fullscreen watch one more
// event after the game has stopped; the watch's own tests pin that it is
// gone by then. Xvfb without a window manager sends none.)
TEST_F(Program, AFullscreenPlayerStartsFullscreenAndEndsCleanly) {
  REQUIRE_DISPLAY();
  extractSyntheticAssets();
  Settings fullscreen;
  fullscreen.fullscreen = 1;
  travune::SaveStore store = travune::SaveStore::atPath(dataDirectory());
  ASSERT_TRUE(saveSettings(fullscreen, store));
  const std::vector<std::uint8_t> stored = test::readFile(dataDirectory() / "settings");

  test::RunningProgram program = start(VASTREL_PROGRAM, environment());
  const std::optional<int> status = runUntilTerminated(program);
  EXPECT_EQ(status, 0) << program.describe() << "\n" << readText(logFile());
  EXPECT_EQ(test::readFile(dataDirectory() / "settings"), stored)
      << "the settings already said fullscreen: nothing to save";
  EXPECT_THAT(readText(logFile()), testing::Not(HasSubstr("[error]")));
}

// The player learns which file is damaged and what to do, in the log and
// on standard error; the message box is left out, as the environment asks,
// or the program would wait for somebody to close it.
TEST_F(Program, ASheetThatCannotBeDecodedEndsTheStartWithStatusTwoNamingIt) {
  REQUIRE_DISPLAY();
  extractSyntheticAssets();
  const fs::path font = dataDirectory() / "assets/gfx/default/font.png";
  test::writeFile(font, std::vector<std::uint8_t>{'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'});
  Settings settings;
  settings.windowScale = 2;
  travune::SaveStore store = travune::SaveStore::atPath(dataDirectory());
  ASSERT_TRUE(saveSettings(settings, store));
  auto before = test::snapshotOf(dataDirectory());

  test::RunningProgram program = start(VASTREL_PROGRAM, environment());
  EXPECT_EQ(program.exitStatus(kEndLimit), 2) << program.describe();

  const std::string line = "Vastrel stopped because of an error: loadSheetAsset: the sheet " +
                           font.string() + " could not be loaded (loadPng: ";
  const std::string advice =
      "). Remove it and start Vastrel again: Vastrel will ask for your ROM and extract the sheet "
      "from it again.";
  const std::string log = readText(logFile());
  EXPECT_THAT(log, HasSubstr("[error] " + line));
  EXPECT_THAT(log, HasSubstr(advice + "\n"));
  const std::string told = program.errorOutput();
  EXPECT_THAT(told, testing::StartsWith(line));
  EXPECT_THAT(
      told, testing::EndsWith(advice + "\n\nDetails are in the log: " + logFile().string() + "\n"));

  auto after = test::snapshotOf(dataDirectory());
  before.erase("vastrel.log");
  after.erase("vastrel.log");
  EXPECT_EQ(after, before) << "the records and the assets stay as they were";
}

TEST_F(Program, WithoutAssetsOrADialogItEndsWithStatusOneBeforeAnyWindow) {
  REQUIRE_DISPLAY();
  test::RunningProgram::Environment env = environment();
  env["SDL_FILE_DIALOG_DRIVER"] = "none";
  test::RunningProgram program = start(VASTREL_PROGRAM, env);
  EXPECT_EQ(program.exitStatus(kEndLimit), 1) << program.describe();

  const std::string log = readText(logFile());
  EXPECT_THAT(log, HasSubstr("[warning] Vastrel needs the game's graphics and sound, and they are "
                             "not here yet."));
  EXPECT_THAT(log, HasSubstr("[warning] " + kNoRom + "\n"));
  EXPECT_EQ(filesBelow(dataDirectory()), std::set<std::string>{"vastrel.log"})
      << "nothing but the log is written";
  // Why the start ended, where the player looks; no message box waits.
  EXPECT_EQ(program.errorOutput(),
            kNoRom + "\n\nDetails are in the log: " + logFile().string() + "\n");
}

TEST_F(Program, OnItsFirstStartItExtractsTheChosenRomAndStartsTheGame) {
  REQUIRE_DISPLAY();
  const fs::path rom = placeSyntheticRom();
  // A stand-in for zenity, as SDL's zenity dialog runs it: "--version" to
  // see that it is there, then the dialog, which prints the chosen path.
  const fs::path bin = home.path() / "bin";
  fs::create_directories(bin);
  std::ofstream(bin / "zenity") << "#!/bin/sh\n"
                                   "if [ \"$1\" = --version ]; then echo 3.44.0; exit 0; fi\n"
                                   "printf '%s\\n' '"
                                << rom.string() << "'\n";
  fs::permissions(bin / "zenity", fs::perms::owner_all);

  test::RunningProgram::Environment env = environment();
  env["SDL_FILE_DIALOG_DRIVER"] = "zenity";
  const char* path = std::getenv("PATH");
  env["PATH"] = bin.string() + (path ? std::string(":") + path : std::string());
  test::RunningProgram program = start(VASTREL_SYNTHETIC_PROGRAM, env);
  const std::optional<int> status = runUntilTerminated(program);
  EXPECT_EQ(status, 0) << program.describe() << "\n" << readText(logFile());

  // The five files are the extraction's, byte for byte.
  for (const ExtractedFile& file : extractedFiles(
           std::span<const std::uint8_t, kRomSize>(test::makeSyntheticRom().data(), kRomSize))) {
    EXPECT_EQ(test::readFile(dataDirectory() / file.relativePath), file.bytes) << file.relativePath;
  }
  std::set<std::string> expected = kAssets;
  expected.insert({"vastrel.log", "stats", "stats-heart", "achievements"});
  EXPECT_EQ(filesBelow(dataDirectory()), expected);
  const std::string log = readText(logFile());
  EXPECT_THAT(log, HasSubstr("[warning] Vastrel needs the game's graphics and sound"));
  EXPECT_THAT(log, testing::Not(HasSubstr("[error]")));
}

}  // namespace
}  // namespace vastrel
