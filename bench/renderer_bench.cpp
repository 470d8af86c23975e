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
// A third baseline runs the changed ghost frame's passes with nothing but a
// plain copy in each: its ratio to the texture baseline is the least the
// ghost frame can reach while it keeps those passes.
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

// What the drawn baselines share, made with SDL's GPU API alone: a 160 x 144
// picture uploaded every turn, and pipelines that draw a texture over a whole
// target (the renderer's plain copy shader) into the window and into a
// target of the renderer's own format. Released with the object.
class BareDrawing {
 public:
  static constexpr SDL_GPUTextureFormat kSceneFormat = SDL_GPU_TEXTUREFORMAT_R16G16B16A16_FLOAT;

  BareDrawing(SDL_GPUDevice* device, SDL_Window* window) : device_(device) {
    SDL_GPUShader* vertex = shader("fullscreen.vert", SDL_GPU_SHADERSTAGE_VERTEX, 0);
    SDL_GPUShader* fragment = shader("copy.frag", SDL_GPU_SHADERSTAGE_FRAGMENT, 1);
    if (vertex != nullptr && fragment != nullptr) {
      toWindow_ = pipeline(vertex, fragment, SDL_GetGPUSwapchainTextureFormat(device, window));
      toScene_ = pipeline(vertex, fragment, kSceneFormat);
    }
    if (vertex != nullptr) SDL_ReleaseGPUShader(device, vertex);
    if (fragment != nullptr) SDL_ReleaseGPUShader(device, fragment);
    picture_ = texture(SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM, SDL_GPU_TEXTUREUSAGE_SAMPLER,
                       kLogicalW, kLogicalH);
    const SDL_GPUSamplerCreateInfo samplerInfo{};
    sampler_ = SDL_CreateGPUSampler(device, &samplerInfo);
    SDL_GPUTransferBufferCreateInfo transferInfo{};
    transferInfo.usage = SDL_GPU_TRANSFERBUFFERUSAGE_UPLOAD;
    transferInfo.size = kLogicalW * kLogicalH * 4;
    transfer_ = SDL_CreateGPUTransferBuffer(device, &transferInfo);
    pixels_.resize(transferInfo.size);
    ready_ = ready_ && toWindow_ != nullptr && toScene_ != nullptr && picture_ != nullptr &&
             sampler_ != nullptr && transfer_ != nullptr;
  }
  ~BareDrawing() {
    for (SDL_GPUTexture* t : textures_) SDL_ReleaseGPUTexture(device_, t);
    if (transfer_ != nullptr) SDL_ReleaseGPUTransferBuffer(device_, transfer_);
    if (sampler_ != nullptr) SDL_ReleaseGPUSampler(device_, sampler_);
    if (toScene_ != nullptr) SDL_ReleaseGPUGraphicsPipeline(device_, toScene_);
    if (toWindow_ != nullptr) SDL_ReleaseGPUGraphicsPipeline(device_, toWindow_);
  }
  BareDrawing(const BareDrawing&) = delete;
  BareDrawing& operator=(const BareDrawing&) = delete;

  // False, with SDL's reason skipped on `state`, when anything made so far
  // failed.
  bool ready(benchmark::State& state) const {
    if (!ready_) state.SkipWithError(SDL_GetError());
    return ready_;
  }

  // A texture the size of the window's picture in the renderer's format, or
  // null (and the drawing no longer ready).
  SDL_GPUTexture* sceneTarget() {
    return texture(kSceneFormat, SDL_GPU_TEXTUREUSAGE_SAMPLER | SDL_GPU_TEXTUREUSAGE_COLOR_TARGET,
                   kLogicalW * kScale, kLogicalH * kScale);
  }

  // A turn's command buffer with the picture's upload recorded on it; null,
  // with SDL's reason skipped on `state`, when either fails.
  SDL_GPUCommandBuffer* beginTurn(benchmark::State& state) {
    SDL_GPUCommandBuffer* commands = SDL_AcquireGPUCommandBuffer(device_);
    if (commands != nullptr && upload(commands)) return commands;
    state.SkipWithError(SDL_GetError());
    if (commands != nullptr) SDL_CancelGPUCommandBuffer(commands);
    return nullptr;
  }
  SDL_GPUTexture* picture() const { return picture_; }

  // `source` drawn over the whole of a pass into the window or into a scene
  // target.
  void drawWindow(SDL_GPURenderPass* pass, SDL_GPUTexture* source) const {
    draw(pass, toWindow_, source);
  }
  void drawScene(SDL_GPURenderPass* pass, SDL_GPUTexture* source) const {
    draw(pass, toScene_, source);
  }

 private:
  // One pixel of the picture changes and all of it is uploaded; false when
  // the transfer buffer cannot be mapped.
  bool upload(SDL_GPUCommandBuffer* commands) {
    pixels_[static_cast<std::size_t>(turn_++ * 4) % pixels_.size()] ^= 0xFF;
    void* mapped = SDL_MapGPUTransferBuffer(device_, transfer_, true);
    if (mapped == nullptr) return false;
    std::memcpy(mapped, pixels_.data(), pixels_.size());
    SDL_UnmapGPUTransferBuffer(device_, transfer_);
    SDL_GPUCopyPass* copy = SDL_BeginGPUCopyPass(commands);
    SDL_GPUTextureTransferInfo from{transfer_, 0, kLogicalW, kLogicalH};
    SDL_GPUTextureRegion to{};
    to.texture = picture_;
    to.w = kLogicalW;
    to.h = kLogicalH;
    to.d = 1;
    SDL_UploadToGPUTexture(copy, &from, &to, false);
    SDL_EndGPUCopyPass(copy);
    return true;
  }
  SDL_GPUShader* shader(const char* name, SDL_GPUShaderStage stage, Uint32 samplers) const {
    const std::span<const std::uint8_t> code = travune::spirvCode(name);
    SDL_GPUShaderCreateInfo info{};
    info.code = code.data();
    info.code_size = code.size();
    info.entrypoint = "main";
    info.format = SDL_GPU_SHADERFORMAT_SPIRV;
    info.stage = stage;
    info.num_samplers = samplers;
    return SDL_CreateGPUShader(device_, &info);
  }
  SDL_GPUGraphicsPipeline* pipeline(SDL_GPUShader* vertex, SDL_GPUShader* fragment,
                                    SDL_GPUTextureFormat format) const {
    SDL_GPUColorTargetDescription colour{};
    colour.format = format;
    SDL_GPUGraphicsPipelineCreateInfo info{};
    info.vertex_shader = vertex;
    info.fragment_shader = fragment;
    info.primitive_type = SDL_GPU_PRIMITIVETYPE_TRIANGLELIST;
    info.target_info.color_target_descriptions = &colour;
    info.target_info.num_color_targets = 1;
    return SDL_CreateGPUGraphicsPipeline(device_, &info);
  }
  SDL_GPUTexture* texture(SDL_GPUTextureFormat format, SDL_GPUTextureUsageFlags usage, Uint32 w,
                          Uint32 h) {
    SDL_GPUTextureCreateInfo info{};
    info.type = SDL_GPU_TEXTURETYPE_2D;
    info.format = format;
    info.usage = usage;
    info.width = w;
    info.height = h;
    info.layer_count_or_depth = 1;
    info.num_levels = 1;
    SDL_GPUTexture* made = SDL_CreateGPUTexture(device_, &info);
    if (made != nullptr) textures_.push_back(made);
    ready_ = ready_ && made != nullptr;
    return made;
  }
  void draw(SDL_GPURenderPass* pass, SDL_GPUGraphicsPipeline* pipeline,
            SDL_GPUTexture* source) const {
    const SDL_GPUViewport viewport{0.0f, 0.0f, kLogicalW * kScale, kLogicalH * kScale, 0.0f, 1.0f};
    SDL_SetGPUViewport(pass, &viewport);
    SDL_BindGPUGraphicsPipeline(pass, pipeline);
    const SDL_GPUTextureSamplerBinding binding{source, sampler_};
    SDL_BindGPUFragmentSamplers(pass, 0, &binding, 1);
    SDL_DrawGPUPrimitives(pass, 3, 1, 0, 0);
  }

  SDL_GPUDevice* device_;
  SDL_GPUGraphicsPipeline* toWindow_ = nullptr;
  SDL_GPUGraphicsPipeline* toScene_ = nullptr;
  std::vector<SDL_GPUTexture*> textures_;
  SDL_GPUTexture* picture_ = nullptr;
  SDL_GPUSampler* sampler_ = nullptr;
  SDL_GPUTransferBuffer* transfer_ = nullptr;
  std::vector<std::uint8_t> pixels_;
  int turn_ = 0;
  bool ready_ = true;
};

// Baseline: a 160 x 144 picture uploaded every frame and drawn four times
// enlarged into the window.
void BM_BaselineTextureUploadAndDraw(benchmark::State& state) {
  SDL_GPUDevice* device = Display::get().device(state);
  if (device == nullptr) return;
  SDL_Window* window = Display::get().window();
  BareDrawing bare(device, window);
  if (!bare.ready(state)) return;
  for (auto _ : state) {
    SDL_GPUCommandBuffer* commands = bare.beginTurn(state);
    if (commands == nullptr) break;
    if (SDL_GPURenderPass* pass = beginWindowClearPass(commands, window)) {
      bare.drawWindow(pass, bare.picture());
      SDL_EndGPURenderPass(pass);
    }
    SDL_SubmitGPUCommandBuffer(commands);
  }
  SDL_WaitForGPUIdle(device);
}

// Baseline: the changed ghost frame's passes with nothing in them but the
// plain copy: the uploaded picture enlarged into a cleared target of the
// renderer's format (the board), that copied whole into a second (the ghost's
// pass over the scene), the block of 40 sprites' area copied over it again
// (the sprites) and the result drawn into the window. No change of shaders
// takes the ghost frame below this; the ratio printed is that frame's floor
// while its passes stay as they are.
void BM_BaselineGhostFramePasses(benchmark::State& state) {
  SDL_GPUDevice* device = Display::get().device(state);
  if (device == nullptr) return;
  SDL_Window* window = Display::get().window();
  BareDrawing bare(device, window);
  SDL_GPUTexture* board = bare.sceneTarget();
  SDL_GPUTexture* scene = bare.sceneTarget();
  if (!bare.ready(state)) return;
  const auto scenePass = [](SDL_GPUCommandBuffer* commands, SDL_GPUTexture* target,
                            SDL_GPULoadOp load) {
    SDL_GPUColorTargetInfo info{};
    info.texture = target;
    info.load_op = load;
    info.store_op = SDL_GPU_STOREOP_STORE;
    return SDL_BeginGPURenderPass(commands, &info, 1, nullptr);
  };
  // Where the scene's 40 sprites lie, in window pixels.
  const SDL_Rect sprites{16 * kScale, 16 * kScale, 80 * kScale, 32 * kScale};
  for (auto _ : state) {
    SDL_GPUCommandBuffer* commands = bare.beginTurn(state);
    if (commands == nullptr) break;
    SDL_GPURenderPass* pass = scenePass(commands, board, SDL_GPU_LOADOP_CLEAR);
    if (pass != nullptr) {
      bare.drawScene(pass, bare.picture());
      SDL_EndGPURenderPass(pass);
    }
    if ((pass = scenePass(commands, scene, SDL_GPU_LOADOP_DONT_CARE)) != nullptr) {
      bare.drawScene(pass, board);
      SDL_EndGPURenderPass(pass);
    }
    if ((pass = scenePass(commands, scene, SDL_GPU_LOADOP_LOAD)) != nullptr) {
      SDL_SetGPUScissor(pass, &sprites);
      bare.drawScene(pass, board);
      SDL_EndGPURenderPass(pass);
    }
    if ((pass = beginWindowClearPass(commands, window)) != nullptr) {
      bare.drawWindow(pass, scene);
      SDL_EndGPURenderPass(pass);
    }
    SDL_SubmitGPUCommandBuffer(commands);
  }
  SDL_WaitForGPUIdle(device);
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
RENDERER_BENCHMARK(BM_BaselineGhostFramePasses);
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
    ratio("BM_BaselineGhostFramePasses", "BM_BaselineTextureUploadAndDraw", 0.0);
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
