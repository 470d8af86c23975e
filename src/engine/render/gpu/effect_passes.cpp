/*
 * Records one effect step as GPU passes into a given target. Kinds without a pass of their own
 * become a plain copy. Bloom and Glow extract the bright part into scratch, blur it in two
 * directions and composite it over the source. Every other kind draws one full-target triangle
 * with its own pipeline and uniforms. The emission scratch is made at the first Bloom or Glow
 * step; if it cannot be made, or the blur pipelines are missing, the step falls back to a copy.
 */
#include <SDL3/SDL_log.h>

#include "engine/render/gpu/effect_uniforms.hpp"
#include "engine/render/gpu/frame_recorder.hpp"

namespace travune {
namespace {

// The pipeline of an ordinary kind; kinds above the list run as displace.
PipelineId ordinaryPipeline(std::uint8_t kind) {
  // Kinds not listed, including any that are out of range, fall to displace.
  switch (kind) {
    case EffectKind::ripple:
      return kRipple;
    case EffectKind::swirl:
      return kSwirl;
    case EffectKind::colorFill:
      return kColorFill;
    case EffectKind::gleam:
      return kGleam;
    case EffectKind::saturation:
      return kSaturation;
    default:
      return kDisplace;
  }
}

template <typename Uniforms>
void push(SDL_GPUCommandBuffer* commands, const Uniforms& uniforms) {
  // Always uniform slot 0 of the fragment stage, sized by the uniform struct.
  SDL_PushGPUFragmentUniformData(commands, 0, &uniforms, sizeof(uniforms));
}

SDL_GPUTexture* scratchTexture(SDL_GPUDevice* device, std::int32_t width, std::int32_t height) {
  SDL_GPUTextureCreateInfo info{};
  // RGBA half float, so the extracted light can exceed 1. The texture is sampleable and can be
  // rendered into, with one mip level.
  info.type = SDL_GPU_TEXTURETYPE_2D;
  info.format = SDL_GPU_TEXTUREFORMAT_R16G16B16A16_FLOAT;
  info.usage = SDL_GPU_TEXTUREUSAGE_SAMPLER | SDL_GPU_TEXTUREUSAGE_COLOR_TARGET;
  info.width = static_cast<Uint32>(width);
  info.height = static_cast<Uint32>(height);
  info.layer_count_or_depth = 1;
  info.num_levels = 1;
  return SDL_CreateGPUTexture(device, &info);
}

std::int32_t halved(std::int32_t size) {
  // Rounds up: 1080 gives 540 and 1081 gives 541, so a halved size is never 0 for a positive
  // input.
  return (size + 1) / 2;
}

}  // namespace

void Renderer::FrameRecorder::runEffectPass(SDL_GPUTexture* target, SDL_GPUTexture* source,
                                            const Effect& effect, std::uint8_t blankIsTransparent,
                                            bool blend, SDL_GPULoadOp load,
                                            const Scissor& scissor) {
  SDL_GPUCommandBuffer* commands = context_.commands;
  const IntSize logical = renderer_.logical_;
  const float snap = context_.snap;
  SDL_GPUSampler* nearest = renderer_.nearestSampler_.get();
  const std::uint8_t kind = effect.kind;
  // The picture passes through unchanged. Stencil steps are drawn by the chain, not here, and
  // Custom effects have no table to run from.
  if (kind == EffectKind::none || kind == EffectKind::Custom || kind == EffectKind::stencil) {
    // Not an effect pass of its own: the picture passes through.
    copyPass(target, source, blend, load, scissor);
    return;
  }

  if (kind == EffectKind::Bloom || kind == EffectKind::Glow) {
    const BlurKernel kernel = blurKernel(kind, effect.intensity, effect.radius);
    // An inactive kernel or missing scratch turns the step into a copy, so the target still
    // receives the source.
    if (kernel.active == 0 || !allocateEmissionScratch()) {
      copyPass(target, source, blend, load, scissor);
      return;
    }
    // The extract always writes scratchFull[0], which blurEmission reads as its first input.
    SDL_GPURenderPass* extract = beginPass(effects_.scratchFull[0].get(), SDL_GPU_LOADOP_DONT_CARE);
    if (bindPipeline(extract, kEmissionExtract)) {
      bindSamplers(extract, {{source, nearest}});
      push(commands, emissionExtractUniforms(effect));
      SDL_DrawGPUPrimitives(extract, 3, 1, 0, 0);
    }
    SDL_EndGPURenderPass(extract);
    SDL_GPUTexture* blurred = blurEmission(kernel);
    if (blurred == nullptr) {
      copyPass(target, source, blend, load, scissor);
      return;
    }
    SDL_GPURenderPass* pass = beginPass(target, load);
    if (scissor) setScissor(pass, *scissor);
    if (bindPipeline(pass, blend ? kEmissionCompositeBlend : kEmissionComposite)) {
      // A coarse blur leaves its result at a quarter of the target size, so the light is sampled
      // bilinearly to stretch it back up.
      SDL_GPUSampler* light = kernel.coarse != 0 ? renderer_.bilinearSampler_.get() : nearest;
      bindSamplers(pass, {{source, nearest}, {blurred, light}});
      push(commands, emissionCompositeUniforms(effect));
      SDL_DrawGPUPrimitives(pass, 3, 1, 0, 0);
    }
    SDL_EndGPURenderPass(pass);
    return;
  }

  const PipelineId plain = ordinaryPipeline(kind);
  // A blending step uses the blend twin of the kind's pipeline.
  const PipelineId id = blend ? blendTwin(plain) : plain;
  SDL_GPURenderPass* pass = beginPass(target, load);
  if (scissor) setScissor(pass, *scissor);
  if (bindPipeline(pass, id)) {
    // Every kind except the colour fill samples the source with the nearest sampler.
    if (plain != kColorFill) {
      bindSamplers(pass, {{source, nearest}});
    } else if (kPipelines[id].samplers > 0) {
      // The colour fill reads no texture, but every declared sampler needs a binding.
      bindSamplers(pass, {{renderer_.batchZeroSource_.get(), nearest}});
    }
    switch (plain) {
      case kRipple:
        push(commands, rippleUniforms(effect, logical, snap));
        break;
      case kSwirl:
        push(commands, swirlUniforms(effect, logical, snap));
        break;
      case kColorFill:
        push(commands, colorFillUniforms(effect));
        break;
      case kGleam:
        push(commands, gleamUniforms(effect));
        break;
      case kSaturation:
        push(commands, saturationUniforms(effect));
        break;
      default:
        // Only displace receives blankIsTransparent.
        push(commands, displaceUniforms(effect, logical, blankIsTransparent, snap));
        break;
    }
    SDL_DrawGPUPrimitives(pass, 3, 1, 0, 0);
  }
  SDL_EndGPURenderPass(pass);
}

void Renderer::FrameRecorder::copyPass(SDL_GPUTexture* target, SDL_GPUTexture* source, bool blend,
                                       SDL_GPULoadOp load, const Scissor& scissor) {
  SDL_GPURenderPass* pass = beginPass(target, load);
  if (scissor) setScissor(pass, *scissor);
  // The copy draws nothing if its pipeline cannot be bound, but the pass still begins with the
  // given load op.
  if (bindPipeline(pass, blend ? kEmissionCopyBlend : kEmissionCopy)) {
    bindSamplers(pass, {{source, renderer_.nearestSampler_.get()}});
    SDL_DrawGPUPrimitives(pass, 3, 1, 0, 0);
  }
  SDL_EndGPURenderPass(pass);
}

bool Renderer::FrameRecorder::allocateEmissionScratch() {
  // The first texture existing means all five do, because a failed allocation releases every one
  // of them.
  if (effects_.scratchFull[0]) return true;
  const std::int32_t width = renderer_.targetWidth_;
  const std::int32_t height = renderer_.targetHeight_;
  if (width <= 0 || height <= 0) return false;
  SDL_GPUDevice* device = renderer_.device_;
  // For example, 1921x1081 gives half 961x541 and quarter 481x271.
  const std::int32_t halfW = halved(width);
  const std::int32_t halfH = halved(height);
  effects_.scratchFull[0] = GpuTexture(device, scratchTexture(device, width, height));
  effects_.scratchFull[1] = GpuTexture(device, scratchTexture(device, width, height));
  effects_.scratchHalf = GpuTexture(device, scratchTexture(device, halfW, halfH));
  effects_.scratchQuarter[0] =
      GpuTexture(device, scratchTexture(device, halved(halfW), halved(halfH)));
  effects_.scratchQuarter[1] =
      GpuTexture(device, scratchTexture(device, halved(halfW), halved(halfH)));
  if (effects_.scratchFull[0] && effects_.scratchFull[1] && effects_.scratchHalf &&
      effects_.scratchQuarter[0] && effects_.scratchQuarter[1]) {
    return true;
  }
  SDL_Log("travune: emission scratch allocation failed — Bloom/Glow passes through unchanged");
  // Releasing every texture keeps the all-or-none rule, and the next Bloom or Glow step tries the
  // allocation again.
  effects_.releaseEmissionScratch();
  return false;
}

SDL_GPUTexture* Renderer::FrameRecorder::blurEmission(const BlurKernel& kernel) {
  // Both the blur and the copy pipelines are needed. Returning null makes the caller copy instead.
  if (renderer_.pipeline(kEmissionBlur) == nullptr ||
      renderer_.pipeline(kEmissionCopy) == nullptr) {
    return nullptr;
  }
  SDL_GPUSampler* nearest = renderer_.nearestSampler_.get();
  SDL_GPUSampler* bilinear = renderer_.bilinearSampler_.get();
  SDL_GPUTexture* first = effects_.scratchFull[0].get();
  SDL_GPUTexture* second = effects_.scratchFull[1].get();
  const auto draw = [&](SDL_GPUTexture* target, SDL_GPUTexture* source, PipelineId pipeline,
                        SDL_GPUSampler* sampler, const EmissionBlurUniforms* uniforms) {
    SDL_GPURenderPass* pass = beginPass(target, SDL_GPU_LOADOP_DONT_CARE);
    bindPipeline(pass, pipeline);
    bindSamplers(pass, {{source, sampler}});
    if (uniforms != nullptr) push(context_.commands, *uniforms);
    SDL_DrawGPUPrimitives(pass, 3, 1, 0, 0);
    SDL_EndGPURenderPass(pass);
  };
  // The two downsampling copies take full size to half and half to quarter. The blur then
  // alternates between the two quarter textures instead of the full ones.
  if (kernel.coarse != 0) {
    // Taps four texels apart run at a quarter of the size.
    draw(effects_.scratchHalf.get(), first, kEmissionCopy, bilinear, nullptr);
    draw(effects_.scratchQuarter[0].get(), effects_.scratchHalf.get(), kEmissionCopy, bilinear,
         nullptr);
    first = effects_.scratchQuarter[0].get();
    second = effects_.scratchQuarter[1].get();
  }
  const EmissionBlurUniforms across =
      emissionBlurUniforms(kernel, renderer_.logical_, false, context_.snap);
  const EmissionBlurUniforms down =
      emissionBlurUniforms(kernel, renderer_.logical_, true, context_.snap);
  // The horizontal blur goes into the second texture and the vertical blur goes back into the
  // first, so the result always ends in first: scratchFull[0], or scratchQuarter[0] when coarse.
  draw(second, first, kEmissionBlur, nearest, &across);
  draw(first, second, kEmissionBlur, nearest, &down);
  return first;
}

}  // namespace travune
