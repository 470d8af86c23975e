/*
 * Provides the pass-level helpers that FrameRecorder builds a frame's render passes from:
 * beginning passes, binding pipelines and samplers, scissors, whole-target copies and blend
 * passes. The scene lives in viewport_. The openPass and sceneCleared fields of FrameContext let
 * consecutive scene draws share one pass, with the first pass clearing and later ones loading.
 * rotateScene swaps a post target with viewport_, so a texture just drawn becomes the scene
 * without a copy. With tracing on, each pass and each bound pipeline is written into a text trace
 * by slot name.
 */
#include "engine/render/gpu/frame_recorder.hpp"

#include <utility>

#include "engine/render/gpu/effect_uniforms.hpp"

namespace travune {

Renderer::FrameRecorder::FrameRecorder(Renderer& renderer, FrameContext& context)
    : renderer_(renderer), context_(context), effects_(*renderer.effects_) {}

SDL_GPURenderPass* Renderer::FrameRecorder::beginPass(SDL_GPUTexture* target, SDL_GPULoadOp load,
                                                      SDL_FColor clear) {
  SDL_GPUColorTargetInfo info{};
  info.texture = target;
  info.clear_color = clear;
  info.load_op = load;
  info.store_op = SDL_GPU_STOREOP_STORE;
  // Each trace line starts with the target's name, and bindPipeline appends pipeline names to the
  // last line.
  if (effects_.tracing) effects_.trace.push_back(std::string(slotName(target)) + ":");
  return renderer_.beginRenderPass(context_.commands, info, slotName(target));
}

bool Renderer::FrameRecorder::bindPipeline(SDL_GPURenderPass* pass, PipelineId id) {
  SDL_GPUGraphicsPipeline* pipeline = renderer_.pipeline(id);
  // A missing pipeline binds nothing and returns false, and callers skip their draw, as
  // recordBlendPass does.
  if (pipeline == nullptr) return false;
  SDL_BindGPUGraphicsPipeline(pass, pipeline);
  if (effects_.tracing && !effects_.trace.empty()) {
    effects_.trace.back() += std::string(" ") + kPipelines[id].name;
  }
  return true;
}

void Renderer::FrameRecorder::bindSamplers(
    SDL_GPURenderPass* pass, std::initializer_list<SDL_GPUTextureSamplerBinding> bindings) {
  SDL_BindGPUFragmentSamplers(pass, 0, bindings.begin(), static_cast<Uint32>(bindings.size()));
}

void Renderer::FrameRecorder::setScissor(SDL_GPURenderPass* pass, const PixelRect& rect) {
  const SDL_Rect scissor{rect.x, rect.y, rect.width, rect.height};
  SDL_SetGPUScissor(pass, &scissor);
}

void Renderer::FrameRecorder::copyWhole(SDL_GPUTexture* source, SDL_GPUTexture* target) {
  if (effects_.tracing) {
    effects_.trace.push_back(std::string("copy ") + slotName(source) + " > " + slotName(target));
  }
  SDL_GPUCopyPass* pass = renderer_.beginCopyPass(context_.commands, slotName(target));
  SDL_GPUTextureLocation from{};
  from.texture = source;
  SDL_GPUTextureLocation to{};
  to.texture = target;
  // Copies targetWidth_ by targetHeight_ texels of one layer from the origin, in a copy pass of
  // its own.
  SDL_CopyGPUTextureToTexture(pass, &from, &to, static_cast<Uint32>(renderer_.targetWidth_),
                              static_cast<Uint32>(renderer_.targetHeight_), 1, false);
  SDL_EndGPUCopyPass(pass);
}

bool Renderer::FrameRecorder::coversTarget(const PixelRect& rect) const {
  // For example, a rect at 0,0 sized 640x360 covers a 640x360 target, but the same rect starting
  // at x 1 does not.
  return rect.x == 0 && rect.y == 0 && rect.width >= renderer_.targetWidth_ &&
         rect.height >= renderer_.targetHeight_;
}

// Matches by current handle, so after rotateScene the names follow whichever texture each slot now
// holds.
const char* Renderer::FrameRecorder::slotName(SDL_GPUTexture* texture) const {
  if (texture == viewport()) return "viewport";
  if (texture == post0()) return "post0";
  if (texture == post1()) return "post1";
  if (texture == layerScratch()) return "layerScratch";
  return "other";
}

SDL_GPURenderPass* Renderer::FrameRecorder::openScenePass() {
  // Reuses the open pass. The first opening in a frame clears, and later ones load the scene.
  if (context_.openPass == nullptr) {
    context_.openPass =
        beginPass(viewport(), context_.sceneCleared ? SDL_GPU_LOADOP_LOAD : SDL_GPU_LOADOP_CLEAR);
    context_.sceneCleared = true;
  }
  return context_.openPass;
}

void Renderer::FrameRecorder::endOpenPass() {
  if (context_.openPass != nullptr) SDL_EndGPURenderPass(context_.openPass);
  context_.openPass = nullptr;
}

void Renderer::FrameRecorder::clearScene() {
  // Any open pass is ended first, because only one pass may be open at a time. An empty pass that
  // clears then suffices.
  endOpenPass();
  SDL_EndGPURenderPass(beginPass(viewport(), SDL_GPU_LOADOP_CLEAR));
  context_.sceneCleared = true;
}

void Renderer::FrameRecorder::ensureCleared() {
  if (!context_.sceneCleared) clearScene();
}

void Renderer::FrameRecorder::exchangeWithViewport(GpuTexture& slot) {
  std::swap(renderer_.viewport_, slot);
}

// A texture that is in none of the three slots leaves the scene unchanged.
void Renderer::FrameRecorder::rotateScene(SDL_GPUTexture* texture) {
  if (texture == post0()) {
    exchangeWithViewport(renderer_.post0_);
  } else if (texture == post1()) {
    exchangeWithViewport(renderer_.post1_);
  } else if (texture == layerScratch()) {
    exchangeWithViewport(renderer_.layerScratch_);
  }
}

void Renderer::FrameRecorder::recordBlendPass(SDL_GPUTexture* target, SDL_GPUTexture* scene,
                                              SDL_GPUTexture* layer, std::uint8_t mode) {
  // The target's old contents are not loaded. The mode travels as a float in x, and the pass is
  // ended even when no pipeline was bound.
  SDL_GPURenderPass* pass = beginPass(target, SDL_GPU_LOADOP_DONT_CARE);
  if (bindPipeline(pass, kBlend)) {
    SDL_GPUSampler* nearest = renderer_.nearestSampler_.get();
    bindSamplers(pass, {{scene, nearest}, {layer, nearest}});
    const BlendUniforms uniforms{{static_cast<float>(mode), 0.0f, 0.0f, 0.0f}};
    SDL_PushGPUFragmentUniformData(context_.commands, 0, &uniforms, sizeof(uniforms));
    SDL_DrawGPUPrimitives(pass, 3, 1, 0, 0);
  }
  SDL_EndGPURenderPass(pass);
}

GatherPassRecord Renderer::FrameRecorder::gatherRecord(const GatherBatch& batch) const {
  // Stride, serial and count are narrowed to the integer widths of the pass record.
  return {batch.handle,
          batch.edgeClamp,
          static_cast<std::uint32_t>(batch.stride),
          static_cast<std::int32_t>(batch.serial),
          static_cast<std::int32_t>(batch.count),
          batch.rect};
}

PixelRect Renderer::FrameRecorder::scissorFor(const RegionShape& shape) const {
  return regionScissor(shape, renderer_.scale_, renderer_.targetWidth_, renderer_.targetHeight_);
}

}  // namespace travune
