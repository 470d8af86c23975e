/*
 * Records every layer of a frame, then the frame's own entries, on the frame's command buffer.
 * recordLayerPasses walks the layers in context order. For each layer it first renders the
 * emission sheets and lens batches, then takes a route chosen by whether the layer has an effect
 * chain, region entries, sprite runs or a blend mode. Plain layers share one open pass on the
 * viewport. The others draw through layerScratch, post0 and post1, and the texture holding the
 * result is rotated or exchanged into the viewport slot.
 */
#include <algorithm>

#include "engine/render/gpu/effect_uniforms.hpp"
#include "engine/render/gpu/frame_recorder.hpp"

namespace travune {
namespace {

constexpr float kTilePx = 8.0f;
// The art shaders divide by both with shifts and masks.
static_assert(kPaletteStoreWidth > 0 && (kPaletteStoreWidth & (kPaletteStoreWidth - 1)) == 0);
static_assert((static_cast<int>(kTilePx) & (static_cast<int>(kTilePx) - 1)) == 0);
constexpr SDL_FColor kTransparent{0.0f, 0.0f, 0.0f, 0.0f};

// Fragment uniforms of the tile pipeline. Twelve floats, pad2 included, put the inverse rows at
// byte 48, a 16-byte boundary, and transformCtl ends the 112-byte block.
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
  // [0] is 1 for a non-identity transform, [1] is the layer's edge mode, [2] is the grid's wrap
  // mode, and [3] stays zero.
  std::uint32_t transformCtl[4];
};
static_assert(sizeof(TileUniforms) == 112);

// Same layout as TileUniforms, with the raster and fit sizes in place of the tile fields;
// transformCtl[2] carries the image's texture tag.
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

float clampedAlpha(float alpha) {
  return std::clamp(alpha, 0.0f, 1.0f);
}

// Rows of the inverse layer transform, as the layer shaders read them, and
// whether the transform is anything but the identity.
void layerInverse(const Mat3& transform, float (&row0)[4], float (&row1)[4], float (&row2)[4],
                  std::uint32_t& transformed) {
  // Row n takes entries 3n to 3n+2 of the inverse; the fourth lane is zero padding that fills out
  // the 16-byte row.
  const Mat3 inverse = invertMat3(transform);
  for (int c = 0; c < 3; ++c) {
    row0[c] = inverse[c];
    row1[c] = inverse[3 + c];
    row2[c] = inverse[6 + c];
  }
  row0[3] = row1[3] = row2[3] = 0.0f;
  transformed = transform != kIdentityMat3 ? 1u : 0u;
}

}  // namespace

// Draws one layer's content into an open pass. A tile grid or raster image is drawn as one
// triangle through its own pipeline; anything else is drawn from the layer's sprite buffer. If the
// state, a store it reads or the pipeline is missing, it returns without drawing.
void Renderer::FrameRecorder::drawLayerContent(SDL_GPURenderPass* pass, std::size_t layerIndex) {
  const Layer& layer = context_.frame->layers[layerIndex];
  const Vec2 position = context_.positions[layerIndex];
  Renderer& r = renderer_;
  if (const auto* grid = std::get_if<TileGrid>(&layer.content)) {
    const TilemapState* state = context_.tilemaps[layerIndex];
    if (grid->cols <= 0 || grid->rows <= 0 || state == nullptr || !state->tilemap ||
        !r.atlasStore_ || !r.paletteStore_ || !r.atlasRegionStore_) {
      return;
    }
    TileUniforms uniforms{};
    uniforms.scroll[0] = position.x;
    uniforms.scroll[1] = position.y;
    uniforms.layerSize[0] = static_cast<float>(r.targetWidth_);
    uniforms.layerSize[1] = static_cast<float>(r.targetHeight_);
    uniforms.tilemapSize[0] = static_cast<float>(grid->cols);
    uniforms.tilemapSize[1] = static_cast<float>(grid->rows);
    uniforms.tilePx = kTilePx;
    uniforms.alpha = clampedAlpha(layer.alpha);
    uniforms.paletteStoreW = kPaletteStoreWidth;
    uniforms.composeScale = static_cast<float>(r.scale_);
    uniforms.snap = context_.snap;
    layerInverse(layer.transform, uniforms.invRow0, uniforms.invRow1, uniforms.invRow2,
                 uniforms.transformCtl[0]);
    uniforms.transformCtl[1] = layer.edgeMode;
    uniforms.transformCtl[2] = grid->wrapMode;
    if (!bindPipeline(pass, kTile)) return;
    SDL_GPUTexture* storage[4] = {r.atlasStore_.get(), state->tilemap.get(), r.paletteStore_.get(),
                                  r.atlasRegionStore_.get()};
    SDL_BindGPUFragmentStorageTextures(pass, 0, storage, 4);
    SDL_PushGPUFragmentUniformData(context_.commands, 0, &uniforms, sizeof(uniforms));
    SDL_DrawGPUPrimitives(pass, 3, 1, 0, 0);
    return;
  }
  if (const auto* image = std::get_if<RasterImage>(&layer.content)) {
    const RasterState* state = context_.rasters[layerIndex];
    if (image->width <= 0 || image->height <= 0 || state == nullptr || !state->texture) return;
    RasterUniforms uniforms{};
    uniforms.scroll[0] = position.x;
    uniforms.scroll[1] = position.y;
    uniforms.layerSize[0] = static_cast<float>(r.targetWidth_);
    uniforms.layerSize[1] = static_cast<float>(r.targetHeight_);
    uniforms.rasterSize[0] = static_cast<float>(state->width);
    uniforms.rasterSize[1] = static_cast<float>(state->height);
    uniforms.alpha = clampedAlpha(layer.alpha);
    uniforms.composeScale = static_cast<float>(r.scale_);
    // A fit size of zero or less falls back to the texture's size: fitWidth 0 with a 320-wide
    // texture sends 320.
    uniforms.fitSize[0] = static_cast<float>(image->fitWidth > 0 ? image->fitWidth : state->width);
    uniforms.fitSize[1] =
        static_cast<float>(image->fitHeight > 0 ? image->fitHeight : state->height);
    uniforms.snap = context_.snap;
    layerInverse(layer.transform, uniforms.invRow0, uniforms.invRow1, uniforms.invRow2,
                 uniforms.transformCtl[0]);
    uniforms.transformCtl[1] = layer.edgeMode;
    uniforms.transformCtl[2] = image->textureTag;
    if (!bindPipeline(pass, kRaster)) return;
    SDL_GPUTexture* storage[1] = {state->texture.get()};
    SDL_BindGPUFragmentStorageTextures(pass, 0, storage, 1);
    SDL_PushGPUFragmentUniformData(context_.commands, 0, &uniforms, sizeof(uniforms));
    SDL_DrawGPUPrimitives(pass, 3, 1, 0, 0);
    return;
  }
  const SpriteBufferState* state = context_.sprites[layerIndex];
  if (state == nullptr || !state->buffer || state->drawCount <= 0) return;
  drawSprites(pass, layerIndex, state->buffer.get(), state->drawCount, 0);
}

// Draws count sprite instances of six vertices each (count 40 issues 240 vertices) and adds the
// call and the instances to the stats. Returns false without drawing when the buffer, the count, a
// store, the emission pair or a pipeline is missing.
bool Renderer::FrameRecorder::drawSprites(SDL_GPURenderPass* pass, std::size_t layerIndex,
                                          SDL_GPUBuffer* buffer, std::int32_t count,
                                          std::int32_t inlineHandle) {
  Renderer& r = renderer_;
  if (buffer == nullptr || count <= 0 || !r.atlasStore_ || !r.paletteStore_ ||
      !r.atlasRegionStore_) {
    return false;
  }
  SDL_GPUTexture* emissionAtlas = r.layerEmissionAtlas(layerIndex);
  SDL_GPUTexture* emissionRects = r.layerEmissionRects(layerIndex);
  if (emissionAtlas == nullptr || emissionRects == nullptr) return false;
  // A run's inline custom shader, when the tables hold one, else the built-in one.
  const std::vector<GpuPipeline>& inlineTable = effects_.custom.sprite;
  // Handles are 1-based: handle 3 selects inlineTable[2]. A handle of 0, a handle past the table
  // or an empty slot falls back to kSprite.
  if (inlineHandle > 0 && static_cast<std::size_t>(inlineHandle) <= inlineTable.size() &&
      inlineTable[static_cast<std::size_t>(inlineHandle - 1)]) {
    SDL_BindGPUGraphicsPipeline(pass,
                                inlineTable[static_cast<std::size_t>(inlineHandle - 1)].get());
  } else if (!bindPipeline(pass, kSprite)) {
    return false;
  }
  SDL_BindGPUVertexStorageBuffers(pass, 0, &buffer, 1);
  bindSamplers(pass, {{emissionAtlas, r.bilinearSampler_.get()}});
  SDL_GPUTexture* storage[5] = {r.atlasStore_.get(), r.paletteStore_.get(),
                                r.atlasRegionStore_.get(), r.spriteFxStore_.get(), emissionRects};
  SDL_BindGPUFragmentStorageTextures(pass, 0, storage, 5);
  const SpriteFragUniforms uniforms{kTilePx,
                                    clampedAlpha(context_.frame->layers[layerIndex].alpha),
                                    kPaletteStoreWidth,
                                    static_cast<float>(r.scale_),
                                    context_.snap,
                                    {}};
  SDL_PushGPUFragmentUniformData(context_.commands, 0, &uniforms, sizeof(uniforms));
  SDL_DrawGPUPrimitives(pass, 6, static_cast<Uint32>(count), 0, 0);
  ++r.stats_.spriteDrawCalls;
  r.stats_.spriteInstancesDrawn += static_cast<std::uint32_t>(count);
  return true;
}

// Draws a layer's runs with a, b and c in rotation and returns the texture holding the result. A
// mode-0 run draws straight onto the current texture. Any other run draws alone onto a cleared
// second texture, which is then blended with the current one into the third, and the third becomes
// current.
SDL_GPUTexture* Renderer::FrameRecorder::drawSpriteRuns(std::size_t layerIndex, SDL_GPUTexture* a,
                                                        SDL_GPUTexture* b, SDL_GPUTexture* c,
                                                        bool clearFirst) {
  if (clearFirst) SDL_EndGPURenderPass(beginPass(a, SDL_GPU_LOADOP_CLEAR, kTransparent));
  SDL_GPUTexture* current = a;
  for (const RunBatch& batch : context_.runs[layerIndex]) {
    if (batch.blendMode == 0) {
      SDL_GPURenderPass* pass = beginPass(current, SDL_GPU_LOADOP_LOAD);
      drawSprites(pass, layerIndex, batch.buffer, batch.count, batch.inlineHandle);
      SDL_EndGPURenderPass(pass);
      continue;
    }
    // The run alone on a cleared target, then blended over what lies below.
    SDL_GPUTexture* others[2];
    std::size_t n = 0;
    // With current a, the others are b then c: the run goes onto b and the blend writes c. A later
    // blended run starting from c then uses a and b.
    for (SDL_GPUTexture* t : {a, b, c}) {
      if (t != current) others[n++] = t;
    }
    SDL_GPURenderPass* pass = beginPass(others[0], SDL_GPU_LOADOP_CLEAR, kTransparent);
    drawSprites(pass, layerIndex, batch.buffer, batch.count, batch.inlineHandle);
    SDL_EndGPURenderPass(pass);
    recordBlendPass(others[1], current, others[0], batch.blendMode);
    current = others[1];
  }
  return current;
}

// Renders the layer off the scene, either on a cleared layerScratch or through the three-texture
// run rotation. It then composites the layer's halos onto that image, passing as snapshot
// whichever post target the image is not.
SDL_GPUTexture* Renderer::FrameRecorder::renderLayerImage(std::size_t layerIndex) {
  SDL_GPUTexture* image = nullptr;
  if (context_.runs[layerIndex].empty()) {
    SDL_GPURenderPass* pass = beginPass(layerScratch(), SDL_GPU_LOADOP_CLEAR, kTransparent);
    drawLayerContent(pass, layerIndex);
    SDL_EndGPURenderPass(pass);
    image = layerScratch();
  } else {
    image = drawSpriteRuns(layerIndex, layerScratch(), post0(), post1(), true);
  }
  compositeHalos(layerIndex, image, image == post0() ? post1() : post0());
  return image;
}

SDL_GPUTexture* Renderer::FrameRecorder::recordLayerPasses() {
  for (const std::uint64_t i : context_.order) {
    const Layer& layer = context_.frame->layers[i];
    const bool hasRuns = !context_.runs[i].empty();
    const bool hasHalos = !context_.lights[i].halos.empty();
    // The layer's sprite light, into the emission atlas; then its lenses,
    // which change the scene below the layer before its own content.
    for (std::size_t sheet = 0; sheet < context_.lights[i].passes.size(); ++sheet) {
      renderEmissionSheet(i, sheet);
    }
    recordBelowBatches(i);
    // A chain layer renders its image first and lets the chain write the scene. `first` is true
    // when nothing has written the scene yet this frame. This branch then falls through to the
    // layer's region entries.
    if (!context_.chains[i].passes.empty()) {
      endOpenPass();
      SDL_GPUTexture* image = renderLayerImage(i);
      if (layer.blendMode != 0) ensureCleared();
      const bool first = !context_.sceneCleared;
      context_.sceneCleared = true;
      runEffectChain(context_.chains[i], layer.blendMode, first, image);
    } else if (!context_.entries[i].passes.empty()) {
      if (!hasRuns) {
        drawLayerContent(openScenePass(), i);
        endOpenPass();
      } else {
        endOpenPass();
        ensureCleared();
        rotateScene(drawSpriteRuns(i, viewport(), post0(), post1(), false));
      }
      compositeHalos(i, viewport(), layerScratch());
    } else if (layer.blendMode == 0 && !hasRuns) {
      // Plain layers share one pass on the scene.
      drawLayerContent(openScenePass(), i);
      if (hasHalos) {
        endOpenPass();
        compositeHalos(i, viewport(), layerScratch());
      }
      // continue skips recordRegionEntries, which runs only for chain layers and entry layers.
      continue;
    } else if (layer.blendMode == 0) {
      endOpenPass();
      ensureCleared();
      rotateScene(drawSpriteRuns(i, viewport(), post0(), post1(), false));
      compositeHalos(i, viewport(), layerScratch());
      continue;
    } else {
      // A blended layer without a chain or entries blends its image with the scene into the post
      // target the image does not hold: layerScratch or post1 writes post0, and post0 writes
      // post1.
      endOpenPass();
      ensureCleared();
      SDL_GPUTexture* image = renderLayerImage(i);
      SDL_GPUTexture* target = image == post0() ? post1() : post0();
      recordBlendPass(target, viewport(), image, layer.blendMode);
      rotateScene(target);
      continue;
    }
    recordRegionEntries(i);
  }
  // Closes the last shared pass and clears a scene that no layer has cleared, before the frame
  // stage reads the viewport.
  endOpenPass();
  if (!context_.sceneCleared) clearScene();
  return recordFrameStage();
}

// Applies a layer's region entries in order. Each non-custom step writes layerScratch from the
// viewport and exchanges it into the viewport slot, so the next entry reads the last result. A
// group of custom or gather entries is recorded once, at its first member.
void Renderer::FrameRecorder::recordRegionEntries(std::size_t layerIndex) {
  const StageList& list = context_.entries[layerIndex];
  for (std::size_t j = 0; j < list.passes.size(); ++j) {
    if (list.customGroup(j) >= 0) {
      if (list.firstOfCustomGroup(j)) {
        recordCustomBatch(viewport(),
                          list.customBatches[static_cast<std::size_t>(list.customGroup(j))]);
      }
      continue;
    }
    if (list.gatherGroup(j) >= 0) {
      if (list.firstOfGatherGroup(j)) {
        const GatherBatch& batch =
            list.gather.batches[static_cast<std::size_t>(list.gatherGroup(j))];
        recordGatherPass(layerScratch(), viewport(), gatherRecord(batch), false,
                         SDL_GPU_LOADOP_DONT_CARE);
        exchangeWithViewport(renderer_.layerScratch_);
      }
      continue;
    }
    const StagePass& entry = list.passes[j];
    const Effect& effect = *entry.effect;
    if (effect.kind == EffectKind::stencil) {
      drawRegionStencil(layerScratch(), viewport(), entry.shape, effect.stencilMode, false,
                        effect.feather, SDL_GPU_LOADOP_DONT_CARE);
    } else if (entry.confined != 0 &&
               (!entry.shape.points.empty() || !entry.shape.segments.empty())) {
      runEffectPass(post0(), viewport(), effect, 0, false, SDL_GPU_LOADOP_DONT_CARE,
                    scissorFor(entry.shape));
      drawRegionSelect(layerScratch(), post0(), viewport(), entry.shape, entry.blendMode,
                       entry.amount, false, SDL_GPU_LOADOP_DONT_CARE);
    } else {
      runEffectPass(layerScratch(), viewport(), effect, 0, false, SDL_GPU_LOADOP_DONT_CARE,
                    std::nullopt);
    }
    exchangeWithViewport(renderer_.layerScratch_);
  }
}

// Applies the frame's entries to the scene and returns the texture holding the result. The
// viewport is only read. Written passes alternate between post0 and post1 by the count n, so the
// first writes post0, the second post1 and the third post0.
SDL_GPUTexture* Renderer::FrameRecorder::recordFrameStage() {
  const StageList& list = context_.frameEntries;
  const std::uint8_t mode = context_.frame->blendMode;
  SDL_GPUTexture* current = viewport();
  std::size_t n = 0;
  for (std::size_t j = 0; j < list.passes.size(); ++j) {
    SDL_GPUTexture* alternate = n % 2 == 0 ? post0() : post1();
    if (list.customGroup(j) >= 0) {
      if (!list.firstOfCustomGroup(j)) continue;
      const CustomBatchRecord& record =
          list.customBatches[static_cast<std::size_t>(list.customGroup(j))];
      // A custom batch draws onto its target. So while current is still the viewport, the scene is
      // first passed through drawRegionSelect (empty shape, mode 0, amount 1) onto the alternate
      // target, which then takes the batch.
      if (current == viewport()) {
        drawRegionSelect(alternate, current, current, RegionShape{}, 0, 1.0f, false,
                         SDL_GPU_LOADOP_DONT_CARE);
        recordCustomBatch(alternate, record);
        current = alternate;
        ++n;
      } else {
        recordCustomBatch(current, record);
      }
      continue;
    }
    if (list.gatherGroup(j) >= 0) {
      if (!list.firstOfGatherGroup(j)) continue;
      const GatherBatch& batch = list.gather.batches[static_cast<std::size_t>(list.gatherGroup(j))];
      recordGatherPass(alternate, current, gatherRecord(batch), false, SDL_GPU_LOADOP_DONT_CARE);
      current = alternate;
      ++n;
      continue;
    }
    const StagePass& entry = list.passes[j];
    const Effect& effect = *entry.effect;
    if (effect.kind == EffectKind::stencil) {
      drawRegionStencil(alternate, current, entry.shape, effect.stencilMode, false, effect.feather,
                        SDL_GPU_LOADOP_DONT_CARE);
    } else if (entry.confined == 0 ||
               (entry.shape.points.empty() && entry.shape.segments.empty())) {
      // With frame blend mode 0 the effect writes the alternate target. Otherwise it writes
      // layerScratch, and recordBlendPass blends that with current into the alternate.
      if (mode == 0) {
        runEffectPass(alternate, current, effect, 0, false, SDL_GPU_LOADOP_DONT_CARE, std::nullopt);
      } else {
        runEffectPass(layerScratch(), current, effect, 0, false, SDL_GPU_LOADOP_DONT_CARE,
                      std::nullopt);
        recordBlendPass(alternate, current, layerScratch(), mode);
      }
    } else {
      runEffectPass(layerScratch(), current, effect, 0, false, SDL_GPU_LOADOP_DONT_CARE,
                    scissorFor(entry.shape));
      drawRegionSelect(alternate, layerScratch(), current, entry.shape, entry.blendMode,
                       entry.amount, false, SDL_GPU_LOADOP_DONT_CARE);
    }
    current = alternate;
    ++n;
  }
  return current;
}

}  // namespace travune
