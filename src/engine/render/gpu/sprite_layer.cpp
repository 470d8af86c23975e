/*
 * Compiles one sprite layer of a frame for the GPU. Each sprite becomes an instance in draw order,
 * and its effect records are appended to the frame-wide record list. Its light sources are sorted
 * into lens fields, confined Blooms and halo sources. planLayerLight packs those sources as
 * emission fields onto sheets, writes each tied record's rect table row or darkens it, and cuts
 * halos into non-overlapping runs. The layer then uploads halo and lens batches, and uploads its
 * sprites either as per-run buffers or as one buffer cached by layer key and re-uploaded only when
 * its hash changes. Record rows, rect rows and pool slots live in the shared frame context, so
 * later layers number on from earlier ones.
 */
#include <SDL3/SDL_log.h>

#include <algorithm>
#include <cmath>

#include "engine/render/draw_order.hpp"
#include "engine/render/emission_groups.hpp"
#include "engine/render/emission_packing.hpp"
#include "engine/render/frame_hash.hpp"
#include "engine/render/gpu/effect_resources.hpp"
#include "engine/render/gpu/frame_context.hpp"
#include "engine/render/gpu/renderer.hpp"
#include "engine/render/sprite_effects.hpp"
#include "engine/render/sprite_instance.hpp"
#include "engine/sdl_error.hpp"

namespace travune {
namespace {

// Eight bits hold the record index, so 255 is the largest emitter that fits.
constexpr std::uint32_t kEmitterShift = 8;  // flags bits 8-15: the emitting record
constexpr std::size_t kMaxEmitter = 255;

bool emits(std::uint32_t kind) {
  return kind == EffectKind::Bloom || kind == EffectKind::Glow;
}

float notNegative(float value) {
  return value > 0.0f ? value : 0.0f;
}

// The record adds no light: no intensity, and no rect table row.
void darken(EffectParams& record) {
  record.lane2[2] = 0.0f;
  record.lane2[3] = 0.0f;
}

SpriteInstance emitter(const SpriteInstance& instance, std::size_t record, float alpha) {
  SpriteInstance copy = instance;
  // Bits 8-15 are cleared and then replaced: record 3 sets them to 0x03 and keeps every other flag
  // bit. Callers keep the record at or below kMaxEmitter, so the index fits. The alpha travels in
  // clipRowX[3].
  copy.flags = (copy.flags & ~(0xFFu << kEmitterShift)) |
               (static_cast<std::uint32_t>(record) << kEmitterShift);
  copy.clipRowX[3] = alpha;
  return copy;
}

PixelRect grown(const PixelRect& rect, std::int32_t by) {
  // Grows the rect on every side: {10, 10, 4, 4} grown by 2 gives {8, 8, 8, 8}.
  return {rect.x - by, rect.y - by, rect.width + 2 * by, rect.height + 2 * by};
}

EmissionField fieldOf(const PixelRect& rect, float reach) {
  return {rect.x, rect.y, rect.width, rect.height, reach};
}

// A field whose light comes from one record of a sprite: a confined Bloom
// (drawn by its emission instance) or a lens's Bloom or Glow (read from the
// scene below it).
struct TiedField {
  EmissionField field;
  std::size_t row = 0;  // of the frame's effect records
  SpriteInstance instance;
};

// The sources of a layer's halos: each sprite's own Bloom or Glow, with its
// emission instance and its pixel bounds.
struct HaloSources {
  std::vector<HaloSource> sources;
  std::vector<SpriteInstance> instances;
  std::vector<PixelRect> bounds;
};

// A layer's sprite light worked out on the CPU, before anything is uploaded.
struct LightPlan {
  LayerLight light;  // its sheets and their sources
  std::vector<EmissionRectRow> rows;
  std::vector<std::vector<HaloRecord>> haloRuns;
  std::vector<std::vector<PixelRect>> haloRects;
  std::size_t fieldCount = 0;
  std::size_t tooLarge = 0;
  bool tiedLeftOut = false;  // a record's field found no sheet
};

// Turns the layer's light sources into fields, packs them into emission
// sheets and ties each field to its rect table row (numbered on from
// `rowBase`): a record's field writes its row into the record, and a field
// that found no sheet leaves its record dark. Halos come from the grouped
// sprites' fields, cut into runs that do not overlap in output pixels.
LightPlan planLayerLight(std::vector<EffectParams>& records, const std::vector<TiedField>& confined,
                         const std::vector<TiedField>& lensFields, const HaloSources& halos,
                         std::size_t rowBase, std::int32_t scale, IntSize target) {
  LightPlan plan;
  const std::vector<EmissionGroup> groups = groupEmissionFields(halos.sources, halos.bounds);
  std::vector<EmissionField> fields;
  // Fields are listed in a fixed order: confined Blooms, then lens fields, then one per halo
  // group. The loops below find each field's sheet by its index in this order.
  std::vector<const TiedField*> tied;
  for (const TiedField& field : confined) tied.push_back(&field);
  for (const TiedField& field : lensFields) tied.push_back(&field);
  for (const TiedField* field : tied) fields.push_back(field->field);
  for (const EmissionGroup& group : groups) {
    const float reach = emissionReach(group.radius);
    // The margin is the reach rounded up and capped at 1e6, so the cast stays in range; a reach of
    // 3.2 gives 4. A group with zero radius still grows by 1 pixel.
    const auto margin =
        group.radius > 0.0f ? static_cast<std::int32_t>(std::min(std::ceil(reach), 1.0e6f)) : 1;
    fields.push_back(fieldOf(grown(group.rect, margin), reach));
  }
  plan.fieldCount = fields.size();
  // With no fields the plan stays empty, and its fieldCount of 0 tells the caller to add no light.
  if (fields.empty()) return plan;

  const LayerEmissionPacking packing = packLayerEmission(fields);
  plan.tooLarge = packing.tooLarge;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const FieldPlacement& placement = packing.placements[i];
    // A field that found no sheet still takes an empty row, so row i always belongs to field i.
    plan.rows.push_back(packing.sheetOf[i] >= 0 ? emissionRectRow(fields[i], placement.x,
                                                                  placement.y, packing.sheetOf[i])
                                                : EmissionRectRow{});
  }
  for (std::size_t i = 0; i < tied.size(); ++i) {
    EffectParams& record = records[tied[i]->row];
    if (packing.sheetOf[i] >= 0) {
      // The row is numbered on from the rows of earlier layers: with rowBase 5, the third tied
      // field is row 7.
      record.lane2[3] = static_cast<float>(rowBase + i);
    } else {
      darken(record);
      plan.tiedLeftOut = true;
    }
  }

  // What lights each sheet.
  plan.light.sheets = packing.sheets;
  plan.light.sources.resize(packing.sheets.size());
  for (std::size_t i = 0; i < confined.size(); ++i) {
    if (packing.sheetOf[i] < 0) continue;
    SheetSources& sources = plan.light.sources[static_cast<std::size_t>(packing.sheetOf[i])];
    sources.instances.push_back(confined[i].instance);
    // Each confined Bloom instance is shifted by the x and y in its row's first two entries.
    sources.instanceShifts.push_back({plan.rows[i][0], plan.rows[i][1]});
  }
  for (std::size_t i = confined.size(); i < tied.size(); ++i) {
    if (packing.sheetOf[i] < 0) continue;
    const EffectParams& record = records[tied[i]->row];
    plan.light.sources[static_cast<std::size_t>(packing.sheetOf[i])].extracts.push_back(
        {fields[i], plan.rows[i], record.lane2[1], record.kind == EffectKind::Glow ? 1.0f : 0.0f});
  }
  std::vector<PixelRect> haloPixels;
  std::vector<HaloRecord> haloRecords;
  // Scales a field coordinate to target pixels, in 64 bits and clamped to [0, limit]. With scale 3
  // and limit 256, 100 gives 256 and -2 gives 0.
  const auto scaled = [scale](std::int32_t v, std::int32_t limit) {
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(static_cast<std::int64_t>(v) * scale, 0, limit));
  };
  for (std::size_t g = 0; g < groups.size(); ++g) {
    // Group fields follow all tied fields, so group g is field tied.size() + g.
    const std::size_t i = tied.size() + g;
    if (packing.sheetOf[i] < 0) continue;  // no light to add
    SheetSources& sources = plan.light.sources[static_cast<std::size_t>(packing.sheetOf[i])];
    for (const std::uint64_t member : groups[g].members) {
      sources.instances.push_back(halos.instances[member]);
      sources.instanceShifts.push_back({plan.rows[i][0], plan.rows[i][1]});
    }
    const EmissionField& field = fields[i];
    const std::int32_t x0 = scaled(field.x, target.width);
    const std::int32_t y0 = scaled(field.y, target.height);
    const std::int32_t x1 = scaled(field.x + field.width, target.width);
    const std::int32_t y1 = scaled(field.y + field.height, target.height);
    haloPixels.push_back({x0, y0, x1 - x0, y1 - y0});
    // Pixel edges become fractions of the target: x 64 on a 256-wide target gives 0.25.
    const auto fx = [&](std::int32_t v) { return static_cast<float>(v) / target.width; };
    const auto fy = [&](std::int32_t v) { return static_cast<float>(v) / target.height; };
    haloRecords.push_back({fx(x0),
                           fy(y0),
                           fx(x1),
                           fy(y1),
                           static_cast<float>(rowBase + i),
                           static_cast<float>(groups[g].glow),
                           {0.0f, 0.0f}});
  }
  // Each run holds halos whose output pixels do not overlap, and becomes one halo batch with its
  // copy rects.
  for (const HaloRun& run : cutHaloRuns(haloPixels)) {
    std::vector<HaloRecord>& records = plan.haloRuns.emplace_back();
    for (const std::size_t halo : run.halos) records.push_back(haloRecords[halo]);
    plan.haloRects.push_back(run.rects);
  }
  return plan;
}

}  // namespace

void Renderer::compileSpriteLayer(FrameContext& context, std::size_t layerIndex) {
  const Layer& layer = context.frame->layers[layerIndex];
  const std::span<const Sprite> sprites = std::get<SpriteSpan>(layer.content).sprites;
  const Vec2 layerAt = context.positions[layerIndex];
  const std::int32_t w = logical_.width;
  const std::int32_t h = logical_.height;
  std::vector<EffectParams>& rows = context.fxRows;
  // This layer's records start here in the shared list, and the hash below covers only them.
  const std::size_t firstRow = rows.size();

  std::vector<std::uint64_t> drawn;
  std::vector<SpriteInstance> instances;
  std::vector<std::int32_t> runValues;
  std::vector<SpriteInstance> lenses;
  std::vector<TiedField> confinedBlooms;
  std::vector<TiedField> lensFields;
  HaloSources halos;
  drawn.reserve(sprites.size());
  instances.reserve(sprites.size());

  // drawn keeps each sprite's index in the span, for the runs built from it below.
  for (const std::uint64_t s : spriteDrawOrder(sprites)) {
    const Sprite& sprite = sprites[s];
    Vec2 at{static_cast<float>(sprite.x), static_cast<float>(sprite.y)};
    // The interpolated position replaces the sprite's own only when interpolation knows the
    // sprite's key.
    if (context.interpolate) {
      if (const std::optional<Vec2> moved =
              interpolation_.spritePosition(sprite.key, context.timing)) {
        at = *moved;
      }
    }
    SpriteInstance instance = buildSpriteInstance(sprite, w, h, layer.transform, at.x, at.y,
                                                  layerAt.x, layerAt.y, smoothTransforms_);
    SpriteEffectList list = compileSpriteEffects(sprite);
    // A lens with no records has nothing to draw and adds no instance, record or light.
    if (list.lens && list.records.empty()) continue;  // nothing left to draw
    if (!list.records.empty()) {
      // fxOffset is an index into the frame-wide list, not into this layer's records.
      instance.fxOffset = static_cast<std::uint32_t>(rows.size());
      instance.fxCount = static_cast<std::uint32_t>(list.records.size());
      rows.insert(rows.end(), list.records.begin(), list.records.end());
    }
    const PixelRect bounds = instancePixelBounds(instance, w, h);
    const bool hasBounds = bounds.width >= 1 && bounds.height >= 1;

    if (list.lens) {
      // A lens's Bloom and Glow read the scene below it, over its bounds.
      for (std::size_t j = 0; j < list.records.size(); ++j) {
        const std::size_t row = instance.fxOffset + j;
        EffectParams& record = rows[row];
        if (!emits(record.kind)) continue;
        const float r = notNegative(record.lane2[0]);
        const BlurKernel kernel =
            blurKernel(static_cast<std::uint8_t>(record.kind), record.lane2[2] > 0.0f ? 255 : 0, r);
        // A lens with empty bounds or an inactive kernel has nowhere to gather light from, so its
        // record adds none.
        if (!hasBounds || kernel.active == 0) {
          darken(record);
        } else {
          lensFields.push_back({fieldOf(bounds, emissionReach(r)), row, instance});
        }
      }
      // Lenses stay out of drawn and instances, and are uploaded together as the layer's below
      // batch.
      lenses.push_back(instance);
      continue;
    }

    if (!list.records.empty()) {
      // Radii are scaled by the sprite's area scale under the layer transform before a kernel is
      // chosen.
      const float scale = spriteAreaScale(sprite, layer.transform);
      // A Bloom confined to a region lights the sprite itself, inside it.
      for (std::size_t j = 0; j < list.records.size(); ++j) {
        const std::size_t row = instance.fxOffset + j;
        EffectParams& record = rows[row];
        if ((record.flags & kEffectFlagConfined) == 0 || record.kind != EffectKind::Bloom) continue;
        const float r = notNegative(record.lane2[0]) * scale;
        const BlurKernel kernel =
            blurKernel(EffectKind::Bloom, record.lane2[2] > 0.0f ? 255 : 0, r);
        // A record past index 255 cannot be stored in the emitter bits, so it is darkened like one
        // with no bounds.
        if (!hasBounds || kernel.active == 0 || j > kMaxEmitter) {
          darken(record);
        } else {
          confinedBlooms.push_back(
              {fieldOf(bounds, emissionReach(r)), row, emitter(instance, j, 1.0f)});
        }
      }
      // The sprite's own Bloom and Glow light its surroundings as halos.
      std::size_t k = 0;
      // k counts every effect except those of kind none or below scope, and becomes the emitter
      // index stored in the halo instance.
      for (const Effect& effect : sprite.effects) {
        if (effect.kind == EffectKind::none || effect.scope == kBelowScope) continue;
        if (emits(effect.kind) && k <= kMaxEmitter) {
          const float r = notNegative(effect.radius) * scale;
          if (blurKernel(effect.kind, effect.intensity, r).active != 0) {
            // The halo's alpha combines the instance's alpha with the layer's alpha clamped to [0,
            // 1].
            const float alpha = instance.clipRowX[3] * std::clamp(layer.alpha, 0.0f, 1.0f);
            halos.sources.push_back(
                {k, static_cast<std::uint8_t>(effect.kind == EffectKind::Glow ? 1 : 0), r});
            halos.instances.push_back(emitter(instance, k, alpha));
            halos.bounds.push_back(bounds);
          }
        }
        ++k;
      }
    }
    drawn.push_back(s);
    instances.push_back(instance);
    runValues.push_back(0);  // no custom shader runs inline
  }

  // Rect rows are numbered from the rows earlier layers already added, and halo edges are scaled
  // to the current target.
  LightPlan plan = planLayerLight(rows, confinedBlooms, lensFields, halos, context.rectRows.size(),
                                  scale_, {targetWidth_, targetHeight_});
  if (plan.fieldCount > 0) {
    std::size_t& reported = effects_->emission.oversizeReported;
    // An oversize count is logged only when it differs from the last one reported. A layer whose
    // tied fields all found a sheet resets that count to 0, so a later oversize count is reported
    // again.
    if (plan.tooLarge > 0 && plan.tooLarge != reported) {
      SDL_Log(
          "travune: layer '%s' has %zu emission field(s) larger than a %d-square sheet on their "
          "own; they add no light",
          layer.key.c_str(), plan.tooLarge, kEmissionSheetMaxSize);
      reported = plan.tooLarge;
    }
    if (!plan.tiedLeftOut) reported = 0;
    stats_.emissionFields += static_cast<std::uint32_t>(plan.fieldCount);
    context.rectRows.insert(context.rectRows.end(), plan.rows.begin(), plan.rows.end());
    for (std::size_t run = 0; run < plan.haloRuns.size(); ++run) {
      const std::vector<HaloRecord>& records = plan.haloRuns[run];
      HaloBatch batch;
      batch.count = static_cast<std::int32_t>(records.size());
      batch.copyRects = std::move(plan.haloRects[run]);
      // Each upload takes the next pool slot of the frame, which later layers continue from.
      batch.buffer =
          uploadSpriteRun(context, context.poolSlot++, records.data(),
                          static_cast<std::uint32_t>(records.size() * sizeof(HaloRecord)));
      plan.light.halos.push_back(std::move(batch));
    }
    // A layer's light is stored only when it has at least one field.
    context.lights[layerIndex] = std::move(plan.light);
  }

  // Lenses, cut where their custom shader changes: the built-in lens only.
  if (!lenses.empty()) {
    BelowBatch batch;
    batch.count = static_cast<std::int32_t>(lenses.size());
    batch.buffer =
        uploadSpriteRun(context, context.poolSlot++, lenses.data(),
                        static_cast<std::uint32_t>(lenses.size() * sizeof(SpriteInstance)));
    context.belowBatches[layerIndex].push_back(batch);
  }

  const std::vector<SpriteRun> runs = spriteRuns(sprites, drawn, runValues);
  // A single run with blend mode 0 and value 0 uses the cached buffer below. Any other set of runs
  // uploads each run's instances into its own batch instead.
  const bool singleRun = runs.size() == 1 && runs[0].blendMode == 0 && runs[0].value == 0;
  if (!runs.empty() && !singleRun) {
    for (const SpriteRun& run : runs) {
      RunBatch batch;
      batch.count = static_cast<std::int32_t>(run.count);
      batch.blendMode = run.blendMode;
      batch.inlineHandle = run.value;
      batch.buffer =
          uploadSpriteRun(context, context.poolSlot++, instances.data() + run.first,
                          static_cast<std::uint32_t>(run.count * sizeof(SpriteInstance)));
      context.runs[layerIndex].push_back(batch);
    }
    return;
  }

  // The buffer state is claimed by layer key, so an unchanged layer can reuse the previous frame's
  // upload.
  SpriteBufferState& state =
      *claimState(spriteCache_, context.claimedSprites, context.scratchSprites, layer.key);
  context.sprites[layerIndex] = &state;
  const auto n = static_cast<std::int32_t>(instances.size());
  state.drawCount = n;
  // An empty layer draws nothing and keeps its existing buffer.
  if (n == 0) return;
  bool valid = state.valid;
  // A buffer that is too small is replaced by one holding exactly n instances. The transfer buffer
  // is dropped too, since it is sized from the old capacity, and the state is marked invalid to
  // force an upload.
  if (!state.buffer || state.capacity < n) {
    state.buffer.reset();
    SDL_GPUBufferCreateInfo info{};
    info.usage = SDL_GPU_BUFFERUSAGE_GRAPHICS_STORAGE_READ;
    info.size = static_cast<Uint32>(n) * sizeof(SpriteInstance);
    state.buffer = GpuBuffer(device_, SDL_CreateGPUBuffer(device_, &info));
    if (!state.buffer) throwSdlError("SDL_CreateGPUBuffer (sprite) failed");
    state.capacity = n;
    state.transfer.reset();
    state.valid = false;
    valid = false;
  }
  // The layer's effect records take part, so that a changed effect is never
  // mistaken for an unchanged layer.
  const auto size = static_cast<std::uint32_t>(instances.size() * sizeof(SpriteInstance));
  std::uint64_t hash = fnvBytes(kFnvOffsetBasis, instances.data(), size);
  hash = fnvBytes(hash, rows.data() + firstRow, (rows.size() - firstRow) * sizeof(EffectParams));
  // An upload is skipped only when the buffer is valid, holds the same count and has the same
  // hash.
  if (valid && state.uploadedCount == n && state.hash == hash) return;
  state.hash = hash;
  state.valid = true;
  state.uploadedCount = n;
  // The transfer buffer is made on first use, at the full capacity, so smaller later layers reuse
  // it.
  if (!state.transfer) {
    state.transfer =
        createUploadBuffer(device_, static_cast<Uint32>(state.capacity) * sizeof(SpriteInstance),
                           "SDL_CreateGPUTransferBuffer (sprite) failed");
  }
  fillTransferBuffer(device_, state.transfer.get(), instances.data(), size, true, "sprite");
  SDL_GPUTransferBufferLocation from{state.transfer.get(), 0};
  SDL_GPUBufferRegion to{state.buffer.get(), 0, size};
  SDL_UploadToGPUBuffer(context.copy(), &from, &to, false);
  ++stats_.spriteUploads;
}

}  // namespace travune
