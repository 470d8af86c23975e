#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/gpu/gpu_handle.hpp"
#include "engine/render/gpu/region_uniforms.hpp"
#include "engine/render/gpu/renderer.hpp"
#include "engine/render/gpu/sprite_light.hpp"

namespace travune {

// A baked curve mask: a distance field whose red channel is the signed
// distance in pixels to a region's boundary, negative inside, over a
// rectangle of region space.
struct CurveMask {
  GpuTexture texture;
  CurveMaskBounds bounds;
};

// The renderer's custom shader tables, indexed by a Custom effect's handle.
// Nothing registers a custom shader, so they stay empty: every Custom effect
// fails the handle test and the custom passes never run.
struct CustomShaderTables {
  std::vector<GpuPipeline> plain;  // chain steps; its size is the handle test
  std::vector<GpuPipeline> blend;  // chain steps that write the scene directly
  std::vector<GpuPipeline> gather;
  std::vector<GpuPipeline> gatherBlend;
  std::vector<GpuPipeline> instanced;  // batches of identical parameter blocks
  std::vector<GpuPipeline> sprite;     // inline on a sprite's own pixels
  std::vector<GpuPipeline> sceneRead;  // lenses
};

// What the effect and region passes keep from frame to frame.
struct Renderer::EffectResources {
  // Region records of gather batches, one slot per batch of a frame; grown on
  // demand, never shrunk.
  std::vector<GpuBuffer> regionRecordPool;
  std::vector<std::int32_t> regionRecordCapacity;

  // The emission scratch of Bloom and Glow steps: two textures of the target
  // size, one of half and two of a quarter of it. Made on first use and
  // released when the targets change size.
  GpuTexture scratchFull[2];
  GpuTexture scratchHalf;
  GpuTexture scratchQuarter[2];

  // Sprite light, and per layer of the frame being drawn whether its
  // emission sheets were rendered (cleared when a frame begins).
  EmissionAtlasSet emission;
  std::vector<std::uint8_t> litLayers;

  std::vector<CurveMask> curveMasks;
  CustomShaderTables custom;

  bool tracing = false;
  std::vector<std::string> trace;

  void releaseEmissionScratch() {
    scratchQuarter[1].reset();
    scratchQuarter[0].reset();
    scratchHalf.reset();
    scratchFull[1].reset();
    scratchFull[0].reset();
  }
};

}  // namespace travune
