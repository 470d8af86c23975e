#pragma once

#include <SDL3/SDL_gpu.h>
#include <SDL3/SDL_video.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/host_loop.hpp"
#include "engine/image_slicing.hpp"
#include "engine/parallel_tasks.hpp"
#include "engine/platform.hpp"
#include "engine/render/effect.hpp"
#include "engine/render/frame.hpp"
#include "engine/render/gpu/atlas_packer.hpp"
#include "engine/render/gpu/gpu_handle.hpp"
#include "engine/render/gpu/gpu_upload.hpp"
#include "engine/render/interpolation.hpp"

namespace travune {

// The index of a palette's first entry in the palette store.
using PaletteId = std::uint16_t;

// Entries of one palette-store row.
inline constexpr std::int32_t kPaletteStoreWidth = 16384;

// The most sheets the atlas store holds.
inline constexpr std::size_t kAtlasMaxSheets = 16384;

// What uploading a sheet gives back: its id and the cells it was sliced into.
struct AtlasRef {
  std::uint16_t sheet = 0;
  std::vector<AtlasCell> cells;
  std::int32_t extra = 0;  // the caller's extra value for layout 4, else 0
  std::uint8_t layout = 0;
};

// The CPU copy of one uploaded sheet.
struct AtlasSheet {
  std::vector<std::uint32_t> texels;  // palette indices, width x height, row by row
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t placementY = 0;
  std::uint64_t transparentMask = 0;  // bit i: index i is transparent (indices below 64)
  std::int32_t cellWidth = 8;
  std::int32_t cellHeight = 8;
  std::uint8_t layout = 0;
  ReadOrder order{};
  std::int32_t cellCount = 0;
  std::int32_t placementX = 0;
};

// How a named asset is meant to be stored.
inline constexpr std::uint8_t kAssetEmbed = 0;

// What the last compiled frame did on the GPU, for tests and diagnostics.
struct RenderStats {
  std::uint32_t compiledFrames = 0;  // frames compiled since construction
  std::uint32_t tilemapUploads = 0;  // in the last compiled frame
  std::uint32_t rasterUploads = 0;
  std::uint32_t spriteUploads = 0;  // instance buffers written, cached or pooled
  std::uint32_t spriteDrawCalls = 0;
  std::uint32_t spriteInstancesDrawn = 0;
  std::uint32_t targetCreations = 0;  // times the four targets were made, since construction
  std::uint32_t emissionFields = 0;   // sprite light fields, in the last compiled frame
};

// The engine's GPU renderer on SDL 3's GPU API: it owns every GPU object used
// to draw a frame, keeps the palette and atlas stores, compiles each frame
// into passes over offscreen targets at a whole-number output scale and
// presents the result in the window, centred with black bars. One exists at
// a time, constructed after the platform and destroyed before it; everything
// runs on the main thread, except that the pipelines are compiled on threads
// of the renderer's own, which construction starts: a pass waits for the
// pipeline it draws with, and a pipeline that cannot be made is reported by
// the first call that needs it or by the next present.
class Renderer {
 public:
  // Builds the targets, samplers and every pipeline; `window` may be null, in
  // which case frames are drawn off-screen only. The device (and window) must
  // outlive the renderer. Throws std::runtime_error naming the failed SDL
  // call; a renderer that fails to construct is not registered and leaves no
  // GPU object behind.
  Renderer(SDL_GPUDevice* device, SDL_Window* window, IntSize logicalSize);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // The renderer that exists now. Throws std::logic_error when there is none.
  static Renderer& instance();

  // Draws one frame: reconciles motion after a game step, shows the last
  // picture again when nothing changed, else compiles the frame, and blits
  // the result to the window. The frame's views must stay valid until it
  // returns. A turn without a command buffer draws nothing and changes
  // nothing. Throws std::runtime_error naming the failed SDL call; a frame
  // that fails does not reach the window, and whatever of it did not reach
  // the GPU is uploaded again by the next frame.
  void present(const Frame& frame);

  // Palettes. Colours are red, green, blue, alpha bytes.
  PaletteId uploadPalette(std::span<const Rgba8> colors);
  void updatePalette(PaletteId id, std::span<const Rgba8> colors);

  // Atlas sheets from palette-index images, one byte per pixel, width x
  // height of them row by row: any other count is refused with
  // std::invalid_argument, and nothing changes.
  AtlasRef uploadAtlas(std::span<const std::uint8_t> indices, std::int32_t width,
                       std::int32_t height, IntSize cellSize, std::uint8_t layout, ReadOrder order,
                       std::int32_t cellCount, std::uint64_t transparentMask, std::int32_t extra);
  AtlasRef uploadAtlasPng(std::span<const std::uint8_t> png, IntSize cellSize, std::uint8_t layout,
                          ReadOrder order, std::int32_t cellCount, std::uint64_t transparentMask,
                          std::int32_t extra);
  AtlasRef uploadAtlasAsset(std::string_view name, IntSize cellSize, std::uint8_t layout,
                            ReadOrder order, std::int32_t cellCount, std::uint64_t transparentMask,
                            std::int32_t extra, std::optional<std::uint8_t> policy = std::nullopt);

  // Opacity queries on the CPU copies; 0 and false for what no sheet holds.
  std::int32_t atlasSheetWidth(std::uint16_t sheet) const;
  bool isAtlasPixelOpaque(std::uint16_t sheet, std::int32_t x, std::int32_t y) const;

 private:
  // The engine's tests reach the steps below through renderer_probe.hpp.
  friend class RendererProbe;

  // Compiles a frame into passes on the command buffer and returns the
  // target that holds the picture. Objects to release after submission go
  // to `uploads`. A frame that fails throws with its store uploads queued
  // again and the caches of layer contents emptied.
  SDL_GPUTexture* renderFrame(SDL_GPUCommandBuffer* commands, const Frame& frame,
                              FrameUploads& uploads, const FrameTiming& timing, bool interpolate);

  std::size_t pipelineCount() const;

  // Output scale and targets.
  std::int32_t outputScale() const;
  void resizeTargets(std::int32_t scale);
  // Records every pending palette, sheet and sheet-region upload into the
  // frame's copy pass, beginning it when needed.
  void flushStoreUploads(SDL_GPUCommandBuffer* commands, SDL_GPUCopyPass*& copyPass,
                         FrameUploads& uploads);

  // Store rebuilds and sheets.
  void rebuildPaletteStore();
  // Adds a sheet of width x height texels (any other count is refused with
  // std::invalid_argument) and places it in the atlas store.
  std::uint16_t addAtlasSheet(std::span<const std::uint32_t> texels, std::int32_t width,
                              std::int32_t height, std::uint64_t transparentMask);
  void ensureAtlasStore(std::uint16_t sheet);
  void rebuildAtlasStore();
  void rebuildAtlasRegionStore();

  // Testing seams, set through the probe.
  void setPassTraceForTesting(bool on);
  const std::vector<std::string>& passTraceForTesting() const;
  std::uint32_t addCurveMaskForTesting(const std::vector<float>& distances, std::int32_t width,
                                       std::int32_t height, Vec2 origin, Vec2 size);

  // Keeps Renderer::instance pointing at the renderer while it exists,
  // including when construction fails part-way.
  class Registration {
   public:
    explicit Registration(Renderer* renderer);
    ~Registration();
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;
  };

  // The pipelines built on every device; `blit` comes on top with a window.
  static constexpr std::size_t kPipelineCount = 40;
  // Where `blit` comes among the pipelines being compiled.
  static constexpr std::size_t kBlitIndex = kPipelineCount;

  struct TilemapState {
    GpuTexture tilemap;
    std::int32_t cols = 0;
    std::int32_t rows = 0;
    std::uint8_t contentMode = 0;  // 0 nothing uploaded, 1 by hash, 2 by the change hint
    std::uint64_t hash = 0;
    std::vector<std::array<std::uint32_t, 2>> staging;
    GpuTransferBuffer transfer;
  };
  struct RasterState {
    GpuTexture texture;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint8_t tag = 0;
    std::uint64_t version = 0;
    GpuTransferBuffer transfer;
  };
  struct SpriteBufferState {
    GpuBuffer buffer;
    std::int32_t capacity = 0;
    std::int32_t drawCount = 0;
    bool valid = false;
    std::uint64_t hash = 0;
    std::int32_t uploadedCount = 0;
    GpuTransferBuffer transfer;
  };
  struct RunBatch {
    SDL_GPUBuffer* buffer = nullptr;
    std::int32_t count = 0;
    std::uint8_t blendMode = 0;
    std::int32_t inlineHandle = 0;
  };
  struct PaletteRecord {
    std::uint64_t first = 0;
    std::uint64_t count = 0;
  };
  struct PaletteRun {
    std::uint64_t first = 0;
    std::uint64_t count = 0;
  };
  struct FrameContext;     // one renderFrame call's working state
  class FrameRecorder;     // records one frame's passes over that state
  struct EffectResources;  // what the effect and region passes keep between frames

  GpuShader createFragmentShader(std::string_view source, std::uint32_t samplers,
                                 std::uint32_t storageTextures, std::uint32_t uniformBuffers,
                                 std::uint32_t storageBuffers);
  GpuShader createVertexShader(std::string_view source, std::uint32_t storageBuffers);
  GpuShader createShader(std::string_view source, SDL_GPUShaderStage stage, std::uint32_t samplers,
                         std::uint32_t storageTextures, std::uint32_t uniformBuffers,
                         std::uint32_t storageBuffers);
  // Starts compiling every pipeline on threads of the renderer's own.
  void createPipelines();
  // A pipeline, once it is made; throws when it, or one compiled before it,
  // could not be made before it was. Once returned, a pipeline is returned
  // again whatever fails later. `blitPipeline` is null without a window.
  SDL_GPUGraphicsPipeline* pipeline(std::size_t id);
  SDL_GPUGraphicsPipeline* blitPipeline();
  GpuPipeline createBelowCustomPipeline(std::string_view fragmentSource);
  GpuTexture createTexture(const SDL_GPUTextureCreateInfo& info, std::string_view failure);
  // A 2D texture of one layer and level that shaders only read; throws with
  // `failure` and SDL's error text when it cannot be made.
  GpuTexture createStorageTexture(SDL_GPUTextureFormat format, std::int32_t width,
                                  std::int32_t height, std::string_view failure);
  // Clears one layer of a colour-target texture on a command buffer of its
  // own; throws, naming `object`, when that cannot be done.
  void clearTexture(SDL_GPUTexture* texture, SDL_FColor colour, std::uint32_t layer,
                    std::string_view object);

  // The SDL calls that record and submit commands, each made in one place so
  // that no result goes unchecked (and a test can make any of them fail).
  // The throwing ones raise "<call> (<object>) failed" through throwSdlError.
  // A null command buffer when the device gives none.
  SDL_GPUCommandBuffer* tryAcquireCommands(std::string_view object);
  SDL_GPUCommandBuffer* acquireCommands(std::string_view object);
  SDL_GPURenderPass* beginRenderPass(SDL_GPUCommandBuffer* commands,
                                     const SDL_GPUColorTargetInfo& target, std::string_view object);
  SDL_GPUCopyPass* beginCopyPass(SDL_GPUCommandBuffer* commands, std::string_view object);
  // The command buffer is SDL's afterwards, whether or not SDL took it.
  void submitCommands(SDL_GPUCommandBuffer* commands, std::string_view object);
  // Whether the test seam fails the call that would fail with `failure`; it
  // then sets SDL's error as the failing call would.
  bool failsForTesting(std::string_view failure) const;

  // The present step's blit of the composed picture, letterboxed, into the
  // window's render pass, with the blit pipeline the present step fetched.
  void blitToWindow(SDL_GPURenderPass* pass, SDL_GPUGraphicsPipeline* blit, SDL_GPUTexture* output,
                    std::int32_t swapWidth, std::int32_t swapHeight);

  // What a frame finds queued for the stores when it starts.
  struct PendingStoreUploads {
    std::vector<PaletteRun> palettes;
    std::vector<std::uint16_t> sheets;
    std::vector<std::uint16_t> regions;
  };
  PendingStoreUploads pendingStoreUploads() const;
  // Forgets a frame whose commands will never run: the store uploads pending
  // when it started are queued again, and the caches of layer contents,
  // whose uploads it carried, are emptied.
  void abandonFrame(const PendingStoreUploads& before);

  // Stores.
  std::uint64_t allocatePalette(std::size_t count);
  const PaletteRecord& findUploadedPalette(PaletteId id, std::size_t count) const;
  std::int32_t paletteRowsInUse() const;
  bool paletteNeedsRebuild(std::uint64_t first, std::uint64_t count) const;
  void writePaletteColors(std::uint64_t first, std::span<const Rgba8> colors);
  std::array<std::uint32_t, 4> atlasRegionRecord(std::uint16_t sheet) const;
  void submitCopy(SDL_GPUTexture* texture, TextureRegion region, const void* bytes,
                  std::uint32_t bytesPerTexel, std::string_view object);
  SDL_GPUBuffer* uploadSpriteRun(FrameContext& context, std::size_t slot, const void* bytes,
                                 std::uint32_t size);

  // Emission textures every sprite pass binds.
  bool ensureIdleEmission();
  SDL_GPUTexture* layerEmissionAtlas(std::size_t layer);
  SDL_GPUTexture* layerEmissionRects(std::size_t layer);

  // Frame compilation and recording.
  void uploadTilemap(FrameContext& context, const TileGrid& grid, TilemapState& state);
  void uploadRaster(FrameContext& context, const RasterImage& image, RasterState& state);
  void compileSpriteLayer(FrameContext& context, std::size_t layerIndex);
  void uploadCustomRows(FrameContext& context);
  void uploadRegionRecords(FrameContext& context, std::size_t slot, const void* bytes,
                           std::uint32_t size);

  // Platform handles, not owned.
  SDL_GPUDevice* device_;
  SDL_Window* window_;
  Registration registration_;
  IntSize logical_;
  std::int32_t scale_ = 1;
  std::int32_t targetWidth_ = 0;
  std::int32_t targetHeight_ = 0;
  bool metalDriver_ = false;

  // The four interchangeable targets.
  GpuTexture viewport_;
  GpuTexture post0_;
  GpuTexture post1_;
  GpuTexture layerScratch_;

  std::array<GpuPipeline, kPipelineCount> pipelines_;
  GpuPipeline blit_;
  GpuSampler nearestSampler_;
  GpuSampler bilinearSampler_;

  // Palette store.
  GpuTexture paletteStore_;
  std::int32_t paletteRowCapacity_ = 0;
  std::vector<std::array<std::uint16_t, 4>> paletteColors_;
  std::vector<PaletteRecord> palettes_;
  std::vector<PaletteRun> pendingPaletteRuns_;

  // Atlas store.
  GpuTexture atlasStore_;
  AtlasSize atlasStoreSize_;
  AtlasPacker atlasPacker_;
  GpuTexture atlasRegionStore_;
  std::int32_t atlasRegionCapacity_ = 0;
  std::vector<std::uint16_t> pendingSheetUploads_;
  std::vector<std::uint16_t> pendingRegionUploads_;
  std::vector<AtlasSheet> sheets_;

  // Caches kept by frame compilation.
  std::unordered_map<std::string, TilemapState> tilemapCache_;
  std::unordered_map<std::string, RasterState> rasterCache_;
  std::unordered_map<std::string, SpriteBufferState> spriteCache_;
  std::vector<GpuBuffer> spriteRunPool_;
  std::vector<std::int32_t> spriteRunCapacity_;
  GpuTexture spriteFxStore_;
  std::int32_t spriteFxRowCapacity_ = 0;
  bool spriteFxValid_ = false;
  std::int32_t spriteFxRowCount_ = 0;
  std::uint64_t spriteFxHash_ = 0;

  // Row data of custom effects, and the texture bound where a pass has no
  // source of its own.
  GpuTexture rowDataStore_;
  std::int32_t rowDataCapacity_ = 0;
  std::vector<CustomParam> rowData_;
  GpuTexture batchZeroSource_;

  // Emission textures bound by sprite passes of layers without light.
  GpuTexture idleEmissionAtlas_;
  GpuTexture idleEmissionRects_;

  std::unique_ptr<EffectResources> effects_;

  std::int32_t presentFilter_ = 0;
  bool smoothMotion_ = true;
  std::int32_t smoothTransforms_ = 0;

  InterpolationStore interpolation_;
  std::uint64_t storeGeneration_ = 0;

  // The present step's memory of the last compilation.
  SDL_GPUTexture* lastOutput_ = nullptr;
  bool lastSettled_ = false;
  std::uint64_t lastHash_ = 0;
  std::uint64_t lastGeneration_ = 0;

  RenderStats stats_;
  std::function<void()> recordingFaultForTesting_;
  // Given the message a failing SDL call would raise; true fails the call.
  std::function<bool(std::string_view failure)> gpuCallFaultForTesting_;

  // The pipelines' compilation, by task; last, so that its threads are
  // joined before anything they write goes.
  std::array<std::size_t, kPipelineCount + 1> pipelineTask_{};
  std::unique_ptr<ParallelTasks> pipelineBuilds_;
};

}  // namespace travune
