#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "engine/platform.hpp"
#include "engine/render/effect.hpp"
#include "engine/render/gpu/region_uniforms.hpp"
#include "engine/render/region.hpp"

namespace travune {

// One step of an effect chain: an effect over the whole picture, or confined
// to a region's shape and mixed back by its amount and blend mode.
struct StagePass {
  const Effect* effect = nullptr;  // owned by the frame, which outlives the chain
  std::uint8_t confined = 0;
  RegionShape shape;  // an owned copy
  float amount = 1.0f;
  std::uint8_t blendMode = 0;
};

// Appends one step for `effect`: nothing for kind 0, and nothing, with a
// warning, for a Custom effect whose handle is not below `customShaders`.
// An unconfined step ignores the shape, blend mode and amount. A confined
// shape without points or segments becomes the logical target plus 4 pixels
// on every side, so the region's amount and blend mode still apply.
void pushStagePass(std::vector<StagePass>& list, const Effect& effect, bool confined,
                   const RegionShape& shape, std::uint8_t blendMode, float amount,
                   std::size_t customShaders, IntSize logical);
void pushConfinedStagePass(std::vector<StagePass>& list, const Effect& effect,
                           const RegionShape& shape, std::uint8_t blendMode, float amount,
                           std::size_t customShaders, IntSize logical);

// A run of consecutive region colour fills drawn as one pass over region
// records.
struct GatherBatch {
  std::int32_t handle = -1;  // -1: the built-in colour fill
  std::uint8_t edgeClamp = 0;
  std::int32_t stride = 0;   // 16-byte lanes per region record
  std::uint32_t serial = 0;  // the frame's gather batch number: its region-record slot
  std::uint32_t count = 0;   // members
  PixelRect rect;            // union of the members' scissors, output pixels
  std::vector<float> records;
  std::size_t firstMember = 0;  // stage pass indices of the first and last member
  std::size_t lastMember = 0;
};

struct GatherPlan {
  std::vector<GatherBatch> batches;
  std::vector<std::int32_t> batchOf;  // per stage pass: its batch, or -1
};

// Maximal runs of two or more consecutive flagged items with equal handles,
// as {first, count}.
std::vector<std::pair<std::size_t, std::size_t>> groupEqualRuns(
    std::span<const std::uint8_t> flags, std::span<const std::int32_t> handles);

// Folds runs of confined polygon colour fills into gather batches, numbering
// them on from `serial`. Nothing is gathered without the gather pipeline.
GatherPlan prepareGatherBatches(std::span<const StagePass> passes, bool gatherPipelineExists,
                                std::uint32_t& serial, std::int32_t outputScale,
                                IntSize targetSize);

// Lanes of a region record before its points.
inline constexpr std::size_t kRegionRecordHeadLanes = 6;

}  // namespace travune
