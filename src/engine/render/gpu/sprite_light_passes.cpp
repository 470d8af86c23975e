/*
 * Records the GPU work of sprite light for one frame. prepareSpriteLight sizes the emission atlas,
 * uploads the rect table and builds one SheetPass per sheet. renderEmissionSheet draws a sheet's
 * sources into workA, blurs each band with blurEmissionBand, copies workA into the sheet's atlas
 * layer and only then marks the sprite layer lit. compositeHalos adds halos from that atlas and
 * rect table, and skips any layer not marked lit, so it must come after the layer's sheets are
 * rendered. recordBelowBatches draws lens sprites through the layer's emission textures, and
 * uploadSpriteEffects keeps the sprite-fx store current, re-uploading only when its rows change.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>

#include "engine/render/effect_params.hpp"
#include "engine/render/gpu/effect_uniforms.hpp"
#include "engine/render/gpu/frame_recorder.hpp"

namespace travune {
namespace {

// Given as the first field of SpriteFragUniforms in both sprite draws here.
constexpr float kTilePx = 8.0f;
// Clear colour of workA, workB, quarterB and the layer scratch, so pixels that nothing draws add
// no light.
constexpr SDL_FColor kTransparent{0.0f, 0.0f, 0.0f, 0.0f};

// Every pass in this file pushes its uniforms into fragment slot 0 of the frame's command buffer.
template <typename Uniforms>
void push(SDL_GPUCommandBuffer* commands, const Uniforms& uniforms) {
  SDL_PushGPUFragmentUniformData(commands, 0, &uniforms, sizeof(uniforms));
}

}  // namespace

// Does nothing when the frame has no rect rows. Sheet size is the widest and the tallest sheet of
// any layer. The sheet count is the most sheets any one layer has, not their sum, because a
// sheet's atlas layer is its index within its own layer. For example, layers with 3 and 2 sheets
// ask for 3.
void Renderer::FrameRecorder::prepareSpriteLight() {
  const std::vector<EmissionRectRow>& rows = context_.rectRows;
  if (rows.empty()) return;
  // The sheet count starts at 1, and the last member is the rect row count.
  EmissionAtlasSize need{0, 0, 1, static_cast<std::int32_t>(rows.size())};
  for (const LayerLight& light : context_.lights) {
    for (const EmissionSheet& sheet : light.sheets) {
      need.width = std::max(need.width, sheet.width);
      need.height = std::max(need.height, sheet.height);
    }
    need.sheets = std::max(need.sheets, static_cast<std::int32_t>(light.sheets.size()));
  }
  EmissionAtlasSet& set = effects_.emission;
  // The request also depends on the current size and the run of oversized frames kept in the set.
  const EmissionAtlasSize request = emissionAtlasRequest(need, set.size, set.oversizedFrames);
  // Without the atlas the sheets are not rendered and the light is absent.
  if (!set.allocate(renderer_.device_, request)) return;

  // The table is staged and uploaded every frame, one texture row per rect row and two texels
  // wide. The staging buffer goes to the uploads list so it outlives the recorded copy.
  GpuTransferBuffer table = stageBytes(
      renderer_.device_, rows.data(),
      static_cast<std::uint32_t>(rows.size() * sizeof(EmissionRectRow)), "emission rect table");
  recordTextureUpload(context_.copy(), table.get(), set.rects.get(),
                      TextureRegion{0, 0, 2, static_cast<std::int32_t>(rows.size())});
  context_.uploads->add(std::move(table));

  // Each sheet's sources, moved from the frame's logical pixels into the
  // atlas's work texture.
  const IntSize logical = renderer_.logical_;
  // The set's size can exceed this frame's need because a larger set is reused, so the records are
  // placed against the real texture size.
  const std::int32_t width = set.size.width;
  const std::int32_t height = set.size.height;
  for (LayerLight& light : context_.lights) {
    for (std::size_t k = 0; k < light.sheets.size(); ++k) {
      const SheetSources& sources = light.sources[k];
      // Passes are appended in sheet order, so passes[k], sheets[k] and sources[k] describe the
      // same sheet.
      SheetPass& pass = light.passes.emplace_back();
      pass.bands = light.sheets[k].bands;
      pass.layer = static_cast<std::int32_t>(k);
      if (!sources.instances.empty()) {
        std::vector<SpriteInstance> moved;
        moved.reserve(sources.instances.size());
        // instanceShifts runs in parallel with instances, one shift per instance at the same
        // index.
        for (std::size_t j = 0; j < sources.instances.size(); ++j) {
          const Vec2 shift = sources.instanceShifts[j];
          moved.push_back(rebaseInstance(sources.instances[j], logical.width, logical.height, width,
                                         height, shift.x, shift.y));
        }
        pass.instanceCount = static_cast<std::int32_t>(moved.size());
        // Each upload takes the next pool slot, so the instance and extract buffers of every sheet
        // occupy distinct slots.
        pass.instances = renderer_.uploadSpriteRun(
            context_, context_.poolSlot++, moved.data(),
            static_cast<std::uint32_t>(moved.size() * sizeof(SpriteInstance)));
      }
      if (!sources.extracts.empty()) {
        std::vector<ExtractRectRecord> records;
        records.reserve(sources.extracts.size());
        const auto w = static_cast<float>(width);
        const auto h = static_cast<float>(height);
        for (const SheetSources::Extract& extract : sources.extracts) {
          // Row entries 2 and 3 are the field's origin in the sheet, and 0 and 1 are its shift
          // back to logical pixels. For example, an origin x of 64, a field width of 32 and a
          // sheet width of 256 give x0 0.25 and x1 0.375.
          const float ax = extract.row[2];
          const float ay = extract.row[3];
          records.push_back({ax / w, ay / h, (ax + static_cast<float>(extract.field.width)) / w,
                             (ay + static_cast<float>(extract.field.height)) / h, extract.row[0],
                             extract.row[1], extract.threshold, extract.glow});
        }
        pass.extractCount = static_cast<std::int32_t>(records.size());
        pass.extracts = renderer_.uploadSpriteRun(
            context_, context_.poolSlot++, records.data(),
            static_cast<std::uint32_t>(records.size() * sizeof(ExtractRectRecord)));
      }
    }
  }
}

// The store texture is 10 RGBA32F texels wide, which holds the 40 floats of one row, with one
// texture row per record. It is recreated only when it is absent or has too few rows, so it never
// shrinks. Recreating it clears the valid flag, so the new texture is filled even when the hash
// matches.
void Renderer::FrameRecorder::uploadSpriteEffects() {
  const std::vector<EffectParams>& records = context_.fxRows;
  if (records.empty()) return;
  Renderer& r = renderer_;
  const auto count = static_cast<std::int32_t>(records.size());
  if (!r.spriteFxStore_ || r.spriteFxRowCapacity_ < count) {
    r.spriteFxStore_.reset();
    r.spriteFxRowCapacity_ = 0;
    r.spriteFxStore_ = r.createStorageTexture(SDL_GPU_TEXTUREFORMAT_R32G32B32A32_FLOAT, 10, count,
                                              "SDL_CreateGPUTexture (sprite-fx store) failed");
    r.spriteFxRowCapacity_ = count;
    r.spriteFxValid_ = false;
  }
  std::vector<std::array<float, 40>> rows;
  rows.reserve(records.size());
  for (const EffectParams& record : records) rows.push_back(effectParamsRow(record));
  const std::size_t bytes = rows.size() * sizeof(rows[0]);
  // The upload is skipped only while the store is valid and both the row count and the hash of the
  // packed rows are unchanged.
  const std::uint64_t hash = fnvBytes(kFnvOffsetBasis, rows.data(), bytes);
  if (r.spriteFxValid_ && r.spriteFxRowCount_ == count && r.spriteFxHash_ == hash) return;
  r.spriteFxValid_ = true;
  r.spriteFxRowCount_ = count;
  r.spriteFxHash_ = hash;
  GpuTransferBuffer transfer =
      stageBytes(r.device_, rows.data(), static_cast<std::uint32_t>(bytes), "sprite-fx store");
  recordTextureUpload(context_.copy(), transfer.get(), r.spriteFxStore_.get(),
                      TextureRegion{0, 0, 10, count});
  context_.uploads->add(std::move(transfer));
}

// DONT_CARE is enough because each pass begun here draws a full-target triangle over the whole
// layer.
SDL_GPURenderPass* Renderer::FrameRecorder::beginAtlasLayerPass(std::uint32_t layer) {
  SDL_GPUColorTargetInfo info{};
  info.texture = effects_.emission.atlas.get();
  info.layer_or_depth_plane = layer;
  info.load_op = SDL_GPU_LOADOP_DONT_CARE;
  info.store_op = SDL_GPU_STOREOP_STORE;
  if (effects_.tracing) effects_.trace.emplace_back("other:");
  return SDL_BeginGPURenderPass(context_.commands, &info, 1, nullptr);
}

// Returns without marking the layer lit when a needed texture is missing or the sheet has nothing
// to draw. Emitting sprites also need the three sprite stores.
void Renderer::FrameRecorder::renderEmissionSheet(std::size_t layer, std::size_t index) {
  const EmissionAtlasSet& set = effects_.emission;
  const SheetPass& sheet = context_.lights[layer].passes[index];
  const Renderer& r = renderer_;
  const bool instances = sheet.instances != nullptr && sheet.instanceCount > 0;
  const bool extracts = sheet.extracts != nullptr && sheet.extractCount > 0;
  if (!set.workA || !set.workB || !set.quarterA || !set.atlas || (!instances && !extracts)) return;
  if (instances && (!r.atlasStore_ || !r.paletteStore_ || !r.atlasRegionStore_)) return;

  // The scene may be read and the targets change, so any pass still open is closed first.
  endOpenPass();
  // The lens fields read the scene, which must hold this frame's picture.
  if (extracts && !context_.sceneCleared) clearScene();

  // workA is cleared, then the lens fields are drawn and the emitting sprites over them, each
  // record as one instance of six vertices.
  SDL_GPURenderPass* pass = beginPass(set.workA.get(), SDL_GPU_LOADOP_CLEAR, kTransparent);
  if (pass == nullptr) return;
  if (extracts && bindPipeline(pass, kEmissionExtractRect)) {
    SDL_GPUBuffer* buffer = sheet.extracts;
    SDL_BindGPUVertexStorageBuffers(pass, 0, &buffer, 1);
    bindSamplers(pass, {{viewport(), r.nearestSampler_.get()}});
    push(context_.commands,
         EmissionExtractRectUniforms{static_cast<float>(r.scale_), {0.0f, 0.0f, 0.0f}});
    SDL_DrawGPUPrimitives(pass, 6, static_cast<Uint32>(sheet.extractCount), 0, 0);
  }
  if (instances && bindPipeline(pass, kSpriteEmission)) {
    SDL_GPUBuffer* buffer = sheet.instances;
    SDL_BindGPUVertexStorageBuffers(pass, 0, &buffer, 1);
    SDL_GPUTexture* storage[4] = {r.atlasStore_.get(), r.paletteStore_.get(),
                                  r.atlasRegionStore_.get(), r.spriteFxStore_.get()};
    SDL_BindGPUFragmentStorageTextures(pass, 0, storage, 4);
    // Alpha and scale are 1 because the sheet is drawn at sheet pixels and at full strength,
    // unlike the layer draw in recordBelowBatches.
    push(context_.commands, SpriteFragUniforms{kTilePx,
                                               1.0f,
                                               static_cast<float>(kPaletteStoreWidth),
                                               1.0f,
                                               context_.snap,
                                               {0.0f, 0.0f, 0.0f}});
    SDL_DrawGPUPrimitives(pass, 6, static_cast<Uint32>(sheet.instanceCount), 0, 0);
  }
  SDL_EndGPURenderPass(pass);

  // Radii of 8 and more blur at a quarter of the size.
  const bool anyCoarse = std::any_of(sheet.bands.begin(), sheet.bands.end(), [](const auto& band) {
    return blurKernel(EffectKind::Bloom, 255, band.radius).coarse != 0;
  });
  if (anyCoarse) {
    for (const auto& [target, source] : {std::pair{set.half.get(), set.workA.get()},
                                         std::pair{set.quarterA.get(), set.half.get()}}) {
      SDL_GPURenderPass* shrink = beginPass(target, SDL_GPU_LOADOP_DONT_CARE);
      // A failed pass here returns before the atlas copy, so the layer stays unlit.
      if (shrink == nullptr) return;
      if (bindPipeline(shrink, kEmissionCopy)) {
        bindSamplers(shrink, {{source, r.bilinearSampler_.get()}});
        SDL_DrawGPUPrimitives(shrink, 3, 1, 0, 0);
      }
      SDL_EndGPURenderPass(shrink);
    }
  }
  // Bands blur in place in workA, in order, each touching only its own rows.
  for (const EmissionBand& band : sheet.bands) blurEmissionBand(band);

  // The blurred sheet lands in its own layer of the atlas. Nearest sampling keeps it texel for
  // texel.
  SDL_GPURenderPass* copy = beginAtlasLayerPass(static_cast<std::uint32_t>(sheet.layer));
  if (copy == nullptr) return;
  if (bindPipeline(copy, kEmissionCopy)) {
    bindSamplers(copy, {{set.workA.get(), r.nearestSampler_.get()}});
    SDL_DrawGPUPrimitives(copy, 3, 1, 0, 0);
  }
  SDL_EndGPURenderPass(copy);
  effects_.litLayers[layer] = 1;
}

// Fine bands use a separable blur: horizontal from workA into a cleared workB, then vertical back
// into workA with LOAD, so rows outside the scissor keep the other bands. Rows are clamped to the
// sheet. For example, y -4 with height 10 in a sheet 100 tall gives rows 0 to 6. Only fine bands
// pass the sheet size when snapping is on.
void Renderer::FrameRecorder::blurEmissionBand(const EmissionBand& band) {
  const EmissionAtlasSet& set = effects_.emission;
  const Renderer& r = renderer_;
  if (band.height <= 0) return;
  const BlurKernel kernel = blurKernel(EffectKind::Bloom, 255, band.radius);
  const std::int32_t width = set.size.width;
  const std::int32_t height = set.size.height;
  const bool snapped = context_.snap != 0.0f && kernel.coarse == 0;
  EmissionBlurUniforms uniforms{0.0f,
                                0.0f,
                                kernel.taps,
                                kernel.invNorm,
                                kernel.inv2Sigma2,
                                snapped ? static_cast<float>(width) : 0.0f,
                                snapped ? static_cast<float>(height) : 0.0f,
                                0.0f};
  SDL_GPUSampler* nearest = r.nearestSampler_.get();
  const auto blurPass = [&](SDL_GPUTexture* target, SDL_GPUTexture* source, SDL_GPULoadOp load,
                            const PixelRect& rows, const EmissionBlurUniforms& pushed) {
    SDL_GPURenderPass* pass = beginPass(target, load, kTransparent);
    if (pass == nullptr) return;
    setScissor(pass, rows);
    if (bindPipeline(pass, kEmissionBlur)) {
      bindSamplers(pass, {{source, nearest}});
      push(context_.commands, pushed);
      SDL_DrawGPUPrimitives(pass, 3, 1, 0, 0);
    }
    SDL_EndGPURenderPass(pass);
  };

  if (kernel.coarse == 0) {
    const std::int32_t top = std::clamp(band.y, 0, height);
    const std::int32_t bottom = std::clamp(band.y + band.height, 0, height);
    if (bottom <= top) return;
    const PixelRect rows{0, top, width, bottom - top};
    uniforms.stepU = 1.0f / static_cast<float>(width);
    blurPass(set.workB.get(), set.workA.get(), SDL_GPU_LOADOP_CLEAR, rows, uniforms);
    uniforms.stepU = 0.0f;
    uniforms.stepV = 1.0f / static_cast<float>(height);
    blurPass(set.workA.get(), set.workB.get(), SDL_GPU_LOADOP_LOAD, rows, uniforms);
    return;
  }

  // A quarter-size blur over the band's quarter rows, enlarged back into it.
  const std::int32_t quarterWidth = (((width + 1) / 2) + 1) / 2;
  const std::int32_t quarterHeight = (((height + 1) / 2) + 1) / 2;
  // The quarter rows cover the band rounded outward. For example, y 10 with height 5 gives quarter
  // rows 2 to 4.
  const std::int32_t top = std::clamp(band.y / 4, 0, quarterHeight);
  const std::int32_t bottom = std::clamp((band.y + band.height + 3) / 4, 0, quarterHeight);
  if (bottom > top) {
    const PixelRect rows{0, top, quarterWidth, bottom - top};
    // The steps are given over the full width and height, so 4 over the size moves about one
    // quarter texel.
    uniforms.stepU = 4.0f / static_cast<float>(width);
    blurPass(set.quarterB.get(), set.quarterA.get(), SDL_GPU_LOADOP_CLEAR, rows, uniforms);
    uniforms.stepU = 0.0f;
    uniforms.stepV = 4.0f / static_cast<float>(height);
    blurPass(set.quarterA.get(), set.quarterB.get(), SDL_GPU_LOADOP_LOAD, rows, uniforms);
  }
  // The enlarge step still runs when the quarter rows were empty, so the band takes whatever
  // quarterA already holds.
  const std::int32_t fullTop = std::clamp(band.y, 0, height);
  const std::int32_t fullBottom = std::clamp(band.y + band.height, 0, height);
  if (fullBottom <= fullTop) return;
  SDL_GPURenderPass* pass = beginPass(set.workA.get(), SDL_GPU_LOADOP_LOAD);
  if (pass == nullptr) return;
  setScissor(pass, {0, fullTop, width, fullBottom - fullTop});
  if (bindPipeline(pass, kEmissionCopy)) {
    bindSamplers(pass, {{set.quarterA.get(), r.bilinearSampler_.get()}});
    SDL_DrawGPUPrimitives(pass, 3, 1, 0, 0);
  }
  SDL_EndGPURenderPass(pass);
}

// Lens sprites need the three sprite stores and the layer's emission atlas and rect table.
// Otherwise nothing is drawn. Batches stack in the layer scratch: the first pass that begins
// clears it and later ones load it. The layer's alpha is clamped to 0..1.
void Renderer::FrameRecorder::recordBelowBatches(std::size_t layer) {
  const std::vector<BelowBatch>& batches = context_.belowBatches[layer];
  Renderer& r = renderer_;
  if (batches.empty() || !r.atlasStore_ || !r.paletteStore_ || !r.atlasRegionStore_) return;
  endOpenPass();
  ensureCleared();
  SDL_GPUTexture* emissionAtlas = r.layerEmissionAtlas(layer);
  SDL_GPUTexture* emissionRects = r.layerEmissionRects(layer);
  if (emissionAtlas == nullptr || emissionRects == nullptr) return;

  const SpriteFragUniforms uniforms{kTilePx,
                                    std::clamp(context_.frame->layers[layer].alpha, 0.0f, 1.0f),
                                    static_cast<float>(kPaletteStoreWidth),
                                    static_cast<float>(r.scale_),
                                    context_.snap,
                                    {0.0f, 0.0f, 0.0f}};
  const std::vector<GpuPipeline>& sceneRead = effects_.custom.sceneRead;
  bool drawn = false;
  for (const BelowBatch& batch : batches) {
    // A batch whose pass fails to begin does not set drawn, so the next batch still clears the
    // scratch.
    if (batch.buffer == nullptr || batch.count <= 0) continue;
    SDL_GPURenderPass* pass =
        beginPass(layerScratch(), drawn ? SDL_GPU_LOADOP_LOAD : SDL_GPU_LOADOP_CLEAR, kTransparent);
    if (pass == nullptr) continue;
    drawn = true;
    const auto handle = static_cast<std::size_t>(batch.customHandle);
    bool bound = false;
    // A handle h above 0 selects sceneRead[h - 1]. A zero, out-of-range or empty handle falls back
    // to the built-in lens pipeline.
    if (handle > 0 && handle <= sceneRead.size() && sceneRead[handle - 1]) {
      SDL_BindGPUGraphicsPipeline(pass, sceneRead[handle - 1].get());
      bound = true;
    } else {
      bound = bindPipeline(pass, kSpriteBelowCustom);
    }
    if (bound) {
      SDL_GPUBuffer* buffer = batch.buffer;
      SDL_BindGPUVertexStorageBuffers(pass, 0, &buffer, 1);
      bindSamplers(
          pass, {{viewport(), r.nearestSampler_.get()}, {emissionAtlas, r.bilinearSampler_.get()}});
      SDL_GPUTexture* storage[5] = {r.atlasStore_.get(), r.paletteStore_.get(),
                                    r.atlasRegionStore_.get(), r.spriteFxStore_.get(),
                                    emissionRects};
      SDL_BindGPUFragmentStorageTextures(pass, 0, storage, 5);
      push(context_.commands, uniforms);
      SDL_DrawGPUPrimitives(pass, 6, static_cast<Uint32>(batch.count), 0, 0);
    }
    SDL_EndGPURenderPass(pass);
  }
  // The lenses' picture over the scene, as it is.
  if (drawn) {
    drawRegionSelect(viewport(), layerScratch(), layerScratch(), RegionShape{}, 0, 1.0f, true,
                     SDL_GPU_LOADOP_LOAD);
  }
}

// Needs a lit layer, the halo pipeline, the atlas, the rect table, and a snapshot distinct from
// the target, since the target is both copied from and drawn into. For each batch, the batch's
// rects are copied from target to snapshot at the same position. Its halos are then drawn into
// target while sampling snapshot, so no halo reads the pixels it writes.
void Renderer::FrameRecorder::compositeHalos(std::size_t layer, SDL_GPUTexture* target,
                                             SDL_GPUTexture* snapshot) {
  const std::vector<HaloBatch>& halos = context_.lights[layer].halos;
  const EmissionAtlasSet& set = effects_.emission;
  const Renderer& r = renderer_;
  if (halos.empty() || effects_.litLayers[layer] == 0 ||
      renderer_.pipeline(kHaloComposite) == nullptr || !set.atlas || !set.rects ||
      target == snapshot) {
    return;
  }
  endOpenPass();
  for (const HaloBatch& batch : halos) {
    if (batch.buffer == nullptr || batch.count <= 0) continue;
    // Each halo reads the picture as the batches before it left it.
    if (effects_.tracing) {
      effects_.trace.push_back(std::string("copy ") + slotName(target) + " > " +
                               slotName(snapshot));
    }
    SDL_GPUCopyPass* copy = SDL_BeginGPUCopyPass(context_.commands);
    // When the copy pass fails, that batch is skipped and the rest still draw.
    if (copy == nullptr) continue;
    for (const PixelRect& rect : batch.copyRects) {
      SDL_GPUTextureLocation from{};
      from.texture = target;
      from.x = static_cast<Uint32>(rect.x);
      from.y = static_cast<Uint32>(rect.y);
      SDL_GPUTextureLocation to = from;
      to.texture = snapshot;
      SDL_CopyGPUTextureToTexture(copy, &from, &to, static_cast<Uint32>(rect.width),
                                  static_cast<Uint32>(rect.height), 1, false);
    }
    SDL_EndGPUCopyPass(copy);

    SDL_GPURenderPass* pass = beginPass(target, SDL_GPU_LOADOP_LOAD);
    if (pass == nullptr) continue;
    if (bindPipeline(pass, kHaloComposite)) {
      SDL_GPUBuffer* buffer = batch.buffer;
      SDL_BindGPUVertexStorageBuffers(pass, 0, &buffer, 1);
      bindSamplers(
          pass, {{snapshot, r.nearestSampler_.get()}, {set.atlas.get(), r.bilinearSampler_.get()}});
      SDL_GPUTexture* rects = set.rects.get();
      SDL_BindGPUFragmentStorageTextures(pass, 0, &rects, 1);
      // Halos are placed in 0..1 of the target, so the renderer's scale and the snap value are
      // passed for sampling.
      push(context_.commands,
           HaloCompositeUniforms{static_cast<float>(r.scale_), context_.snap, {0.0f, 0.0f}});
      SDL_DrawGPUPrimitives(pass, 6, static_cast<Uint32>(batch.count), 0, 0);
    }
    SDL_EndGPURenderPass(pass);
  }
}

}  // namespace travune
