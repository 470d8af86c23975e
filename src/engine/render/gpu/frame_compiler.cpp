#include <algorithm>
#include <cstring>
#include <deque>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "engine/render/draw_order.hpp"
#include "engine/render/frame_hash.hpp"
#include "engine/render/frame_validation.hpp"
#include "engine/render/gpu/renderer.hpp"
#include "engine/render/sprite_instance.hpp"
#include "engine/sdl_error.hpp"

namespace travune {
namespace {

constexpr float kTilePx = 8.0f;

struct TileUniforms {
  float scroll[2];
  float layerSize[2];
  float tilemapSize[2];
  float tilePx;
  float alpha;
  float paletteStoreW;
  float composeScale;
  float snap;
  float pad2;
  float invRow0[4];
  float invRow1[4];
  float invRow2[4];
  std::uint32_t transformCtl[4];
};
static_assert(sizeof(TileUniforms) == 112);

struct RasterUniforms {
  float scroll[2];
  float layerSize[2];
  float rasterSize[2];
  float alpha;
  float composeScale;
  float fitSize[2];
  float snap;
  float pad2;
  float invRow0[4];
  float invRow1[4];
  float invRow2[4];
  std::uint32_t transformCtl[4];
};
static_assert(sizeof(RasterUniforms) == 112);

struct SpriteFragUniforms {
  float tilePx;
  float alpha;
  float paletteStoreW;
  float composeScale;
  float evalSnap;
  float pad[3];
};
static_assert(sizeof(SpriteFragUniforms) == 32);

float clampedAlpha(float alpha) {
  return std::clamp(alpha, 0.0f, 1.0f);
}

// Rows of the inverse layer transform, as the layer shaders read them, and
// whether the transform is anything but the identity.
void layerInverse(const Mat3& transform, float (&row0)[4], float (&row1)[4], float (&row2)[4],
                  std::uint32_t& transformed) {
  const Mat3 inverse = invertMat3(transform);
  for (int c = 0; c < 3; ++c) {
    row0[c] = inverse[c];
    row1[c] = inverse[3 + c];
    row2[c] = inverse[6 + c];
  }
  row0[3] = row1[3] = row2[3] = 0.0f;
  transformed = transform != kIdentityMat3 ? 1u : 0u;
}

std::uint64_t fnvBytes(std::uint64_t hash, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * kFnvPrime;
  return hash;
}

// Whether any effect that counts (kind not 0) of the sprite or its regions
// satisfies the test.
template <typename Test>
bool anyCountingEffect(const Sprite& sprite, Test test) {
  for (const Effect& effect : sprite.effects) {
    if (effect.kind != EffectKind::none && test(effect)) return true;
  }
  for (const Region& region : sprite.regions) {
    for (const Effect& effect : region.effects) {
      if (effect.kind != EffectKind::none && test(effect)) return true;
    }
  }
  return false;
}

}  // namespace

// The working state of one renderFrame call.
struct Renderer::FrameContext {
  SDL_GPUCommandBuffer* commands = nullptr;
  const Frame* frame = nullptr;
  FrameUploads* uploads = nullptr;
  FrameTiming timing;
  bool interpolate = false;
  float snap = 0.0f;
  SDL_GPUCopyPass* copyPass = nullptr;
  std::vector<std::uint64_t> order;

  // Per layer, by the layer's index in the frame.
  std::vector<TilemapState*> tilemaps;
  std::vector<RasterState*> rasters;
  std::vector<SpriteBufferState*> sprites;
  std::vector<std::vector<RunBatch>> runs;
  std::vector<Vec2> positions;

  // The key claim rule: the first layer with a key gets the cached state,
  // any other a scratch state that lives for this call only.
  std::unordered_set<std::string_view> claimedTilemaps;
  std::unordered_set<std::string_view> claimedRasters;
  std::unordered_set<std::string_view> claimedSprites;
  std::deque<TilemapState> scratchTilemaps;
  std::deque<RasterState> scratchRasters;
  std::deque<SpriteBufferState> scratchSprites;
  std::size_t poolSlot = 0;

  // Each Custom effect's rows in the row-data store: first row and count.
  std::unordered_map<const Effect*, std::pair<std::uint32_t, std::uint32_t>> customRows;

  SDL_GPURenderPass* openPass = nullptr;
  bool sceneCleared = false;

  SDL_GPUCopyPass* copy() {
    if (copyPass == nullptr) copyPass = SDL_BeginGPUCopyPass(commands);
    return copyPass;
  }
};

namespace {

template <typename State, typename Cache>
State* claimState(Cache& cache, std::unordered_set<std::string_view>& claimed,
                  std::deque<State>& scratch, const std::string& key) {
  if (!key.empty() && claimed.insert(key).second) return &cache[key];
  return &scratch.emplace_back();
}

template <typename Cache>
void evictUnclaimed(Cache& cache, const std::unordered_set<std::string_view>& claimed) {
  for (auto entry = cache.begin(); entry != cache.end();) {
    entry = claimed.contains(entry->first) ? std::next(entry) : cache.erase(entry);
  }
}

}  // namespace

SDL_GPUTexture* Renderer::renderFrame(SDL_GPUCommandBuffer* commands, const Frame& frame,
                                      FrameUploads& uploads, const FrameTiming& timing,
                                      bool interpolate) {
  FrameContext context;
  context.commands = commands;
  context.frame = &frame;
  context.uploads = &uploads;
  context.timing = timing;
  context.interpolate = interpolate;
  context.snap = smoothTransforms_ == 0 ? 1.0f : 0.0f;
  stats_.tilemapUploads = 0;
  stats_.rasterUploads = 0;
  stats_.spriteUploads = 0;
  stats_.spriteDrawCalls = 0;
  stats_.spriteInstancesDrawn = 0;
  ++stats_.compiledFrames;

  const std::size_t layerCount = frame.layers.size();
  context.order = layerDrawOrder(frame.layers);
  validateSpriteKeys(frame.layers);
  context.tilemaps.assign(layerCount, nullptr);
  context.rasters.assign(layerCount, nullptr);
  context.sprites.assign(layerCount, nullptr);
  context.runs.assign(layerCount, {});
  context.positions.assign(layerCount, {});
  for (std::size_t i = 0; i < layerCount; ++i) {
    const Layer& layer = frame.layers[i];
    context.positions[i] = {static_cast<float>(layer.x), static_cast<float>(layer.y)};
    if (interpolate) {
      if (const std::optional<Vec2> at = interpolation_.layerPosition(layer.key, timing)) {
        context.positions[i] = *at;
      }
    }
  }

  // The store uploads and cache contents recorded below only reach the GPU
  // if the command buffer is submitted; a frame that fails is cancelled, so
  // its store uploads are queued again and its caches forgotten.
  const std::vector<PaletteRun> pendingPalettes = pendingPaletteRuns_;
  const std::vector<std::uint16_t> pendingSheets = pendingSheetUploads_;
  const std::vector<std::uint16_t> pendingRegions = pendingRegionUploads_;
  try {
    flushStoreUploads(commands, context.copyPass, uploads);
    for (const std::uint64_t i : context.order) {
      const Layer& layer = frame.layers[i];
      if (const auto* grid = std::get_if<TileGrid>(&layer.content)) {
        if (grid->cols > 0 && grid->rows > 0) {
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
    uploadCustomRows(context);
    if (recordingFaultForTesting_) recordingFaultForTesting_();
  } catch (...) {
    if (context.copyPass != nullptr) SDL_EndGPUCopyPass(context.copyPass);
    pendingPaletteRuns_ = pendingPalettes;
    pendingSheetUploads_ = pendingSheets;
    pendingRegionUploads_ = pendingRegions;
    tilemapCache_.clear();
    rasterCache_.clear();
    spriteCache_.clear();
    throw;
  }
  if (context.copyPass != nullptr) {
    SDL_EndGPUCopyPass(context.copyPass);
    context.copyPass = nullptr;
  }
  evictUnclaimed(tilemapCache_, context.claimedTilemaps);
  evictUnclaimed(rasterCache_, context.claimedRasters);
  evictUnclaimed(spriteCache_, context.claimedSprites);

  SDL_GPUTexture* output = recordLayerPasses(context);

  // Scratch states never outlive the frame.
  for (TilemapState& state : context.scratchTilemaps) {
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
  if (hinted && *grid.cellsChanged == 0 && state.contentMode != 0) return;

  const std::size_t n = static_cast<std::size_t>(grid.cols) * static_cast<std::size_t>(grid.rows);
  const std::size_t m = std::min(grid.cells.size(), n);
  state.staging.resize(n);
  std::uint64_t hash = kFnvOffsetBasis;
  for (std::size_t i = 0; i < n; ++i) {
    std::array<std::uint32_t, 2> texel{};
    if (i < m) {
      const TileCell& cell = grid.cells[i];
      texel[0] = static_cast<std::uint32_t>(cell.tile) | (cell.flipX != 0 ? 1u << 16 : 0u) |
                 (cell.flipY != 0 ? 1u << 17 : 0u) |
                 (static_cast<std::uint32_t>(cell.quarterTurns) << 18);
      texel[1] =
          static_cast<std::uint32_t>(cell.sheet) | (static_cast<std::uint32_t>(cell.palette) << 16);
    }
    state.staging[i] = texel;
    if (!hinted) {
      hash = (hash ^ texel[0]) * kFnvPrime;
      hash = (hash ^ texel[1]) * kFnvPrime;
    }
  }
  if (hinted) {
    state.contentMode = 2;
  } else {
    if (state.contentMode == 1 && state.hash == hash) return;
    state.contentMode = 1;
    state.hash = hash;
  }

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
    if (image.version != 0 && image.version == state.version) return;
  } else {
    state.texture.reset();
    state.texture = createStorageTexture(SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM, image.width,
                                         image.height, "SDL_CreateGPUTexture (raster) failed");
    state.width = image.width;
    state.height = image.height;
    state.tag = image.textureTag;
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

void Renderer::compileSpriteLayer(FrameContext& context, std::size_t layerIndex) {
  const Layer& layer = context.frame->layers[layerIndex];
  const std::span<const Sprite> sprites = std::get<SpriteSpan>(layer.content).sprites;
  const Vec2 layerAt = context.positions[layerIndex];

  // Lenses (sprites with Below-scope effects) change the scene beneath them
  // instead of drawing their art; their passes are not built yet, so they
  // draw nothing. Sprites with Layer-scope effects draw their plain art.
  std::vector<std::uint64_t> drawn;
  std::vector<SpriteInstance> instances;
  drawn.reserve(sprites.size());
  instances.reserve(sprites.size());
  for (const std::uint64_t s : spriteDrawOrder(sprites)) {
    const Sprite& sprite = sprites[s];
    if (anyCountingEffect(sprite, [](const Effect& e) { return e.scope == kBelowScope; })) {
      continue;
    }
    Vec2 at{static_cast<float>(sprite.x), static_cast<float>(sprite.y)};
    if (context.interpolate) {
      if (const std::optional<Vec2> moved =
              interpolation_.spritePosition(sprite.key, context.timing)) {
        at = *moved;
      }
    }
    drawn.push_back(s);
    instances.push_back(buildSpriteInstance(sprite, logical_.width, logical_.height,
                                            layer.transform, at.x, at.y, layerAt.x, layerAt.y,
                                            smoothTransforms_));
  }

  const std::vector<SpriteRun> runs = spriteRuns(sprites, drawn, {});
  const bool singleRun = runs.size() == 1 && runs[0].blendMode == 0 && runs[0].value == 0;
  if (runs.empty() || singleRun) {
    SpriteBufferState& state =
        *claimState(spriteCache_, context.claimedSprites, context.scratchSprites, layer.key);
    context.sprites[layerIndex] = &state;
    const auto n = static_cast<std::int32_t>(instances.size());
    state.drawCount = n;
    if (n == 0) return;
    bool valid = state.valid;
    if (!state.buffer || state.capacity < n) {
      state.buffer.reset();
      SDL_GPUBufferCreateInfo info{};
      info.usage = SDL_GPU_BUFFERUSAGE_GRAPHICS_STORAGE_READ;
      info.size = static_cast<Uint32>(n) * sizeof(SpriteInstance);
      state.buffer = GpuBuffer(device_, SDL_CreateGPUBuffer(device_, &info));
      if (!state.buffer) throwSdlError("SDL_CreateGPUBuffer (sprite) failed");
      state.capacity = n;
      state.transfer.reset();
      state.valid = false;
      valid = false;
    }
    const auto size = static_cast<std::uint32_t>(instances.size() * sizeof(SpriteInstance));
    const std::uint64_t hash = fnvBytes(kFnvOffsetBasis, instances.data(), size);
    if (valid && state.uploadedCount == n && state.hash == hash) return;
    state.hash = hash;
    state.valid = true;
    state.uploadedCount = n;
    if (!state.transfer) {
      state.transfer =
          createUploadBuffer(device_, static_cast<Uint32>(state.capacity) * sizeof(SpriteInstance),
                             "SDL_CreateGPUTransferBuffer (sprite) failed");
    }
    fillTransferBuffer(device_, state.transfer.get(), instances.data(), size, true, "sprite");
    SDL_GPUTransferBufferLocation from{state.transfer.get(), 0};
    SDL_GPUBufferRegion to{state.buffer.get(), 0, size};
    SDL_UploadToGPUBuffer(context.copy(), &from, &to, false);
    ++stats_.spriteUploads;
    return;
  }
  for (const SpriteRun& run : runs) {
    RunBatch batch;
    batch.count = static_cast<std::int32_t>(run.count);
    batch.blendMode = run.blendMode;
    batch.inlineHandle = run.value;
    batch.buffer = uploadSpriteRun(context, context.poolSlot++, instances.data() + run.first,
                                   static_cast<std::uint32_t>(run.count * sizeof(SpriteInstance)));
    context.runs[layerIndex].push_back(batch);
  }
}

void Renderer::bindSpriteResources(SDL_GPURenderPass* pass, std::size_t,
                                   SDL_GPUTexture* emissionAtlas, SDL_GPUTexture* emissionRects) {
  SDL_GPUTextureSamplerBinding emission{emissionAtlas, bilinearSampler_.get()};
  SDL_BindGPUFragmentSamplers(pass, 0, &emission, 1);
  SDL_GPUTexture* storage[5] = {atlasStore_.get(), paletteStore_.get(), atlasRegionStore_.get(),
                                spriteFxStore_.get(), emissionRects};
  SDL_BindGPUFragmentStorageTextures(pass, 0, storage, 5);
}

void Renderer::pushSpriteUniforms(FrameContext& context, float alpha) {
  const SpriteFragUniforms uniforms{
      kTilePx, clampedAlpha(alpha), kPaletteStoreWidth, static_cast<float>(scale_), context.snap,
      {}};
  SDL_PushGPUFragmentUniformData(context.commands, 0, &uniforms, sizeof(uniforms));
}

void Renderer::drawLayerContent(FrameContext& context, SDL_GPURenderPass* pass,
                                std::size_t layerIndex) {
  const Layer& layer = context.frame->layers[layerIndex];
  const Vec2 position = context.positions[layerIndex];
  if (const auto* grid = std::get_if<TileGrid>(&layer.content)) {
    const TilemapState* state = context.tilemaps[layerIndex];
    if (grid->cols <= 0 || grid->rows <= 0 || state == nullptr || !state->tilemap || !atlasStore_ ||
        !paletteStore_ || !atlasRegionStore_) {
      return;
    }
    TileUniforms uniforms{};
    uniforms.scroll[0] = position.x;
    uniforms.scroll[1] = position.y;
    uniforms.layerSize[0] = static_cast<float>(targetWidth_);
    uniforms.layerSize[1] = static_cast<float>(targetHeight_);
    uniforms.tilemapSize[0] = static_cast<float>(grid->cols);
    uniforms.tilemapSize[1] = static_cast<float>(grid->rows);
    uniforms.tilePx = kTilePx;
    uniforms.alpha = clampedAlpha(layer.alpha);
    uniforms.paletteStoreW = kPaletteStoreWidth;
    uniforms.composeScale = static_cast<float>(scale_);
    uniforms.snap = context.snap;
    layerInverse(layer.transform, uniforms.invRow0, uniforms.invRow1, uniforms.invRow2,
                 uniforms.transformCtl[0]);
    uniforms.transformCtl[1] = layer.edgeMode;
    uniforms.transformCtl[2] = grid->wrapMode;
    SDL_BindGPUGraphicsPipeline(pass, pipelines_[kTile].get());
    SDL_GPUTexture* storage[4] = {atlasStore_.get(), state->tilemap.get(), paletteStore_.get(),
                                  atlasRegionStore_.get()};
    SDL_BindGPUFragmentStorageTextures(pass, 0, storage, 4);
    SDL_PushGPUFragmentUniformData(context.commands, 0, &uniforms, sizeof(uniforms));
    SDL_DrawGPUPrimitives(pass, 3, 1, 0, 0);
    return;
  }
  if (const auto* image = std::get_if<RasterImage>(&layer.content)) {
    const RasterState* state = context.rasters[layerIndex];
    if (image->width <= 0 || image->height <= 0 || state == nullptr || !state->texture) return;
    RasterUniforms uniforms{};
    uniforms.scroll[0] = position.x;
    uniforms.scroll[1] = position.y;
    uniforms.layerSize[0] = static_cast<float>(targetWidth_);
    uniforms.layerSize[1] = static_cast<float>(targetHeight_);
    uniforms.rasterSize[0] = static_cast<float>(state->width);
    uniforms.rasterSize[1] = static_cast<float>(state->height);
    uniforms.alpha = clampedAlpha(layer.alpha);
    uniforms.composeScale = static_cast<float>(scale_);
    uniforms.fitSize[0] = static_cast<float>(image->fitWidth > 0 ? image->fitWidth : state->width);
    uniforms.fitSize[1] =
        static_cast<float>(image->fitHeight > 0 ? image->fitHeight : state->height);
    uniforms.snap = context.snap;
    layerInverse(layer.transform, uniforms.invRow0, uniforms.invRow1, uniforms.invRow2,
                 uniforms.transformCtl[0]);
    uniforms.transformCtl[1] = layer.edgeMode;
    uniforms.transformCtl[2] = image->textureTag;
    SDL_BindGPUGraphicsPipeline(pass, pipelines_[kRaster].get());
    SDL_GPUTexture* storage[1] = {state->texture.get()};
    SDL_BindGPUFragmentStorageTextures(pass, 0, storage, 1);
    SDL_PushGPUFragmentUniformData(context.commands, 0, &uniforms, sizeof(uniforms));
    SDL_DrawGPUPrimitives(pass, 3, 1, 0, 0);
    return;
  }
  const SpriteBufferState* state = context.sprites[layerIndex];
  if (state == nullptr || !state->buffer || state->drawCount <= 0 || !atlasStore_ ||
      !paletteStore_ || !atlasRegionStore_) {
    return;
  }
  SDL_GPUTexture* emissionAtlas = layerEmissionAtlas(layerIndex);
  SDL_GPUTexture* emissionRects = layerEmissionRects(layerIndex);
  if (emissionAtlas == nullptr || emissionRects == nullptr) return;
  SDL_BindGPUGraphicsPipeline(pass, pipelines_[kSprite].get());
  SDL_GPUBuffer* buffer = state->buffer.get();
  SDL_BindGPUVertexStorageBuffers(pass, 0, &buffer, 1);
  bindSpriteResources(pass, layerIndex, emissionAtlas, emissionRects);
  pushSpriteUniforms(context, layer.alpha);
  SDL_DrawGPUPrimitives(pass, 6, static_cast<Uint32>(state->drawCount), 0, 0);
  ++stats_.spriteDrawCalls;
  stats_.spriteInstancesDrawn += static_cast<std::uint32_t>(state->drawCount);
}

SDL_GPUTexture* Renderer::recordLayerPasses(FrameContext& context) {
  const auto beginScenePass = [&](bool load) {
    SDL_GPUColorTargetInfo target{};
    target.texture = viewport_.get();
    target.clear_color = SDL_FColor{0.0f, 0.0f, 0.0f, 1.0f};
    target.load_op = load ? SDL_GPU_LOADOP_LOAD : SDL_GPU_LOADOP_CLEAR;
    target.store_op = SDL_GPU_STOREOP_STORE;
    return SDL_BeginGPURenderPass(context.commands, &target, 1, nullptr);
  };
  const auto openScenePass = [&] {
    if (context.openPass == nullptr) {
      context.openPass = beginScenePass(context.sceneCleared);
      context.sceneCleared = true;
    }
    return context.openPass;
  };
  const auto endOpenPass = [&] {
    if (context.openPass != nullptr) SDL_EndGPURenderPass(context.openPass);
    context.openPass = nullptr;
  };

  for (const std::uint64_t i : context.order) {
    const std::vector<RunBatch>& runs = context.runs[i];
    if (runs.empty()) {
      drawLayerContent(context, openScenePass(), i);
      continue;
    }
    // Runs that would blend through their own pass draw straight over the
    // scene until that pass exists.
    endOpenPass();
    const Layer& layer = context.frame->layers[i];
    SDL_GPUTexture* emissionAtlas = layerEmissionAtlas(i);
    SDL_GPUTexture* emissionRects = layerEmissionRects(i);
    for (const RunBatch& batch : runs) {
      SDL_GPURenderPass* pass = openScenePass();
      if (batch.buffer != nullptr && batch.count > 0 && atlasStore_ && paletteStore_ &&
          atlasRegionStore_ && emissionAtlas != nullptr && emissionRects != nullptr) {
        SDL_BindGPUGraphicsPipeline(pass, pipelines_[kSprite].get());
        SDL_GPUBuffer* buffer = batch.buffer;
        SDL_BindGPUVertexStorageBuffers(pass, 0, &buffer, 1);
        bindSpriteResources(pass, i, emissionAtlas, emissionRects);
        pushSpriteUniforms(context, layer.alpha);
        SDL_DrawGPUPrimitives(pass, 6, static_cast<Uint32>(batch.count), 0, 0);
        ++stats_.spriteDrawCalls;
        stats_.spriteInstancesDrawn += static_cast<std::uint32_t>(batch.count);
      }
      endOpenPass();
    }
  }
  endOpenPass();
  if (!context.sceneCleared) {
    SDL_EndGPURenderPass(beginScenePass(false));
    context.sceneCleared = true;
  }
  return viewport_.get();
}

}  // namespace travune
