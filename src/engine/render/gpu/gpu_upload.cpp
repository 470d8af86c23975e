/*
 * Creates and fills upload transfer buffers, records texture copies from them, and keeps the lists
 * of objects a frame releases together. Buffers come from createUploadBuffer and are filled
 * through one map, copy and unmap helper that throws when the map fails. The caller owns each
 * returned buffer until it hands it to a FrameUploads record.
 */
#include "engine/render/gpu/gpu_upload.hpp"

#include <cstring>
#include <string>

#include "engine/sdl_error.hpp"

namespace travune {

// Only live handles are listed. release() empties the moved-from handle, so its destructor does
// not release the object a second time.
void FrameUploads::add(GpuTransferBuffer&& object) {
  if (object) transferBuffers.push_back(object.release());
}

void FrameUploads::add(GpuTexture&& object) {
  if (object) textures.push_back(object.release());
}

void FrameUploads::add(GpuBuffer&& object) {
  if (object) buffers.push_back(object.release());
}

void FrameUploads::releaseAll() {
  for (SDL_GPUTransferBuffer* buffer : transferBuffers) {
    SDL_ReleaseGPUTransferBuffer(device_, buffer);
  }
  for (SDL_GPUTexture* texture : textures) {
    SDL_ReleaseGPUTexture(device_, texture);
  }
  for (SDL_GPUBuffer* buffer : buffers) {
    SDL_ReleaseGPUBuffer(device_, buffer);
  }
  // The lists are emptied so that the destructor, running after an explicit call, releases nothing
  // twice.
  transferBuffers.clear();
  textures.clear();
  buffers.clear();
}

GpuTransferBuffer createUploadBuffer(SDL_GPUDevice* device, std::uint32_t size,
                                     std::string_view failure) {
  SDL_GPUTransferBufferCreateInfo info{};
  info.usage = SDL_GPU_TRANSFERBUFFERUSAGE_UPLOAD;
  info.size = size;
  GpuTransferBuffer buffer(device, SDL_CreateGPUTransferBuffer(device, &info));
  if (!buffer) throwSdlError(failure);
  return buffer;
}

namespace {

void copyInto(SDL_GPUDevice* device, SDL_GPUTransferBuffer* buffer, const void* bytes,
              std::uint32_t size, bool cycle, std::string_view failure) {
  void* mapped = SDL_MapGPUTransferBuffer(device, buffer, cycle);
  if (mapped == nullptr) throwSdlError(failure);
  // With size 0 the buffer is still mapped and unmapped, but nothing is copied from bytes.
  if (size > 0) std::memcpy(mapped, bytes, size);
  SDL_UnmapGPUTransferBuffer(device, buffer);
}

}  // namespace

void recordTextureUpload(SDL_GPUCopyPass* copyPass, SDL_GPUTransferBuffer* buffer,
                         SDL_GPUTexture* texture, TextureRegion region) {
  SDL_GPUTextureTransferInfo from{};
  from.transfer_buffer = buffer;
  // Rows are packed with no padding: a row in the buffer is exactly region.width texels.
  from.pixels_per_row = static_cast<Uint32>(region.width);
  from.rows_per_layer = static_cast<Uint32>(region.height);
  SDL_GPUTextureRegion to{};
  to.texture = texture;
  to.x = static_cast<Uint32>(region.x);
  to.y = static_cast<Uint32>(region.y);
  to.w = static_cast<Uint32>(region.width);
  to.h = static_cast<Uint32>(region.height);
  to.d = 1;
  SDL_UploadToGPUTexture(copyPass, &from, &to, false);
}

GpuTransferBuffer uploadTextureRegion(SDL_GPUDevice* device, SDL_GPUCopyPass* copyPass,
                                      SDL_GPUTexture* texture, TextureRegion region,
                                      const void* source, std::uint32_t bytesPerTexel,
                                      std::string_view failure) {
  // For example, a 64 x 32 region of 4-byte texels needs 8192 bytes.
  const auto size = static_cast<std::uint32_t>(region.width) *
                    static_cast<std::uint32_t>(region.height) * bytesPerTexel;
  GpuTransferBuffer buffer = createUploadBuffer(device, size, failure);
  // The buffer is not cycled because it was just created, so nothing can still be reading it.
  copyInto(device, buffer.get(), source, size, false, failure);
  recordTextureUpload(copyPass, buffer.get(), texture, region);
  return buffer;
}

GpuTransferBuffer stageBytes(SDL_GPUDevice* device, const void* bytes, std::uint32_t size,
                             std::string_view object) {
  GpuTransferBuffer buffer = createUploadBuffer(
      device, size, "SDL_CreateGPUTransferBuffer (" + std::string(object) + ") failed");
  fillTransferBuffer(device, buffer.get(), bytes, size, false, object);
  return buffer;
}

void fillTransferBuffer(SDL_GPUDevice* device, SDL_GPUTransferBuffer* buffer, const void* bytes,
                        std::uint32_t size, bool cycle, std::string_view object) {
  copyInto(device, buffer, bytes, size, cycle,
           "SDL_MapGPUTransferBuffer (" + std::string(object) + ") failed");
}

}  // namespace travune
