/*
 * Renderer methods that size the offscreen targets to the output scale and move queued store
 * changes into a frame's copy pass. outputScale turns the window's pixel size into a whole-number
 * scale. resizeTargets rebuilds the four same-format targets only when the scale changes or they
 * are missing. flushStoreUploads drains the three pending queues (palette runs, sheets,
 * sheet-region records) into uploads on one copy pass, which it opens only when something is
 * queued, then empties them.
 */
#include <algorithm>
#include <utility>

#include "engine/render/gpu/effect_resources.hpp"
#include "engine/render/gpu/present_geometry.hpp"
#include "engine/render/gpu/renderer.hpp"
#include "engine/sdl_error.hpp"

namespace travune {

// Gives 1 whenever smooth motion is off, there is no window, or SDL cannot report the window's
// pixel size; otherwise outputScaleForWindow picks the scale from the pixel size and the logical
// size.
std::int32_t Renderer::outputScale() const {
  if (!smoothMotion_ || window_ == nullptr) return 1;
  int width = 0;
  int height = 0;
  if (!SDL_GetWindowSizeInPixels(window_, &width, &height)) return 1;
  return outputScaleForWindow(width, height, logical_.width, logical_.height);
}

void Renderer::resizeTargets(std::int32_t scale) {
  // A call that failed part-way leaves viewport_ empty, so the next call with the same scale still
  // rebuilds rather than returning here.
  if (scale == scale_ && viewport_) return;
  // The present step's remembered output points at one of these targets, so it is forgotten before
  // they are released.
  lastOutput_ = nullptr;
  effects_->releaseEmissionScratch();
  layerScratch_.reset();
  post1_.reset();
  post0_.reset();
  viewport_.reset();

  SDL_GPUTextureCreateInfo info{};
  info.type = SDL_GPU_TEXTURETYPE_2D;
  info.format = SDL_GPU_TEXTUREFORMAT_R16G16B16A16_FLOAT;
  info.usage = SDL_GPU_TEXTUREUSAGE_SAMPLER | SDL_GPU_TEXTUREUSAGE_COLOR_TARGET;
  // Every target is the logical size times the scale: 320 x 180 at scale 3 gives 960 x 540.
  info.width = static_cast<Uint32>(logical_.width * scale);
  info.height = static_cast<Uint32>(logical_.height * scale);
  info.layer_count_or_depth = 1;
  info.num_levels = 1;
  info.sample_count = SDL_GPU_SAMPLECOUNT_1;
  GpuTexture viewport = createTexture(info, "SDL_CreateGPUTexture (viewport) failed");
  GpuTexture post0 = createTexture(info, "SDL_CreateGPUTexture (post0) failed");
  GpuTexture post1 = createTexture(info, "SDL_CreateGPUTexture (post1) failed");
  GpuTexture layerScratch = createTexture(info, "SDL_CreateGPUTexture (layerScratch) failed");

  // Only now is the scale the targets': one that failed part-way leaves none
  // of them, and the next call makes all four again.
  viewport_ = std::move(viewport);
  post0_ = std::move(post0);
  post1_ = std::move(post1);
  layerScratch_ = std::move(layerScratch);
  scale_ = scale;
  targetWidth_ = logical_.width * scale;
  targetHeight_ = logical_.height * scale;
  ++stats_.targetCreations;
}

void Renderer::flushStoreUploads(SDL_GPUCommandBuffer* commands, SDL_GPUCopyPass*& copyPass,
                                 FrameUploads& uploads) {
  if (pendingPaletteRuns_.empty() && pendingSheetUploads_.empty() &&
      pendingRegionUploads_.empty()) {
    return;
  }
  if (copyPass == nullptr) copyPass = beginCopyPass(commands, "frame uploads");
  for (const PaletteRun& run : pendingPaletteRuns_) {
    // `first` is a flat index into paletteColors_; its column is first % 16384 and its row first /
    // 16384.
    std::uint64_t first = run.first;
    std::uint64_t left = run.count;
    // A run may end on the next row; each row is one region.
    while (left > 0) {
      // For example, first 16380 and count 10 upload x 16380, width 4 on row 0, then x 0, width 6
      // on row 1.
      const auto x = static_cast<std::int32_t>(first % kPaletteStoreWidth);
      const auto y = static_cast<std::int32_t>(first / kPaletteStoreWidth);
      const auto width =
          static_cast<std::int32_t>(std::min<std::uint64_t>(left, kPaletteStoreWidth - x));
      // Eight bytes per texel: each palette entry holds four 16-bit channels.
      uploads.add(uploadTextureRegion(device_, copyPass, paletteStore_.get(), {x, y, width, 1},
                                      paletteColors_.data() + first, 8,
                                      "palette append upload failed"));
      first += static_cast<std::uint64_t>(width);
      left -= static_cast<std::uint64_t>(width);
    }
  }
  // The whole CPU copy of each queued sheet goes to its packed place, four bytes per palette-index
  // texel.
  for (const std::uint16_t id : pendingSheetUploads_) {
    const AtlasSheet& sheet = sheets_[id];
    uploads.add(uploadTextureRegion(device_, copyPass, atlasStore_.get(),
                                    {sheet.placementX, sheet.placementY, sheet.width, sheet.height},
                                    sheet.texels.data(), 4, "atlas append upload failed"));
  }
  // Each queued sheet has one 16-byte texel in the region store, at column `id` of row 0.
  for (const std::uint16_t id : pendingRegionUploads_) {
    const std::array<std::uint32_t, 4> record = atlasRegionRecord(id);
    uploads.add(uploadTextureRegion(device_, copyPass, atlasRegionStore_.get(), {id, 0, 1, 1},
                                    record.data(), 16, "atlas region append upload failed"));
  }
  // The queues are emptied only after every upload was recorded; a throw above leaves them intact
  // for a later frame.
  pendingPaletteRuns_.clear();
  pendingSheetUploads_.clear();
  pendingRegionUploads_.clear();
}

}  // namespace travune
