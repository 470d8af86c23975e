#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace vastrel {

// What reading a chosen ROM file found.
struct RomFileContents {
  enum class Status {
    // Opened and measured; the bytes are there when the length is right.
    read,
    // It could not be opened, or a read failed.
    unreadable,
    // The path names a directory, a FIFO, a device or anything else that is
    // not a regular file; it was not read.
    notRegularFile,
  };

  Status status = Status::unreadable;
  // The file's length in bytes, when read: the file system's, or what could
  // be read when the file changed length meanwhile, which stops one byte
  // past the expected length.
  std::uintmax_t length = 0;
  // The whole file, only when its length is the expected one.
  std::vector<std::uint8_t> bytes;
};

// Reads the file at `path` only when it is a regular file (a symbolic link
// to one is followed) holding exactly `expectedLength` bytes, so that a huge
// file picked by mistake is measured, never loaded, and a FIFO or a device
// is refused at once instead of blocking or streaming. The file is opened
// read-only and left as it was.
RomFileContents readRomFile(const std::filesystem::path& path, std::size_t expectedLength);

}  // namespace vastrel
