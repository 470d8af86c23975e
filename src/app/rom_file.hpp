#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace vastrel {

// What reading a chosen ROM file found.
struct RomFileContents {
  // False when the file could not be opened or a read failed.
  bool readable = false;
  // The file's length in bytes: the file system's for a regular file, else
  // what could be read, which stops one byte past the expected length.
  std::uintmax_t length = 0;
  // The whole file, only when its length is the expected one.
  std::vector<std::uint8_t> bytes;
};

// Reads the file at `path` only when it holds exactly `expectedLength`
// bytes, so that a huge file picked by mistake is measured, never loaded.
// The file is opened read-only and left as it was.
RomFileContents readRomFile(const std::filesystem::path& path, std::size_t expectedLength);

}  // namespace vastrel
