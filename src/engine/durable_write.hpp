#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace travune {

// The steps of replacing a file so that a crash at any moment leaves either
// the old or the new content: write a temporary file with writeFileDurable,
// move it over the target with renameFile, then syncDirectory on the folder.
// None of them throws; each reports failure as false.

// Creates or truncates `path` (mode 0644 before the umask), writes `first`
// then `second`, fsyncs and closes. Two ranges let a header and a body in
// separate buffers reach the file without being joined first. On failure
// whatever was written stays in the file; the caller removes it.
bool writeFileDurable(const std::filesystem::path& path, std::span<const std::uint8_t> first,
                      std::span<const std::uint8_t> second);

// rename(2): atomically replaces `to` when both are on one file system.
bool renameFile(const std::filesystem::path& from, const std::filesystem::path& to);

// Best-effort fsync of a directory, so that a rename inside it is durable.
void syncDirectory(const std::filesystem::path& directory);

}  // namespace travune
