/*
 * Maps validated relative paths onto a root directory and replaces files there durably. A write
 * goes to a uniquely numbered temporary file beside the target, which is written durably and
 * renamed over the target, and then the folder is synced. Validation runs before any filesystem
 * step, so a rejected path throws without touching the disk.
 */
#include "engine/user_files.hpp"

#include <atomic>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include "engine/durable_write.hpp"
#include "engine/user_data_directory.hpp"

namespace travune {

namespace {

// Numbers the temporary files of this process's user-file writes, so that
// concurrent writes never share one.
std::atomic<std::uint32_t> userFilesTempCounter{0};

// Rejects empty paths, embedded NULs, rooted or absolute paths and any "." or ".." component. The
// final filename test refuses a trailing separator: "saves/" ends in an empty component and has an
// empty filename.
bool staysInsideStore(std::string_view relativePath) {
  if (relativePath.empty() || relativePath.find('\0') != std::string_view::npos) {
    return false;
  }
  const std::filesystem::path path(relativePath);
  if (path.has_root_directory() || path.has_root_name() || path.is_absolute()) {
    return false;
  }
  for (const auto& component : path) {
    if (component == "." || component == "..") {
      return false;
    }
  }
  return !path.filename().empty();
}

}  // namespace

UserFiles::UserFiles() : root_(userDataDirectory()) {}

UserFiles::UserFiles(std::filesystem::path root) : root_(std::move(root)) {}

UserFiles UserFiles::atPath(std::filesystem::path root) {
  return UserFiles(std::move(root));
}

std::filesystem::path UserFiles::filePath(std::string_view relativePath) const {
  if (!staysInsideStore(relativePath)) {
    throw std::invalid_argument(
        "UserFiles: a path must be relative and stay inside the store (no leading '/', no drive "
        "designator, no '.' or '..' component, and it must name a file): \"" +
        std::string(relativePath) + "\"");
  }
  return root_ / relativePath;
}

bool UserFiles::write(std::string_view relativePath, std::span<const std::uint8_t> bytes) const {
  const std::filesystem::path target = filePath(relativePath);
  const std::filesystem::path folder = target.parent_path();

  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    return false;
  }

  // fetch_add gives each write in this process its own temporary name, so concurrent writes of one
  // target never collide, e.g. scores.bin.7.tmp.
  const std::uint32_t number = userFilesTempCounter.fetch_add(1);
  const std::filesystem::path temporary =
      folder / (target.filename().string() + "." + std::to_string(number) + ".tmp");

  if (!writeFileDurable(temporary, {}, bytes) || !renameFile(temporary, target)) {
    // The error_code absorbs a failed removal. The target keeps its previous content because the
    // rename either was not reached or did not take place.
    std::filesystem::remove(temporary, error);
    return false;
  }
  // The folder sync's result is not checked; once the rename has succeeded the write reports
  // success.
  syncDirectory(folder);
  return true;
}

}  // namespace travune
