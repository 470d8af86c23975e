/*
 * Compiles one Frame into GPU work on a command buffer. It gathers per-layer state in a
 * FrameContext and uploads tilemaps, rasters and sprite runs in draw order through one shared copy
 * pass. It then uploads the parameter rows of Custom effects, drops cached states that no layer
 * claimed, and lets FrameRecorder record the render passes. Staging transfer buffers are handed to
 * FrameUploads, and pooled GPU buffers are indexed by slot and replaced only when they are too
 * small. If any step throws, open passes are ended, the frame's pending store uploads are
 * abandoned, and the exception is rethrown.
 */
#include <algorithm>
#include <cstring>
#include <deque>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "engine/render/draw_order.hpp"
#include "engine/render/frame_hash.hpp"
#include "engine/render/frame_validation.hpp"
#include "engine/render/gpu/effect_resources.hpp"
#include "engine/render/gpu/frame_context.hpp"
#include "engine/render/gpu/frame_recorder.hpp"
#include "engine/render/gpu/renderer.hpp"
#include "engine/render/sprite_instance.hpp"
#include "engine/sdl_error.hpp"

namespace travune {
namespace {

template <typename Cache>
void evictUnclaimed(Cache& cache, const std::unordered_set<std::string_view>& claimed) {
  for (auto entry = cache.begin(); entry != cache.end();) {
    // erase returns the next entry, so the loop moves forward on both branches. The cached state
    // of any key not claimed this frame is dropped.
    entry = claimed.contains(entry->first) ? std::next(entry) : cache.erase(entry);
  }
}

}  // namespace

SDL_GPUTexture* Renderer::renderFrame(SDL_GPUCommandBuffer* commands, const Frame& frame,
                                      FrameUploads& uploads, const FrameTiming& timing,
                                      bool interpolate) {
  FrameContext context;
  context.renderer = this;
  context.commands = commands;
  context.frame = &frame;
  context.uploads = &uploads;
  context.timing = timing;
  context.interpolate = interpolate;
  // Snap is 1 when smooth transforms are off.
  context.snap = smoothTransforms_ == 0 ? 1.0f : 0.0f;
  // The per-frame counters restart here, while compiledFrames counts across frames.
  stats_.tilemapUploads = 0;
  stats_.rasterUploads = 0;
  stats_.spriteUploads = 0;
  stats_.spriteDrawCalls = 0;
  stats_.spriteInstancesDrawn = 0;
  stats_.emissionFields = 0;
  ++stats_.compiledFrames;

  const std::size_t layerCount = frame.layers.size();
  context.order = layerDrawOrder(frame.layers);
  validateSpriteKeys(frame.layers);
  // These per-layer vectors are indexed by position in frame.layers, not by draw order. Refilling
  // them means nothing carries over from the last frame.
  context.tilemaps.assign(layerCount, nullptr);
  context.rasters.assign(layerCount, nullptr);
  context.sprites.assign(layerCount, nullptr);
  context.runs.assign(layerCount, {});
  context.belowBatches.assign(layerCount, {});
  context.lights.assign(layerCount, {});
  effects_->litLayers.assign(layerCount, 0);
  context.positions.assign(layerCount, {});
  for (std::size_t i = 0; i < layerCount; ++i) {
    const Layer& layer = frame.layers[i];
    context.positions[i] = {static_cast<float>(layer.x), static_cast<float>(layer.y)};
    if (interpolate) {
      // A layer starts at its integer position, which is replaced only when interpolation yields a
      // position for its key.
      if (const std::optional<Vec2> at = interpolation_.layerPosition(layer.key, timing)) {
        context.positions[i] = *at;
      }
    }
  }

  // The store uploads and cache contents recorded below only reach the GPU
  // if the command buffer is submitted; a frame that fails is cancelled, so
  // its store uploads are queued again and its caches forgotten.
  const PendingStoreUploads pending = pendingStoreUploads();
  FrameRecorder recorder(*this, context);
  SDL_GPUTexture* output = nullptr;
  try {
    flushStoreUploads(commands, context.copyPass, uploads);
    // A grid with no columns or rows gets no state, so its tilemaps entry stays null.
    for (const std::uint64_t i : context.order) {
      const Layer& layer = frame.layers[i];
      if (const auto* grid = std::get_if<TileGrid>(&layer.content)) {
        if (grid->cols > 0 && grid->rows > 0) {
          // The first layer with a given key gets the cached state. A duplicate key or an empty
          // key gets a scratch state that is rebuilt from nothing.
          TilemapState* state = claimState(tilemapCache_, context.claimedTilemaps,
                                           context.scratchTilemaps, layer.key);
          context.tilemaps[i] = state;
          uploadTilemap(context, *grid, *state);
        }
      }
    }
    for (const std::uint64_t i : context.order) {
      const Layer& layer = frame.layers[i];
      if (const auto* image = std::get_if<RasterImage>(&layer.content)) {
        if (rasterImageUploadable(*image)) {
          RasterState* state =
              claimState(rasterCache_, context.claimedRasters, context.scratchRasters, layer.key);
          context.rasters[i] = state;
          uploadRaster(context, *image, *state);
        }
      }
    }
    for (const std::uint64_t i : context.order) {
      const Layer& layer = frame.layers[i];
      if (const auto* span = std::get_if<SpriteSpan>(&layer.content)) {
        if (!span->sprites.empty()) compileSpriteLayer(context, i);
      }
    }
    // Both steps run once, after every sprite layer has been compiled.
    recorder.prepareSpriteLight();
    recorder.uploadSpriteEffects();
    uploadCustomRows(context);
    // SDL GPU allows only one pass open at a time, so the copy pass must end before the eviction
    // and render passes that follow.
    if (context.copyPass != nullptr) {
      SDL_EndGPUCopyPass(context.copyPass);
      context.copyPass = nullptr;
    }
    // Eviction comes after every layer has made its claim. A key missing for one frame loses its
    // cache and is uploaded in full when it returns.
    evictUnclaimed(tilemapCache_, context.claimedTilemaps);
    evictUnclaimed(rasterCache_, context.claimedRasters);
    evictUnclaimed(spriteCache_, context.claimedSprites);

    // The region records of the frame's gather batches go in a second copy
    // pass, ended before the first render pass.
    recorder.prepareEffects();
    // A test hook that can throw here to exercise the failure path.
    if (recordingFaultForTesting_) recordingFaultForTesting_();
    if (context.copyPass != nullptr) {
      SDL_EndGPUCopyPass(std::exchange(context.copyPass, nullptr));
    }
    if (effects_->tracing) effects_->trace.clear();
    output = recorder.recordLayerPasses();
  } catch (...) {
    // Ends whichever pass is open before abandoning, so the command buffer is not left inside a
    // pass.
    if (context.copyPass != nullptr) SDL_EndGPUCopyPass(context.copyPass);
    if (context.openPass != nullptr) SDL_EndGPURenderPass(context.openPass);
    abandonFrame(pending);
    throw;
  }

  // Scratch states never outlive the frame.
  for (TilemapState& state : context.scratchTilemaps) {
    // The textures and transfer buffers go to uploads rather than being destroyed here, because
    // the recorded commands still refer to them.
    uploads.add(std::move(state.tilemap));
    uploads.add(std::move(state.transfer));
  }
  for (RasterState& state : context.scratchRasters) {
    uploads.add(std::move(state.texture));
    uploads.add(std::move(state.transfer));
  }
  for (SpriteBufferState& state : context.scratchSprites) {
    uploads.add(std::move(state.buffer));
    uploads.add(std::move(state.transfer));
  }
  return output;
}

// Collects the params of each Custom effect that has any, from frame effects, layer effects, layer
// regions and frame regions, into one row array. Each Effect pointer maps to its first row and row
// count, so effects with 3 and then 2 params get (0,3) and (3,2). Because try_emplace is keyed by
// pointer, an effect reached twice is appended once.
void Renderer::uploadCustomRows(FrameContext& context) {
  rowData_.clear();
  const auto collect = [&](const std::vector<Effect>& effects) {
    for (const Effect& effect : effects) {
      if (effect.kind != EffectKind::Custom || effect.params.empty()) continue;
      const auto first = static_cast<std::uint32_t>(rowData_.size());
      if (context.customRows.try_emplace(&effect, first, effect.params.size()).second) {
        rowData_.insert(rowData_.end(), effect.params.begin(), effect.params.end());
      }
    }
  };
  const Frame& frame = *context.frame;
  collect(frame.effects);
  for (const Layer& layer : frame.layers) {
    collect(layer.effects);
    for (const Region& region : layer.regions) collect(region.effects);
  }
  for (const Region& region : frame.regions) collect(region.effects);
  if (rowData_.empty()) return;

  const auto rows = static_cast<std::int32_t>(rowData_.size());
  // The store only grows. The capacity is zeroed before creation so that a throw does not leave it
  // describing the dropped texture.
  if (rowDataCapacity_ < rows) {
    rowDataStore_.reset();
    rowDataCapacity_ = 0;
    rowDataStore_ = createStorageTexture(SDL_GPU_TEXTUREFORMAT_R32G32B32A32_FLOAT, 1, rows,
                                         "SDL_CreateGPUTexture (row-data store) failed");
    rowDataCapacity_ = rows;
  }
  GpuTransferBuffer transfer =
      stageBytes(device_, rowData_.data(), static_cast<std::uint32_t>(rows) * sizeof(CustomParam),
                 "row-data store");
  recordTextureUpload(context.copy(), transfer.get(), rowDataStore_.get(),
                      TextureRegion{0, 0, 1, rows});
  context.uploads->add(std::move(transfer));
}

void Renderer::uploadTilemap(FrameContext& context, const TileGrid& grid, TilemapState& state) {
  // A new size recreates the texture, drops the transfer buffer made for the old size, and resets
  // contentMode to 0, which forces the next upload.
  if (!state.tilemap || state.cols != grid.cols || state.rows != grid.rows) {
    state.tilemap.reset();
    state.tilemap = createStorageTexture(SDL_GPU_TEXTUREFORMAT_R32G32_UINT, grid.cols, grid.rows,
                                         "SDL_CreateGPUTexture (tilemap) failed");
    state.cols = grid.cols;
    state.rows = grid.rows;
    state.transfer.reset();
    state.contentMode = 0;
  }
  const bool hinted = grid.cellsChanged.has_value();
  // A hint of zero changed cells skips all work, but only once some content has been uploaded.
  if (hinted && *grid.cellsChanged == 0 && state.contentMode != 0) return;

  const std::size_t n = static_cast<std::size_t>(grid.cols) * static_cast<std::size_t>(grid.rows);
  // Cells beyond those supplied are written as zero texels. Extra supplied cells are ignored.
  const std::size_t m = std::min(grid.cells.size(), n);
  state.staging.resize(n);
  std::uint64_t hash = kFnvOffsetBasis;
  for (std::size_t i = 0; i < n; ++i) {
    std::array<std::uint32_t, 2> texel{};
    if (i < m) {
      const TileCell& cell = grid.cells[i];
      // Flips go in bits 16 and 17 and quarter turns from bit 18 up. For example, tile 5 with
      // flipY and one quarter turn packs to 5 | 1<<17 | 1<<18 = 393221. The second word holds the
      // sheet, with the palette shifted up 16.
      texel[0] = static_cast<std::uint32_t>(cell.tile) | (cell.flipX != 0 ? 1u << 16 : 0u) |
                 (cell.flipY != 0 ? 1u << 17 : 0u) |
                 (static_cast<std::uint32_t>(cell.quarterTurns) << 18);
      texel[1] =
          static_cast<std::uint32_t>(cell.sheet) | (static_cast<std::uint32_t>(cell.palette) << 16);
    }
    state.staging[i] = texel;
    // The FNV hash is computed only when there is no hint.
    if (!hinted) {
      hash = (hash ^ texel[0]) * kFnvPrime;
      hash = (hash ^ texel[1]) * kFnvPrime;
    }
  }
  // contentMode 2 marks a hinted upload and 1 a hashed one. An unhinted frame skips only when the
  // last upload was hashed with the same value, so an upload after a hinted one is never skipped
  // by hash.
  if (hinted) {
    state.contentMode = 2;
  } else {
    if (state.contentMode == 1 && state.hash == hash) return;
    state.contentMode = 1;
    state.hash = hash;
  }

  // Each cell takes 8 bytes. The transfer buffer is reused across frames, since its size changes
  // only with recreation, which resets it.
  const auto size = static_cast<std::uint32_t>(n * 8);
  if (!state.transfer) {
    state.transfer =
        createUploadBuffer(device_, size, "SDL_CreateGPUTransferBuffer (tilemap) failed");
  }
  fillTransferBuffer(device_, state.transfer.get(), state.staging.data(), size, true, "tilemap");
  recordTextureUpload(context.copy(), state.transfer.get(), state.tilemap.get(),
                      TextureRegion{0, 0, grid.cols, grid.rows});
  ++stats_.tilemapUploads;
}

void Renderer::uploadRaster(FrameContext& context, const RasterImage& image, RasterState& state) {
  if (state.texture && state.width == image.width && state.height == image.height &&
      state.tag == image.textureTag) {
    // A matching size and tag reuse the texture. The upload is then skipped only for a nonzero
    // version equal to the last one, so version 0 uploads every frame.
    if (image.version != 0 && image.version == state.version) return;
  } else {
    state.texture.reset();
    state.texture = createStorageTexture(SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM, image.width,
                                         image.height, "SDL_CreateGPUTexture (raster) failed");
    state.width = image.width;
    state.height = image.height;
    state.tag = image.textureTag;
    // Dropped so that a transfer buffer of the new byte size is made below.
    state.transfer.reset();
  }
  const auto size = static_cast<std::uint32_t>(rasterByteSize(image));
  if (!state.transfer) {
    state.transfer =
        createUploadBuffer(device_, size, "SDL_CreateGPUTransferBuffer (raster) failed");
  }
  fillTransferBuffer(device_, state.transfer.get(), image.pixels.data(), size, true, "raster");
  recordTextureUpload(context.copy(), state.transfer.get(), state.texture.get(),
                      TextureRegion{0, 0, image.width, image.height});
  state.version = image.version;
  ++stats_.rasterUploads;
}

// Buffers are pooled by slot, and the pool grows to reach the slot. A buffer is replaced only when
// it is smaller than size, with its capacity zeroed first so that a throw leaves the two in step.
// Each call stages into its own transfer buffer, and the returned handle stays owned by the pool.
SDL_GPUBuffer* Renderer::uploadSpriteRun(FrameContext& context, std::size_t slot, const void* bytes,
                                         std::uint32_t size) {
  if (slot >= spriteRunPool_.size()) {
    spriteRunPool_.resize(slot + 1);
    spriteRunCapacity_.resize(slot + 1, 0);
  }
  GpuBuffer& buffer = spriteRunPool_[slot];
  if (!buffer || spriteRunCapacity_[slot] < static_cast<std::int32_t>(size)) {
    buffer.reset();
    spriteRunCapacity_[slot] = 0;
    SDL_GPUBufferCreateInfo info{};
    info.usage = SDL_GPU_BUFFERUSAGE_GRAPHICS_STORAGE_READ;
    info.size = size;
    buffer = GpuBuffer(device_, SDL_CreateGPUBuffer(device_, &info));
    if (!buffer) throwSdlError("SDL_CreateGPUBuffer (sprite run) failed");
    spriteRunCapacity_[slot] = static_cast<std::int32_t>(size);
  }
  GpuTransferBuffer transfer = stageBytes(device_, bytes, size, "sprite run");
  SDL_GPUTransferBufferLocation from{transfer.get(), 0};
  SDL_GPUBufferRegion to{buffer.get(), 0, size};
  SDL_UploadToGPUBuffer(context.copy(), &from, &to, false);
  context.uploads->add(std::move(transfer));
  ++stats_.spriteUploads;
  return buffer.get();
}

void Renderer::uploadRegionRecords(FrameContext& context, std::size_t slot, const void* bytes,
                                   std::uint32_t size) {
  // A zero size returns before the pool is touched, so no zero-size buffer is created. Otherwise
  // slots grow and buffers are replaced as for sprite runs.
  if (size == 0) return;
  std::vector<GpuBuffer>& pool = effects_->regionRecordPool;
  std::vector<std::int32_t>& capacity = effects_->regionRecordCapacity;
  if (slot >= pool.size()) {
    pool.resize(slot + 1);
    capacity.resize(slot + 1, 0);
  }
  GpuBuffer& buffer = pool[slot];
  if (!buffer || capacity[slot] < static_cast<std::int32_t>(size)) {
    buffer.reset();
    capacity[slot] = 0;
    SDL_GPUBufferCreateInfo info{};
    info.usage = SDL_GPU_BUFFERUSAGE_GRAPHICS_STORAGE_READ;
    info.size = size;
    buffer = GpuBuffer(device_, SDL_CreateGPUBuffer(device_, &info));
    if (!buffer) throwSdlError("SDL_CreateGPUBuffer (region records) failed");
    capacity[slot] = static_cast<std::int32_t>(size);
  }
  GpuTransferBuffer transfer = stageBytes(device_, bytes, size, "region records");
  SDL_GPUTransferBufferLocation from{transfer.get(), 0};
  SDL_GPUBufferRegion to{buffer.get(), 0, size};
  SDL_UploadToGPUBuffer(context.copy(), &from, &to, false);
  context.uploads->add(std::move(transfer));
}

}  // namespace travune
