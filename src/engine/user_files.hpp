#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

namespace travune {

// Raw files under one root directory, addressed by relative paths that may
// hold subdirectories and never leave the root. Every write replaces its file
// durably. Immutable after construction, so several threads may use one
// store at once; concurrent writes of one file both complete and the later
// rename wins.
class UserFiles {
 public:
  // Rooted at the per-user data directory of the active configuration;
  // throws SaveStoreError as userDataDirectory() does.
  UserFiles();

  // Rooted at `root`; touches no file.
  static UserFiles atPath(std::filesystem::path root);

  const std::filesystem::path& root() const { return root_; }

  // root / relativePath. Throws std::invalid_argument for an empty or
  // absolute path, a "." or ".." component, a path that ends in "/" (names
  // no file) or one holding a NUL character.
  std::filesystem::path filePath(std::string_view relativePath) const;

  // Replaces the file with exactly `bytes`, creating missing folders: the
  // bytes go to a temporary file beside it (name.N.tmp), which is fsynced
  // and renamed over the file, then the folder is fsynced. False when a
  // step fails; the previous content then stays and the temporary file is
  // removed. Throws std::invalid_argument as filePath does.
  bool write(std::string_view relativePath, std::span<const std::uint8_t> bytes) const;

 private:
  explicit UserFiles(std::filesystem::path root);

  std::filesystem::path root_;
};

}  // namespace travune
