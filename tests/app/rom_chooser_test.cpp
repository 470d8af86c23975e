/*
 * Tests the ROM chooser in two layers. The first test feeds onRomDialogDone the file lists SDL can
 * hand back and checks how each maps to chosen, cancelled or failed. The ZenityDialog tests run
 * the whole of chooseRomFile through SDL's zenity driver, with a script named zenity put first on
 * PATH. The suite installs that script and the driver hint once, and restores PATH and the hint at
 * the end. Each test writes what the script should print and its exit status, then reads back the
 * arguments the script was given. The last test drives ensureExtractedAssets through the same
 * dialog.
 */
#include "app/rom_chooser.hpp"

#include <SDL3/SDL_error.h>
#include <SDL3/SDL_hints.h>
#include <SDL3/SDL_stdinc.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/asset_gate.hpp"
#include "data_directory.hpp"
#include "game/log_capture.hpp"
#include "support/temp_directory.hpp"
#include "synthetic_rom.hpp"

namespace vastrel {
namespace {

namespace fs = std::filesystem;
using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::StartsWith;

TEST(RomDialogDone, TakesTheFirstFileOrReadsACancelOrAFailure) {
  struct Case {
    const char* name;
    // An empty vector with list set to true still becomes a list, holding only the closing null,
    // which reads as a cancel.
    std::vector<const char*> files;  // without the closing null; none: no list
    bool list;
    RomDialogOutcome outcome;
    std::string path;
  };
  const Case cases[] = {
      {"one file", {"/roms/nemlor.gb"}, true, RomDialogOutcome::chosen, "/roms/nemlor.gb"},
      {"several files", {"/roms/a.gb", "/roms/b.gb"}, true, RomDialogOutcome::chosen, "/roms/a.gb"},
      {"an empty list", {}, true, RomDialogOutcome::cancelled, ""},
      {"one empty path, as zenity cancels", {""}, true, RomDialogOutcome::cancelled, ""},
      {"no list", {}, false, RomDialogOutcome::failed, ""},
  };
  for (const Case& c : cases) {
    std::vector<const char*> files = c.files;
    // SDL's callback list ends with a null entry, so one is appended before the data pointer is
    // passed on.
    files.push_back(nullptr);
    RomDialogState state;
    // The error is set before every call so that only the null-list case copies it into errorText;
    // a real list must leave errorText empty even with an SDL error pending.
    SDL_SetError("the portal went away");
    onRomDialogDone(&state, c.list ? files.data() : nullptr, 0);
    EXPECT_TRUE(state.done.load()) << c.name;
    EXPECT_EQ(state.outcome, c.outcome) << c.name;
    EXPECT_EQ(state.path, c.path) << c.name;
    EXPECT_EQ(state.errorText, c.list ? "" : "the portal went away") << c.name;
  }

  // A null list with SDL's error cleared still fails, but it carries no text to show.
  RomDialogState silent;
  SDL_ClearError();
  onRomDialogDone(&silent, nullptr, -1);
  EXPECT_EQ(silent.outcome, RomDialogOutcome::failed);
  EXPECT_EQ(silent.errorText, "");
}

// The real dialog through SDL's zenity driver, with a stand-in `zenity` first
// on the PATH that prints what each test puts in its answer file and exits
// with the status in its status file. SDL runs it on a thread of its own, so
// the answer crosses threads as a real dialog's does.
class ZenityDialog : public testing::Test {
 protected:
  // Runs once for the suite. The script answers --version with a version string and exits 0
  // without touching the args file. Any other call writes one argument per line to args, prints
  // the answer file and exits with the number in the status file.
  static void SetUpTestSuite() {
    stub = std::make_unique<test::TempDirectory>();
    const fs::path script = stub->path() / "zenity";
    std::ofstream(script) << "#!/bin/sh\n"
                             "dir=\"$(dirname \"$0\")\"\n"
                             "if [ \"$1\" = --version ]; then echo 3.44.0; exit 0; fi\n"
                             "for arg in \"$@\"; do printf '%s\\n' \"$arg\"; done > \"$dir/args\"\n"
                             "cat \"$dir/answer\"\n"
                             "exit \"$(cat \"$dir/status\")\"\n";
    // Without the execute bit the search along PATH could not run the script.
    fs::permissions(script, fs::perms::owner_all);

    const char* path = SDL_getenv("PATH");
    // The old PATH is kept, or its absence is noted, so that TearDownTestSuite can put back
    // exactly what was there.
    savedPath = path ? std::optional<std::string>(path) : std::nullopt;
    // The script's directory goes before the rest of PATH, so it wins over any real zenity. With
    // no PATH set, the search covers only that directory.
    const std::string searched = stub->path().string() + (path ? ":" + *savedPath : "");
    ASSERT_EQ(SDL_setenv_unsafe("PATH", searched.c_str(), 1), 0);

    const char* driver = SDL_GetHint(SDL_HINT_FILE_DIALOG_DRIVER);
    savedDriver = driver ? std::optional<std::string>(driver) : std::nullopt;
    // Forcing the driver makes SDL take the zenity route on whatever desktop the tests run on.
    ASSERT_TRUE(SDL_SetHint(SDL_HINT_FILE_DIALOG_DRIVER, "zenity")) << SDL_GetError();
  }

  static void TearDownTestSuite() {
    if (savedDriver) {
      SDL_SetHint(SDL_HINT_FILE_DIALOG_DRIVER, savedDriver->c_str());
    } else {
      SDL_ResetHint(SDL_HINT_FILE_DIALOG_DRIVER);
    }
    if (savedPath) {
      SDL_setenv_unsafe("PATH", savedPath->c_str(), 1);
    } else {
      SDL_unsetenv_unsafe("PATH");
    }
    stub.reset();
  }

  // Overwrites both files that the script reads on its next run. In the tests, status 1 reads as a
  // cancel and 2 as a failed dialog.
  static void answer(const std::string& printed, int status) {
    std::ofstream(stub->path() / "answer") << printed;
    std::ofstream(stub->path() / "status") << status;
  }

  // Reads the arguments of the last run, one per line, as the script wrote them.
  static std::vector<std::string> arguments() {
    std::ifstream in(stub->path() / "args");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      lines.push_back(line);
    }
    return lines;
  }

  static inline std::unique_ptr<test::TempDirectory> stub;
  static inline std::optional<std::string> savedPath;
  static inline std::optional<std::string> savedDriver;

  // Collects what the code under test logs, so a test can require silence or one exact error line.
  test::LogCapture log;
};

TEST_F(ZenityDialog, AsksForTheRomAndReturnsTheChosenFile) {
  answer("/roms/nemlor.gb\n", 0);

  EXPECT_EQ(chooseRomFile(), fs::path("/roms/nemlor.gb"));

  const std::vector<std::string> args = arguments();
  EXPECT_THAT(args, Contains("--file-selection"));
  EXPECT_THAT(args, Contains("Locate your Game Boy Nemlor ROM"));
  EXPECT_THAT(args, Contains("--file-filter=Game Boy ROM | *.gb"));
  // Only the prefix is checked here, since the all-files pattern may carry more after the star.
  EXPECT_THAT(args, Contains(StartsWith("--file-filter=All files | *")));
  EXPECT_THAT(args, testing::Not(Contains("--multiple")));
  EXPECT_THAT(log.lines(), IsEmpty());
}

TEST_F(ZenityDialog, TakesTheFirstOfSeveralFiles) {
  // The single-choice dialog is given two lines, and only the first becomes the result.
  answer("/roms/a.gb\n/roms/b.gb\n", 0);
  EXPECT_EQ(chooseRomFile(), fs::path("/roms/a.gb"));
}

TEST_F(ZenityDialog, ACancelGivesNothingAndLogsNothing) {
  answer("", 1);
  EXPECT_EQ(chooseRomFile(), std::nullopt);
  EXPECT_THAT(log.lines(), IsEmpty());
}

TEST_F(ZenityDialog, AFailedDialogGivesNothingAndLogsWhy) {
  // Exit status 2 is neither a choice nor a cancel, so the driver's error text reaches the log.
  answer("", 2);
  EXPECT_EQ(chooseRomFile(), std::nullopt);
  EXPECT_THAT(log.lines(),
              ElementsAre("error: The file dialog could not be opened: Could not run zenity: exit "
                          "code 2"));
}

TEST_F(ZenityDialog, TheProgramsGateAsksThroughTheDialog) {
  test::ScopedDataDirectory directory;
  std::vector<std::string> reports;
  const ReportSink report = [&](std::string_view text) { reports.emplace_back(text); };

  answer("", 1);
  // The cancel answer makes the gate give up. Its second report explains that no ROM was chosen.
  EXPECT_FALSE(ensureExtractedAssets(report));
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[1],
            "No ROM was chosen, so there is nothing to extract from. Vastrel cannot start.");

  // The program expects the supported ROM, so the synthetic one is refused.
  const fs::path rom = directory.outside("synthetic.gb");
  test::writeFile(rom, test::makeSyntheticRom());
  answer(rom.string() + "\n", 0);
  reports.clear();
  EXPECT_FALSE(ensureExtractedAssets(report));
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[1], "The file you chose (" + rom.string() +
                            ") is not the expected ROM (its SHA-1 is " +
                            std::string(test::kSyntheticRom.sha1) +
                            ").\n\nVastrel needs Nemlor (World) (Rev 1) - exactly 32768 bytes, "
                            "SHA-1 74591cc9501af93873f9a5d3eb12da12c0723bbc.\nNothing was "
                            "written.");
  // Neither refusal leaves anything in the data directory.
  EXPECT_THAT(test::snapshotOf(directory.data()), IsEmpty());
}

}  // namespace
}  // namespace vastrel
