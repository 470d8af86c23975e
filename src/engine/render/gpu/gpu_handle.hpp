#pragma once

#include <SDL3/SDL_gpu.h>

#include <utility>

namespace travune {

// Owns one SDL GPU object and releases it to the device it came from. SDL
// defers the actual destruction until the GPU no longer uses the object, so
// releasing right after recording a command that reads it is safe.
template <typename Object, void (*Release)(SDL_GPUDevice*, Object*)>
class GpuHandle {
 public:
  GpuHandle() = default;
  GpuHandle(SDL_GPUDevice* device, Object* object) : device_(device), object_(object) {}
  ~GpuHandle() { reset(); }

  GpuHandle(GpuHandle&& other) noexcept
      : device_(other.device_), object_(std::exchange(other.object_, nullptr)) {}
  GpuHandle& operator=(GpuHandle&& other) noexcept {
    if (this != &other) {
      reset();
      device_ = other.device_;
      object_ = std::exchange(other.object_, nullptr);
    }
    return *this;
  }
  GpuHandle(const GpuHandle&) = delete;
  GpuHandle& operator=(const GpuHandle&) = delete;

  Object* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

  void reset() {
    if (object_ != nullptr) {
      Release(device_, std::exchange(object_, nullptr));
    }
  }

  // Gives up ownership; the caller releases the object.
  Object* release() { return std::exchange(object_, nullptr); }

 private:
  SDL_GPUDevice* device_ = nullptr;
  Object* object_ = nullptr;
};

using GpuTexture = GpuHandle<SDL_GPUTexture, SDL_ReleaseGPUTexture>;
using GpuBuffer = GpuHandle<SDL_GPUBuffer, SDL_ReleaseGPUBuffer>;
using GpuTransferBuffer = GpuHandle<SDL_GPUTransferBuffer, SDL_ReleaseGPUTransferBuffer>;
using GpuPipeline = GpuHandle<SDL_GPUGraphicsPipeline, SDL_ReleaseGPUGraphicsPipeline>;
using GpuSampler = GpuHandle<SDL_GPUSampler, SDL_ReleaseGPUSampler>;
using GpuShader = GpuHandle<SDL_GPUShader, SDL_ReleaseGPUShader>;

// A command buffer being recorded: cancelled when it goes unless it was
// handed on for submission, so an exception while recording leaves nothing
// half-recorded on the device.
class PendingCommands {
 public:
  explicit PendingCommands(SDL_GPUCommandBuffer* commands) : commands_(commands) {}
  ~PendingCommands() {
    if (commands_ != nullptr) SDL_CancelGPUCommandBuffer(commands_);
  }
  PendingCommands(const PendingCommands&) = delete;
  PendingCommands& operator=(const PendingCommands&) = delete;

  SDL_GPUCommandBuffer* get() const { return commands_; }
  // Hands the command buffer on for submission; it is no longer cancelled.
  SDL_GPUCommandBuffer* release() { return std::exchange(commands_, nullptr); }

 private:
  SDL_GPUCommandBuffer* commands_;
};

}  // namespace travune
