#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/save_store.hpp"
#include "support/file_size_limit.hpp"
#include "support/temp_directory.hpp"

namespace travune {
namespace {

namespace fs = std::filesystem;

// The payload of write number `sequence`: its length and every byte depend on
// the number, so a mixture of two writes cannot pass for either.
std::vector<std::uint8_t> payloadFor(std::uint32_t sequence) {
  std::vector<std::uint8_t> payload(64 + (sequence * 37u) % 4000u);
  for (std::size_t i = 0; i < payload.size(); ++i) {
    payload[i] = static_cast<std::uint8_t>(sequence * 31u + i * 7u + (i >> 8));
  }
  for (int i = 0; i < 4; ++i) payload[i] = static_cast<std::uint8_t>(sequence >> (8 * i));
  return payload;
}

// "record." + decimal digits + ".tmp": a temporary file of the document.
bool isTemporaryName(std::string_view name) {
  constexpr std::string_view kPrefix = "record.";
  constexpr std::string_view kSuffix = ".tmp";
  if (name.size() <= kPrefix.size() + kSuffix.size() || !name.starts_with(kPrefix) ||
      !name.ends_with(kSuffix)) {
    return false;
  }
  const std::string_view digits =
      name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
  return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A child process rewrites one document as fast as it can and is killed with
// SIGKILL at a random moment; every time, the document must load whole, as
// the last completed write or the one before it, and the only other files
// may be temporary files that a load of the document never reads.
TEST(SaveStoreDurabilityTest, KilledWriterLeavesTheOldOrTheNewDocument) {
  vastrel::test::TempDirectory dir;
  const SaveStore store = SaveStore::atPath(dir.path());
  ASSERT_TRUE(store.write("record", 0, payloadFor(0)));

  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  // The kill comes after the child reports 0 or 1 completed writes (so the
  // document keeps moving on however slow the disk is), plus a random delay
  // that lands it anywhere inside a write.
  std::uniform_int_distribution<int> writesBeforeKill(0, 1);
  std::uniform_int_distribution<int> delayMicroseconds(0, 3000);

  constexpr int kKills = 30;
  std::uint32_t last = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    const std::uint32_t start = last + 1;
    int reports[2];
    ASSERT_EQ(::pipe(reports), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0) << "fork failed";
    if (child == 0) {
      ::close(reports[0]);
      for (std::uint32_t sequence = start;; ++sequence) {
        if (!store.write("record", sequence, payloadFor(sequence))) ::_exit(3);
        const char done = 1;
        if (::write(reports[1], &done, 1) != 1) ::_exit(4);
      }
    }
    ::close(reports[1]);
    for (int wanted = writesBeforeKill(random); wanted > 0; --wanted) {
      char done = 0;
      if (::read(reports[0], &done, 1) != 1) break;  // the child died; waitpid tells why
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(reports[0]);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the writer stopped by itself (a write failed)";

    std::optional<SaveDocument> loaded;
    ASSERT_NO_THROW(loaded = store.load("record")) << "after kill " << kill;
    ASSERT_TRUE(loaded.has_value());
    ASSERT_GE(loaded->schemaVersion, last) << "an older document came back";
    ASSERT_EQ(loaded->payload, payloadFor(loaded->schemaVersion))
        << "torn document after kill " << kill;
    last = loaded->schemaVersion;

    for (const auto& entry : fs::directory_iterator(dir.path())) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == "record" || isTemporaryName(name)) << name;
    }
  }
  EXPECT_GT(last, 0u) << "no write completed before any kill";

  // Leftover temporary files do not stand in the way of the next write.
  ASSERT_TRUE(store.write("record", last + 1, payloadFor(last + 1)));
  EXPECT_EQ(store.load("record")->payload, payloadFor(last + 1));
}

// A write that runs out of room (here: a file-size limit, so that the writes
// fail with EFBIG as they would with ENOSPC on a full disk) fails, says that
// writing the temporary file failed and why, and leaves the old document and
// no temporary file.
TEST(SaveStoreDurabilityTest, AWriteThatRunsOutOfRoomLeavesTheOldDocument) {
  vastrel::test::TempDirectory dir;
  const SaveStore store = SaveStore::atPath(dir.path());
  ASSERT_TRUE(store.write("record", 1, payloadFor(1)));
  const std::vector<std::uint8_t> large = payloadFor(70);
  ASSERT_GT(large.size(), 2000u);

  const std::string reason = vastrel::test::runWithFileSizeLimit(1000, [&] {
    const WriteResult written = store.write("record", 70, large);
    return written ? std::string("the write succeeded") : written.reason();
  });
  EXPECT_EQ(reason, "writing the temporary file failed: File too large");

  const std::optional<SaveDocument> loaded = store.load("record");
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->schemaVersion, 1u);
  EXPECT_EQ(loaded->payload, payloadFor(1));
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    EXPECT_EQ(entry.path().filename(), "record");
  }

  // With room, the same write succeeds.
  ASSERT_TRUE(store.write("record", 70, large));
  EXPECT_EQ(store.load("record")->payload, large);
}

}  // namespace
}  // namespace travune
