/*
 * Tests durable file writing: writeFileDurable writes a head range and then a body range to a path
 * and reports failure as a WriteResult naming the failed step and errno. The tests cover
 * truncation, file mode, open failures, running out of room, resuming writes interrupted by
 * signals, renameFile replacement and errors, and syncDirectory tolerating paths it cannot sync.
 * Everything runs inside a temporary directory.
 */
#include "engine/durable_write.hpp"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/file_size_limit.hpp"
#include "support/temp_directory.hpp"

namespace travune {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeText(const fs::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary) << text;
}

TEST(WriteFileDurableTest, WritesBothRangesInOrderAndTruncates) {
  vastrel::test::TempDirectory dir;
  const fs::path file = dir.path() / "file";
  // Existing content longer than the new bytes checks that the file is truncated, not overwritten
  // in place.
  writeText(file, "much longer earlier content");

  const std::vector<std::uint8_t> head = {1, 2, 3};
  const std::vector<std::uint8_t> body = {4, 5};
  ASSERT_TRUE(writeFileDurable(file, head, body));
  EXPECT_EQ(readBytes(file), (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));

  // Two empty ranges still leave an existing, zero-length file.
  ASSERT_TRUE(writeFileDurable(file, {}, {}));
  EXPECT_TRUE(fs::exists(file));
  EXPECT_EQ(fs::file_size(file), 0u);

  ASSERT_TRUE(writeFileDurable(dir.path() / "fresh", {}, body));
  EXPECT_EQ(readBytes(dir.path() / "fresh"), body);
}

TEST(WriteFileDurableTest, CreatesFilesWithMode0644LessTheUmask) {
  vastrel::test::TempDirectory dir;
  // A fixed umask of 022 makes the expected mode 0644. The previous umask is restored right away,
  // so the process setting changes only around the call.
  const mode_t previous = ::umask(022);
  const WriteResult written = writeFileDurable(dir.path() / "file", {}, {});
  ::umask(previous);
  ASSERT_TRUE(written);
  EXPECT_EQ(fs::status(dir.path() / "file").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);
}

TEST(WriteFileDurableTest, FailsWhenTheFileCannotBeOpened) {
  vastrel::test::TempDirectory dir;
  writeText(dir.path() / "plain", "x");
  fs::create_directory(dir.path() / "folder");
  const std::vector<std::uint8_t> bytes = {1};
  const struct {
    fs::path path;
    int error;
  } cases[] = {
      {dir.path() / "missing" / "file", ENOENT},
      {dir.path() / "plain" / "file", ENOTDIR},
      {dir.path() / "folder", EISDIR},
  };
  for (const auto& c : cases) {
    const WriteResult written = writeFileDurable(c.path, {}, bytes);
    EXPECT_FALSE(written) << c.path;
    EXPECT_EQ(written.failedStep(), WriteStep::open) << c.path;
    EXPECT_EQ(written.error(), c.error) << c.path;
  }
}

// A full disk (here a file-size limit, which fails the write with EFBIG as a
// full disk fails it with ENOSPC) is reported as the write step.
TEST(WriteFileDurableTest, AWriteThatRunsOutOfRoomNamesTheWriteStep) {
  vastrel::test::TempDirectory dir;
  const std::vector<std::uint8_t> head(600, 1);
  const std::vector<std::uint8_t> body(600, 2);
  // The 1200 bytes exceed the 1000-byte limit, so the write fails partway through with EFBIG.
  const std::string outcome = vastrel::test::runWithFileSizeLimit(1000, [&] {
    const WriteResult written = writeFileDurable(dir.path() / "file", head, body);
    return written ? std::string("written") : written.reason();
  });
  EXPECT_EQ(outcome, "writing the temporary file failed: File too large");
}

TEST(WriteResultTest, SuccessTestsTrueAndAFailureNamesItsStepAndTheSystemsText) {
  // A default-constructed WriteResult is success: true, with no step, errno 0 and an empty reason.
  const WriteResult success;
  EXPECT_TRUE(success);
  EXPECT_FALSE(success.failedStep().has_value());
  EXPECT_EQ(success.error(), 0);
  EXPECT_EQ(success.reason(), "");

  // Every reason reads "<step text> failed: " followed by the system's text for the errno.
  const std::pair<WriteResult, std::string> failures[] = {
      {WriteResult::failure(WriteStep::createFolder, ENOTDIR),
       "creating the folder failed: Not a directory"},
      {WriteResult::failure(WriteStep::checkSize, EFBIG),
       "checking the size failed: File too large"},
      {WriteResult::failure(WriteStep::readSource, EACCES),
       "reading the file to copy failed: Permission denied"},
      {WriteResult::failure(WriteStep::open, EROFS),
       "creating the temporary file failed: Read-only file system"},
      {WriteResult::failure(WriteStep::write, ENOSPC),
       "writing the temporary file failed: No space left on device"},
      {WriteResult::failure(WriteStep::sync, EIO),
       "flushing the temporary file to disk failed: Input/output error"},
      {WriteResult::failure(WriteStep::close, EDQUOT),
       "closing the temporary file failed: Disk quota exceeded"},
      {WriteResult::failure(WriteStep::beforeRename, ECANCELED),
       "preparing the rename failed: Operation canceled"},
      {WriteResult::failure(WriteStep::rename, EISDIR),
       "moving the temporary file into place failed: Is a directory"},
      {WriteResult::failure(WriteStep::moveAside, EXDEV),
       "moving the file aside failed: Invalid cross-device link"},
      {WriteResult::failure(WriteStep::held, EPERM),
       "replacing a file held as it is failed: Operation not permitted"},
  };
  for (const auto& [failure, reason] : failures) {
    EXPECT_FALSE(failure);
    EXPECT_EQ(failure.reason(), reason);
  }
}

// Interruptions are provoked on a FIFO, where a large write blocks until the
// reader drains it: signals without SA_RESTART then cut the write short or
// fail it with EINTR, and every byte must still arrive in order. fsync does
// not apply to a FIFO, so the result itself is false.
std::atomic<int> interruptions{0};
// Counts deliveries, so the test can confirm that signals actually reached the writer.
void countInterruption(int) {
  interruptions.fetch_add(1);
}

TEST(WriteFileDurableTest, ResumesWritesCutShortBySignals) {
  vastrel::test::TempDirectory dir;
  const fs::path fifo = dir.path() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  struct sigaction action {};
  action.sa_handler = countInterruption;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART, so an interrupted write returns short or fails with EINTR instead of being
  // restarted by the system.
  action.sa_flags = 0;
  struct sigaction previous {};
  ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);

  std::vector<std::uint8_t> head(1000);
  // The 1 MiB body is larger than a pipe's buffer, so the writer blocks and can be interrupted.
  std::vector<std::uint8_t> body(1 << 20);
  // Position-dependent patterns make lost, duplicated or reordered bytes show up in the
  // comparison.
  for (std::size_t i = 0; i < head.size(); ++i) head[i] = static_cast<std::uint8_t>(i * 7);
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<std::uint8_t>(i * 13 + 1);

  std::atomic<bool> done{false};
  std::thread writer([&] {
    // The result is ignored because fsync does not apply to a FIFO.
    writeFileDurable(fifo, head, body);
    done = true;
  });

  // Opening the FIFO for reading waits until the writer opens it.
  std::ifstream in(fifo, std::ios::binary);
  std::vector<std::uint8_t> received;
  std::vector<char> chunk(4096);
  const pthread_t writerHandle = writer.native_handle();
  while (in) {
    if (!done) {
      // A signal is sent before each read while the writer is still busy, so interruptions land
      // while it is blocked.
      pthread_kill(writerHandle, SIGUSR1);
    }
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    // `gcount` covers the last short read before end of file.
    received.insert(received.end(), chunk.begin(), chunk.begin() + in.gcount());
  }
  writer.join();
  ::sigaction(SIGUSR1, &previous, nullptr);

  EXPECT_GT(interruptions.load(), 0);
  std::vector<std::uint8_t> expected = head;
  expected.insert(expected.end(), body.begin(), body.end());
  ASSERT_EQ(received.size(), expected.size());
  EXPECT_TRUE(received == expected);
}

TEST(RenameFileTest, ReplacesTheTargetOrReportsFailure) {
  vastrel::test::TempDirectory dir;
  writeText(dir.path() / "new", "new");
  writeText(dir.path() / "old", "old");
  ASSERT_TRUE(renameFile(dir.path() / "new", dir.path() / "old"));
  EXPECT_FALSE(fs::exists(dir.path() / "new"));
  EXPECT_EQ(readBytes(dir.path() / "old"), (std::vector<std::uint8_t>{'n', 'e', 'w'}));

  const WriteResult absent = renameFile(dir.path() / "absent", dir.path() / "old");
  EXPECT_FALSE(absent);
  EXPECT_EQ(absent.failedStep(), WriteStep::rename);
  EXPECT_EQ(absent.error(), ENOENT);

  // The directory is not empty, so a file cannot be renamed onto it.
  fs::create_directories(dir.path() / "occupied" / "inside");
  const WriteResult occupied = renameFile(dir.path() / "old", dir.path() / "occupied");
  EXPECT_FALSE(occupied);
  EXPECT_EQ(occupied.failedStep(), WriteStep::rename);
  EXPECT_EQ(occupied.error(), EISDIR);
  // The failed rename leaves the source file where it was.
  EXPECT_TRUE(fs::exists(dir.path() / "old"));
}

TEST(SyncDirectoryTest, IgnoresWhatCannotBeSynced) {
  vastrel::test::TempDirectory dir;
  writeText(dir.path() / "file", "x");
  EXPECT_NO_THROW(syncDirectory(dir.path()));
  EXPECT_NO_THROW(syncDirectory(dir.path() / "absent"));
  // A missing path and a regular file must both be accepted without throwing.
  EXPECT_NO_THROW(syncDirectory(dir.path() / "file"));
  // Nothing was made or changed on the way.
  EXPECT_FALSE(fs::exists(dir.path() / "absent"));
  EXPECT_EQ(readBytes(dir.path() / "file"), (std::vector<std::uint8_t>{'x'}));
  std::vector<fs::path> entries;
  for (const auto& entry : fs::directory_iterator(dir.path())) entries.push_back(entry.path());
  EXPECT_EQ(entries, std::vector<fs::path>{dir.path() / "file"});
}

}  // namespace
}  // namespace travune
