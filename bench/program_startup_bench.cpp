// How long the program takes from the gate to its first presented frame,
// with the extracted assets present: the asset check, the records, then the
// whole game session (window and GPU device, renderer and its pipelines, the
// main machine and its routines, the sheets and colour sets, the game
// context, the screens, the sound system and its driver) and the host loop's
// first turn, which presents the start-up screen. The assets are extracted
// from a synthetic ROM that carries the audio tests' fixture driver. Run
// under Xvfb with SDL_AUDIO_DRIVER=dummy; the numbers include whatever
// Vulkan driver SDL finds (the software one in the project's scripts).

#include <SDL3/SDL_hints.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "../tests/support/sound_driver_fixture.hpp"
#include "app/asset_gate.hpp"
#include "app/engine_setup.hpp"
#include "app/game_session.hpp"
#include "app/player_records.hpp"
#include "app/rom_extraction.hpp"
#include "engine/asset_root.hpp"
#include "engine/engine_config.hpp"
#include "engine/save_store.hpp"

namespace {

namespace fs = std::filesystem;

// A data directory holding the five extracted assets, removed afterwards.
class ExtractedAssets {
 public:
  ExtractedAssets() {
    std::string pattern = (fs::temp_directory_path() / "vastrel-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("ExtractedAssets: cannot make a temporary directory");
    }
    root_ = pattern;
    std::vector<std::uint8_t> rom(vastrel::kRomSize);
    for (std::size_t at = 0; at < rom.size(); ++at) {
      rom[at] = static_cast<std::uint8_t>(at * 7 + (at >> 8) * 13 + (at >> 3));
    }
    const std::vector<std::uint8_t> driver = vastrel::test::soundDriverImage();
    std::copy(driver.begin(), driver.end(), rom.begin() + vastrel::kSoundDriverOffset);
    for (const vastrel::ExtractedFile& file :
         vastrel::extractedFiles(std::span<const std::uint8_t, vastrel::kRomSize>(rom))) {
      const fs::path path = root_ / file.relativePath;
      fs::create_directories(path.parent_path());
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(file.bytes.data()),
                 static_cast<std::streamsize>(file.bytes.size()));
    }
  }
  ~ExtractedAssets() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  ExtractedAssets(const ExtractedAssets&) = delete;
  ExtractedAssets& operator=(const ExtractedAssets&) = delete;

  const fs::path& root() const { return root_; }

 private:
  fs::path root_;
};

void BM_StartToFirstFrame(benchmark::State& state) {
  SDL_SetHint(SDL_HINT_AUDIO_DRIVER, "dummy");  // the environment's choice still wins
  const ExtractedAssets assets;
  travune::EngineConfig::setActive(vastrel::makeEngineConfig(vastrel::Settings{}));
  travune::setAssetRoot(assets.root());
  travune::SaveStore store = travune::SaveStore::atPath(assets.root());

  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    vastrel::PlayerRecords records;
    vastrel::loadPlayerRecords(store, records);
    if (!vastrel::ensureExtractedAssets([](std::string_view) {})) {
      state.SkipWithError("the extracted assets are missing");
      break;
    }
    vastrel::GameSession session(records, store);
    session.hostLoop().advance();
    const auto presented = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(presented - start).count());
  }
}
BENCHMARK(BM_StartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
