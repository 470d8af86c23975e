/*
 * Builds the list of effect steps a chain runs and plans which of them can be drawn together.
 * pushStagePass filters and appends steps, and gives a confined step with no shape a rectangle
 * just larger than the logical target. prepareGatherBatches flags the steps that qualify and
 * groups adjacent flagged ones with groupEqualRuns. For each group it packs one float record per
 * member, the union of their scissors and the next value of the caller's serial counter.
 */
#include "engine/render/gpu/stage_passes.hpp"

#include <SDL3/SDL_log.h>

#include <algorithm>

namespace travune {
namespace {

// Only polygon points go into a record, so a qualifying step must be a confined built-in colour
// fill with points and no curve segments.
bool gatherable(const StagePass& pass) {
  return pass.confined != 0 && pass.effect->kind == EffectKind::colorFill &&
         !pass.shape.points.empty() && pass.shape.segments.empty();
}

// The member's region record: its scissor in 0..1 of the target, the fill
// and amount, the inverse transform rows with invert, outline width and
// blend mode, the point count and grow, then the points.
void appendRegionRecord(std::vector<float>& records, const StagePass& pass, PixelRect scissor,
                        IntSize target, std::int32_t stride) {
  // At least 1, so the scissor divisions stay finite for an empty target.
  const float width = static_cast<float>(std::max(target.width, 1));
  const float height = static_cast<float>(std::max(target.height, 1));
  const Effect& effect = *pass.effect;
  const RegionShape& shape = pass.shape;
  const Mat3 inverse = invertMat3(shape.transform);
  const std::size_t count = std::min(shape.points.size(), kRegionMaxPoints);
  const std::size_t start = records.size();
  // Every record takes exactly stride lanes of four zero-filled floats, so members sit at fixed
  // offsets and shorter polygons leave zero padding. Example: with at most 5 points, (5 + 1) / 2 =
  // 3 point lanes give a stride of 9, which is 36 floats per record.
  records.resize(start + static_cast<std::size_t>(stride) * 4, 0.0f);
  float* lane = records.data() + start;
  // The colour is scaled by the effect strength: red 255 at strength 0.5 gives 0.5.
  const float lanes[kRegionRecordHeadLanes * 4] = {
      static_cast<float>(scissor.x) / width,
      static_cast<float>(scissor.y) / height,
      static_cast<float>(scissor.x + scissor.width) / width,
      static_cast<float>(scissor.y + scissor.height) / height,
      effect.color.r / 255.0f * effect.strength,
      effect.color.g / 255.0f * effect.strength,
      effect.color.b / 255.0f * effect.strength,
      pass.amount,
      inverse[0],
      inverse[1],
      inverse[2],
      shape.invert != 0 ? 1.0f : 0.0f,
      inverse[3],
      inverse[4],
      inverse[5],
      shape.outlineWidth,
      inverse[6],
      inverse[7],
      inverse[8],
      static_cast<float>(pass.blendMode),
      static_cast<float>(count),
      shape.grow,
      0.0f,
      0.0f,
  };
  std::copy(std::begin(lanes), std::end(lanes), lane);
  // Points pack two to a lane, as x, y, x, y.
  for (std::size_t i = 0; i < count; ++i) {
    lane[kRegionRecordHeadLanes * 4 + 2 * i] = shape.points[i].x;
    lane[kRegionRecordHeadLanes * 4 + 2 * i + 1] = shape.points[i].y;
  }
}

}  // namespace

void pushStagePass(std::vector<StagePass>& list, const Effect& effect, bool confined,
                   const RegionShape& shape, std::uint8_t blendMode, float amount,
                   std::size_t customShaders, IntSize logical) {
  if (effect.kind == EffectKind::none) return;
  if (effect.kind == EffectKind::Custom && effect.shader >= customShaders) {
    SDL_Log("travune: skipping invalid custom shader stage pass (handle out of range)");
    return;
  }
  // The step is appended before the confinement test, so an unconfined step keeps confined 0,
  // amount 1, blend mode 0 and an empty shape.
  StagePass& pass = list.emplace_back();
  pass.effect = &effect;
  if (!confined) return;
  pass.confined = 1;
  pass.amount = amount;
  pass.blendMode = blendMode;
  if (!shape.points.empty() || !shape.segments.empty()) {
    pass.shape = shape;
    return;
  }
  // Example: a 320 by 180 logical target gives corners (-4,-4), (324,-4), (324,184), (-4,184),
  // with the identity transform.
  const auto w = static_cast<float>(logical.width);
  const auto h = static_cast<float>(logical.height);
  pass.shape.points = {{-4.0f, -4.0f}, {w + 4.0f, -4.0f}, {w + 4.0f, h + 4.0f}, {-4.0f, h + 4.0f}};
}

void pushConfinedStagePass(std::vector<StagePass>& list, const Effect& effect,
                           const RegionShape& shape, std::uint8_t blendMode, float amount,
                           std::size_t customShaders, IntSize logical) {
  pushStagePass(list, effect, true, shape, blendMode, amount, customShaders, logical);
}

std::vector<std::pair<std::size_t, std::size_t>> groupEqualRuns(
    std::span<const std::uint8_t> flags, std::span<const std::int32_t> handles) {
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  const std::size_t n = std::min(flags.size(), handles.size());
  std::size_t i = 0;
  while (i < n) {
    if (flags[i] == 0) {
      ++i;
      continue;
    }
    // A run grows while items stay flagged and keep the first item's handle. A lone flagged item
    // is consumed but not reported. Example: flags 1,1,0,1,1,1 with equal handles give {0,2} and
    // {3,3}.
    std::size_t end = i + 1;
    while (end < n && flags[end] != 0 && handles[end] == handles[i]) ++end;
    if (end - i >= 2) runs.emplace_back(i, end - i);
    i = end;
  }
  return runs;
}

GatherPlan prepareGatherBatches(std::span<const StagePass> passes, bool gatherPipelineExists,
                                std::uint32_t& serial, std::int32_t outputScale,
                                IntSize targetSize) {
  GatherPlan plan;
  plan.batchOf.assign(passes.size(), -1);
  if (!gatherPipelineExists) return plan;
  std::vector<std::uint8_t> flags(passes.size());
  // All handles are -1, so runs split only where a step does not qualify, and each batch keeps
  // handle -1, the built-in colour fill.
  const std::vector<std::int32_t> handles(passes.size(), -1);
  for (std::size_t i = 0; i < passes.size(); ++i) flags[i] = gatherable(passes[i]) ? 1 : 0;

  for (const auto& [first, count] : groupEqualRuns(flags, handles)) {
    GatherBatch& batch = plan.batches.emplace_back();
    batch.serial = serial++;
    batch.count = static_cast<std::uint32_t>(count);
    batch.firstMember = first;
    batch.lastMember = first + count - 1;
    // The stride fits the longest capped polygon among the members, so all records share one size.
    std::size_t points = 0;
    for (std::size_t i = first; i < first + count; ++i) {
      points = std::max(points, std::min(passes[i].shape.points.size(), kRegionMaxPoints));
    }
    batch.stride = static_cast<std::int32_t>(kRegionRecordHeadLanes + (points + 1) / 2);
    for (std::size_t i = first; i < first + count; ++i) {
      const PixelRect scissor =
          regionScissor(passes[i].shape, outputScale, targetSize.width, targetSize.height);
      appendRegionRecord(batch.records, passes[i], scissor, targetSize, batch.stride);
      // While the batch rectangle has no area, a member's scissor replaces it; each later scissor
      // widens it to the bounding rectangle. Example: {0,0,10,10} then {5,5,10,10} give
      // {0,0,15,15}.
      if (batch.rect.width <= 0 || batch.rect.height <= 0) {
        batch.rect = scissor;
      } else {
        const std::int32_t x0 = std::min(batch.rect.x, scissor.x);
        const std::int32_t y0 = std::min(batch.rect.y, scissor.y);
        const std::int32_t x1 =
            std::max(batch.rect.x + batch.rect.width, scissor.x + scissor.width);
        const std::int32_t y1 =
            std::max(batch.rect.y + batch.rect.height, scissor.y + scissor.height);
        batch.rect = {x0, y0, x1 - x0, y1 - y0};
      }
      plan.batchOf[i] = static_cast<std::int32_t>(plan.batches.size() - 1);
    }
  }
  return plan;
}

}  // namespace travune
