#pragma once

#include <SDL3/SDL_gpu.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/render/effect_params.hpp"
#include "engine/render/gpu/effect_resources.hpp"
#include "engine/render/gpu/frame_context.hpp"
#include "engine/render/gpu/pipeline_table.hpp"
#include "engine/render/gpu/renderer.hpp"

namespace travune {

// A gather pass over region records (a gather batch, as the region and
// frame entries record it).
struct GatherPassRecord {
  std::int32_t shader = -1;  // -1: the built-in colour fill, else a custom gather shader
  std::uint32_t edgeClamp = 0;
  std::uint32_t stride = 0;
  std::int32_t slot = 0;  // region-record pool slot
  std::int32_t count = 0;
  PixelRect scissor;
};

// The second half of a renderFrame call: prepares the frame's effect chains
// and region entries, then records every render pass of the frame on its
// command buffer, exchanging the four targets as it goes so that the slot
// named viewport always holds the scene. One exists per call; the pass
// functions throw only when SDL refuses to begin a pass (and through the
// region-record uploads of `prepareEffects`), and record nothing when a
// resource they need is missing.
class Renderer::FrameRecorder {
 public:
  FrameRecorder(Renderer& renderer, FrameContext& context);

  // Builds every layer's chain and Below-scope entries and the frame's list,
  // plans their gather batches and uploads the batches' region records.
  void prepareEffects();
  // Once every sprite layer is compiled: makes the emission atlas ready for
  // the frame's sprite light and uploads its rect table and the sources of
  // every emission sheet; then uploads the sprites' effect records into the
  // sprite-fx store, unless they are those it already holds.
  void prepareSpriteLight();
  void uploadSpriteEffects();
  // Records the layers in draw order, then the frame stage; returns the
  // texture that holds the finished frame.
  SDL_GPUTexture* recordLayerPasses();

 private:
  using Scissor = std::optional<PixelRect>;

  // Passes and their bookkeeping.
  SDL_GPURenderPass* beginPass(SDL_GPUTexture* target, SDL_GPULoadOp load,
                               SDL_FColor clear = {0.0f, 0.0f, 0.0f, 1.0f});
  bool bindPipeline(SDL_GPURenderPass* pass, PipelineId id);
  void bindSamplers(SDL_GPURenderPass* pass,
                    std::initializer_list<SDL_GPUTextureSamplerBinding> bindings);
  void setScissor(SDL_GPURenderPass* pass, const PixelRect& rect);
  void copyWhole(SDL_GPUTexture* source, SDL_GPUTexture* target);
  bool coversTarget(const PixelRect& rect) const;
  const char* slotName(SDL_GPUTexture* texture) const;

  // The scene target.
  SDL_GPUTexture* viewport() const { return renderer_.viewport_.get(); }
  SDL_GPUTexture* post0() const { return renderer_.post0_.get(); }
  SDL_GPUTexture* post1() const { return renderer_.post1_.get(); }
  SDL_GPUTexture* layerScratch() const { return renderer_.layerScratch_.get(); }
  SDL_GPURenderPass* openScenePass();
  void endOpenPass();
  void clearScene();
  void ensureCleared();
  void rotateScene(SDL_GPUTexture* texture);
  void exchangeWithViewport(GpuTexture& slot);

  // Layer content.
  void drawLayerContent(SDL_GPURenderPass* pass, std::size_t layer);
  bool drawSprites(SDL_GPURenderPass* pass, std::size_t layer, SDL_GPUBuffer* buffer,
                   std::int32_t count, std::int32_t inlineHandle);
  SDL_GPUTexture* drawSpriteRuns(std::size_t layer, SDL_GPUTexture* a, SDL_GPUTexture* b,
                                 SDL_GPUTexture* c, bool clearFirst);
  SDL_GPUTexture* renderLayerImage(std::size_t layer);
  void recordRegionEntries(std::size_t layer);

  // Sprite light and lenses.
  void renderEmissionSheet(std::size_t layer, std::size_t sheet);
  void blurEmissionBand(const EmissionBand& band);
  void recordBelowBatches(std::size_t layer);
  void compositeHalos(std::size_t layer, SDL_GPUTexture* target, SDL_GPUTexture* snapshot);
  SDL_GPURenderPass* beginAtlasLayerPass(std::uint32_t layer);
  SDL_GPUTexture* recordFrameStage();

  // Effect and region passes.
  void runEffectChain(const StageList& chain, std::uint8_t mode, bool firstSceneWrite,
                      SDL_GPUTexture* source);
  void runEffectPass(SDL_GPUTexture* target, SDL_GPUTexture* source, const Effect& effect,
                     std::uint8_t blankIsTransparent, bool blend, SDL_GPULoadOp load,
                     const Scissor& scissor);
  void copyPass(SDL_GPUTexture* target, SDL_GPUTexture* source, bool blend, SDL_GPULoadOp load,
                const Scissor& scissor);
  bool allocateEmissionScratch();
  SDL_GPUTexture* blurEmission(const BlurKernel& kernel);
  void drawRegionSelect(SDL_GPUTexture* target, SDL_GPUTexture* effected, SDL_GPUTexture* source,
                        const RegionShape& shape, std::uint8_t blendMode, float amount, bool blend,
                        SDL_GPULoadOp load);
  void drawRegionStencil(SDL_GPUTexture* target, SDL_GPUTexture* source, const RegionShape& shape,
                         std::uint8_t stencilMode, bool blend, float feather, SDL_GPULoadOp load);
  void recordGatherPass(SDL_GPUTexture* target, SDL_GPUTexture* source,
                        const GatherPassRecord& record, bool blend, SDL_GPULoadOp load);
  // Draws the source over everything but `rect` in the open pass.
  void copyAround(SDL_GPURenderPass* pass, SDL_GPUTexture* source, const PixelRect& rect);
  void recordCustomBatch(SDL_GPUTexture* target, const CustomBatchRecord& record);
  void recordBlendPass(SDL_GPUTexture* target, SDL_GPUTexture* scene, SDL_GPUTexture* layer,
                       std::uint8_t mode);
  GatherPassRecord gatherRecord(const GatherBatch& batch) const;
  PixelRect scissorFor(const RegionShape& shape) const;

  Renderer& renderer_;
  FrameContext& context_;
  EffectResources& effects_;
};

}  // namespace travune
