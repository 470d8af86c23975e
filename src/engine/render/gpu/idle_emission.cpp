#include <SDL3/SDL_log.h>

#include <array>
#include <stdexcept>

#include "engine/render/gpu/effect_resources.hpp"
#include "engine/render/gpu/renderer.hpp"

namespace travune {

// Every sprite pass binds an emission atlas and a rect table. A layer whose
// sprites make no light binds these idle ones: a transparent 1 x 1 atlas and
// a zero table row, so a lookup adds nothing. The atlas is only sampled, so
// it is a sampler and colour-target texture (the clear needs the latter).
bool Renderer::ensureIdleEmission() {
  if (!idleEmissionAtlas_) {
    SDL_GPUTextureCreateInfo info{};
    info.type = SDL_GPU_TEXTURETYPE_2D_ARRAY;
    info.format = SDL_GPU_TEXTUREFORMAT_R16G16B16A16_FLOAT;
    info.usage = SDL_GPU_TEXTUREUSAGE_SAMPLER | SDL_GPU_TEXTUREUSAGE_COLOR_TARGET;
    info.width = 1;
    info.height = 1;
    info.layer_count_or_depth = 1;
    info.num_levels = 1;
    GpuTexture atlas(device_, SDL_CreateGPUTexture(device_, &info));
    if (atlas) {
      try {
        clearTexture(atlas.get(), SDL_FColor{0.0f, 0.0f, 0.0f, 0.0f}, 0, "idle emission atlas");
        idleEmissionAtlas_ = std::move(atlas);
      } catch (const std::runtime_error&) {
        // An uncleared atlas is not bound; the failure is reported below.
      }
    }
  }
  if (!idleEmissionRects_) {
    SDL_GPUTextureCreateInfo info{};
    info.type = SDL_GPU_TEXTURETYPE_2D;
    info.format = SDL_GPU_TEXTUREFORMAT_R32G32B32A32_FLOAT;
    info.usage = SDL_GPU_TEXTUREUSAGE_GRAPHICS_STORAGE_READ;
    info.width = 2;
    info.height = 1;
    info.layer_count_or_depth = 1;
    info.num_levels = 1;
    GpuTexture rects(device_, SDL_CreateGPUTexture(device_, &info));
    if (rects) {
      const std::array<float, 8> zeroRow{};
      try {
        submitCopy(rects.get(), {0, 0, 2, 1}, zeroRow.data(), 16, "idle rect table");
        idleEmissionRects_ = std::move(rects);
      } catch (const std::runtime_error&) {
        // An uncleared table is not bound; the failure is reported below.
      }
    }
  }
  if (!idleEmissionAtlas_ || !idleEmissionRects_) {
    SDL_Log("travune: idle emission atlas allocation failed — region Blooms add no light");
    return false;
  }
  return true;
}

// A layer whose emission sheets were rendered this frame binds the emission
// atlas and its rect table; any other the idle pair.
SDL_GPUTexture* Renderer::layerEmissionAtlas(std::size_t layer) {
  const EmissionAtlasSet& set = effects_->emission;
  if (layer < effects_->litLayers.size() && effects_->litLayers[layer] != 0 && set.atlas) {
    return set.atlas.get();
  }
  return ensureIdleEmission() ? idleEmissionAtlas_.get() : nullptr;
}

SDL_GPUTexture* Renderer::layerEmissionRects(std::size_t layer) {
  const EmissionAtlasSet& set = effects_->emission;
  if (layer < effects_->litLayers.size() && effects_->litLayers[layer] != 0 && set.rects) {
    return set.rects.get();
  }
  return ensureIdleEmission() ? idleEmissionRects_.get() : nullptr;
}

}  // namespace travune
