// The renderer's cost per turn on a game-like frame (a 20 x 18 tile layer and
// 40 sprites) at window scale 4: a frame that changed (compiled, uploaded,
// drawn and presented) against one that did not (hashed and blitted again).
// Run under Xvfb; the numbers are those of whatever Vulkan driver SDL finds,
// the software one in the project's scripts.

#include <SDL3/SDL_gpu.h>
#include <SDL3/SDL_init.h>
#include <SDL3/SDL_video.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/render/gpu/renderer.hpp"

namespace {

using travune::Renderer;

struct Scene {
  SDL_Window* window = nullptr;
  SDL_GPUDevice* device = nullptr;
  std::unique_ptr<Renderer> renderer;
  std::vector<travune::TileCell> cells = std::vector<travune::TileCell>(20 * 18);
  std::vector<travune::Sprite> sprites;
  travune::Frame frame;

  // With a window the renderer presents into it; without one it draws
  // off-screen at scale 4 and each turn waits for the GPU to finish, which
  // measures compiling and drawing without the window system's share.
  bool open(benchmark::State& state, bool withWindow) {
    if (!SDL_Init(SDL_INIT_VIDEO)) {
      state.SkipWithError("SDL_Init failed (no display?)");
      return false;
    }
    device = SDL_CreateGPUDevice(SDL_GPU_SHADERFORMAT_SPIRV, false, nullptr);
    if (device == nullptr) {
      state.SkipWithError("no GPU device");
      return false;
    }
    if (withWindow) {
      window = SDL_CreateWindow("Renderer benchmark", 640, 576, 0);
      if (window == nullptr || !SDL_ClaimWindowForGPUDevice(device, window)) {
        state.SkipWithError("no window");
        return false;
      }
      // Measure the work, not the wait for the display's refresh.
      if (SDL_WindowSupportsGPUPresentMode(device, window, SDL_GPU_PRESENTMODE_IMMEDIATE)) {
        SDL_SetGPUSwapchainParameters(device, window, SDL_GPU_SWAPCHAINCOMPOSITION_SDR,
                                      SDL_GPU_PRESENTMODE_IMMEDIATE);
      }
    }
    renderer = std::make_unique<Renderer>(device, window, travune::IntSize{160, 144});
    if (!withWindow) renderer->resizeTargets(4);
    std::vector<std::uint8_t> indices(128 * 128);
    for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<std::uint8_t>(i % 4);
    renderer->uploadAtlas(indices.data(), 128, 128, {8, 8}, 1, {}, 0, 1, 0);
    const travune::Rgba8 colours[4] = {
        {0, 0, 0, 255}, {85, 85, 85, 255}, {170, 170, 170, 255}, {255, 255, 255, 255}};
    const travune::PaletteId palette = renderer->uploadPalette(colours, 4);
    for (std::size_t i = 0; i < cells.size(); ++i) {
      cells[i] = {0, static_cast<std::uint16_t>(i % 256), palette, 0, 0, 0};
    }
    for (int i = 0; i < 40; ++i) {
      travune::Sprite sprite;
      sprite.key = "oam-" + std::to_string(i);
      sprite.x = 8 * (i % 10) + 16;
      sprite.y = 8 * (i / 10) + 16;
      sprite.width = 8;
      sprite.height = 8;
      sprite.tile = static_cast<std::uint16_t>(i);
      sprite.palette = palette;
      sprites.push_back(sprite);
    }
    travune::Layer board;
    board.key = "board";
    travune::TileGrid grid;
    grid.cols = 20;
    grid.rows = 18;
    grid.cells = cells;
    board.content = grid;
    frame.layers.push_back(board);
    travune::Layer objects;
    objects.key = "sprites";
    objects.z = 1;
    objects.content = travune::SpriteSpan{sprites};
    frame.layers.push_back(objects);
    return true;
  }

  ~Scene() {
    renderer.reset();
    if (device != nullptr && window != nullptr) SDL_ReleaseWindowFromGPUDevice(device, window);
    if (device != nullptr) SDL_DestroyGPUDevice(device);
    if (window != nullptr) SDL_DestroyWindow(window);
    SDL_Quit();
  }
};

void change(Scene& scene, int turn) {
  scene.sprites[static_cast<std::size_t>(turn % 40)].x ^= 1;
  scene.cells[static_cast<std::size_t>(turn % 360)].tile ^= 1;
}

// Compiling and drawing a frame that changed (one sprite and one tile move
// every turn) at scale 4 off-screen, waiting for the GPU each turn: the
// renderer's own cost without the window system's share.
void BM_CompileAndDrawChangedFrame(benchmark::State& state) {
  Scene scene;
  if (!scene.open(state, false)) return;
  int turn = 0;
  for (auto _ : state) {
    change(scene, turn++);
    SDL_GPUCommandBuffer* commands = SDL_AcquireGPUCommandBuffer(scene.device);
    travune::FrameUploads uploads(scene.device);
    scene.renderer->renderFrame(commands, scene.frame, uploads, travune::FrameTiming{}, false);
    SDL_SubmitGPUCommandBuffer(commands);
    uploads.releaseAll();
    SDL_WaitForGPUIdle(scene.device);
  }
}

// Whole turns in a 640 x 576 window: a changed frame is compiled, drawn and
// presented; an unchanged one is hashed and its last picture presented again.
void runTurns(benchmark::State& state, bool changing) {
  Scene scene;
  if (!scene.open(state, true)) return;
  int turn = 0;
  for (auto _ : state) {
    if (changing) change(scene, turn++);
    scene.renderer->present(scene.frame);
  }
  state.counters["compiled"] = benchmark::Counter(scene.renderer->stats().compiledFrames,
                                                  benchmark::Counter::kAvgIterations);
}

void BM_PresentChangedFrame(benchmark::State& state) {
  runTurns(state, true);
}
void BM_PresentUnchangedFrame(benchmark::State& state) {
  runTurns(state, false);
}

BENCHMARK(BM_CompileAndDrawChangedFrame)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_PresentChangedFrame)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_PresentUnchangedFrame)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
