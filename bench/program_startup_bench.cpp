// How long the program takes from the gate to its first presented frame,
// with the extracted assets present: the asset check, the records, then the
// whole game session (window and GPU device, renderer and its pipelines, the
// main machine and its routines, the sheets and colour sets, the game
// context, the screens, the sound system and its driver) and the host loop's
// first turn, which presents the start-up screen. The assets are extracted
// from a synthetic ROM that carries the audio tests' fixture driver.
//
// Beside it, taken alternately in the same run, a bare SDL start: what any
// SDL GPU program must do before its first picture (SDL_Init of video, audio
// and gamepad as the program does it, a 640 x 576 window, a GPU device for
// SPIR-V claiming the window, one cleared swapchain image submitted). After
// the run the program's median is printed as a ratio to the bare start's,
// which means the same on any machine (goal: 1.3 times or less).
//
// Run under Xvfb with SDL_AUDIO_DRIVER=dummy; the numbers include whatever
// Vulkan driver SDL finds (the software one in the project's scripts).

#include <SDL3/SDL_gpu.h>
#include <SDL3/SDL_hints.h>
#include <SDL3/SDL_init.h>
#include <SDL3/SDL_video.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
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
#include "window_clear_pass.hpp"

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

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> samples) {
  if (samples.empty()) return 0.0;
  std::sort(samples.begin(), samples.end());
  const std::size_t middle = samples.size() / 2;
  return samples.size() % 2 == 1 ? samples[middle] : (samples[middle - 1] + samples[middle]) / 2.0;
}

// The bare SDL start; returns its time in seconds up to the submission of the
// first picture, or a negative number with SDL's error in `failure`.
double bareSdlStart(std::string& failure) {
  const auto start = Clock::now();
  double seconds = -1.0;
  SDL_Window* window = nullptr;
  SDL_GPUDevice* device = nullptr;
  bool claimed = false;
  if (!SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_GAMEPAD)) {
    failure = std::string("SDL_Init failed: ") + SDL_GetError();
    return seconds;
  }
  window = SDL_CreateWindow("Bare SDL start", 640, 576, SDL_WINDOW_HIGH_PIXEL_DENSITY);
  if (window != nullptr) device = SDL_CreateGPUDevice(SDL_GPU_SHADERFORMAT_SPIRV, false, nullptr);
  if (device != nullptr) claimed = SDL_ClaimWindowForGPUDevice(device, window);
  SDL_GPUCommandBuffer* commands = claimed ? SDL_AcquireGPUCommandBuffer(device) : nullptr;
  if (commands != nullptr) {
    SDL_GPURenderPass* pass = beginWindowClearPass(commands, window);
    if (pass != nullptr) SDL_EndGPURenderPass(pass);
    // Submitted either way: a command buffer that holds a swapchain image
    // cannot be cancelled.
    if (SDL_SubmitGPUCommandBuffer(commands) && pass != nullptr) seconds = secondsSince(start);
  }
  if (seconds < 0.0) failure = std::string("the bare SDL start failed: ") + SDL_GetError();
  if (device != nullptr) SDL_WaitForGPUIdle(device);
  if (claimed) SDL_ReleaseWindowFromGPUDevice(device, window);
  if (device != nullptr) SDL_DestroyGPUDevice(device);
  if (window != nullptr) SDL_DestroyWindow(window);
  SDL_Quit();
  return seconds;
}

// The program's start; returns its time in seconds up to the submission of
// the first picture, or a negative number with the reason in `failure`.
double programStart(travune::SaveStore& store, std::string& failure) {
  const auto start = Clock::now();
  vastrel::PlayerRecords records;
  vastrel::loadPlayerRecords(store, records);
  if (!vastrel::ensureExtractedAssets([](std::string_view) {})) {
    failure = "the extracted assets are missing";
    return -1.0;
  }
  vastrel::GameSession session(records, store);
  session.hostLoop().advance();
  return secondsSince(start);
}

// Each iteration times the program's start and a bare SDL start, in turns
// which of them goes first, so that both see the same machine.
void BM_StartToFirstFrame(benchmark::State& state) {
  SDL_SetHint(SDL_HINT_AUDIO_DRIVER, "dummy");  // the environment's choice still wins
  const ExtractedAssets assets;
  travune::EngineConfig::setActive(vastrel::makeEngineConfig(vastrel::Settings{}));
  travune::setAssetRoot(assets.root());
  travune::SaveStore store = travune::SaveStore::atPath(assets.root());

  std::string failure;
  // Untimed, so that neither pays alone for loading the drivers the first time.
  if (bareSdlStart(failure) < 0.0 || programStart(store, failure) < 0.0) {
    state.SkipWithError(failure.c_str());
    return;
  }
  std::vector<double> program;
  std::vector<double> bare;
  bool bareFirst = false;
  for (auto _ : state) {
    double programSeconds = -1.0;
    double bareSeconds = -1.0;
    if (bareFirst) bareSeconds = bareSdlStart(failure);
    programSeconds = programStart(store, failure);
    if (!bareFirst) bareSeconds = bareSdlStart(failure);
    bareFirst = !bareFirst;
    if (programSeconds < 0.0 || bareSeconds < 0.0) {
      state.SkipWithError(failure.c_str());
      break;
    }
    program.push_back(programSeconds);
    bare.push_back(bareSeconds);
    state.SetIterationTime(programSeconds);
  }
  state.counters["program_ms"] = median(program) * 1000.0;
  state.counters["bare_sdl_ms"] = median(bare) * 1000.0;
}
BENCHMARK(BM_StartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

// The console's report, keeping the medians for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const auto program = run.counters.find("program_ms");
      const auto bare = run.counters.find("bare_sdl_ms");
      if (!run.error_occurred && program != run.counters.end() && bare != run.counters.end()) {
        medians_[run.run_name.function_name] = {program->second.value, bare->second.value};
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void printRatios() const {
    std::printf("\nMedian times as ratios to the bare SDL start:\n");
    for (const auto& [name, times] : medians_) {
      if (times.second <= 0.0) continue;
      std::printf("%s: %.1f ms / bare SDL start %.1f ms = %4.2f (goal: 1.3 or less)\n",
                  name.c_str(), times.first, times.second, times.first / times.second);
    }
  }

 private:
  std::map<std::string, std::pair<double, double>> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
  return 0;
}
