#pragma once

#include <SDL3/SDL_gpu.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/render/effect_params.hpp"
#include "engine/render/frame_hash.hpp"
#include "engine/render/gpu/renderer.hpp"
#include "engine/render/gpu/sprite_light.hpp"
#include "engine/render/gpu/stage_passes.hpp"

namespace travune {

// A pass of a batch of custom effects with identical parameter blocks. No
// custom shader exists to make one, so the lists below stay empty.
struct CustomBatchRecord {
  std::uint32_t pipeline = 0;  // into the custom instanced table
  std::int32_t slot = 0;       // region-record pool slot
  std::int32_t instances = 0;
  std::vector<std::uint8_t> uniforms;
};

// The stage passes of one list (a layer's chain or Below-scope entries, or
// the frame's) with the groups that draw several of them at once.
struct StageList {
  std::vector<StagePass> passes;
  GatherPlan gather;
  std::vector<CustomBatchRecord> customBatches;
  std::vector<std::int32_t> customBatchOf;  // per pass: its custom batch, or -1

  std::int32_t gatherGroup(std::size_t pass) const { return gather.batchOf[pass]; }
  std::int32_t customGroup(std::size_t pass) const { return customBatchOf[pass]; }
  // Whether the pass is the first of its group, the one that draws it.
  bool firstOfGatherGroup(std::size_t pass) const {
    const std::int32_t group = gatherGroup(pass);
    return group >= 0 && gather.batches[static_cast<std::size_t>(group)].firstMember == pass;
  }
  bool firstOfCustomGroup(std::size_t pass) const {
    const std::int32_t group = customGroup(pass);
    if (group < 0) return false;
    for (std::size_t i = 0; i < pass; ++i) {
      if (customBatchOf[i] == group) return false;
    }
    return true;
  }
};

// The working state of one renderFrame call.
struct Renderer::FrameContext {
  Renderer* renderer = nullptr;
  SDL_GPUCommandBuffer* commands = nullptr;
  const Frame* frame = nullptr;
  FrameUploads* uploads = nullptr;
  FrameTiming timing;
  bool interpolate = false;
  float snap = 0.0f;
  SDL_GPUCopyPass* copyPass = nullptr;
  std::vector<std::uint64_t> order;

  // Per layer, by the layer's index in the frame.
  std::vector<TilemapState*> tilemaps;
  std::vector<RasterState*> rasters;
  std::vector<SpriteBufferState*> sprites;
  std::vector<std::vector<RunBatch>> runs;
  std::vector<Vec2> positions;
  std::vector<std::vector<BelowBatch>> belowBatches;  // lens sprites
  std::vector<LayerLight> lights;                     // sprite light
  std::vector<StageList> chains;   // Layer-scope effects over the layer's own picture
  std::vector<StageList> entries;  // Below-scope effects over the scene after the layer
  StageList frameEntries;          // the frame's effects and regions over the finished scene

  // The key claim rule: the first layer with a key gets the cached state,
  // any other a scratch state that lives for this call only.
  std::unordered_set<std::string_view> claimedTilemaps;
  std::unordered_set<std::string_view> claimedRasters;
  std::unordered_set<std::string_view> claimedSprites;
  std::deque<TilemapState> scratchTilemaps;
  std::deque<RasterState> scratchRasters;
  std::deque<SpriteBufferState> scratchSprites;
  std::size_t poolSlot = 0;

  // The sprites' effect records, in the order their sprites were compiled,
  // and the emission rect table's rows, layer after layer.
  std::vector<EffectParams> fxRows;
  std::vector<EmissionRectRow> rectRows;

  // Each Custom effect's rows in the row-data store: first row and count.
  std::unordered_map<const Effect*, std::pair<std::uint32_t, std::uint32_t>> customRows;

  SDL_GPURenderPass* openPass = nullptr;
  bool sceneCleared = false;

  SDL_GPUCopyPass* copy() {
    if (copyPass == nullptr) copyPass = renderer->beginCopyPass(commands, "frame uploads");
    return copyPass;
  }
};

// The key claim rule: the first layer with a key gets the cached state, any
// other a scratch state that lives for one frame.
template <typename State, typename Cache>
State* claimState(Cache& cache, std::unordered_set<std::string_view>& claimed,
                  std::deque<State>& scratch, const std::string& key) {
  if (!key.empty() && claimed.insert(key).second) return &cache[key];
  return &scratch.emplace_back();
}

// Folds bytes into a 64-bit FNV-1a hash.
inline std::uint64_t fnvBytes(std::uint64_t hash, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * kFnvPrime;
  return hash;
}

}  // namespace travune
