/*
 * Tests extracting the game's sheets and sound driver from a chosen ROM into the data directory.
 * The RomExtraction fixture gives each test a scoped data directory whose font sheet already holds
 * an older extraction. It also supplies the synthetic ROM and a helper that places files outside
 * that directory. Most tests pass kSyntheticRom as the expected identity, so the synthetic bytes
 * count as valid. Refusals are checked to quote the exact text and to leave a directory snapshot
 * unchanged. The write-failure tests check which files survive when a write fails part way through
 * the order.
 */
#include "app/rom_extraction.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/sha1.hpp"
#include "app/tile_decoding.hpp"
#include "data_directory.hpp"
#include "engine/png_image.hpp"
#include "game/log_capture.hpp"
#include "synthetic_rom.hpp"
#include "unanswered_fifo.hpp"

namespace vastrel {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using testing::ElementsAre;
using testing::IsEmpty;

// The tail of every refusal made against the synthetic identity. It names what is expected and
// states that nothing was written.
const std::string kSyntheticExpectation =
    "\n\nVastrel needs the synthetic test ROM - exactly 32768 bytes, SHA-1 "
    "1a00ddc988d55edf43889eaee781c3b983ecf232.\nNothing was written.";

// The five output paths in the order extraction writes them. Entry 0 is also the file SetUp fills
// with older content.
const std::vector<std::string> kWrittenInOrder = {
    "assets/gfx/default/font.png",
    "assets/gfx/default/copyrightandtitlescreen.png",
    "assets/gfx/default/configandgameplay.png",
    "assets/gfx/default/multiplayerandburan.png",
    "assets/audio/default/sound_driver.bin",
};

class RomExtraction : public testing::Test {
 protected:
  // Places the ROM outside the data directory, so the snapshots of that directory never include
  // the ROM itself.
  fs::path placeRom(const Bytes& bytes, const std::string& name = "chosen.gb") {
    const fs::path path = directory.outside(name);
    test::writeFile(path, bytes);
    return path;
  }

  // The data directory holds an older extraction's font sheet, which a
  // refused file must leave alone.
  void SetUp() override {
    // The three bytes "old" let a test tell whether a refusal left the sheet alone or a later
    // write replaced it.
    test::writeFile(directory.data() / kWrittenInOrder[0], Bytes{'o', 'l', 'd'});
  }

  test::ScopedDataDirectory directory;
  test::LogCapture log;
  // Built afresh for each test; its digest equals kSyntheticRom.sha1.
  const Bytes rom = test::makeSyntheticRom();
};

TEST_F(RomExtraction, WritesTheFourSheetsAndTheSoundDriverOfTheExpectedRom) {
  const ExtractionReport report = extractFromRom(placeRom(rom), test::kSyntheticRom);

  ASSERT_TRUE(report.ok) << report.text;
  EXPECT_EQ(report.text, "Extracted what Vastrel needs from your ROM into " +
                             directory.data().string() +
                             ":\n"
                             "  assets/gfx/default/font.png\n"
                             "  assets/gfx/default/copyrightandtitlescreen.png\n"
                             "  assets/gfx/default/configandgameplay.png\n"
                             "  assets/gfx/default/multiplayerandburan.png\n"
                             "  assets/audio/default/sound_driver.bin\n"
                             "Your ROM was only read - it was not copied, moved, or altered.");
  EXPECT_THAT(log.lines(), IsEmpty());

  // Exactly the five files (no temporary file is left), and the ROM as it was.
  std::vector<std::string> files;
  // The snapshot marks directories with the value "<dir>", so they are skipped and only files are
  // counted.
  for (const auto& [name, content] : test::snapshotOf(directory.data())) {
    if (content != "<dir>") files.push_back(name);
  }
  EXPECT_THAT(files, testing::UnorderedElementsAreArray(kWrittenInOrder));
  // The chosen file is compared byte for byte, to show extraction only read it.
  EXPECT_EQ(test::readFile(directory.outside("chosen.gb")), rom);

  // Every sheet reads back through the engine's loader with the decoded
  // levels, at its own bit depth.
  for (const SheetSpec& sheet : romSheets) {
    const fs::path file = directory.data() / "assets/gfx/default" / sheet.fileName;
    const IndexedImage expected = decodeTiles(rom, sheet);
    const travune::PngImage image = travune::loadPngFile(file);
    // An indexed image rather than a direct-colour one, which the index comparison below relies
    // on.
    EXPECT_FALSE(image.direct) << sheet.fileName;
    EXPECT_EQ(image.width, 128u) << sheet.fileName;
    EXPECT_EQ(image.height, static_cast<std::uint32_t>(expected.height)) << sheet.fileName;
    EXPECT_EQ(image.indices, expected.pixels) << sheet.fileName;
    const Bytes png = test::readFile(file);
    // In a PNG, byte 24 is the IHDR bit depth and byte 25 the colour type, after the 8-byte
    // signature and the chunk's length, type, width and height. Colour type 0 is greyscale.
    EXPECT_EQ(png.at(24), sheet.twoBitsPerPixel ? 2 : 1) << sheet.fileName << " bit depth";
    EXPECT_EQ(png.at(25), 0) << sheet.fileName << " colour type";
  }
  // The sound driver is the ROM's tail from offset 25728: 32768 - 25728 = 7040 bytes, the size the
  // next test checks.
  EXPECT_EQ(test::readFile(directory.data() / "assets/audio/default/sound_driver.bin"),
            Bytes(rom.begin() + 25728, rom.end()));
}

TEST_F(RomExtraction, ListsTheFilesInTheOrderItWritesThem) {
  // extractedFiles takes a span of fixed extent kRomSize, so the length is settled before it is
  // called.
  const std::vector<ExtractedFile> files =
      extractedFiles(std::span<const std::uint8_t, kRomSize>(rom.data(), kRomSize));
  std::vector<std::string> paths;
  for (const ExtractedFile& file : files) {
    paths.push_back(file.relativePath);
  }
  ASSERT_EQ(paths, kWrittenInOrder);
  EXPECT_EQ(files.back().bytes.size(), 7040u);
}

TEST_F(RomExtraction, RefusesAFileOfAnyOtherLengthWithItsExactLength) {
  // Lengths on both sides of 32768, plus empty and double. resize either cuts the copy short or
  // pads it with 0x42.
  for (const std::size_t length : {0u, 1u, 32767u, 32769u, 65536u}) {
    const auto before = test::snapshotOf(directory.data());
    Bytes bytes(rom);
    bytes.resize(length, 0x42);
    const fs::path path = placeRom(bytes);

    const ExtractionReport report = extractFromRom(path, test::kSyntheticRom);

    EXPECT_FALSE(report.ok);
    EXPECT_EQ(report.text, "The file you chose (" + path.string() + ") is " +
                               std::to_string(length) + " bytes, so it is not the expected ROM." +
                               kSyntheticExpectation);
    // The snapshot still holds the "old" font, so no refused length wrote anything.
    EXPECT_EQ(test::snapshotOf(directory.data()), before) << length << " bytes";
  }
}

// Full-length bytes with the wrong digest are refused, and the message names both that digest and
// the expected one.
TEST_F(RomExtraction, RefusesAnotherRevisionNamingItsDigestAndTheSupportedOne) {
  const auto before = test::snapshotOf(directory.data());
  const fs::path path = placeRom(rom);

  // The program's own expectation: the supported revision.
  const ExtractionReport report = extractFromRom(path);

  EXPECT_FALSE(report.ok);
  EXPECT_EQ(report.text,
            "The file you chose (" + path.string() +
                ") is not the expected ROM (its SHA-1 is 1a00ddc988d55edf43889eaee781c3b983ecf232)."
                "\n\nVastrel needs Nemlor (World) (Rev 1) - exactly 32768 bytes, SHA-1 "
                "74591cc9501af93873f9a5d3eb12da12c0723bbc.\nNothing was written.");
  EXPECT_EQ(test::snapshotOf(directory.data()), before);
}

TEST_F(RomExtraction, RefusesWhatCannotBeRead) {
  const auto before = test::snapshotOf(directory.data());
  const fs::path absent = directory.outside("absent.gb");
  // A missing file gets the "could not be read" text, not a length or digest message.
  const ExtractionReport report = extractFromRom(absent, test::kSyntheticRom);
  EXPECT_FALSE(report.ok);
  EXPECT_EQ(report.text, "The file you chose (" + absent.string() + ") could not be read." +
                             kSyntheticExpectation);
  EXPECT_EQ(test::snapshotOf(directory.data()), before);
}

// A directory, a FIFO nobody writes to and devices are refused at once,
// without waiting for a writer or reading a stream.
TEST_F(RomExtraction, RefusesWhatIsNotARegularFileAtOnce) {
  const auto before = test::snapshotOf(directory.data());
  fs::create_directory(directory.outside("folder.gb"));
  test::UnansweredFifo fifo(directory.outside("fifo.gb"));
  // A directory, a FIFO and two character devices: none is a regular file, so each gets the same
  // refusal.
  for (const fs::path& path : {directory.outside("folder.gb"), fifo.path(), fs::path("/dev/zero"),
                               fs::path("/dev/null")}) {
    const ExtractionReport report = extractFromRom(path, test::kSyntheticRom);
    EXPECT_FALSE(report.ok);
    EXPECT_EQ(report.text, "The file you chose (" + path.string() + ") is not a regular file." +
                               kSyntheticExpectation);
  }
  // stopWatching must return false. The message says what a true result would mean: opening the
  // FIFO blocked waiting for a writer.
  EXPECT_FALSE(fifo.stopWatching()) << "opening the FIFO waited for a writer";
  EXPECT_EQ(test::snapshotOf(directory.data()), before);
}

TEST_F(RomExtraction, ReadsTheRomThroughASymbolicLink) {
  const fs::path link = directory.outside("link.gb");
  // A link to a valid ROM is followed, so the regular-file check applies to its target.
  fs::create_symlink(placeRom(rom), link);
  const ExtractionReport report = extractFromRom(link, test::kSyntheticRom);
  EXPECT_TRUE(report.ok) << report.text;
  EXPECT_EQ(test::readFile(directory.data() / kWrittenInOrder[0]),
            extractedFiles(std::span<const std::uint8_t, kRomSize>(rom.data(), kRomSize))[0].bytes);
}

TEST_F(RomExtraction, MeasuresAHugeFileWithoutReadingIt) {
  // Sparse, so it takes no room; reading it whole would take 8 GiB.
  const fs::path huge = directory.outside("huge.gb");
  test::writeFile(huge, Bytes{});
  // 8 << 30 = 8589934592 bytes, the exact number the refusal must quote. That number can only come
  // from the file's size, since the test assumes the file is never read.
  fs::resize_file(huge, 8ull << 30);
  EXPECT_EQ(extractFromRom(huge, test::kSyntheticRom).text,
            "The file you chose (" + huge.string() +
                ") is 8589934592 bytes, so it is not the expected ROM." + kSyntheticExpectation);
}

TEST_F(RomExtraction, AFailedFirstWriteNamesItsFileAndWritesNothing) {
  // A file where the folders should be makes every write fail, even for a
  // user whom permissions do not stop.
  fs::remove_all(directory.data() / "assets");
  // With a regular file named assets, no directory below it can be created, whatever the user's
  // permissions.
  test::writeFile(directory.data() / "assets", Bytes{'x'});
  const auto before = test::snapshotOf(directory.data());

  const ExtractionReport report = extractFromRom(placeRom(rom), test::kSyntheticRom);

  const std::string font = (directory.data() / "assets/gfx/default/font.png").string();
  EXPECT_FALSE(report.ok);
  EXPECT_EQ(report.text, "Extraction failed while writing " + font +
                             " - the extracted files are incomplete and Vastrel cannot start. "
                             "Check that the directory is writable and try again.");
  // The log gets its own shorter line, naming the same path as the report.
  EXPECT_THAT(log.lines(), ElementsAre("error: Extraction failed writing " + font));
  // The "old" font is still there: the first write failed, so nothing was replaced.
  EXPECT_EQ(test::snapshotOf(directory.data()), before);
}

TEST_F(RomExtraction, AFailedWriteKeepsTheFilesBeforeItAndAttemptsNoneAfterIt) {
  // A directory cannot be replaced by a file.
  const fs::path blocked = directory.data() / kWrittenInOrder[2];
  // An empty directory at the third path makes that write fail after the first two have succeeded.
  fs::create_directories(blocked);

  const ExtractionReport report = extractFromRom(placeRom(rom), test::kSyntheticRom);

  EXPECT_FALSE(report.ok);
  EXPECT_THAT(report.text,
              testing::StartsWith("Extraction failed while writing " + blocked.string() + " - "));
  const auto after = test::snapshotOf(directory.data());
  std::vector<std::string> files;
  for (const auto& [name, content] : after) {
    if (content != "<dir>") files.push_back(name);
  }
  // Only the first two outputs exist, so the fourth and fifth were never attempted. They appear in
  // the snapshot's order, which puts the title-screen sheet before the font.
  EXPECT_THAT(files, ElementsAre(kWrittenInOrder[1], kWrittenInOrder[0]));
  // The font was rewritten before the failure, and that rewrite is kept.
  EXPECT_NE(after.at(kWrittenInOrder[0]), "old");
  EXPECT_EQ(after.at(kWrittenInOrder[2]), "<dir>");
}

TEST(SupportedRom, IsTheSupportedRevision) {
  EXPECT_EQ(supportedRom().revisionName, "Nemlor (World) (Rev 1)");
  EXPECT_EQ(supportedRom().sha1, "74591cc9501af93873f9a5d3eb12da12c0723bbc");
}

// Pins the synthetic ROM's bytes to the identity the other tests expect. Any change to
// makeSyntheticRom shows up here first.
TEST(SyntheticRom, HasTheDigestOfItsIdentity) {
  // When the synthetic ROM changes, its identity must follow: this names the
  // new digest.
  EXPECT_EQ(sha1Hex(test::makeSyntheticRom()), test::kSyntheticRom.sha1);
}

}  // namespace
}  // namespace vastrel
