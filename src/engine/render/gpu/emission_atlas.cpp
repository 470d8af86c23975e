/*
 * Owns the GPU textures that sprite light emission draws into: two full-size work targets, one
 * half-size and two quarter-size targets, an array atlas with one layer per sheet, and a float
 * rect table. allocate keeps the present set when its width and height match and its sheet and
 * field counts are large enough. Otherwise it rebuilds every texture. If any creation fails,
 * everything is released, so the set ends up either complete or empty.
 */
#include <SDL3/SDL_log.h>

#include "engine/render/gpu/sprite_light.hpp"

namespace travune {
namespace {

GpuTexture makeTexture(SDL_GPUDevice* device, SDL_GPUTextureType type, SDL_GPUTextureFormat format,
                       SDL_GPUTextureUsageFlags usage, std::int32_t width, std::int32_t height,
                       std::int32_t layers) {
  SDL_GPUTextureCreateInfo info{};
  info.type = type;
  info.format = format;
  info.usage = usage;
  info.width = static_cast<Uint32>(width);
  info.height = static_cast<Uint32>(height);
  info.layer_count_or_depth = static_cast<Uint32>(layers);
  info.num_levels = 1;
  return GpuTexture(device, SDL_CreateGPUTexture(device, &info));
}

// Rounds up so an odd size keeps its last column: 5 gives 3 and 1 gives 1. Applied twice, 5 gives
// 2.
std::int32_t halved(std::int32_t size) {
  return (size + 1) / 2;
}

}  // namespace

bool EmissionAtlasSet::allocate(SDL_GPUDevice* device, const EmissionAtlasSize& request) {
  // A non-positive request fails before anything is released, so the textures already held stay as
  // they are.
  if (request.width <= 0 || request.height <= 0 || request.sheets <= 0 || request.fields <= 0) {
    return false;
  }
  // Sheets and fields only grow: a request for fewer of them keeps the larger set. Any change in
  // width or height rebuilds the set.
  if (exists() && size.width == request.width && size.height == request.height &&
      size.sheets >= request.sheets && size.fields >= request.fields) {
    return true;
  }
  // The old textures are dropped before the new ones are made.
  release();
  const std::int32_t w = request.width;
  const std::int32_t h = request.height;
  // Only ever sampled and drawn into, so a sampler and colour-target texture.
  constexpr SDL_GPUTextureUsageFlags kTarget =
      SDL_GPU_TEXTUREUSAGE_SAMPLER | SDL_GPU_TEXTUREUSAGE_COLOR_TARGET;
  constexpr SDL_GPUTextureFormat kLight = SDL_GPU_TEXTUREFORMAT_R16G16B16A16_FLOAT;
  workA = makeTexture(device, SDL_GPU_TEXTURETYPE_2D, kLight, kTarget, w, h, 1);
  workB = makeTexture(device, SDL_GPU_TEXTURETYPE_2D, kLight, kTarget, w, h, 1);
  half = makeTexture(device, SDL_GPU_TEXTURETYPE_2D, kLight, kTarget, halved(w), halved(h), 1);
  quarterA = makeTexture(device, SDL_GPU_TEXTURETYPE_2D, kLight, kTarget, halved(halved(w)),
                         halved(halved(h)), 1);
  quarterB = makeTexture(device, SDL_GPU_TEXTURETYPE_2D, kLight, kTarget, halved(halved(w)),
                         halved(halved(h)), 1);
  atlas = makeTexture(device, SDL_GPU_TEXTURETYPE_2D_ARRAY, kLight, kTarget, w, h, request.sheets);
  // The table is two texels wide with one row per field. It is read as storage, not sampled.
  rects = makeTexture(device, SDL_GPU_TEXTURETYPE_2D, SDL_GPU_TEXTUREFORMAT_R32G32B32A32_FLOAT,
                      SDL_GPU_TEXTUREUSAGE_GRAPHICS_STORAGE_READ, 2, request.fields, 1);
  // The size is recorded only when all seven textures exist.
  if (workA && workB && half && quarterA && quarterB && atlas && rects) {
    size = request;
    return true;
  }
  SDL_Log(
      "travune: emission atlas allocation failed (%dx%d x%d sheets, %d fields) — sprite Bloom / "
      "Glow fields add no light",
      w, h, request.sheets, request.fields);
  // Drops the textures that were made, so no partial set is kept and size is back to empty.
  release();
  return false;
}

void EmissionAtlasSet::release() {
  // Releases in reverse order of creation and clears the recorded size.
  rects.reset();
  atlas.reset();
  quarterB.reset();
  quarterA.reset();
  half.reset();
  workB.reset();
  workA.reset();
  size = {};
}

}  // namespace travune
