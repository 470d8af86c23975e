/*
 * Tests the start-up gate, which looks for the required extracted assets in the data directory.
 * When any are missing, the gate reports them, asks a chooser for a ROM and extracts from the
 * chosen file. The fixture gives each test a fresh data directory as the asset root and captures
 * the log. It also records every text the gate reports, in order, and counts the chooser's calls.
 * Refused and cancelled runs are checked by comparing snapshots of the data directory taken before
 * and after.
 */
#include "app/asset_gate.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/required_assets.hpp"
#include "app/required_assets_table.hpp"
#include "data_directory.hpp"
#include "game/log_capture.hpp"
#include "synthetic_rom.hpp"
#include "unanswered_fifo.hpp"

namespace vastrel {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::StartsWith;

// The second report the gate gives when the chooser returns no path.
const std::string kNoRom =
    "No ROM was chosen, so there is nothing to extract from. Vastrel cannot start.";

class AssetGate : public testing::Test {
 protected:
  void placeAsset(std::string_view relativePath) {
    // One byte is enough, since presence at the path is what the gate checks, not content.
    test::writeFile(directory.data() / relativePath, Bytes{'a'});
  }

  void placeAllBut(std::string_view missing) {
    for (const std::string_view asset : requiredAssets) {
      if (asset != missing) placeAsset(asset);
    }
  }

  // A chooser that answers as the player would, counting its calls.
  RomChooser choosing(std::optional<fs::path> answer) {
    // The answer is captured by value, so every call returns the same choice.
    return [this, answer] {
      ++dialogs;
      return answer;
    };
  }

  // Every text the gate reports is appended to `reports` in the order given.
  bool runGate(const RomChooser& chooser) {
    return ensureExtractedAssets([this](std::string_view text) { reports.emplace_back(text); },
                                 chooser, test::kSyntheticRom);
  }

  fs::path placeRom(const Bytes& bytes) {
    // Beside the data directory, so the ROM itself never shows in its snapshots.
    const fs::path path = directory.outside("chosen.gb");
    test::writeFile(path, bytes);
    return path;
  }

  test::ScopedDataDirectory directory;
  test::LogCapture log;
  std::vector<std::string> reports;
  int dialogs = 0;
};

TEST_F(AssetGate, TheMessageNamesWhatIsMissingAndWhy) {
  EXPECT_EQ(missingAssetsMessage({"assets/audio/default/sound_driver.bin"}),
            "Vastrel needs the game's graphics and sound, and they are not here yet.\n"
            "\n"
            "They are derived from the Game Boy Nemlor ROM, so Vastrel never distributes them "
            "\xE2\x80\x94\n"
            "they come from a copy of the game you already own.\n"
            "\n"
            "Missing:\n"
            "  assets/audio/default/sound_driver.bin\n"
            "\n"
            "Vastrel will now ask you to locate your ROM, and will read what it needs out of it.\n"
            "Your ROM is only read \xE2\x80\x94 it is not copied, moved, or altered.\n");
}

TEST_F(AssetGate, FindsTheMissingAssetsInCheckOrder) {
  // With nothing placed, all five assets are missing, listed in the order they are checked.
  EXPECT_THAT(findMissingAssets(),
              ElementsAre("assets/gfx/default/configandgameplay.png", "assets/gfx/default/font.png",
                          "assets/gfx/default/copyrightandtitlescreen.png",
                          "assets/gfx/default/multiplayerandburan.png",
                          "assets/audio/default/sound_driver.bin"));

  placeAsset("assets/gfx/default/font.png");
  // Anything standing at the path counts, a directory too.
  fs::create_directories(directory.data() / "assets/audio/default/sound_driver.bin");
  // A link counts by what it leads to.
  fs::create_symlink(directory.outside("nowhere.png"),
                     directory.data() / "assets/gfx/default/configandgameplay.png");
  // The link's target was never created, so that asset still counts as missing; font.png and the
  // directory standing at the sound driver's path drop out.
  EXPECT_THAT(findMissingAssets(), ElementsAre("assets/gfx/default/configandgameplay.png",
                                               "assets/gfx/default/copyrightandtitlescreen.png",
                                               "assets/gfx/default/multiplayerandburan.png"));

  std::vector<std::string> missing{"first"};
  // Appends only paths absent from the data directory, after what the vector already holds;
  // font.png exists, so only the other path is added.
  appendIfMissing(missing, "assets/gfx/default/font.png");
  appendIfMissing(missing, "assets/other.png");
  EXPECT_THAT(missing, ElementsAre("first", "assets/other.png"));
}

TEST_F(AssetGate, PassesWithoutAWordWhenEverythingIsThere) {
  placeAllBut("");
  // With nothing missing, the chooser is never asked, so its empty answer is never read.
  EXPECT_TRUE(runGate(choosing(std::nullopt)));
  EXPECT_THAT(reports, IsEmpty());
  EXPECT_EQ(dialogs, 0);
}

TEST_F(AssetGate, ACancelledDialogEndsTheStartWithTwoReports) {
  placeAllBut("assets/audio/default/sound_driver.bin");
  const auto before = test::snapshotOf(directory.data());

  // The data directory already lacks one asset, so its snapshot must stay the same even though the
  // dialog opens.
  EXPECT_FALSE(runGate(choosing(std::nullopt)));

  EXPECT_EQ(dialogs, 1);
  EXPECT_THAT(reports,
              ElementsAre(missingAssetsMessage({"assets/audio/default/sound_driver.bin"}), kNoRom));
  // A cancelled choice is reported to the player only and writes nothing to the log.
  EXPECT_THAT(log.lines(), IsEmpty());
  EXPECT_EQ(test::snapshotOf(directory.data()), before);
}

TEST_F(AssetGate, AWrongFileIsRefusedAndNothingIsWritten) {
  const auto before = test::snapshotOf(directory.data());
  Bytes shortRom = test::makeSyntheticRom();
  // One byte short of a well-formed synthetic ROM, so the file is refused.
  shortRom.pop_back();

  EXPECT_FALSE(runGate(choosing(placeRom(shortRom))));

  ASSERT_EQ(reports.size(), 2u);
  // A refusal changes nothing on disk, so recomputing the missing list reproduces the first report
  // exactly.
  EXPECT_EQ(reports[0], missingAssetsMessage(findMissingAssets()));
  EXPECT_THAT(reports[1], StartsWith("The file you chose ("));
  EXPECT_THAT(reports[1], testing::EndsWith("Nothing was written."));
  EXPECT_EQ(test::snapshotOf(directory.data()), before);
}

TEST_F(AssetGate, AChosenDirectoryOrFifoIsRefusedAtOnceAndNothingIsWritten) {
  const auto before = test::snapshotOf(directory.data());
  fs::create_directory(directory.outside("folder.gb"));
  test::UnansweredFifo fifo(directory.outside("fifo.gb"));

  // Each choice is refused before any read, with the chosen path quoted in the report.
  for (const fs::path& chosen : {directory.outside("folder.gb"), fifo.path()}) {
    reports.clear();
    EXPECT_FALSE(runGate(choosing(chosen)));
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_THAT(reports[1],
                StartsWith("The file you chose (" + chosen.string() + ") is not a regular file."));
    EXPECT_THAT(reports[1], testing::EndsWith("Nothing was written."));
  }
  // stopWatching returning false means opening the FIFO never blocked waiting for a writer.
  EXPECT_FALSE(fifo.stopWatching()) << "opening the FIFO waited for a writer";
  EXPECT_EQ(test::snapshotOf(directory.data()), before);
}

TEST_F(AssetGate, ASuccessfulExtractionLetsTheGameStart) {
  const fs::path rom = placeRom(test::makeSyntheticRom());

  // Two reports: the missing list, then where the extracted files went.
  EXPECT_TRUE(runGate(choosing(rom)));

  ASSERT_EQ(reports.size(), 2u);
  EXPECT_THAT(reports[0], testing::HasSubstr("  assets/gfx/default/configandgameplay.png\n"));
  EXPECT_THAT(reports[1], StartsWith("Extracted what Vastrel needs from your ROM into "));
  EXPECT_THAT(findMissingAssets(), IsEmpty());
}

TEST_F(AssetGate, AFailedWriteEndsTheStart) {
  // A file named "assets" stands where a directory must be created, so the writes fail.
  test::writeFile(directory.data() / "assets", Bytes{'x'});

  EXPECT_FALSE(runGate(choosing(placeRom(test::makeSyntheticRom()))));

  ASSERT_EQ(reports.size(), 2u);
  EXPECT_THAT(reports[1], StartsWith("Extraction failed while writing "));
}

}  // namespace
}  // namespace vastrel
