/*
 * Exercises UserFiles, which maps relative paths onto a root folder and writes whole files there.
 * filePath joins a checked relative path to the root and throws std::invalid_argument for any path
 * that could leave the store or names no file. write applies the same check, creates missing
 * folders, replaces existing content, and returns false when the folder layout blocks it. The
 * helpers turn text into bytes, read a file back, and list a tree as sorted relative names, so
 * each test can assert that no stray or temporary file is left.
 */
#include "engine/user_files.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/save_store.hpp"
#include "support/temp_directory.hpp"

namespace travune {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> bytesOf(std::string_view text) {
  return {text.begin(), text.end()};
}

// Lists every file and folder below dir, relative to it and sorted, so comparisons do not depend
// on iteration order.
std::vector<std::string> entriesOf(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    names.push_back(fs::relative(entry.path(), dir).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(UserFilesTest, AcceptsRelativePathsInsideTheStore) {
  const UserFiles files = UserFiles::atPath("/data/root");
  EXPECT_EQ(files.root(), fs::path("/data/root"));
  struct Case {
    const char* relative;
    const char* expected;
  };
  // Names like a..b and .hidden are accepted, because only a whole component equal to . or .. is
  // refused.
  const Case cases[] = {
      {"VM/key/battery.sav", "/data/root/VM/key/battery.sav"},
      {"assets/gfx/default/font.png", "/data/root/assets/gfx/default/font.png"},
      {"plain", "/data/root/plain"},
      {"a..b/.hidden", "/data/root/a..b/.hidden"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(files.filePath(c.relative), fs::path(c.expected)) << c.relative;
  }
  // Doubled separators count as one.
  EXPECT_EQ(files.filePath("a//b").lexically_normal(), fs::path("/data/root/a/b"));
}

TEST(UserFilesTest, RefusesPathsThatLeaveTheStoreOrNameNoFile) {
  vastrel::test::TempDirectory dir;
  const UserFiles files = UserFiles::atPath(dir.path());
  // The refused paths are: empty, absolute, with a . or .. component, ending in a separator, the
  // root or . alone, and one holding a NUL byte, built with an explicit length so the byte
  // survives.
  const std::string refused[] = {
      "", "/etc/x", "a/../b", "./a", "a/./b", "..", "a/..", "a/", "/", ".", std::string("a\0b", 3)};
  for (const std::string& path : refused) {
    try {
      files.filePath(path);
      ADD_FAILURE() << "accepted \"" << path << "\"";
    } catch (const std::invalid_argument& error) {
      // what() is a C string: a path with a NUL shows only up to it.
      const std::string expected =
          "UserFiles: a path must be relative and stay inside the store (no leading '/', no "
          "drive designator, no '.' or '..' component, and it must name a file): \"" +
          path + "\"";
      EXPECT_STREQ(error.what(), expected.c_str());
    }
    // write throws the same way rather than returning false, and it does so before touching the
    // disk.
    EXPECT_THROW(files.write(path, bytesOf("x")), std::invalid_argument) << path;
  }
  EXPECT_TRUE(entriesOf(dir.path()).empty()) << "a refused path must touch no file";
}

TEST(UserFilesTest, WritesCreateFoldersAndReplaceContent) {
  vastrel::test::TempDirectory dir;
  const UserFiles files = UserFiles::atPath(dir.path() / "root");

  ASSERT_TRUE(files.write("VM/key/battery.sav", bytesOf("first content")));
  EXPECT_EQ(readBytes(dir.path() / "root/VM/key/battery.sav"), bytesOf("first content"));

  ASSERT_TRUE(files.write("VM/key/battery.sav", bytesOf("second")));
  EXPECT_EQ(readBytes(dir.path() / "root/VM/key/battery.sav"), bytesOf("second"));

  ASSERT_TRUE(files.write("empty", {}));
  EXPECT_TRUE(fs::is_regular_file(dir.path() / "root/empty"));
  EXPECT_EQ(fs::file_size(dir.path() / "root/empty"), 0u);

  EXPECT_EQ(entriesOf(dir.path() / "root"),
            (std::vector<std::string>{"VM", "VM/key", "VM/key/battery.sav", "empty"}))
      << "no temporary file stays behind";
}

// A file named VM blocks the folder the first write needs, and a non-empty folder sits on the
// second write's target. Both are layout failures, reported by returning false rather than by
// throwing.
TEST(UserFilesTest, StructuralFailuresReturnFalseAndLeaveNoTemporaryFile) {
  vastrel::test::TempDirectory dir;
  const UserFiles files = UserFiles::atPath(dir.path());
  std::ofstream(dir.path() / "VM") << "a file where a folder must be";
  fs::create_directories(dir.path() / "folder/occupied/inside");

  EXPECT_FALSE(files.write("VM/key/battery.sav", bytesOf("x")));
  EXPECT_FALSE(files.write("folder/occupied", bytesOf("x")));

  EXPECT_EQ(entriesOf(dir.path()), (std::vector<std::string>{"VM", "folder", "folder/occupied",
                                                             "folder/occupied/inside"}));
  // The blocking file keeps its bytes, so a failed write replaces nothing.
  EXPECT_EQ(readBytes(dir.path() / "VM"), bytesOf("a file where a folder must be"));
}

TEST(UserFilesTest, ConcurrentWritesOfOneFileEachLeaveAWholeVersion) {
  vastrel::test::TempDirectory dir;
  const UserFiles files = UserFiles::atPath(dir.path());
  constexpr int kThreads = 6;
  constexpr int kWrites = 10;
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Each thread writes a length and a fill byte of its own; for example, thread 2 writes 1200
      // copies of 'c'. A torn or mixed file would fail the checks below.
      const std::vector<std::uint8_t> bytes(1000 + 100 * t, static_cast<std::uint8_t>('a' + t));
      for (int i = 0; i < kWrites; ++i) {
        if (!files.write("shared/file", bytes)) ++failures;
      }
    });
  }
  for (auto& thread : threads) thread.join();

  EXPECT_EQ(failures.load(), 0);
  const auto content = readBytes(dir.path() / "shared/file");
  ASSERT_GE(content.size(), 1000u);
  // The first byte names the winning thread, and the whole file must then match that thread's full
  // length and fill.
  const int writer = content[0] - 'a';
  ASSERT_GE(writer, 0);
  ASSERT_LT(writer, kThreads);
  EXPECT_EQ(content, std::vector<std::uint8_t>(1000 + 100 * writer, content[0]));
  // No temporary file from any of the 60 writes remains.
  EXPECT_EQ(entriesOf(dir.path()), (std::vector<std::string>{"shared", "shared/file"}));
}

TEST(UserFilesTest, TemporaryNamesCountFromZeroApartFromTheSaveStore) {
  // A fresh process, so both counters start at zero. A folder sitting on
  // the name font.png.0.tmp makes the first write fail, which shows that it
  // used number 0 although the save store wrote first; the next write uses 1.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  vastrel::test::TempDirectory dir;
  const auto firstWrites = [&dir] {
    const SaveStore store = SaveStore::atPath(dir.path() / "saves");
    // Each exit code names the step that went wrong: 2 is the save store write, 3 is a first write
    // that succeeded despite the blocking folder, and 4 is a second write that failed.
    if (!store.write("settings", 1, bytesOf("s"))) std::exit(2);
    const UserFiles files = UserFiles::atPath(dir.path() / "files");
    fs::create_directories(dir.path() / "files/font.png.0.tmp/blocked");
    if (files.write("font.png", bytesOf("png"))) std::exit(3);
    if (!files.write("font.png", bytesOf("png"))) std::exit(4);
    std::exit(0);
  };
  EXPECT_EXIT(firstWrites(), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace travune
