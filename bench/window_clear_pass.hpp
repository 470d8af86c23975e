#pragma once

#include <SDL3/SDL_gpu.h>
#include <SDL3/SDL_video.h>

// The render pass of a bare SDL GPU program's frame: the window's swapchain
// image acquired on `commands` and cleared to opaque black. Null when the
// window gives no image or the pass cannot begin; the command buffer is then
// still the caller's to submit.
inline SDL_GPURenderPass* beginWindowClearPass(SDL_GPUCommandBuffer* commands, SDL_Window* window) {
  SDL_GPUTexture* swapchain = nullptr;
  if (!SDL_WaitAndAcquireGPUSwapchainTexture(commands, window, &swapchain, nullptr, nullptr) ||
      swapchain == nullptr) {
    return nullptr;
  }
  SDL_GPUColorTargetInfo target{};
  target.texture = swapchain;
  target.clear_color = SDL_FColor{0.0f, 0.0f, 0.0f, 1.0f};
  target.load_op = SDL_GPU_LOADOP_CLEAR;
  target.store_op = SDL_GPU_STOREOP_STORE;
  return SDL_BeginGPURenderPass(commands, &target, 1, nullptr);
}
