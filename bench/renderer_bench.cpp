// The renderer's cost per turn on a game-like frame (a 20 x 18 tile layer and
// 40 sprites) at window scale 4: a frame that changed (compiled, uploaded,
// drawn and presented) against one that did not (hashed and blitted again);
// then the game frame with the falling block's four ghost regions, beside two
// baselines drawn with SDL's GPU API alone on the same device and window: a
// bare clear-and-present, and one 160 x 144 texture uploaded and drawn at
// scale 4, as a plain emulator front end does each frame. After the run the
// ghost frame's times are printed as ratios to those baselines, which mean
// the same on any machine (goals: a changed frame within 1.5 times the
// texture baseline, an unchanged one within 1.1 times the clear-and-present).
// The repetitions of all of them are interleaved, so that the ratios compare
// times taken under the same load.
// A frame whose 40 sprites each carry a Glow is timed beside the plain one,
// off-screen, and its time printed as a ratio to it.
// Run under Xvfb; the numbers are those of whatever Vulkan driver SDL finds,
// the software one in the project's scripts.

#include <SDL3/SDL_gpu.h>
#include <SDL3/SDL_init.h>
#include <SDL3/SDL_video.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/gpu/renderer.hpp"
#include "engine/render/gpu/renderer_probe.hpp"
#include "engine/render/gpu/shader_code.hpp"
#include "engine/render/gpu/sprite_coverage.hpp"
#include "window_clear_pass.hpp"

namespace {

using travune::Renderer;

constexpr int kLogicalW = 160;
constexpr int kLogicalH = 144;
constexpr int kScale = 4;

// One device and one 640 x 576 window for the whole run, so the renderer and
// the baselines are measured on the same ones.
class Display {
 public:
  static Display& get() {
    static Display display;
    return display;
  }
  ~Display() {
    if (device_ != nullptr && window_ != nullptr) SDL_ReleaseWindowFromGPUDevice(device_, window_);
    if (device_ != nullptr) SDL_DestroyGPUDevice(device_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    SDL_Quit();
  }

  // Null, with the reason skipped on `state`, when there is no display.
  SDL_GPUDevice* device(benchmark::State& state) const {
    if (device_ == nullptr || window_ == nullptr) state.SkipWithError(error_.c_str());
    return window_ != nullptr ? device_ : nullptr;
  }
  SDL_Window* window() const { return window_; }

 private:
  Display() {
    if (!SDL_Init(SDL_INIT_VIDEO)) {
      error_ = "SDL_Init failed (no display?)";
      return;
    }
    device_ = SDL_CreateGPUDevice(SDL_GPU_SHADERFORMAT_SPIRV, false, nullptr);
    if (device_ == nullptr) {
      error_ = "no GPU device";
      return;
    }
    window_ = SDL_CreateWindow("Renderer benchmark", kLogicalW * kScale, kLogicalH * kScale, 0);
    if (window_ == nullptr || !SDL_ClaimWindowForGPUDevice(device_, window_)) {
      error_ = "no window";
      if (window_ != nullptr) SDL_DestroyWindow(window_);
      window_ = nullptr;
      return;
    }
    SDL_SyncWindow(window_);
    // Measure the work, not the wait for the display's refresh.
    if (SDL_WindowSupportsGPUPresentMode(device_, window_, SDL_GPU_PRESENTMODE_IMMEDIATE)) {
      SDL_SetGPUSwapchainParameters(device_, window_, SDL_GPU_SWAPCHAINCOMPOSITION_SDR,
                                    SDL_GPU_PRESENTMODE_IMMEDIATE);
    }
  }

  SDL_GPUDevice* device_ = nullptr;
  SDL_Window* window_ = nullptr;
  std::string error_;
};

// The game's kind of frame: a board of tiles and the 40 hardware sprites,
// optionally with the ghost of a falling block: four regions of the board,
// each a cell's outline moved down the drop, filled with 40 % of a colour.
struct Scene {
  SDL_GPUDevice* device = nullptr;
  std::unique_ptr<Renderer> renderer;
  std::vector<travune::TileCell> cells = std::vector<travune::TileCell>(20 * 18);
  std::vector<travune::Sprite> sprites;
  std::vector<travune::Region> ghosts;
  travune::Frame frame;

  // With a window the renderer presents into it; without one it draws
  // off-screen at scale 4 and each turn waits for the GPU to finish, which
  // measures compiling and drawing without the window system's share.
  bool open(benchmark::State& state, bool withWindow, bool withGhosts, bool withGlow = false) {
    device = Display::get().device(state);
    if (device == nullptr) return false;
    renderer = std::make_unique<Renderer>(device, withWindow ? Display::get().window() : nullptr,
                                          travune::IntSize{kLogicalW, kLogicalH});
    if (!withWindow) travune::RendererProbe(*renderer).resizeTargets(kScale);
    std::vector<std::uint8_t> indices(128 * 128);
    for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<std::uint8_t>(i % 4);
    renderer->uploadAtlas(indices, 128, 128, {8, 8}, 1, {}, 0, 1, 0);
    const travune::Rgba8 colours[4] = {
        {0, 0, 0, 255}, {85, 85, 85, 255}, {170, 170, 170, 255}, {255, 255, 255, 255}};
    const travune::PaletteId palette = renderer->uploadPalette(colours);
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
      if (withGlow) {
        travune::Effect glow;
        glow.kind = travune::EffectKind::Glow;
        glow.radius = 3.0f;
        glow.color = {255, 200, 80, 255};
        glow.intensity = 255;
        sprite.effects.push_back(glow);
      }
      sprites.push_back(sprite);
    }
    travune::Layer board;
    board.key = "board";
    travune::TileGrid grid;
    grid.cols = 20;
    grid.rows = 18;
    grid.cells = cells;
    grid.wrapMode = 2;
    board.content = grid;
    if (withGhosts) {
      // The falling block is the first four sprites.
      for (int i = 0; i < 4; ++i) {
        travune::Effect fill;
        fill.kind = travune::EffectKind::colorFill;
        fill.color = {60, 200, 255, 255};
        travune::Region ghost;
        ghost.name = "ghost-" + std::to_string(i);
        ghost.shape = travune::spriteSilhouette(sprites[static_cast<std::size_t>(i)], 16, 1, 0);
        ghost.shape.transform = travune::translationMat3(0.0f, 80.0f);
        ghost.effects = {fill};
        ghost.amount = 0.4f;
        board.regions.push_back(ghost);
      }
    }
    frame.layers.push_back(board);
    travune::Layer objects;
    objects.key = "sprites";
    objects.z = 1;
    objects.content = travune::SpriteSpan{sprites};
    frame.layers.push_back(objects);
    return true;
  }

  // One sprite and one tile move every turn, and the ghost's drop changes.
  void change(int turn) {
    sprites[static_cast<std::size_t>(turn % 40)].x ^= 1;
    cells[static_cast<std::size_t>(turn % 360)].tile ^= 1;
    for (travune::Region& ghost : frame.layers[0].regions) {
      ghost.shape.transform[5] = turn % 2 == 0 ? 80.0f : 88.0f;
    }
  }
};

// Compiling and drawing a frame that changed at scale 4 off-screen, waiting
// for the GPU each turn: the renderer's own cost without the window system's
// share.
void compileAndDraw(benchmark::State& state, bool withGhosts, bool withGlow = false) {
  Scene scene;
  if (!scene.open(state, false, withGhosts, withGlow)) return;
  int turn = 0;
  for (auto _ : state) {
    scene.change(turn++);
    SDL_GPUCommandBuffer* commands = SDL_AcquireGPUCommandBuffer(scene.device);
    travune::FrameUploads uploads(scene.device);
    travune::RendererProbe(*scene.renderer)
        .renderFrame(commands, scene.frame, uploads, travune::FrameTiming{}, false);
    SDL_SubmitGPUCommandBuffer(commands);
    uploads.releaseAll();
    SDL_WaitForGPUIdle(scene.device);
  }
}

void BM_CompileAndDrawChangedFrame(benchmark::State& state) {
  compileAndDraw(state, false);
}
void BM_CompileAndDrawChangedGhostFrame(benchmark::State& state) {
  compileAndDraw(state, true);
}
// Every sprite lights its surroundings: emission sheets, blurs and halos.
void BM_CompileAndDrawChangedGlowFrame(benchmark::State& state) {
  compileAndDraw(state, false, true);
}

// Whole turns in the window: a changed frame is compiled, drawn and
// presented; an unchanged one is hashed and its last picture presented again.
void runTurns(benchmark::State& state, bool changing, bool withGhosts) {
  Scene scene;
  if (!scene.open(state, true, withGhosts)) return;
  int turn = 0;
  for (auto _ : state) {
    if (changing) scene.change(turn++);
    scene.renderer->present(scene.frame);
  }
  SDL_WaitForGPUIdle(scene.device);
  state.counters["compiled"] =
      benchmark::Counter(travune::RendererProbe(*scene.renderer).stats().compiledFrames,
                         benchmark::Counter::kAvgIterations);
}

void BM_PresentChangedFrame(benchmark::State& state) {
  runTurns(state, true, false);
}
void BM_PresentUnchangedFrame(benchmark::State& state) {
  runTurns(state, false, false);
}
void BM_PresentChangedGhostFrame(benchmark::State& state) {
  runTurns(state, true, true);
}
void BM_PresentUnchangedGhostFrame(benchmark::State& state) {
  runTurns(state, false, true);
}

// Baseline: acquire the window's image, clear it and present it.
void BM_BaselineClearAndPresent(benchmark::State& state) {
  SDL_GPUDevice* device = Display::get().device(state);
  if (device == nullptr) return;
  SDL_Window* window = Display::get().window();
  for (auto _ : state) {
    SDL_GPUCommandBuffer* commands = SDL_AcquireGPUCommandBuffer(device);
    if (SDL_GPURenderPass* pass = beginWindowClearPass(commands, window)) {
      SDL_EndGPURenderPass(pass);
    }
    SDL_SubmitGPUCommandBuffer(commands);
  }
  SDL_WaitForGPUIdle(device);
}

// Baseline: a 160 x 144 picture uploaded every frame and drawn four times
// enlarged into the window.
void BM_BaselineTextureUploadAndDraw(benchmark::State& state) {
  SDL_GPUDevice* device = Display::get().device(state);
  if (device == nullptr) return;
  SDL_Window* window = Display::get().window();
  const auto shader = [&](const char* name, SDL_GPUShaderStage stage, Uint32 samplers) {
    const std::span<const std::uint8_t> code = travune::spirvCode(name);
    SDL_GPUShaderCreateInfo info{};
    info.code = code.data();
    info.code_size = code.size();
    info.entrypoint = "main";
    info.format = SDL_GPU_SHADERFORMAT_SPIRV;
    info.stage = stage;
    info.num_samplers = samplers;
    return SDL_CreateGPUShader(device, &info);
  };
  SDL_GPUShader* vertex = shader("fullscreen.vert", SDL_GPU_SHADERSTAGE_VERTEX, 0);
  SDL_GPUShader* fragment = shader("copy.frag", SDL_GPU_SHADERSTAGE_FRAGMENT, 1);
  SDL_GPUColorTargetDescription colour{};
  colour.format = SDL_GetGPUSwapchainTextureFormat(device, window);
  SDL_GPUGraphicsPipelineCreateInfo pipelineInfo{};
  pipelineInfo.vertex_shader = vertex;
  pipelineInfo.fragment_shader = fragment;
  pipelineInfo.primitive_type = SDL_GPU_PRIMITIVETYPE_TRIANGLELIST;
  pipelineInfo.target_info.color_target_descriptions = &colour;
  pipelineInfo.target_info.num_color_targets = 1;
  SDL_GPUGraphicsPipeline* pipeline = SDL_CreateGPUGraphicsPipeline(device, &pipelineInfo);
  SDL_ReleaseGPUShader(device, vertex);
  SDL_ReleaseGPUShader(device, fragment);
  SDL_GPUTextureCreateInfo textureInfo{};
  textureInfo.type = SDL_GPU_TEXTURETYPE_2D;
  textureInfo.format = SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM;
  textureInfo.usage = SDL_GPU_TEXTUREUSAGE_SAMPLER;
  textureInfo.width = kLogicalW;
  textureInfo.height = kLogicalH;
  textureInfo.layer_count_or_depth = 1;
  textureInfo.num_levels = 1;
  SDL_GPUTexture* texture = SDL_CreateGPUTexture(device, &textureInfo);
  SDL_GPUSamplerCreateInfo samplerInfo{};
  SDL_GPUSampler* sampler = SDL_CreateGPUSampler(device, &samplerInfo);
  SDL_GPUTransferBufferCreateInfo transferInfo{};
  transferInfo.usage = SDL_GPU_TRANSFERBUFFERUSAGE_UPLOAD;
  transferInfo.size = kLogicalW * kLogicalH * 4;
  SDL_GPUTransferBuffer* transfer = SDL_CreateGPUTransferBuffer(device, &transferInfo);
  if (pipeline == nullptr || texture == nullptr || sampler == nullptr || transfer == nullptr) {
    state.SkipWithError(SDL_GetError());
  } else {
    std::vector<std::uint8_t> pixels(transferInfo.size);
    int turn = 0;
    for (auto _ : state) {
      pixels[static_cast<std::size_t>(turn++ * 4) % pixels.size()] ^= 0xFF;
      void* mapped = SDL_MapGPUTransferBuffer(device, transfer, true);
      std::memcpy(mapped, pixels.data(), pixels.size());
      SDL_UnmapGPUTransferBuffer(device, transfer);
      SDL_GPUCommandBuffer* commands = SDL_AcquireGPUCommandBuffer(device);
      SDL_GPUCopyPass* copy = SDL_BeginGPUCopyPass(commands);
      SDL_GPUTextureTransferInfo from{transfer, 0, kLogicalW, kLogicalH};
      SDL_GPUTextureRegion to{};
      to.texture = texture;
      to.w = kLogicalW;
      to.h = kLogicalH;
      to.d = 1;
      SDL_UploadToGPUTexture(copy, &from, &to, false);
      SDL_EndGPUCopyPass(copy);
      if (SDL_GPURenderPass* pass = beginWindowClearPass(commands, window)) {
        const SDL_GPUViewport viewport{0.0f, 0.0f, kLogicalW * kScale, kLogicalH * kScale,
                                       0.0f, 1.0f};
        SDL_SetGPUViewport(pass, &viewport);
        SDL_BindGPUGraphicsPipeline(pass, pipeline);
        const SDL_GPUTextureSamplerBinding binding{texture, sampler};
        SDL_BindGPUFragmentSamplers(pass, 0, &binding, 1);
        SDL_DrawGPUPrimitives(pass, 3, 1, 0, 0);
        SDL_EndGPURenderPass(pass);
      }
      SDL_SubmitGPUCommandBuffer(commands);
    }
    SDL_WaitForGPUIdle(device);
  }
  if (transfer != nullptr) SDL_ReleaseGPUTransferBuffer(device, transfer);
  if (sampler != nullptr) SDL_ReleaseGPUSampler(device, sampler);
  if (texture != nullptr) SDL_ReleaseGPUTexture(device, texture);
  if (pipeline != nullptr) SDL_ReleaseGPUGraphicsPipeline(device, pipeline);
}

#define RENDERER_BENCHMARK(name) \
  BENCHMARK(name)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)

RENDERER_BENCHMARK(BM_CompileAndDrawChangedFrame);
RENDERER_BENCHMARK(BM_CompileAndDrawChangedGhostFrame);
RENDERER_BENCHMARK(BM_CompileAndDrawChangedGlowFrame);
RENDERER_BENCHMARK(BM_PresentChangedFrame);
RENDERER_BENCHMARK(BM_PresentUnchangedFrame);
RENDERER_BENCHMARK(BM_BaselineClearAndPresent);
RENDERER_BENCHMARK(BM_BaselineTextureUploadAndDraw);
RENDERER_BENCHMARK(BM_PresentChangedGhostFrame);
RENDERER_BENCHMARK(BM_PresentUnchangedGhostFrame);

// The console's report, keeping each benchmark's median time for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median" &&
          !run.error_occurred) {
        medians_[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void printRatios() const {
    const auto ratio = [&](const char* frame, const char* baseline, double goal) {
      const auto f = medians_.find(frame);
      const auto b = medians_.find(baseline);
      if (f == medians_.end() || b == medians_.end() || b->second <= 0.0) return;
      std::printf("%-30s / %-32s = %5.2f", frame, baseline, f->second / b->second);
      if (goal > 0.0) std::printf(" (goal: %.1f or less)", goal);
      std::printf("\n");
    };
    std::printf("\nMedian times as ratios to the baselines:\n");
    ratio("BM_PresentChangedGhostFrame", "BM_BaselineTextureUploadAndDraw", 1.5);
    ratio("BM_PresentUnchangedGhostFrame", "BM_BaselineClearAndPresent", 1.1);
    ratio("BM_PresentChangedGhostFrame", "BM_BaselineClearAndPresent", 0.0);
    ratio("BM_PresentUnchangedGhostFrame", "BM_BaselineTextureUploadAndDraw", 0.0);
    ratio("BM_CompileAndDrawChangedGlowFrame", "BM_CompileAndDrawChangedFrame", 0.0);
  }

 private:
  std::map<std::string, double> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  // Repetitions of the benchmarks are interleaved at random, so that each
  // frame and its baselines see the same load on a shared machine; a flag
  // given on the command line still wins.
  std::vector<char*> args(argv, argv + argc);
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
  return 0;
}
