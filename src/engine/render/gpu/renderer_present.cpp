#include <optional>
#include <stdexcept>
#include <string>

#include "engine/render/frame_hash.hpp"
#include "engine/render/gpu/present_geometry.hpp"
#include "engine/render/gpu/renderer.hpp"

namespace travune {
namespace {

// A tile grid whose caller says its cells changed is left out of the hash, so
// such a frame is never shown again from the last picture.
bool hasChangedGrid(const Frame& frame) {
  for (const Layer& layer : frame.layers) {
    if (const auto* grid = std::get_if<TileGrid>(&layer.content)) {
      if (grid->cellsChanged.has_value() && *grid->cellsChanged != 0) return true;
    }
  }
  return false;
}

}  // namespace

void Renderer::present(const Frame& frame) {
  // A pipeline that could not be made is reported here even before a frame
  // needs it, as its construction would have reported it.
  pipelineBuilds_->rethrowFailure();
  // A turn the device gives no command buffer draws nothing.
  SDL_GPUCommandBuffer* acquired = tryAcquireCommands("frame");
  if (acquired == nullptr) return;
  // Declared first, so the cancel below runs before the uploads are released.
  FrameUploads uploads(device_);
  PendingCommands commands(acquired);

  FrameTiming timing;
  bool settled = true;
  if (smoothMotion_) {
    timing = frameTiming();
    if (timing.stepped) interpolation_.reconcile(frame, timing);
    settled = interpolation_.settled();
  }
  resizeTargets(outputScale());

  std::uint64_t hash = 0;
  bool reuse = false;
  if (settled) {
    hash = frameHash(frame);
    reuse = lastOutput_ != nullptr && lastSettled_ && lastGeneration_ == storeGeneration_ &&
            lastHash_ == hash && !hasChangedGrid(frame);
  }
  const PendingStoreUploads pending = pendingStoreUploads();
  SDL_GPUTexture* output = lastOutput_;
  if (!reuse) {
    const Frame& toDraw = smoothMotion_ ? interpolation_.blendFrame(frame, timing) : frame;
    output = renderFrame(commands.get(), toDraw, uploads, timing, smoothMotion_);
    lastOutput_ = output;
    lastSettled_ = settled;
    lastGeneration_ = storeGeneration_;
    if (settled) lastHash_ = hash;
  }

  // Fetched once, before the window's pass: a wait that threw inside the
  // pass would leave it open in a command buffer that must be submitted.
  SDL_GPUGraphicsPipeline* blit = nullptr;
  try {
    blit = blitPipeline();
  } catch (...) {
    // A pipeline failed while the frame was compiled: the command buffer is
    // cancelled, so nothing recorded in it reaches the GPU.
    abandonFrame(pending);
    lastOutput_ = nullptr;
    throw;
  }

  // Raised once the command buffer has gone to SDL: one that holds a
  // swapchain texture can only be submitted, never cancelled.
  std::optional<std::string> windowFailure;
  if (blit != nullptr) {
    SDL_GPUTexture* swapchain = nullptr;
    Uint32 swapWidth = 0;
    Uint32 swapHeight = 0;
    const bool acquiredSwapchain =
        metalDriver_ ? SDL_AcquireGPUSwapchainTexture(commands.get(), window_, &swapchain,
                                                      &swapWidth, &swapHeight)
                     : SDL_WaitAndAcquireGPUSwapchainTexture(commands.get(), window_, &swapchain,
                                                             &swapWidth, &swapHeight);
    if (acquiredSwapchain && swapchain != nullptr) {
      SDL_GPUColorTargetInfo target{};
      target.texture = swapchain;
      target.clear_color = SDL_FColor{0.0f, 0.0f, 0.0f, 1.0f};
      target.load_op = SDL_GPU_LOADOP_CLEAR;
      target.store_op = SDL_GPU_STOREOP_STORE;
      // Bars need the clear; a picture that fills the window writes every
      // pixel of it, and clearing first would only cost a pass over it.
      const auto sw = static_cast<std::int32_t>(swapWidth);
      const auto sh = static_cast<std::int32_t>(swapHeight);
      const BlitRect rect = letterboxRect(sw, sh, targetWidth_, targetHeight_);
      if (output != nullptr && rect.width > 0 &&
          letterboxScissor(rect, sw, sh) == BlitRect{0, 0, sw, sh}) {
        target.load_op = SDL_GPU_LOADOP_DONT_CARE;
      }
      try {
        SDL_GPURenderPass* pass = beginRenderPass(commands.get(), target, "window");
        blitToWindow(pass, blit, output, static_cast<std::int32_t>(swapWidth),
                     static_cast<std::int32_t>(swapHeight));
        SDL_EndGPURenderPass(pass);
      } catch (const std::runtime_error& error) {
        windowFailure = error.what();
      }
    }
  }
  try {
    submitCommands(commands.release(), "frame");
  } catch (...) {
    // Nothing of this frame reached the GPU: the next one compiles afresh.
    abandonFrame(pending);
    lastOutput_ = nullptr;
    throw;
  }
  uploads.releaseAll();
  if (windowFailure) throw std::runtime_error(*windowFailure);
}

void Renderer::blitToWindow(SDL_GPURenderPass* pass, SDL_GPUGraphicsPipeline* blit,
                            SDL_GPUTexture* output, std::int32_t sw, std::int32_t sh) {
  const BlitRect rect = letterboxRect(sw, sh, targetWidth_, targetHeight_);
  const BlitRect scissor = letterboxScissor(rect, sw, sh);
  if (rect.width <= 0 || scissor.width <= 0 || scissor.height <= 0) return;
  const SDL_GPUViewport viewport{static_cast<float>(rect.x),
                                 static_cast<float>(rect.y),
                                 static_cast<float>(rect.width),
                                 static_cast<float>(rect.height),
                                 0.0f,
                                 1.0f};
  SDL_SetGPUViewport(pass, &viewport);
  const SDL_Rect clip{scissor.x, scissor.y, scissor.width, scissor.height};
  SDL_SetGPUScissor(pass, &clip);
  SDL_BindGPUGraphicsPipeline(pass, blit);
  const SDL_GPUTextureSamplerBinding source{
      output, presentFilter_ == 1 ? bilinearSampler_.get() : nearestSampler_.get()};
  SDL_BindGPUFragmentSamplers(pass, 0, &source, 1);
  SDL_DrawGPUPrimitives(pass, 3, 1, 0, 0);
}

}  // namespace travune
