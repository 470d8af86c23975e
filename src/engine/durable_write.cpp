/*
 * Implements a durable file replacement with POSIX calls: write and fsync a temporary file, rename
 * it over the target, then fsync the folder. Each failure comes back as a WriteResult holding the
 * failed step and its errno, and reason() turns that into text through stepText.
 */
#include "engine/durable_write.hpp"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <system_error>

namespace travune {

namespace {

// Writes all of `bytes`, continuing after partial writes and interruptions;
// 0, or the errno of the write that failed.
int writeAll(int descriptor, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    // write may accept fewer bytes than asked, so the loop moves past what was taken and writes
    // the rest; a 10-byte span taken as 6 and then 4 bytes ends after two calls.
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written < 0) {
      // An interrupting signal is not a failure, so the same span is tried again.
      if (errno == EINTR) {
        continue;
      }
      return errno;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return 0;
}

const char* stepText(WriteStep step) {
  switch (step) {
    case WriteStep::createFolder:
      return "creating the folder";
    case WriteStep::checkSize:
      return "checking the size";
    case WriteStep::readSource:
      return "reading the file to copy";
    case WriteStep::open:
      return "creating the temporary file";
    case WriteStep::write:
      return "writing the temporary file";
    case WriteStep::sync:
      return "flushing the temporary file to disk";
    case WriteStep::close:
      return "closing the temporary file";
    case WriteStep::beforeRename:
      return "preparing the rename";
    case WriteStep::rename:
      return "moving the temporary file into place";
    case WriteStep::moveAside:
      return "moving the file aside";
    case WriteStep::held:
      return "replacing a file held as it is";
  }
  // Reached only for a value outside the enumerators, since every case above returns.
  return "an unknown step";
}

}  // namespace

std::string WriteResult::reason() const {
  if (!failedStep_) {
    return {};
  }
  // The generic category's message is strerror's text, without its
  // thread-safety problem.
  return std::string(stepText(*failedStep_)) +
         " failed: " + std::generic_category().message(error_);
}

WriteResult writeFileDurable(const std::filesystem::path& path, std::span<const std::uint8_t> first,
                             std::span<const std::uint8_t> second) {
  // O_TRUNC drops old content so that a shorter write leaves no stale tail; O_CLOEXEC keeps the
  // descriptor out of child processes.
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (descriptor < 0) {
    return WriteResult::failure(WriteStep::open, errno);
  }
  int error = writeAll(descriptor, first);
  if (error == 0) {
    error = writeAll(descriptor, second);
  }
  if (error != 0) {
    ::close(descriptor);
    return WriteResult::failure(WriteStep::write, error);
  }
  // Sync and close both run before either result is checked, so the descriptor is closed even when
  // fsync fails; a sync error is reported ahead of a close error.
  const int synced = ::fsync(descriptor) == 0 ? 0 : errno;
  const int closed = ::close(descriptor) == 0 ? 0 : errno;
  if (synced != 0) {
    return WriteResult::failure(WriteStep::sync, synced);
  }
  if (closed != 0) {
    return WriteResult::failure(WriteStep::close, closed);
  }
  return {};
}

WriteResult renameFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) {
    return WriteResult::failure(WriteStep::rename, errno);
  }
  return {};
}

void syncDirectory(const std::filesystem::path& directory) {
  const int descriptor = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) {
    return;
  }
  ::fsync(descriptor);
  ::close(descriptor);
}

}  // namespace travune
