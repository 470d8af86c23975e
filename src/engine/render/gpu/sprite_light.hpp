#pragma once

// The per-frame records of lens sprites and of sprite light (Bloom and Glow
// of sprites), and the emission atlas that holds the light between the
// sheet passes and the passes that add it to the picture.

#include <SDL3/SDL_gpu.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/render/emission_packing.hpp"
#include "engine/render/geometry.hpp"
#include "engine/render/gpu/gpu_handle.hpp"
#include "engine/render/sprite_instance.hpp"

namespace travune {

// Lens sprites of one layer drawn with one shader.
struct BelowBatch {
  SDL_GPUBuffer* buffer = nullptr;  // sprite-run pool
  std::int32_t count = 0;
  std::int32_t customHandle = 0;  // custom shader handle + 1, or 0: the built-in lens
};

// Halos drawn in one pass; their copy rectangles never overlap.
struct HaloBatch {
  SDL_GPUBuffer* buffer = nullptr;  // sprite-run pool, 32-byte halo records
  std::int32_t count = 0;
  std::vector<PixelRect> copyRects;  // output pixels
};

// One halo as the halo composite reads it: where it lands, in 0..1 of the
// target, and the rect table row of its field.
struct HaloRecord {
  float x0, y0, x1, y1;
  float row;
  float glow;  // 1 for a Glow, else 0
  float pad[2];
};
static_assert(sizeof(HaloRecord) == 32);

// One lens field as the extract pass reads it: where it lands, in 0..1 of
// the sheet, the shift from the sheet back to the frame's logical pixels,
// and how it extracts.
struct ExtractRectRecord {
  float x0, y0, x1, y1;
  float offsetX, offsetY;
  float threshold;  // 0..1
  float glow;       // 1 for a Glow, else 0
};
static_assert(sizeof(ExtractRectRecord) == 32);

// What lights one emission sheet, in the frame's logical pixels: sprites
// drawn with their emitting record, each with the shift into the sheet, and
// lens fields whose light is read from the scene.
struct SheetSources {
  std::vector<SpriteInstance> instances;
  std::vector<Vec2> instanceShifts;
  struct Extract {
    EmissionField field;
    EmissionRectRow row;
    float threshold = 0.0f;
    float glow = 0.0f;
  };
  std::vector<Extract> extracts;
};

// The sheet pass of one emission sheet.
struct SheetPass {
  SDL_GPUBuffer* instances = nullptr;  // emission instances moved into the sheet
  std::int32_t instanceCount = 0;
  SDL_GPUBuffer* extracts = nullptr;  // ExtractRectRecords
  std::int32_t extractCount = 0;
  std::vector<EmissionBand> bands;
  std::int32_t layer = 0;  // of the emission atlas: the sheet's index in its layer
};

// The sprite light of one layer in one frame.
struct LayerLight {
  std::vector<EmissionSheet> sheets;
  std::vector<SheetSources> sources;  // per sheet
  std::vector<SheetPass> passes;      // per sheet, once the atlas is ready
  std::vector<HaloBatch> halos;
};

// The textures of sprite light: the emission atlas (one layer per sheet of
// a sprite layer), the rect table that finds each field in it, and the work
// textures of the sheet passes. Made for the largest need seen and kept.
struct EmissionAtlasSet {
  GpuTexture workA;
  GpuTexture workB;
  GpuTexture half;
  GpuTexture quarterA;
  GpuTexture quarterB;
  GpuTexture atlas;
  GpuTexture rects;
  EmissionAtlasSize size;  // all 0 while released

  // Frames in a row at more than twice the need, and the number of fields
  // too large for any sheet that was last reported.
  std::int32_t oversizedFrames = 0;
  std::size_t oversizeReported = 0;

  bool exists() const { return static_cast<bool>(atlas); }
  // Makes the set ready for `request`, reusing it when its width and height
  // are those asked and it holds enough sheets and fields. False, with a
  // warning when a texture cannot be made, and nothing logged for a size of
  // 0 or less.
  bool allocate(SDL_GPUDevice* device, const EmissionAtlasSize& request);
  void release();
};

}  // namespace travune
