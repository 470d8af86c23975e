#pragma once

// Header-only: it sets the engine's asset root, and the test-support library
// is built without the engine.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/asset_root.hpp"
#include "support/temp_directory.hpp"

namespace vastrel::test {

// A fresh temporary directory with an empty data directory "data" in it,
// made the asset root while the object lives; the old root comes back
// afterwards. Files the player would choose go beside "data", not in it.
class ScopedDataDirectory {
 public:
  ScopedDataDirectory() : previous_(travune::assetRoot()) {
    std::filesystem::create_directory(data());
    travune::setAssetRoot(data());
  }
  ~ScopedDataDirectory() { travune::setAssetRoot(previous_); }
  ScopedDataDirectory(const ScopedDataDirectory&) = delete;
  ScopedDataDirectory& operator=(const ScopedDataDirectory&) = delete;

  std::filesystem::path data() const { return directory_.path() / "data"; }
  std::filesystem::path outside(const std::string& name) const { return directory_.path() / name; }

 private:
  TempDirectory directory_;
  std::filesystem::path previous_;
};

inline void writeFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) {
    throw std::runtime_error("writeFile: cannot write " + path.string());
  }
}

inline std::vector<std::uint8_t> readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every entry below `root` by relative path: a file's content, "<dir>" for a
// directory; compared before and after to see that nothing was touched.
inline std::map<std::string, std::string> snapshotOf(const std::filesystem::path& root) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::string name = std::filesystem::relative(entry.path(), root).string();
    if (entry.is_directory()) {
      entries[name] = "<dir>";
    } else {
      const std::vector<std::uint8_t> bytes = readFile(entry.path());
      entries[name] = std::string(bytes.begin(), bytes.end());
    }
  }
  return entries;
}

}  // namespace vastrel::test
