/*
 * Tests SaveStore's on-disk contract through its public calls. A document is a 20-byte envelope
 * (magic tag, container format, schema version, payload length) followed by the payload, and
 * document names must be flat. Writes go through a numbered temporary file and a rename, and a
 * WriteResult names the failed step and its errno. Loads refuse damaged, oversized or non-regular
 * files with exact messages, and schema migrations run one version at a time. Each fixture test
 * gets a fresh temporary folder with a store rooted in it.
 */
#include "engine/save_store.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_directory.hpp"

namespace travune {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Turns text into bytes without a terminating NUL, so bytesOf("hello") has five elements.
Bytes bytesOf(std::string_view text) {
  return {text.begin(), text.end()};
}

// Reads the whole file as untranslated bytes, which the exact envelope comparisons below need.
Bytes readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Creates or truncates the file and writes the bytes unchecked; tests use it to plant files the
// store did not write.
void writeBytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// Lists every entry, folders included, sorted by name so that comparisons do not depend on the
// order the directory yields them; a leftover temporary file shows up here.
std::vector<std::string> entriesOf(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A document file as the envelope describes it, fields given separately so
// that tests can damage any one of them.
Bytes envelope(std::string_view magic, std::uint32_t format, std::uint32_t version,
               std::uint64_t length, const Bytes& payload) {
  // The fields after the magic characters are little-endian: format as 4 bytes, version as 4,
  // length as 8, so with a four-character magic the header is 4 + 4 + 4 + 8 = 20 bytes.
  Bytes out(magic.begin(), magic.end());
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(format >> (8 * i)));
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(version >> (8 * i)));
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(length >> (8 * i)));
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

// Returns the message of the SaveStoreError that load throws; other exception types pass through,
// and a load that throws nothing yields a marker text that fails any comparison with an expected
// message.
std::string loadError(const SaveStore& store, std::string_view name) {
  try {
    store.load(name);
  } catch (const SaveStoreError& error) {
    return error.what();
  }
  return "(no SaveStoreError)";
}

// dir_ is declared before store_, so it is constructed first; store_'s initializer reads
// dir_.path(), and swapping the two members would read an object not yet constructed.
class SaveStoreTest : public testing::Test {
 protected:
  vastrel::test::TempDirectory dir_;
  SaveStore store_ = SaveStore::atPath(dir_.path());
};

TEST_F(SaveStoreTest, WritesTheEnvelopeAndPayloadAndLoadsThemBack) {
  const Bytes payload = bytesOf("hello");
  ASSERT_TRUE(store_.write("settings", 0x01020304u, payload));

  // Expected bytes: the magic tag, format 1, version 0x01020304 stored low byte first as 4 3 2 1,
  // payload length 5 as eight little-endian bytes, then the payload.
  EXPECT_EQ(readBytes(dir_.path() / "settings"),
            (Bytes{'T', 'V', 'S', 'D', 1, 0, 0, 0,   4,   3,   2,   1,  5,
                   0,   0,   0,   0,   0, 0, 0, 'h', 'e', 'l', 'l', 'o'}));
  // Only the document remains: the temporary file used by the write is gone after its rename.
  EXPECT_EQ(entriesOf(dir_.path()), std::vector<std::string>{"settings"});

  const auto loaded = store_.load("settings");
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->schemaVersion, 0x01020304u);
  EXPECT_EQ(loaded->payload, payload);

  // A second write to the same name replaces the document wholesale, version included.
  ASSERT_TRUE(store_.write("settings", 2, bytesOf("replaced")));
  EXPECT_EQ(store_.load("settings")->payload, bytesOf("replaced"));
}

TEST_F(SaveStoreTest, EmptyPayloadIsTheBareEnvelope) {
  ASSERT_TRUE(store_.write("empty", 7, {}));
  // 20 bytes: 4 magic + 4 format + 4 version + 8 length, with no payload.
  EXPECT_EQ(fs::file_size(dir_.path() / "empty"), 20u);
  const auto loaded = store_.load("empty");
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->schemaVersion, 7u);
  EXPECT_TRUE(loaded->payload.empty());
}

TEST_F(SaveStoreTest, MissingDocumentLoadsAsNothing) {
  EXPECT_FALSE(store_.load("stats").has_value());
  // A root folder that does not exist is not an error for a load either; it simply finds nothing.
  EXPECT_FALSE(SaveStore::atPath(dir_.path() / "absent/root").load("stats").has_value());
}

TEST_F(SaveStoreTest, DocumentNamesMustBeFlat) {
  // Dots are allowed inside a name, or as a whole name that is not exactly "." or "..", so "..."
  // is an ordinary file name.
  for (const char* name : {"settings", "stats-heart", "a.b", "..."}) {
    EXPECT_EQ(store_.documentPath(name), dir_.path() / name);
    EXPECT_TRUE(store_.write(name, 1, bytesOf("x"))) << name;
  }
  // Refused: empty, the two dot names, both slash kinds, a leading slash, a drive-style colon, a
  // parent step and an embedded NUL; documentPath, write and load each throw std::invalid_argument
  // for every one.
  const std::string refused[] = {
      "", ".", "..", "a/b", "/abs", "a\\b", "c:x", "../up", std::string("a\0b", 3)};
  for (const std::string& name : refused) {
    try {
      store_.documentPath(name);
      ADD_FAILURE() << "accepted \"" << name << "\"";
    } catch (const std::invalid_argument& error) {
      // what() is a C string: a name with a NUL shows only up to it.
      const std::string expected =
          "SaveStore: a document name must be a flat identifier (no path separators, drive "
          "designators, '.' or '..'): \"" +
          name + "\"";
      EXPECT_STREQ(error.what(), expected.c_str());
    }
    EXPECT_THROW(store_.write(name, 1, bytesOf("x")), std::invalid_argument);
    EXPECT_THROW(store_.load(name), std::invalid_argument);
  }
  // Only the four accepted names were created; no refused name left a file or a temporary file.
  EXPECT_EQ(entriesOf(dir_.path()),
            (std::vector<std::string>{"...", "a.b", "settings", "stats-heart"}));
}

TEST_F(SaveStoreTest, WritingCreatesAMissingRoot) {
  const SaveStore nested = SaveStore::atPath(dir_.path() / "a/b/c");
  ASSERT_TRUE(nested.write("settings", 1, bytesOf("x")));
  EXPECT_EQ(nested.load("settings")->payload, bytesOf("x"));
}

// Both a root that is a file and a root below that file fail at createFolder with a nonzero errno,
// and nothing is created beside the planted file.
TEST_F(SaveStoreTest, RootThatIsAFileFailsTheWriteAndLeavesNothing) {
  writeBytes(dir_.path() / "root", bytesOf("a file where the folder must be"));
  for (const char* root : {"root", "root/deeper"}) {
    const WriteResult written =
        SaveStore::atPath(dir_.path() / root).write("settings", 1, bytesOf("x"));
    EXPECT_FALSE(written) << root;
    EXPECT_EQ(written.failedStep(), WriteStep::createFolder) << root;
    EXPECT_NE(written.error(), 0) << root;
  }
  EXPECT_EQ(entriesOf(dir_.path()), std::vector<std::string>{"root"});
}

TEST_F(SaveStoreTest, FailedRenameKeepsTheOldDocumentAndRemovesTheTemporaryFile) {
  ASSERT_TRUE(store_.write("settings", 1, bytesOf("old")));

  // The temporary file vanishes before its rename, which then fails.
  SaveStore vanishing = SaveStore::atPath(dir_.path());
  // The hook runs after the temporary file is written and before the rename; deleting every .tmp
  // file here makes the rename itself fail with ENOENT.
  vanishing.setBeforeRename([this] {
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      if (entry.path().extension() == ".tmp") fs::remove(entry.path());
    }
  });
  const WriteResult vanished = vanishing.write("settings", 2, bytesOf("new"));
  EXPECT_EQ(vanished.reason(),
            "moving the temporary file into place failed: No such file or directory");

  // A throwing hook fails the write without letting the exception out.
  SaveStore throwing = SaveStore::atPath(dir_.path());
  // The hook's exception is caught inside write and reported as ECANCELED at the step before the
  // rename, not rethrown.
  throwing.setBeforeRename([] { throw std::runtime_error("interrupted"); });
  const WriteResult refused = throwing.write("settings", 2, bytesOf("new"));
  EXPECT_EQ(refused.reason(), "preparing the rename failed: Operation canceled");

  // Neither failed write touched the document, and the throwing case left no temporary file
  // behind.
  const auto loaded = store_.load("settings");
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->schemaVersion, 1u);
  EXPECT_EQ(loaded->payload, bytesOf("old"));
  EXPECT_EQ(entriesOf(dir_.path()), std::vector<std::string>{"settings"});

  // A folder where the document must be: the rename fails, the folder stays.
  fs::create_directories(dir_.path() / "stats/inside");
  // Renaming a file onto a non-empty folder fails with EISDIR; the store reports it as the rename
  // step, removes its temporary file, and leaves the folder and its contents.
  const WriteResult blocked = store_.write("stats", 1, bytesOf("x"));
  EXPECT_EQ(blocked.failedStep(), WriteStep::rename);
  EXPECT_EQ(blocked.error(), EISDIR);
  EXPECT_EQ(entriesOf(dir_.path()), (std::vector<std::string>{"settings", "stats"}));
  EXPECT_TRUE(fs::is_directory(dir_.path() / "stats/inside"));
}

TEST(SaveStoreCounterTest, TemporaryNamesCountFromZeroAcrossStores) {
  // A fresh process, so the counter starts at zero.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  vastrel::test::TempDirectory dir;
  const auto twoWrites = [&dir] {
    std::vector<std::string> seen;
    const auto record = [&] {
      for (const auto& entry : fs::directory_iterator(dir.path())) {
        if (entry.path().extension() == ".tmp") seen.push_back(entry.path().filename().string());
      }
    };
    SaveStore first = SaveStore::atPath(dir.path());
    first.setBeforeRename(record);
    SaveStore second = SaveStore::atPath(dir.path());
    second.setBeforeRename(record);
    // Exit code 2 means a write failed and 1 means the recorded names differ; only 0, both names
    // seen in order, passes.
    if (!first.write("settings", 1, bytesOf("a")) || !second.write("stats", 1, bytesOf("b"))) {
      std::exit(2);
    }
    std::exit(seen == std::vector<std::string>{"settings.0.tmp", "stats.1.tmp"} ? 0 : 1);
  };
  EXPECT_EXIT(twoWrites(), testing::ExitedWithCode(0), "");
}

TEST_F(SaveStoreTest, DamagedDocumentsAreReportedNeverRead) {
  const Bytes payload = bytesOf("payload");
  struct Case {
    const char* name;
    Bytes file;
    std::string tail;
  };
  // A bare envelope is 20 bytes; dropping its last byte leaves 19, one short of a header.
  Bytes nineteen = envelope("TVSD", 1, 1, 0, {});
  nineteen.pop_back();
  // The expected messages fix the order of the checks. A 4-byte file with a wrong tag is reported
  // as truncated, so the size check comes before the magic tag. Format 0 with a wrong length is
  // reported as a format error, so the format check comes before the length check. The length must
  // equal the payload bytes exactly: one more, one less, near 2^64 or 2^63 above the real size are
  // all refused.
  const Case cases[] = {
      {"empty-file", {}, " is truncated (shorter than the envelope header)"},
      {"nineteen", nineteen, " is truncated (shorter than the envelope header)"},
      {"short-bad-magic", bytesOf("XXXX"), " is truncated (shorter than the envelope header)"},
      {"bad-magic", envelope("TVSX", 1, 1, 0, {}), " is not a save document (bad magic tag)"},
      {"lower-magic", envelope("tvsd", 1, 1, 7, payload),
       " is not a save document (bad magic tag)"},
      {"format-2", envelope("TVSD", 2, 1, 7, payload),
       " uses container format 2; this store reads format 1"},
      {"format-0-bad-length", envelope("TVSD", 0, 1, 99, payload),
       " uses container format 0; this store reads format 1"},
      {"format-max", envelope("TVSD", 0xFFFFFFFFu, 1, 7, payload),
       " uses container format 4294967295; this store reads format 1"},
      {"one-longer", envelope("TVSD", 1, 1, 6, payload),
       " payload length does not match its envelope (corrupt or truncated)"},
      {"one-shorter", envelope("TVSD", 1, 1, 8, payload),
       " payload length does not match its envelope (corrupt or truncated)"},
      {"huge-length", envelope("TVSD", 1, 1, 0xFFFFFFFFFFFFFFFFull, payload),
       " payload length does not match its envelope (corrupt or truncated)"},
      {"length-wraps", envelope("TVSD", 1, 1, 7 + (1ull << 63), payload),
       " payload length does not match its envelope (corrupt or truncated)"},
  };
  // Each case is written under its own name, and its message is the common prefix with that name
  // in quotes plus the case's tail.
  for (const Case& c : cases) {
    writeBytes(dir_.path() / c.name, c.file);
    EXPECT_EQ(loadError(store_, c.name),
              std::string("SaveStore: document \"") + c.name + "\"" + c.tail);
  }
}

TEST_F(SaveStoreTest, FolderWhereTheDocumentMustBeCannotBeRead) {
  // A folder with the document's name is reported as not a regular file rather than read or
  // treated as missing.
  fs::create_directory(dir_.path() / "settings");
  EXPECT_EQ(loadError(store_, "settings"),
            "SaveStore: document \"settings\" is not a regular file");
}

TEST_F(SaveStoreTest, AFifoWithTheDocumentsNameIsRefusedWithoutBlocking) {
  const fs::path fifo = dir_.path() / "settings";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO for reading blocks until a writer appears, so the load runs on another thread
  // and the test waits at most 10 seconds; the load must refuse it with the same message as a
  // folder.
  auto loading = std::async(std::launch::async, [this] { return loadError(store_, "settings"); });
  if (loading.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) {
    // Opening it for writing releases the blocked load, so that the test can end.
    ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
    FAIL() << "loading blocked on a FIFO";
  }
  EXPECT_EQ(loading.get(), "SaveStore: document \"settings\" is not a regular file");
}

// A sparse file of `size` bytes whose envelope claims all of it as payload:
// a consistent document, only too large.
void writeSparseDocument(const fs::path& path, std::uint64_t size) {
  // Writes only the 20-byte header, claiming size - 20 payload bytes; resize_file then extends the
  // file with zeros up to size, which makes the length consistent without writing the bytes out.
  writeBytes(path, envelope("TVSD", 1, 1, size - 20, {}));
  fs::resize_file(path, size);
}

TEST_F(SaveStoreTest, AFileLargerThan16MiBIsRefusedBeforeItIsRead) {
  // 16 MiB = 16777216 bytes is the largest whole file a load accepts; the limit counts the header
  // as well as the payload.
  constexpr std::uint64_t kLimit = std::uint64_t{16} << 20;
  const std::pair<const char*, std::uint64_t> cases[] = {{"one-over", kLimit + 1},
                                                         {"one-tebibyte", std::uint64_t{1} << 40}};
  // The message reports the full file size, and even a one-tebibyte sparse file is refused before
  // its bytes are read.
  for (const auto& [name, size] : cases) {
    writeSparseDocument(dir_.path() / name, size);
    EXPECT_EQ(loadError(store_, name), std::string("SaveStore: document \"") + name + "\" is " +
                                           std::to_string(size) +
                                           " bytes, larger than any document this store writes "
                                           "(16777216 bytes)");
  }
  // Exactly at the limit the file loads, with 16777216 - 20 = 16777196 payload bytes.
  writeSparseDocument(dir_.path() / "at-the-limit", kLimit);
  const std::optional<SaveDocument> loaded = store_.load("at-the-limit");
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->payload.size(), kLimit - 20);
}

TEST_F(SaveStoreTest, APayloadALoadWouldRefuseIsNotWritten) {
  ASSERT_TRUE(store_.write("settings", 1, bytesOf("old")));
  // 16 MiB - 20 + 1 payload bytes make a 16777217-byte file, one over the limit a load enforces,
  // so write refuses it at checkSize with EFBIG, leaving the old document and no temporary file.
  const Bytes tooLarge((std::size_t{16} << 20) - 20 + 1, 0xAB);
  const WriteResult written = store_.write("settings", 2, tooLarge);
  EXPECT_EQ(written.failedStep(), WriteStep::checkSize);
  EXPECT_EQ(written.error(), EFBIG);
  EXPECT_EQ(store_.load("settings")->payload, bytesOf("old"));
  EXPECT_EQ(entriesOf(dir_.path()), std::vector<std::string>{"settings"});
}

TEST_F(SaveStoreTest, CopyDocumentKeepsTheFileByteForByteBesideIt) {
  // Damaged or not, the copy holds exactly the file's bytes and replaces an
  // older copy; the original stays.
  const Bytes damaged = bytesOf("TVSD but not much of a document");
  writeBytes(dir_.path() / "stats", damaged);
  // The older copy is longer than the new content, so any tail of it that survived the copy would
  // show in the comparison below.
  writeBytes(dir_.path() / "stats.unreadable", bytesOf("an older copy, longer than the new one"));
  ASSERT_TRUE(store_.copyDocument("stats", "stats.unreadable"));
  EXPECT_EQ(readBytes(dir_.path() / "stats.unreadable"), damaged);
  EXPECT_EQ(readBytes(dir_.path() / "stats"), damaged);

  ASSERT_TRUE(store_.write("settings", 3, bytesOf("whole")));
  ASSERT_TRUE(store_.copyDocument("settings", "settings.kept"));
  EXPECT_EQ(readBytes(dir_.path() / "settings.kept"), readBytes(dir_.path() / "settings"));
  EXPECT_EQ(store_.load("settings")->payload, bytesOf("whole")) << "a load ignores the copy";

  // An empty source yields an empty copy rather than a failure.
  writeBytes(dir_.path() / "empty", {});
  ASSERT_TRUE(store_.copyDocument("empty", "empty.unreadable"));
  EXPECT_TRUE(readBytes(dir_.path() / "empty.unreadable").empty());

  EXPECT_EQ(entriesOf(dir_.path()),
            (std::vector<std::string>{"empty", "empty.unreadable", "settings", "settings.kept",
                                      "stats", "stats.unreadable"}));
  // Both the source and the destination name are checked like any document name.
  EXPECT_THROW(store_.copyDocument("stats", "../stats"), std::invalid_argument);
  EXPECT_THROW(store_.copyDocument("a/b", "b"), std::invalid_argument);
}

TEST_F(SaveStoreTest, CopyDocumentRefusesWhatIsNoDocumentFileWithoutBlocking) {
  fs::create_directory(dir_.path() / "folder");
  ASSERT_EQ(::mkfifo((dir_.path() / "fifo").c_str(), 0600), 0);
  writeSparseDocument(dir_.path() / "huge", (std::uint64_t{16} << 20) + 1);
  const struct {
    std::string name;
    int error;
  } cases[] = {{"missing", ENOENT}, {"folder", EISDIR}, {"fifo", EINVAL}, {"huge", EFBIG}};
  for (const auto& c : cases) {
    const std::string copy = c.name + ".unreadable";
    // Opening the FIFO for reading could block, so each copy runs on its own thread with a
    // 30-second limit.
    auto copying = std::async(std::launch::async,
                              [this, &c, &copy] { return store_.copyDocument(c.name, copy); });
    if (copying.wait_for(std::chrono::seconds(30)) == std::future_status::timeout) {
      // Opening it for writing releases the blocked copy, so that the test can end.
      ::close(::open((dir_.path() / "fifo").c_str(), O_WRONLY | O_NONBLOCK));
      FAIL() << "copying blocked on " << c.name;
    }
    const WriteResult copied = copying.get();
    EXPECT_EQ(copied.failedStep(), WriteStep::readSource) << c.name;
    EXPECT_EQ(copied.error(), c.error) << c.name;
    EXPECT_FALSE(fs::exists(dir_.path() / copy)) << c.name;
  }
  EXPECT_EQ(entriesOf(dir_.path()), (std::vector<std::string>{"fifo", "folder", "huge"}));
}

TEST_F(SaveStoreTest, ACopyThatCannotBeWrittenLeavesNoTemporaryFile) {
  writeBytes(dir_.path() / "stats", bytesOf("damaged"));
  fs::create_directories(dir_.path() / "stats.unreadable/inside");
  // The source is readable but the destination is a non-empty folder, so the copy fails at its
  // rename with EISDIR and its temporary file is removed.
  const WriteResult copied = store_.copyDocument("stats", "stats.unreadable");
  EXPECT_EQ(copied.failedStep(), WriteStep::rename);
  EXPECT_EQ(copied.error(), EISDIR);
  EXPECT_EQ(entriesOf(dir_.path()), (std::vector<std::string>{"stats", "stats.unreadable"}));
}

TEST_F(SaveStoreTest, MoveDocumentRenamesWhatCannotBeCopiedAndReplacesAnOlderFile) {
  // Too large to copy, and a folder: a rename takes either as it is.
  const Bytes huge((std::size_t{16} << 20) + 1, 0x5A);
  writeBytes(dir_.path() / "stats", huge);
  writeBytes(dir_.path() / "stats.unreadable", bytesOf("an older copy"));
  fs::create_directories(dir_.path() / "settings" / "inside");
  // Over 16 MiB the copy is refused; moveDocument instead renames the file whatever its size or
  // type and replaces the older file at the destination.
  ASSERT_FALSE(store_.copyDocument("stats", "stats.unreadable"));
  ASSERT_TRUE(store_.moveDocument("stats", "stats.unreadable"));
  ASSERT_TRUE(store_.moveDocument("settings", "settings.unreadable"));
  EXPECT_EQ(readBytes(dir_.path() / "stats.unreadable"), huge);
  EXPECT_TRUE(fs::is_directory(dir_.path() / "settings.unreadable" / "inside"));
  EXPECT_EQ(entriesOf(dir_.path()),
            (std::vector<std::string>{"settings.unreadable", "stats.unreadable"}));

  // Nothing to move, or a folder holding files in the way: nothing changes.
  writeBytes(dir_.path() / "scores", bytesOf("damaged"));
  fs::create_directories(dir_.path() / "scores.unreadable" / "inside");
  const struct {
    std::string name;
    int error;
  } failures[] = {{"missing", ENOENT}, {"scores", EISDIR}};
  for (const auto& c : failures) {
    const WriteResult moved = store_.moveDocument(c.name, c.name + ".unreadable");
    EXPECT_EQ(moved.failedStep(), WriteStep::moveAside) << c.name;
    EXPECT_EQ(moved.error(), c.error) << c.name;
  }
  EXPECT_EQ(readBytes(dir_.path() / "scores"), bytesOf("damaged"));
  EXPECT_THROW(store_.moveDocument("scores", "../scores"), std::invalid_argument);
  EXPECT_THROW(store_.moveDocument("a/b", "b"), std::invalid_argument);
}

TEST_F(SaveStoreTest, AHeldDocumentIsNeverWrittenWhileItsStoreLives) {
  writeBytes(dir_.path() / "settings", bytesOf("the only copy"));
  // Holding is per store: this store refuses every later write of "settings" at the held step,
  // without touching the file or creating a temporary one, while other names write normally.
  store_.holdDocument("settings");
  const WriteResult written = store_.write("settings", 1, bytesOf("defaults"));
  EXPECT_EQ(written.failedStep(), WriteStep::held);
  EXPECT_EQ(readBytes(dir_.path() / "settings"), bytesOf("the only copy"));
  EXPECT_EQ(entriesOf(dir_.path()), std::vector<std::string>{"settings"});
  EXPECT_TRUE(store_.write("stats", 1, bytesOf("other documents are written")));
  // The held name is checked like any document name.
  EXPECT_THROW(store_.holdDocument(".."), std::invalid_argument);

  // Only that store holds it: the next session writes it again.
  EXPECT_TRUE(SaveStore::atPath(dir_.path()).write("settings", 1, bytesOf("defaults")));
}

// Migrations that append the version they leave, so the order is visible.
SaveMigration appendStep(std::uint32_t from, std::vector<std::uint32_t>* calls) {
  // Each call records the version it starts from and appends that digit, so a payload "p" taken
  // from version 1 to 3 becomes "p12".
  return [from, calls](Bytes payload) {
    calls->push_back(from);
    payload.push_back(static_cast<std::uint8_t>('0' + from));
    return payload;
  };
}

TEST_F(SaveStoreTest, OlderDocumentsAreMigratedOneVersionAtATime) {
  std::vector<std::uint32_t> calls;
  // Migrations are registered under the version they start from: migration 1 takes a document from
  // 1 to 2, and migration 2 from 2 to 3.
  store_.setCurrentVersion(3);
  store_.registerMigration(1, appendStep(1, &calls));
  store_.registerMigration(2, appendStep(2, &calls));

  ASSERT_TRUE(store_.write("v1", 1, bytesOf("p")));
  const auto migrated = store_.load("v1");
  ASSERT_TRUE(migrated.has_value());
  EXPECT_EQ(migrated->schemaVersion, 3u);
  EXPECT_EQ(migrated->payload, bytesOf("p12"));
  EXPECT_EQ(calls, (std::vector<std::uint32_t>{1, 2}));
  // 21 bytes = 20 header + the original one-byte payload: the migrated result exists only in
  // memory.
  EXPECT_EQ(readBytes(dir_.path() / "v1").size(), 21u) << "loading never rewrites the file";

  calls.clear();
  // A document already at the current version runs no migration.
  ASSERT_TRUE(store_.write("v3", 3, bytesOf("p")));
  const auto current = store_.load("v3");
  EXPECT_EQ(current->schemaVersion, 3u);
  EXPECT_EQ(current->payload, bytesOf("p"));
  EXPECT_TRUE(calls.empty());
}

TEST_F(SaveStoreTest, NewerDocumentsAndGapsAreRefused) {
  std::vector<std::uint32_t> calls;
  store_.setCurrentVersion(3);
  store_.registerMigration(1, appendStep(1, &calls));
  store_.registerMigration(2, appendStep(2, &calls));
  ASSERT_TRUE(store_.write("v4", 4, bytesOf("p")));
  // A version above the current one is refused before any migration runs.
  EXPECT_EQ(loadError(store_, "v4"),
            "SaveStore: document schema version 4 is newer than the declared current version 3 "
            "— refusing to read it");
  EXPECT_TRUE(calls.empty());

  store_.setCurrentVersion(4);
  ASSERT_TRUE(store_.write("v1", 1, bytesOf("p")));
  // With current version 4 the chain runs 1 and 2 and only then finds no migration from 3, so
  // calls holds 1 and 2 even though the load fails.
  EXPECT_EQ(loadError(store_, "v1"),
            "SaveStore: no migration registered from schema version 3 (current version is 4)");
  EXPECT_EQ(calls, (std::vector<std::uint32_t>{1, 2}));
}

TEST_F(SaveStoreTest, WithoutACurrentVersionAnyVersionLoadsUnchanged) {
  std::vector<std::uint32_t> calls;
  // Without setCurrentVersion the registered migration is never called, whatever version the
  // document carries.
  store_.registerMigration(1, appendStep(1, &calls));
  for (std::uint32_t version : {0u, 1u, 99u, 0xFFFFFFFFu}) {
    ASSERT_TRUE(store_.write("doc", version, bytesOf("p")));
    const auto loaded = store_.load("doc");
    EXPECT_EQ(loaded->schemaVersion, version);
    EXPECT_EQ(loaded->payload, bytesOf("p"));
  }
  EXPECT_TRUE(calls.empty());
}

TEST_F(SaveStoreTest, ALaterMigrationReplacesTheEarlierAndErrorsPassThrough) {
  std::vector<std::uint32_t> calls;
  store_.setCurrentVersion(2);
  // The migration's std::logic_error reaches the caller as it is, not wrapped in SaveStoreError.
  store_.registerMigration(1, [](Bytes) -> Bytes { throw std::logic_error("first"); });
  ASSERT_TRUE(store_.write("doc", 1, bytesOf("p")));
  EXPECT_THROW(store_.load("doc"), std::logic_error) << "a migration's own error passes unchanged";

  // Registering for version 1 again replaces the throwing migration, so only the new one runs.
  store_.registerMigration(1, appendStep(1, &calls));
  EXPECT_EQ(store_.load("doc")->payload, bytesOf("p1"));
  EXPECT_EQ(calls, std::vector<std::uint32_t>{1});
}

TEST_F(SaveStoreTest, AMovedStoreKeepsItsSettings) {
  std::vector<std::uint32_t> calls;
  store_.setCurrentVersion(2);
  store_.registerMigration(1, appendStep(1, &calls));
  ASSERT_TRUE(store_.write("doc", 1, bytesOf("p")));
  // The moved-to store keeps its root, current version and migrations: loading still migrates "p"
  // to "p1".
  const SaveStore moved = std::move(store_);
  EXPECT_EQ(moved.root(), dir_.path());
  EXPECT_EQ(moved.load("doc")->payload, bytesOf("p1"));
}

}  // namespace
}  // namespace travune
