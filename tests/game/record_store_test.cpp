// The records through the engine's save store: round trips, old versions
// migrating forward, and the loaders' messages when a document is unusable.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/save_store.hpp"
#include "game/achievement_records.hpp"
#include "game/controls_record.hpp"
#include "game/palette_records.hpp"
#include "game/rotation_records.hpp"
#include "game/score_records.hpp"
#include "game/settings_record.hpp"
#include "game/stats_records.hpp"
#include "log_capture.hpp"
#include "support/file_size_limit.hpp"
#include "support/temp_directory.hpp"

namespace vastrel {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// Each test gets its own temporary directory, a SaveStore rooted there and a capture of logged
// lines. The helpers write documents through the store or raw bytes around it, and read files back
// byte for byte.
class RecordStore : public testing::Test {
 protected:
  // Writes a well-formed store document with any schema version and payload, so loaders see
  // lengths and versions the test chooses.
  void writeRaw(std::string const& name, std::uint32_t version, std::vector<std::uint8_t> payload) {
    ASSERT_TRUE(store.write(name, version, payload));
  }
  // Writes plain text with no document header, so the store rejects it before any loader decodes
  // it.
  void writeGarbage(std::string const& name) {
    std::ofstream(directory.path() / name, std::ios::binary) << "not a document at all";
  }
  std::vector<std::uint8_t> fileBytes(std::string const& name) const {
    std::ifstream in(directory.path() / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // The end of a loader's line once it kept the document's file.
  std::string keptAs(std::string const& name) const {
    return "; the unreadable file is kept as \"" +
           (directory.path() / (name + ".unreadable")).string() + "\"";
  }

  test::TempDirectory directory;
  // Members are built in declaration order, so directory exists before the store takes its path.
  travune::SaveStore store = travune::SaveStore::atPath(directory.path());
  test::LogCapture log;
};

TEST_F(RecordStore, SettingsRoundTripAndMigrateFromOlderVersions) {
  // The current settings record has ten fields and encodes to ten bytes.
  Settings saved{1, 2, 33, 1, 1, 0, 1, 0, 3, 1};
  ASSERT_TRUE(saveSettings(saved, store));
  Settings loaded;
  ASSERT_TRUE(loadSettings(store, loaded));
  EXPECT_EQ(loaded, saved);

  // Version 3 held five bytes; loading it fills the remaining fields with 0, overwrites the whole
  // record and logs nothing.
  writeRaw("settings", 3, {1, 5, 7, 1, 1});
  Settings migrated;
  migrated.demoMusic = 1;  // defaults are overwritten by the appended zeros
  ASSERT_TRUE(loadSettings(store, migrated));
  EXPECT_EQ(migrated, (Settings{1, 5, 7, 1, 1, 0, 0, 0, 0, 0}));
  EXPECT_THAT(log.lines(), IsEmpty());
}

// An absent document loads as false, leaves the record untouched and logs nothing.
TEST_F(RecordStore, MissingDocumentsLoadNothingSilently) {
  Settings settings;
  settings.ghost = 1;
  EXPECT_FALSE(loadSettings(store, settings));
  EXPECT_EQ(settings.ghost, 1);
  Controls controls;
  EXPECT_FALSE(loadControls(store, controls));
  auto scores = std::make_unique<HighScoreState>();
  EXPECT_FALSE(loadTopScores(store, *scores));
  EXPECT_THAT(log.lines(), IsEmpty());
}

TEST_F(RecordStore, SettingsRefusalsNameTheFullLength) {
  // At version 8, both 11 bytes and an empty payload are refused. The record stays at its
  // defaults, and each line names the length found, the 10 expected and where the file was kept.
  writeRaw("settings", 8, std::vector<std::uint8_t>(11, 1));
  Settings settings;
  EXPECT_FALSE(loadSettings(store, settings));
  EXPECT_EQ(settings, Settings{});
  writeRaw("settings", 8, {});
  EXPECT_FALSE(loadSettings(store, settings));
  EXPECT_THAT(log.lines(),
              ElementsAre("error: settings save has wrong length 11 (expected 10), running with "
                          "the defaults" +
                              keptAs("settings"),
                          "error: settings save has wrong length 0 (expected 10), running with the "
                          "defaults" +
                              keptAs("settings")));
}

// Failures found by the store itself, a bad header or a schema version newer than the loader's,
// are logged as corrupt with the store's own message appended.
TEST_F(RecordStore, StoreErrorsAreLoggedWithTheStoreMessage) {
  writeGarbage("settings");
  Settings settings;
  EXPECT_FALSE(loadSettings(store, settings));
  writeRaw("controls", 2, std::vector<std::uint8_t>(24, 0));  // newer than version 1
  Controls controls;
  EXPECT_FALSE(loadControls(store, controls));
  auto lines = log.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_THAT(lines[0], HasSubstr("error: settings save is corrupt, running with the defaults: "
                                  "SaveStore: document \"settings\""));
  EXPECT_THAT(lines[1], HasSubstr("error: controls save is corrupt, running with the defaults: "
                                  "SaveStore: document schema version 2 is newer"));
}

TEST_F(RecordStore, ControlsRoundTripAndRefuseUnusableSets) {
  Controls saved;
  saved.bindings = {{{82, 8}, {81, 9}, {80, 10}, {79, 11}, {27, 4}, {29, 5}, {40, 18}, {511, 19}}};
  ASSERT_TRUE(saveControls(saved, store));
  Controls loaded;
  ASSERT_TRUE(loadControls(store, loaded));
  EXPECT_EQ(loaded, saved);

  // The first byte is changed and the last byte cut off, leaving 23 bytes. The set is refused as
  // unusable, and the controls already held are kept.
  auto payload = encodeControls(saved);
  payload[0] = 41;
  writeRaw("controls", 1, {payload.begin(), payload.end() - 1});
  Controls kept = saved;
  EXPECT_FALSE(loadControls(store, kept));
  EXPECT_EQ(kept, saved);
  EXPECT_THAT(log.lines(), ElementsAre("error: controls save is not a usable set (23 bytes), "
                                       "running with the defaults" +
                                       keptAs("controls")));
}

// Normal and heart tables are separate documents, topscores and topscores-heart. Damage to the
// heart document leaves the normal tables loaded and the heart tables at their defaults.
TEST_F(RecordStore, ScoreHalvesAreSeparateDocuments) {
  auto saved = std::make_unique<HighScoreState>();
  saved->tables[kTypeCTablesFirst + 5].entries[1] = {4321, {10, 11, 12, 13, 14, 15}, {}};
  saved->tables[kHeartTablesFirst + kTypeBTablesFirst].entries[0] = {999999, {1}, {}};
  ASSERT_TRUE(saveTopScores(*saved, store));
  ASSERT_TRUE(saveHeartTopScores(*saved, store));
  auto loaded = std::make_unique<HighScoreState>();
  ASSERT_TRUE(loadTopScores(store, *loaded));
  ASSERT_TRUE(loadHeartTopScores(store, *loaded));
  EXPECT_EQ(*loaded, *saved);

  writeGarbage("topscores-heart");
  auto fallback = std::make_unique<HighScoreState>();
  EXPECT_TRUE(loadTopScores(store, *fallback));
  EXPECT_FALSE(loadHeartTopScores(store, *fallback));
  EXPECT_EQ(fallback->tables[kTypeCTablesFirst + 5], saved->tables[kTypeCTablesFirst + 5]);
  EXPECT_EQ(fallback->tables[kHeartTablesFirst], TopScoreTable{});
}

TEST_F(RecordStore, OldScoreTablesMigrateForward) {
  // The version 1 layout had 1890 bytes and no type-C tables. Byte 1620 holds the best type-A
  // level-0 score, and 0x42 is read as 42, one decimal digit per nibble.
  std::vector<std::uint8_t> v1(1890, 0);
  v1[1620] = 0x42;  // type A level 0, best score 42
  writeRaw("topscores", 1, v1);
  auto scores = std::make_unique<HighScoreState>();
  ASSERT_TRUE(loadTopScores(store, *scores));
  EXPECT_EQ(scores->tables[kTypeATablesFirst].entries[0].score, 42u);
  for (std::size_t t = kTypeCTablesFirst; t < kTablesPerHalf; ++t) {
    EXPECT_EQ(scores->tables[t], TopScoreTable{}) << "table " << t;
  }

  // Version 2 adds 2160 − 1890 = 270 bytes of type-C tables. A later load replaces the whole
  // record, so the type-A score from version 1 returns to 0.
  std::vector<std::uint8_t> v2(2160, 0);
  v2[1890 + 7 * 27] = 0x77;  // the tenth-from-last table of level 7
  writeRaw("topscores", 2, v2);
  ASSERT_TRUE(loadTopScores(store, *scores));
  EXPECT_EQ(scores->tables[kTypeCTablesFirst + 7 * 6 + 3].entries[0].score, 77u);
  EXPECT_EQ(scores->tables[kTypeATablesFirst].entries[0].score, 0u);

  // A short version 1 payload is refused with a logged line, and the document is kept aside.
  writeRaw("topscores", 1, std::vector<std::uint8_t>(1000, 0));
  EXPECT_FALSE(loadTopScores(store, *scores));
  EXPECT_THAT(log.lines(), ElementsAre("error: top-score save has wrong length 1270 (expected "
                                       "3510), running with no saved scores" +
                                       keptAs("topscores")));
}

TEST_F(RecordStore, StatisticsRoundTripAndMigrate) {
  auto saved = std::make_unique<StatsState>();
  saved->rows[kTypeBRowsFirst + 7].games = 9;
  saved->rows[kHeartRowsFirst + kTypeARowsFirst + 1].dropsByType[3] = 12;
  saved->totals = {3600, {1, 0, 0, 2}};
  // Tracking is never stored, so the loaded record has it at 0.
  saved->tracking.tracking = 1;  // working fields are never stored
  ASSERT_TRUE(saveStats(*saved, store));
  ASSERT_TRUE(saveHeartStats(*saved, store));
  auto loaded = std::make_unique<StatsState>();
  ASSERT_TRUE(loadStats(store, *loaded));
  ASSERT_TRUE(loadHeartStats(store, *loaded));
  EXPECT_EQ(loaded->rows, saved->rows);
  EXPECT_EQ(loaded->totals, saved->totals);
  EXPECT_EQ(loaded->tracking.tracking, 0);

  // A version 1 document has 5204 bytes, with the seconds played at offset 5200.
  std::vector<std::uint8_t> v1(5204, 0);
  v1[0] = 5;        // first stored row (type B, level 0 height 0): games
  v1[5200] = 0x10;  // seconds played
  writeRaw("stats", 1, v1);
  auto migrated = std::make_unique<StatsState>();
  ASSERT_TRUE(loadStats(store, *migrated));
  EXPECT_EQ(migrated->rows[kTypeBRowsFirst].games, 5u);
  // 0x10 becomes 16 seconds: unlike the scores, this count is read as plain binary.
  EXPECT_EQ(migrated->totals.secondsPlayed, 16u);

  // A version 1 payload 4 bytes short and a heart document of the wrong size are both refused;
  // each message gives the expected current length, 8860 or 8840.
  writeRaw("stats", 1, std::vector<std::uint8_t>(5200, 0));
  EXPECT_FALSE(loadStats(store, *migrated));
  writeRaw("stats-heart", 1, std::vector<std::uint8_t>(8860, 0));
  EXPECT_FALSE(loadHeartStats(store, *migrated));
  EXPECT_THAT(log.lines(),
              ElementsAre("error: statistics save has wrong length 5200 (expected 8860), starting "
                          "the tables empty" +
                              keptAs("stats"),
                          "error: heart statistics save has wrong length 8860 (expected 8840), "
                          "starting the heart tables empty" +
                              keptAs("stats-heart")));
}

TEST_F(RecordStore, AchievementsPalettesAndRotationsRoundTrip) {
  AchievementState achievements;
  achievements.records[20] = {1, {}, 20261214, 99};
  ASSERT_TRUE(saveAchievements(achievements, store));
  AchievementState loadedAchievements;
  ASSERT_TRUE(loadAchievements(store, loadedAchievements));
  EXPECT_EQ(loadedAchievements, achievements);

  CustomPalettes palettes;
  palettes.slots[4].used = 1;
  palettes.slots[4].ramp.colours[2] = {1, 2, 3, 0xFF};
  ASSERT_TRUE(savePalettes(palettes, store));
  CustomPalettes loadedPalettes;
  ASSERT_TRUE(loadPalettes(store, loadedPalettes));
  EXPECT_EQ(loadedPalettes, palettes);

  auto rotations = std::make_unique<CustomRotations>();
  rotations->slots[98] = {1, {'d', 'u', 's', 'k', ' ', ' ', ' '}, kGreyRotation};
  rotations->working[9].colours[0] = {9, 9, 9, 0xFF};
  ASSERT_TRUE(saveRotations(*rotations, store));
  auto loadedRotations = std::make_unique<CustomRotations>();
  ASSERT_TRUE(loadRotations(store, *loadedRotations));
  EXPECT_EQ(*loadedRotations, *rotations);

  // Each record refuses a length off from its own expected size, and the palettes already loaded
  // stay as they were.
  writeRaw("palettes", 1, std::vector<std::uint8_t>(1299, 0));
  writeRaw("rotations", 1, std::vector<std::uint8_t>(12801, 0));
  writeRaw("achievements", 1, std::vector<std::uint8_t>(9, 0));
  EXPECT_FALSE(loadPalettes(store, loadedPalettes));
  EXPECT_FALSE(loadRotations(store, *loadedRotations));
  EXPECT_FALSE(loadAchievements(store, loadedAchievements));
  EXPECT_EQ(loadedPalettes, palettes);
  EXPECT_THAT(log.lines(),
              ElementsAre("error: palettes save has wrong length 1299 (expected 1300), running "
                          "with the defaults" +
                              keptAs("palettes"),
                          "error: rotations save has wrong length 12801 (expected 12800), running "
                          "with the defaults" +
                              keptAs("rotations"),
                          "error: achievements save has wrong length 9 (expected 324), starting "
                          "the records empty" +
                              keptAs("achievements")));
}

TEST_F(RecordStore, AnUnreadableDocumentIsKeptBeforeAnythingWritesOverIt) {
  // The store refuses one document, the decoder another: both files are
  // kept byte for byte, an older copy is replaced, and the record's line says
  // where the copy went.
  writeGarbage("stats");
  // The exact bytes are kept so the copy can be compared after the failed load.
  auto const damaged = fileBytes("stats");
  // An existing copy must be replaced by the new one.
  std::ofstream(directory.path() / "stats.unreadable", std::ios::binary) << "an older copy";
  writeRaw("settings", 8, std::vector<std::uint8_t>(11, 1));
  auto const tooLong = fileBytes("settings");

  auto stats = std::make_unique<StatsState>();
  EXPECT_FALSE(loadStats(store, *stats));
  Settings settings;
  EXPECT_FALSE(loadSettings(store, settings));

  EXPECT_EQ(fileBytes("stats.unreadable"), damaged);
  EXPECT_EQ(fileBytes("settings.unreadable"), tooLong);
  auto const lines = log.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0],
            "error: statistics save is corrupt, starting the tables empty: SaveStore: document "
            "\"stats\" is not a save document (bad magic tag)" +
                keptAs("stats"));
  EXPECT_EQ(lines[1],
            "error: settings save has wrong length 11 (expected 10), running with the defaults" +
                keptAs("settings"));

  // The originals stay until a save replaces them; the copies stay after it
  // and are never loaded in their place.
  EXPECT_EQ(fileBytes("stats"), damaged);
  // Saving writes over the original, the copy stays, and the next load reads the new document and
  // logs nothing.
  ASSERT_TRUE(saveStats(*stats, store));
  ASSERT_TRUE(loadStats(store, *stats));
  EXPECT_EQ(fileBytes("stats.unreadable"), damaged);
  EXPECT_EQ(lines.size(), log.lines().size()) << "a good document is not copied";
}

TEST_F(RecordStore, AnUnreadableDocumentThatCannotBeCopiedIsMovedAside) {
  // Over the store's limit, so the copy is refused as the load was; and a
  // folder in a document's place. Both are renamed whole, and the next saves
  // write the new records.
  std::vector<std::uint8_t> huge((std::size_t{17} << 20), 0);
  // Bytes that vary with the position make the kept file checkable byte for byte, not only by
  // length.
  for (std::size_t i = 0; i < huge.size(); ++i) huge[i] = static_cast<std::uint8_t>(i * 7);
  std::ofstream(directory.path() / "settings", std::ios::binary)
      .write(reinterpret_cast<char const*>(huge.data()), static_cast<std::streamsize>(huge.size()));
  // A folder in the controls document's place cannot be read as a file.
  std::filesystem::create_directories(directory.path() / "controls" / "inside");

  Settings settings;
  EXPECT_FALSE(loadSettings(store, settings));
  Controls controls;
  EXPECT_FALSE(loadControls(store, controls));
  EXPECT_THAT(
      log.lines(),
      ElementsAre("error: settings save is corrupt, running with the defaults: SaveStore: "
                  "document \"settings\" is 17825792 bytes, larger than any document this "
                  "store writes (16777216 bytes)" +
                      keptAs("settings"),
                  HasSubstr("document \"controls\" is not a regular file" + keptAs("controls"))));

  Settings const saved{1, 2, 33, 1, 1, 0, 1, 0, 3, 1};
  ASSERT_TRUE(saveSettings(saved, store));
  // The oversized file was renamed whole, so its bytes survive the save that follows.
  EXPECT_TRUE(fileBytes("settings.unreadable") == huge) << "the old bytes are kept exactly";
  Settings reloaded;
  ASSERT_TRUE(loadSettings(store, reloaded));
  EXPECT_EQ(reloaded, saved);
  EXPECT_TRUE(std::filesystem::is_directory(directory.path() / "controls.unreadable" / "inside"));
}

TEST_F(RecordStore, AnUnreadableDocumentThatCanBeNeitherCopiedNorMovedIsNeverSavedOver) {
  // Too large to copy, and a folder of files where it would be moved to.
  std::vector<std::uint8_t> huge((std::size_t{17} << 20), 0x5A);
  std::ofstream(directory.path() / "settings", std::ios::binary)
      .write(reinterpret_cast<char const*>(huge.data()), static_cast<std::streamsize>(huge.size()));
  std::filesystem::create_directories(directory.path() / "settings.unreadable" / "inside");

  Settings settings;
  EXPECT_FALSE(loadSettings(store, settings));
  EXPECT_THAT(log.lines(),
              ElementsAre("error: settings save is corrupt, running with the defaults: SaveStore: "
                          "document \"settings\" is 17825792 bytes, larger than any document this "
                          "store writes (16777216 bytes); the unreadable file could not be kept as "
                          "\"" +
                          (directory.path() / "settings.unreadable").string() +
                          "\": reading the file to copy failed: File too large; moving the file "
                          "aside failed: Is a directory; it stays as it is and is not saved over "
                          "until Vastrel starts again"));

  // Said once: the saves of the session leave it alone without a word.
  EXPECT_FALSE(saveSettings(Settings{}, store));
  EXPECT_FALSE(saveSettings(Settings{}, store));
  EXPECT_EQ(log.lines().size(), 1u);
  EXPECT_TRUE(fileBytes("settings") == huge) << "the record was saved over";
  auto stats = std::make_unique<StatsState>();
  EXPECT_TRUE(saveStats(*stats, store)) << "other records are saved as ever";
}

TEST_F(RecordStore, AFailedSaveIsLoggedOnceWithItsReasonAndTheOldDocumentStays) {
  // A folder where the document must be: the rename fails.
  std::filesystem::create_directories(directory.path() / "settings" / "inside");
  EXPECT_FALSE(saveSettings(Settings{}, store));
  ASSERT_THAT(log.lines(),
              ElementsAre("error: could not save \"settings\" in \"" + directory.path().string() +
                          "\": moving the temporary file into place failed: Is a directory"));

  // A full disk: the write of the temporary file fails (here with EFBIG
  // under a file-size limit, in a child process).
  auto stats = std::make_unique<StatsState>();
  // A first save succeeds, so a good document is present before the failing one.
  stats->rows[3].games = 1;
  ASSERT_TRUE(saveStats(*stats, store));
  auto const before = fileBytes("stats");
  stats->rows[3].games = 2;
  // Saves in a child process with a 1000-byte file-size limit. The lambda returns "saved" on
  // success plus every log line the child saw, so this text carries the child's result back.
  std::string const childLog = test::runWithFileSizeLimit(1000, [&] {
    std::string lines = saveStats(*stats, store) ? "saved\n" : "";
    for (auto const& line : log.lines()) lines += line + "\n";
    return lines;
  });
  // The child's log is the earlier settings line followed by the stats failure, with no "saved".
  EXPECT_EQ(childLog, log.lines().front() + "\nerror: could not save \"stats\" in \"" +
                          directory.path().string() +
                          "\": writing the temporary file failed: File too large\n");
  EXPECT_EQ(fileBytes("stats"), before);
  ASSERT_TRUE(loadStats(store, *stats));
  EXPECT_EQ(stats->rows[3].games, 1u);
  // Only the two documents remain, so a failed save leaves no temporary file behind.
  std::vector<std::string> names;
  for (auto const& entry : std::filesystem::directory_iterator(directory.path())) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_THAT(names, testing::UnorderedElementsAre("settings", "stats"));
}

}  // namespace
}  // namespace vastrel
