#pragma once

// Header-only: it sets the engine's asset root, and the test-support library
// is built without the engine.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "engine/asset_root.hpp"
#include "support/sound_driver_fixture.hpp"
#include "support/temp_directory.hpp"

namespace vastrel::test {

// Points the asset root at a fresh directory that holds the fixture driver
// as "assets/audio/default/sound_driver.bin" (or, without it, nothing), and
// puts the old root back afterwards.
class SoundDriverAssets {
 public:
  explicit SoundDriverAssets(bool withDriver = true) : previous_(travune::assetRoot()) {
    if (withDriver) {
      const std::filesystem::path file = directory_.path() / kSoundDriverAsset;
      std::filesystem::create_directories(file.parent_path());
      const std::vector<std::uint8_t> image = soundDriverImage();
      std::ofstream out(file, std::ios::binary);
      out.write(reinterpret_cast<const char*>(image.data()),
                static_cast<std::streamsize>(image.size()));
      if (!out.flush()) {
        throw std::runtime_error("SoundDriverAssets: cannot write " + file.string());
      }
    }
    travune::setAssetRoot(directory_.path());
  }
  ~SoundDriverAssets() { travune::setAssetRoot(previous_); }
  SoundDriverAssets(const SoundDriverAssets&) = delete;
  SoundDriverAssets& operator=(const SoundDriverAssets&) = delete;

  const std::filesystem::path& path() const { return directory_.path(); }

 private:
  TempDirectory directory_;
  std::filesystem::path previous_;
};

}  // namespace vastrel::test
