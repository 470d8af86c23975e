#pragma once

#include <SDL3/SDL_gpu.h>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/render/gpu/gpu_handle.hpp"

namespace travune {

// The GPU objects one frame created and must give back once its command
// buffer has been submitted (or cancelled): transfer buffers, then textures,
// then buffers. Whatever is still listed when the record goes is released
// then, so an exception cannot leak a frame's uploads.
class FrameUploads {
 public:
  explicit FrameUploads(SDL_GPUDevice* device) : device_(device) {}
  ~FrameUploads() { releaseAll(); }
  FrameUploads(const FrameUploads&) = delete;
  FrameUploads& operator=(const FrameUploads&) = delete;

  std::vector<SDL_GPUTransferBuffer*> transferBuffers;
  std::vector<SDL_GPUTexture*> textures;
  std::vector<SDL_GPUBuffer*> buffers;

  void add(GpuTransferBuffer&& object);
  void add(GpuTexture&& object);
  void add(GpuBuffer&& object);

  // Releases everything listed, in the order above, and empties the lists.
  void releaseAll();

 private:
  SDL_GPUDevice* device_;
};

struct TextureRegion {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// Records a copy of width x height texels, packed row after row from the
// start of `buffer`, into a region of mip level 0, layer 0 of the texture.
void recordTextureUpload(SDL_GPUCopyPass* copyPass, SDL_GPUTransferBuffer* buffer,
                         SDL_GPUTexture* texture, TextureRegion region);

// Records an upload of width x height texels of `bytesPerTexel` bytes each,
// row by row from `source`, into a region of mip level 0, layer 0 of the
// texture. Returns the transfer buffer holding the bytes, which must live
// until the copy pass's command buffer is submitted. Throws
// std::runtime_error with `failure`, ": " and SDL's error text when the
// transfer buffer cannot be created or mapped.
GpuTransferBuffer uploadTextureRegion(SDL_GPUDevice* device, SDL_GPUCopyPass* copyPass,
                                      SDL_GPUTexture* texture, TextureRegion region,
                                      const void* source, std::uint32_t bytesPerTexel,
                                      std::string_view failure);

// An empty transfer buffer for uploading `size` bytes; throws with `failure`
// and SDL's error text when it cannot be made.
GpuTransferBuffer createUploadBuffer(SDL_GPUDevice* device, std::uint32_t size,
                                     std::string_view failure);

// A transfer buffer for uploading `size` bytes, filled with them. `cycle`
// lets SDL hand over a fresh buffer when the previous contents are still in
// flight. Throws with "SDL_CreateGPUTransferBuffer (<object>) failed" or
// "SDL_MapGPUTransferBuffer (<object>) failed".
GpuTransferBuffer stageBytes(SDL_GPUDevice* device, const void* bytes, std::uint32_t size,
                             std::string_view object);

// Copies bytes into an existing upload transfer buffer; throws
// "SDL_MapGPUTransferBuffer (<object>) failed".
void fillTransferBuffer(SDL_GPUDevice* device, SDL_GPUTransferBuffer* buffer, const void* bytes,
                        std::uint32_t size, bool cycle, std::string_view object);

}  // namespace travune
