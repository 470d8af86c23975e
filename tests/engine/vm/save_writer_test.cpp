/*
 * Tests SaveWriter, which writes named files into a UserFiles store on a worker thread. Pending
 * bytes for one name are merged so that only the newest bytes are written, and pending files are
 * written in path order. writeNow writes at once: it drops that file's pending write and waits out
 * a write of it already in progress. waitIdle returns once the file is settled, and destruction
 * writes whatever is still queued. GatedWrites replaces the write function: it records each write
 * and can hold the worker inside one file's write, so a test can queue work while the worker is
 * known to be busy. The wait hooks count the callers that block.
 */
#include "engine/vm/save_writer.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <future>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_directory.hpp"

namespace travune::vm {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Records every write and can hold the worker inside the write of one file
// until the test lets it go, so the test knows what is pending meanwhile.
class GatedWrites {
 public:
  // Each call records "name=bytes" and counts the writers of that name, with an overlap when the
  // count goes above 1. If the name is gated, it waits until release() clears the gate. The lock
  // is dropped around the real store write, so other threads and the test can proceed while the
  // write runs.
  SaveWriter::WriteFile writer() {
    return
        [this](const UserFiles& store, std::string_view name, std::span<const std::uint8_t> bytes) {
          std::unique_lock guard(lock_);
          written_.push_back(std::string(name) + "=" + std::string(bytes.begin(), bytes.end()));
          if (++writing_[std::string(name)] > 1) overlapped_ = true;
          changed_.notify_all();
          if (std::string(name) == gated_) {
            inGate_ = true;
            changed_.notify_all();
            // This wakes when the gate is cleared or moved to another name. release() notifies
            // after resetting gated_, so the predicate is rechecked.
            changed_.wait(guard, [&] { return !gated_.has_value() || *gated_ != name; });
          }
          guard.unlock();
          const bool ok = store.write(name, bytes);
          guard.lock();
          --writing_[std::string(name)];
          return ok;
        };
  }

  // Counts the threads that block until a file is idle.
  SaveWriter::WaitHook blockedHook() {
    // Called by SaveWriter when a thread blocks until a file is idle. The count is checked by
    // waitForWritesOrBlocked.
    return [this] {
      {
        const std::lock_guard guard(lock_);
        ++blocked_;
      }
      changed_.notify_all();
    };
  }

  // Waits until `writes` writes have begun or `blocked` threads have
  // blocked, whichever comes first; false only after a time that a hang
  // alone reaches.
  bool waitForWritesOrBlocked(std::size_t writes, int blocked) {
    // The 60-second limit only ends a hang. A passing run returns as soon as the predicate holds.
    std::unique_lock guard(lock_);
    return changed_.wait_for(guard, std::chrono::seconds(60),
                             [&] { return written_.size() >= writes || blocked_ >= blocked; });
  }

  // Clearing inGate_ makes waitInGate wait for a new entry into this gate, not a stale one.
  void gate(std::string name) {
    const std::lock_guard guard(lock_);
    gated_ = std::move(name);
    inGate_ = false;
  }
  // No timeout here: if the worker never reaches the gated write, the test hangs rather than
  // failing.
  void waitInGate() {
    std::unique_lock guard(lock_);
    changed_.wait(guard, [&] { return inGate_; });
  }
  void release() {
    {
      const std::lock_guard guard(lock_);
      gated_.reset();
    }
    changed_.notify_all();
  }
  std::vector<std::string> written() {
    const std::lock_guard guard(lock_);
    return written_;
  }
  // Whether a file was ever written by two threads at once.
  bool overlapped() {
    const std::lock_guard guard(lock_);
    return overlapped_;
  }

 private:
  // Guards every member below it. changed_ is notified after each change, so one condition
  // variable serves all the predicates.
  std::mutex lock_;
  std::condition_variable changed_;
  // Empty means no write is held. written_ keeps writes in the order they began, and writing_
  // counts the writes of each name in progress.
  std::optional<std::string> gated_;
  bool inGate_ = false;
  std::vector<std::string> written_;
  std::map<std::string, int> writing_;
  bool overlapped_ = false;
  int blocked_ = 0;
};

// Counts the callers that blocked until a file was idle, so that another
// thread can wait until one does.
class BlockedCallers {
 public:
  SaveWriter::WaitHook hook() {
    return [this] {
      {
        const std::lock_guard guard(lock_);
        ++count_;
      }
      changed_.notify_all();
    };
  }
  // Whether `count` callers blocked; gives up only after a time that a hang
  // alone reaches.
  bool waitFor(int count) {
    std::unique_lock guard(lock_);
    return changed_.wait_for(guard, std::chrono::seconds(60), [&] { return count_ >= count; });
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  int count_ = 0;
};

Bytes text(const std::string& value) {
  return Bytes(value.begin(), value.end());
}

// Reads the whole file as raw bytes to compare it with what was queued.
std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// directory is declared before store, so the store is built on a path that already exists.
class SaveWriterTest : public ::testing::Test {
 protected:
  vastrel::test::TempDirectory directory;
  UserFiles store = UserFiles::atPath(directory.path());
  GatedWrites writes;
};

// While the worker is held in "busy", the three game.sav enqueues pile up. Only the newest, "3",
// is written.
TEST_F(SaveWriterTest, ABurstForOneFileCostsOneWriteOfTheNewestBytes) {
  SaveWriter writer(writes.writer());
  writes.gate("busy");
  writer.enqueue(store, "busy", text("0"));
  writes.waitInGate();
  writer.enqueue(store, "game.sav", text("1"));
  writer.enqueue(store, "game.sav", text("2"));
  writer.enqueue(store, "game.sav", text("3"));
  writes.release();
  writer.waitIdle(store, "game.sav");
  EXPECT_EQ(writes.written(), (std::vector<std::string>{"busy=0", "game.sav=3"}));
  EXPECT_EQ(fileText(directory.path() / "game.sav"), "3");
}

// "b" is queued before "a", yet "a" is written first: pending files go in path order, not arrival
// order.
TEST_F(SaveWriterTest, PendingFilesAreWrittenInPathOrder) {
  SaveWriter writer(writes.writer());
  writes.gate("busy");
  writer.enqueue(store, "busy", text("0"));
  writes.waitInGate();
  writer.enqueue(store, "b", text("B"));
  writer.enqueue(store, "a", text("A"));
  writes.release();
  writer.waitIdle(store, "b");
  writer.waitIdle(store, "a");
  EXPECT_EQ(writes.written(), (std::vector<std::string>{"busy=0", "a=A", "b=B"}));
}

// writeNow replaces the pending "old" bytes, and the worker, once released, has nothing left to
// write for game.sav.
TEST_F(SaveWriterTest, WriteNowDropsThePendingWriteOfItsFile) {
  SaveWriter writer(writes.writer());
  writes.gate("busy");
  writer.enqueue(store, "busy", text("0"));
  writes.waitInGate();
  writer.enqueue(store, "game.sav", text("old"));
  EXPECT_TRUE(writer.writeNow(store, "game.sav", text("new")));
  writes.release();
  writer.waitIdle(store, "busy");
  EXPECT_EQ(fileText(directory.path() / "game.sav"), "new");
  for (const std::string& write : writes.written()) {
    EXPECT_NE(write, "game.sav=old") << "the dropped bytes never reach the disk";
  }
}

// The worker is held inside game.sav's own write. The releaser lets it go only after writeNow has
// blocked, so a writeNow that did not wait would leave waited false.
TEST_F(SaveWriterTest, WriteNowWaitsForTheWriteInFlightThenWrites) {
  BlockedCallers blocked;
  SaveWriter writer(writes.writer(), blocked.hook());
  writes.gate("game.sav");
  writer.enqueue(store, "game.sav", text("queued"));
  writes.waitInGate();
  // The write in flight ends only once writeNow waits for it.
  bool waited = false;
  std::thread releaser([&] {
    waited = blocked.waitFor(1);
    writes.release();
  });
  EXPECT_TRUE(writer.writeNow(store, "game.sav", text("now")));
  releaser.join();
  EXPECT_TRUE(waited) << "writeNow did not wait for the write in flight";
  EXPECT_EQ(writes.written(), (std::vector<std::string>{"game.sav=queued", "game.sav=now"}));
  EXPECT_EQ(fileText(directory.path() / "game.sav"), "now");
}

// The worker is gated on "busy" for the whole test, so the waiter's pending write can only be
// settled by writeNow dropping it. The gate is released only after the waiter's return has been
// checked.
TEST_F(SaveWriterTest, AWaiterOnAPendingWriteThatWriteNowDropsReturnsOnceWriteNowHasWritten) {
  BlockedCallers blocked;
  SaveWriter writer(writes.writer(), blocked.hook());
  // The worker stays in another file's write throughout, so only writeNow
  // can settle game.sav.
  writes.gate("busy");
  writer.enqueue(store, "busy", text("0"));
  writes.waitInGate();
  writer.enqueue(store, "game.sav", text("queued"));

  std::promise<void> idle;
  std::thread waiter([&] {
    writer.waitIdle(store, "game.sav");
    idle.set_value();
  });
  const bool waiting = blocked.waitFor(1);
  const bool wrote = writer.writeNow(store, "game.sav", text("now"));
  const bool returned =
      idle.get_future().wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  writes.release();
  waiter.join();

  ASSERT_TRUE(waiting) << "waitIdle did not wait for the pending write";
  EXPECT_TRUE(returned) << "waitIdle slept on after writeNow dropped the write it waited for";
  EXPECT_TRUE(wrote);
  EXPECT_EQ(fileText(directory.path() / "game.sav"), "now");
}

// Here writeNow is the thread held in the gate. The worker must block on game.sav until writeNow
// finishes, then write "newer". The wait returns on either outcome, so a wrong second write shows
// as an overlap instead of a hang.
TEST_F(SaveWriterTest, AWriteQueuedWhileWriteNowWritesItsFileIsWrittenAfterIt) {
  SaveWriter writer(writes.writer(), writes.blockedHook());
  writes.gate("game.sav");
  bool wrote = false;
  std::thread now([&] { wrote = writer.writeNow(store, "game.sav", text("older")); });
  writes.waitInGate();
  writer.enqueue(store, "game.sav", text("newer"));
  // The worker either waits for the file to be idle or, wrongly, begins a
  // second write of it beside writeNow's.
  const bool settled = writes.waitForWritesOrBlocked(2, 1);
  writes.release();
  now.join();
  writer.waitIdle(store, "game.sav");

  ASSERT_TRUE(settled) << "the worker neither waited nor wrote";
  EXPECT_TRUE(wrote);
  EXPECT_FALSE(writes.overlapped()) << "two threads wrote game.sav at once";
  EXPECT_EQ(writes.written(), (std::vector<std::string>{"game.sav=older", "game.sav=newer"}));
  EXPECT_EQ(fileText(directory.path() / "game.sav"), "newer") << "the newest bytes are the file's";
}

TEST_F(SaveWriterTest, WaitIdleForAFileNeverQueuedReturnsAtOnce) {
  SaveWriter writer(writes.writer());
  writer.waitIdle(store, "never.sav");
  EXPECT_TRUE(writes.written().empty());
}

// The writer is destroyed at the closing brace while x and y may still be queued. Both files must
// exist afterwards.
TEST_F(SaveWriterTest, DestructionWritesEverythingStillQueued) {
  {
    SaveWriter writer(writes.writer());
    writes.gate("busy");
    writer.enqueue(store, "busy", text("0"));
    writes.waitInGate();
    writer.enqueue(store, "x", text("X"));
    writer.enqueue(store, "y", text("Y"));
    writes.release();
  }
  EXPECT_EQ(fileText(directory.path() / "x"), "X");
  EXPECT_EQ(fileText(directory.path() / "y"), "Y");
}

// Both a name that climbs out of the store and an empty name are rejected by enqueue and by
// writeNow before any write starts.
TEST_F(SaveWriterTest, ABadNameIsRefusedBeforeAnythingIsQueued) {
  SaveWriter writer(writes.writer());
  EXPECT_THROW(writer.enqueue(store, "../outside", text("x")), std::invalid_argument);
  EXPECT_THROW(writer.writeNow(store, "", text("x")), std::invalid_argument);
  EXPECT_TRUE(writes.written().empty());
}

// The shared instance uses its own write function, not the gated one, and it creates the nested
// directories of the name.
TEST_F(SaveWriterTest, TheProcessWideWriterWritesDurably) {
  SaveWriter::instance().enqueue(store, "sub/dir/file.sav", text("data"));
  SaveWriter::instance().waitIdle(store, "sub/dir/file.sav");
  EXPECT_EQ(fileText(directory.path() / "sub/dir/file.sav"), "data");
}

}  // namespace
}  // namespace travune::vm
