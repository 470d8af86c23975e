#include "app/rom_file.hpp"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace vastrel {

namespace {

class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const std::filesystem::path& path)
      // Non-blocking, so that opening a FIFO without a writer returns at
      // once and the file's kind can be checked on what was opened.
      : descriptor_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)) {}
  ~ReadOnlyFile() {
    if (descriptor_ >= 0) {
      ::close(descriptor_);
    }
  }
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  bool isOpen() const { return descriptor_ >= 0; }
  int descriptor() const { return descriptor_; }

 private:
  int descriptor_;
};

// Reads until the end of the file or `limit` bytes; false on a read error.
bool readUpTo(int descriptor, std::size_t limit, std::vector<std::uint8_t>& bytes) {
  bytes.resize(limit);
  std::size_t filled = 0;
  while (filled < limit) {
    const ssize_t count = ::read(descriptor, bytes.data() + filled, limit - filled);
    if (count < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    if (count == 0) {
      break;
    }
    filled += static_cast<std::size_t>(count);
  }
  bytes.resize(filled);
  return true;
}

}  // namespace

RomFileContents readRomFile(const std::filesystem::path& path, std::size_t expectedLength) {
  RomFileContents contents;
  const ReadOnlyFile file(path);
  struct stat status {};
  if (!file.isOpen() || ::fstat(file.descriptor(), &status) != 0) {
    return contents;
  }
  if (!S_ISREG(status.st_mode)) {
    contents.status = RomFileContents::Status::notRegularFile;
    return contents;
  }
  if (static_cast<std::uintmax_t>(status.st_size) != expectedLength) {
    contents.status = RomFileContents::Status::read;
    contents.length = static_cast<std::uintmax_t>(status.st_size);
    return contents;
  }

  // One byte past the expected length tells a file that grew from the ROM.
  std::vector<std::uint8_t> bytes;
  if (!readUpTo(file.descriptor(), expectedLength + 1, bytes)) {
    return contents;
  }
  contents.status = RomFileContents::Status::read;
  contents.length = bytes.size();
  if (bytes.size() == expectedLength) {
    contents.bytes = std::move(bytes);
  }
  return contents;
}

}  // namespace vastrel
