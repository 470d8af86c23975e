/*
 * Records the GPU render passes that apply a region effect. A select pass samples an effected and
 * a source texture, while a stencil pass samples the source alone. Each pass picks its pipeline by
 * regionForm, packs the matching uniforms with the region_uniforms helpers, pushes them to
 * fragment slot 0 and draws one three-vertex primitive. The blend flag swaps in each pipeline's
 * premultiplied-over twin.
 */
#include <optional>

#include "engine/render/gpu/frame_recorder.hpp"
#include "engine/render/gpu/region_uniforms.hpp"

namespace travune {
namespace {

template <typename Uniforms>
void push(SDL_GPUCommandBuffer* commands, const Uniforms& uniforms) {
  // Every region uniform struct goes to fragment uniform slot 0, the one uniform buffer that each
  // region recipe declares.
  SDL_PushGPUFragmentUniformData(commands, 0, &uniforms, sizeof(uniforms));
}

PipelineId withBlend(PipelineId plain, bool blend) {
  return blend ? blendTwin(plain) : plain;
}

// The polygon a polygon pass draws: the shape itself, or the points sampled
// along a curve that has no curve pass of its own, kept in `sampled`.
const RegionShape& polygonOf(const RegionShape& shape, RegionForm form,
                             std::optional<RegionShape>& sampled) {
  // The sampled polygon is stored in the caller's optional, so the returned reference stays valid
  // until the caller's block ends.
  if (form != RegionForm::sampledCurve) return shape;
  return sampled.emplace(sampleCurveRegion(shape));
}

}  // namespace

void Renderer::FrameRecorder::drawRegionSelect(SDL_GPUTexture* target, SDL_GPUTexture* effected,
                                               SDL_GPUTexture* source, const RegionShape& shape,
                                               std::uint8_t blendMode, float amount, bool blend,
                                               SDL_GPULoadOp load) {
  const IntSize logical = renderer_.logical_;
  const float snap = context_.snap;
  SDL_GPUSampler* nearest = renderer_.nearestSampler_.get();
  SDL_GPURenderPass* pass = beginPass(target, load);
  // Passing the mask count means maskedCurve is only chosen when the mask lookup below is in
  // range.
  const RegionForm form = regionForm(shape, effects_.curveMasks.size());
  switch (form) {
    case RegionForm::polygon:
    case RegionForm::sampledCurve:
      // When bindPipeline fails, the pass is still begun and ended but draws nothing.
      if (bindPipeline(pass, withBlend(kRegionSelect, blend))) {
        std::optional<RegionShape> sampled;
        // Sampler order matters: the effected picture comes first and the source second, matching
        // the recipe's two samplers.
        bindSamplers(pass, {{effected, nearest}, {source, nearest}});
        push(context_.commands,
             packRegionPolygon(polygonOf(shape, form, sampled), logical, blendMode, amount, snap));
        // Three vertices with no vertex buffer, as for every fullscreen recipe.
        SDL_DrawGPUPrimitives(pass, 3, 1, 0, 0);
      }
      break;
    case RegionForm::curve:
      if (bindPipeline(pass, withBlend(kRegionSelectCurve, blend))) {
        bindSamplers(pass, {{effected, nearest}, {source, nearest}});
        push(context_.commands, packRegionCurve(shape, logical, blendMode, amount, snap));
        SDL_DrawGPUPrimitives(pass, 3, 1, 0, 0);
      }
      break;
    case RegionForm::maskedCurve: {
      // Mask handles count from 1, with 0 meaning none, so handle h lives at index h - 1.
      const CurveMask& mask = effects_.curveMasks[shape.maskHandle - 1];
      if (bindPipeline(pass, withBlend(kRegionSelectCurveMask, blend))) {
        bindSamplers(pass, {{effected, nearest},
                            {source, nearest},
                            {mask.texture.get(), renderer_.bilinearSampler_.get()}});
        push(context_.commands,
             packRegionCurveMask(shape, mask.bounds, logical, blendMode, amount, snap));
        SDL_DrawGPUPrimitives(pass, 3, 1, 0, 0);
      }
      break;
    }
  }
  // The pass is ended in every branch, including when the pipeline failed to bind.
  SDL_EndGPURenderPass(pass);
}

void Renderer::FrameRecorder::drawRegionStencil(SDL_GPUTexture* target, SDL_GPUTexture* source,
                                                const RegionShape& shape, std::uint8_t stencilMode,
                                                bool blend, float feather, SDL_GPULoadOp load) {
  const IntSize logical = renderer_.logical_;
  const float snap = context_.snap;
  SDL_GPUSampler* nearest = renderer_.nearestSampler_.get();
  SDL_GPURenderPass* pass = beginPass(target, load);
  const RegionForm form = regionForm(shape, effects_.curveMasks.size());
  switch (form) {
    case RegionForm::polygon:
    case RegionForm::sampledCurve:
      if (bindPipeline(pass, withBlend(kRegionStencil, blend))) {
        std::optional<RegionShape> sampled;
        // Stencil recipes take one sampler fewer than select ones: the source alone.
        bindSamplers(pass, {{source, nearest}});
        push(context_.commands, packStencilPolygon(polygonOf(shape, form, sampled), stencilMode,
                                                   logical, feather, snap));
        SDL_DrawGPUPrimitives(pass, 3, 1, 0, 0);
      }
      break;
    case RegionForm::curve:
      if (bindPipeline(pass, withBlend(kRegionStencilCurve, blend))) {
        bindSamplers(pass, {{source, nearest}});
        push(context_.commands, packStencilCurve(shape, stencilMode, logical, feather, snap));
        SDL_DrawGPUPrimitives(pass, 3, 1, 0, 0);
      }
      break;
    case RegionForm::maskedCurve: {
      const CurveMask& mask = effects_.curveMasks[shape.maskHandle - 1];
      if (bindPipeline(pass, withBlend(kRegionStencilCurveMask, blend))) {
        bindSamplers(pass,
                     {{source, nearest}, {mask.texture.get(), renderer_.bilinearSampler_.get()}});
        push(context_.commands,
             packStencilCurveMask(shape, mask.bounds, logical, stencilMode, feather, snap));
        SDL_DrawGPUPrimitives(pass, 3, 1, 0, 0);
      }
      break;
    }
  }
  SDL_EndGPURenderPass(pass);
}

}  // namespace travune
