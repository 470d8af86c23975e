// The renderer's command-buffer calls, each checked in one place: a missing
// command buffer or pass, or a refused submission, becomes an exception that
// names the call and what it was for, so no null pass is ever recorded into.

#include <SDL3/SDL_error.h>

#include <string>

#include "engine/render/gpu/renderer.hpp"
#include "engine/sdl_error.hpp"

namespace travune {
namespace {

std::string failure(std::string_view call, std::string_view object) {
  return std::string(call) + " (" + std::string(object) + ") failed";
}

}  // namespace

bool Renderer::failsForTesting(std::string_view message) const {
  if (!gpuCallFaultForTesting_ || !gpuCallFaultForTesting_(message)) return false;
  SDL_SetError("made to fail by a test");
  return true;
}

SDL_GPUCommandBuffer* Renderer::tryAcquireCommands(std::string_view object) {
  if (gpuCallFaultForTesting_ && failsForTesting(failure("SDL_AcquireGPUCommandBuffer", object))) {
    return nullptr;
  }
  return SDL_AcquireGPUCommandBuffer(device_);
}

SDL_GPUCommandBuffer* Renderer::acquireCommands(std::string_view object) {
  SDL_GPUCommandBuffer* commands = tryAcquireCommands(object);
  if (commands == nullptr) throwSdlError(failure("SDL_AcquireGPUCommandBuffer", object));
  return commands;
}

SDL_GPURenderPass* Renderer::beginRenderPass(SDL_GPUCommandBuffer* commands,
                                             const SDL_GPUColorTargetInfo& target,
                                             std::string_view object) {
  SDL_GPURenderPass* pass = nullptr;
  if (!gpuCallFaultForTesting_ || !failsForTesting(failure("SDL_BeginGPURenderPass", object))) {
    pass = SDL_BeginGPURenderPass(commands, &target, 1, nullptr);
  }
  if (pass == nullptr) throwSdlError(failure("SDL_BeginGPURenderPass", object));
  return pass;
}

SDL_GPUCopyPass* Renderer::beginCopyPass(SDL_GPUCommandBuffer* commands, std::string_view object) {
  SDL_GPUCopyPass* pass = nullptr;
  if (!gpuCallFaultForTesting_ || !failsForTesting(failure("SDL_BeginGPUCopyPass", object))) {
    pass = SDL_BeginGPUCopyPass(commands);
  }
  if (pass == nullptr) throwSdlError(failure("SDL_BeginGPUCopyPass", object));
  return pass;
}

void Renderer::submitCommands(SDL_GPUCommandBuffer* commands, std::string_view object) {
  bool submitted = SDL_SubmitGPUCommandBuffer(commands);
  // A refusal made by a test still hands the buffer to SDL, as a real one
  // does: the caller must not touch it again either way.
  if (submitted && gpuCallFaultForTesting_ &&
      failsForTesting(failure("SDL_SubmitGPUCommandBuffer", object))) {
    submitted = false;
  }
  if (!submitted) throwSdlError(failure("SDL_SubmitGPUCommandBuffer", object));
}

Renderer::PendingStoreUploads Renderer::pendingStoreUploads() const {
  return {pendingPaletteRuns_, pendingSheetUploads_, pendingRegionUploads_};
}

void Renderer::abandonFrame(const PendingStoreUploads& before) {
  pendingPaletteRuns_ = before.palettes;
  pendingSheetUploads_ = before.sheets;
  pendingRegionUploads_ = before.regions;
  tilemapCache_.clear();
  rasterCache_.clear();
  spriteCache_.clear();
  spriteFxValid_ = false;
}

}  // namespace travune
