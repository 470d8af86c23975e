/*
 * Builds ordered lists of stage passes from each layer's and the frame's effects and region
 * effects, groups them into gather batches and uploads each batch's records, then records the GPU
 * passes that run one list. prepareEffects fills context_.chains, context_.entries and
 * context_.frameEntries, and it uploads the region records that recordGatherPass later binds by
 * slot. runEffectChain walks one list and alternates between the layer scratch and two post
 * targets so no step reads the texture it writes. Consecutive members of a gather batch are drawn
 * by one recordGatherPass. The last step either writes straight onto the viewport or is blended
 * over the scene into a free target.
 */
#include "engine/render/gpu/effect_uniforms.hpp"
#include "engine/render/gpu/frame_recorder.hpp"

namespace travune {
namespace {

// Stage passes of a layer or of the frame: each effect over the whole
// picture, then each region's effects confined to it.
std::vector<StagePass> stagePasses(const std::vector<Effect>& effects,
                                   const std::vector<Region>& regions, std::size_t customShaders,
                                   IntSize logical) {
  // Order matters: every whole-picture effect comes before every region effect, and regions keep
  // their listed order, so a region's effects act on the already-effected picture.
  std::vector<StagePass> list;
  for (const Effect& effect : effects) {
    // An unconfined pass: the flag is false, the shape is empty, the blend mode is 0 and the
    // amount is full (1.0).
    pushStagePass(list, effect, false, RegionShape{}, 0, 1.0f, customShaders, logical);
  }
  // Each region effect becomes a pass confined to the region's shape, carrying the region's blend
  // mode and amount for the later select step.
  for (const Region& region : regions) {
    for (const Effect& effect : region.effects) {
      pushConfinedStagePass(list, effect, region.shape, region.blendMode, region.amount,
                            customShaders, logical);
    }
  }
  return list;
}

}  // namespace

void Renderer::FrameRecorder::prepareEffects() {
  const Frame& frame = *context_.frame;
  // The count of plain custom shaders is handed to every pass so that a Custom effect's handle can
  // be tested against it.
  const std::size_t customShaders = effects_.custom.plain.size();
  // Without the built-in colour-fill gather pipeline, prepareGatherBatches is told gathering
  // cannot run.
  const bool gatherExists = renderer_.pipeline(kColorFillGather) != nullptr;
  const IntSize target{renderer_.targetWidth_, renderer_.targetHeight_};
  // One counter shared by every plan call of this frame: layers in draw order, then the frame
  // list.
  std::uint32_t serial = 0;
  const auto plan = [&](StageList& list) {
    list.gather = prepareGatherBatches(list.passes, gatherExists, serial, renderer_.scale_, target);
    // Every pass is marked as outside any custom shader batch; -1 is the "none" value.
    list.customBatchOf.assign(list.passes.size(), -1);  // no custom shader batches
  };

  // Both vectors get one empty list per layer, but only layers named in context_.order are filled
  // and planned below. The others stay empty.
  context_.chains.assign(frame.layers.size(), {});
  context_.entries.assign(frame.layers.size(), {});
  for (const std::uint64_t i : context_.order) {
    const Layer& layer = frame.layers[i];
    for (StagePass& pass :
         stagePasses(layer.effects, layer.regions, customShaders, renderer_.logical_)) {
      // Effects of kBelowScope go to the layer's entry list, and all others go to its chain. The
      // two lists are planned and uploaded separately.
      StageList& list =
          pass.effect->scope == kBelowScope ? context_.entries[i] : context_.chains[i];
      list.passes.push_back(std::move(pass));
    }
    plan(context_.chains[i]);
    plan(context_.entries[i]);
  }
  // Frame-level effects and regions form one more list, built the same way and planned after every
  // layer.
  context_.frameEntries.passes =
      stagePasses(frame.effects, frame.regions, customShaders, renderer_.logical_);
  plan(context_.frameEntries);

  const auto upload = [&](const StageList& list) {
    for (const GatherBatch& batch : list.gather.batches) {
      // The byte size counts the records as floats: for example, 24 floats upload 96 bytes. Each
      // batch uploads under its own serial.
      renderer_.uploadRegionRecords(
          context_, batch.serial, batch.records.data(),
          static_cast<std::uint32_t>(batch.records.size() * sizeof(float)));
    }
  };
  // Uploads run only after every list is planned, in the same order the lists were planned.
  for (const std::uint64_t i : context_.order) {
    upload(context_.chains[i]);
    upload(context_.entries[i]);
  }
  upload(context_.frameEntries);
}

void Renderer::FrameRecorder::runEffectChain(const StageList& chain, std::uint8_t mode,
                                             bool firstSceneWrite, SDL_GPUTexture* source) {
  // Only a step that draws straight onto the viewport uses this. It clears the scene on the first
  // write and otherwise keeps what is there.
  const SDL_GPULoadOp sceneLoad = firstSceneWrite ? SDL_GPU_LOADOP_CLEAR : SDL_GPU_LOADOP_LOAD;
  const std::vector<StagePass>& passes = chain.passes;
  SDL_GPUTexture* s = source;
  for (std::size_t i = 0; i < passes.size(); ++i) {
    // A step that is not the last writes a scratch target the next one reads.
    SDL_GPUTexture* picked = s == layerScratch() ? post0() : layerScratch();
    // A pass in a gather group is drawn once, by the group's first member; the other members are
    // skipped because the batch already covers them.
    if (chain.gatherGroup(i) >= 0) {
      if (!chain.firstOfGatherGroup(i)) continue;
      const GatherBatch& batch =
          chain.gather.batches[static_cast<std::size_t>(chain.gatherGroup(i))];
      // A batch that ends at the list's last pass writes onto the viewport with blending, but only
      // in mode 0. Otherwise its result goes to the scratch target, which becomes the next source.
      if (batch.lastMember == passes.size() - 1 && mode == 0) {
        recordGatherPass(viewport(), s, gatherRecord(batch), true, sceneLoad);
      } else {
        recordGatherPass(picked, s, gatherRecord(batch), false, SDL_GPU_LOADOP_DONT_CARE);
        s = picked;
      }
      continue;
    }
    // Only the last step in mode 0 writes the viewport directly. In any other mode the chain's
    // result ends in a scratch target and is blended at the end.
    const bool direct = i == passes.size() - 1 && mode == 0;
    const StagePass& step = passes[i];
    const Effect& effect = *step.effect;
    if (effect.kind == EffectKind::stencil) {
      if (direct) {
        drawRegionStencil(viewport(), s, step.shape, effect.stencilMode, true, effect.feather,
                          sceneLoad);
        // Direct implies mode 0 and the last step, so returning here skips nothing that the loop
        // or the final blend would have done.
        return;
      }
      drawRegionStencil(picked, s, step.shape, effect.stencilMode, false, effect.feather,
                        SDL_GPU_LOADOP_DONT_CARE);
      s = picked;
    } else if (step.confined == 0 || (step.shape.points.empty() && step.shape.segments.empty())) {
      if (direct) {
        runEffectPass(viewport(), s, effect, 1, true, sceneLoad, std::nullopt);
      } else {
        runEffectPass(picked, s, effect, 1, false, SDL_GPU_LOADOP_DONT_CARE, std::nullopt);
        s = picked;
      }
    } else {
      SDL_GPUTexture* effected = picked;
      SDL_GPUTexture* output = viewport();
      // The output must differ from both the source and the effected texture. For example, if s is
      // the layer scratch and picked is post0, the output is post1; if s is the scene source and
      // picked is the layer scratch, the output is post0.
      if (!direct) output = s != post0() && effected != post0() ? post0() : post1();
      // The effect is only computed inside the shape's scissor. The region select then takes
      // effected pixels inside the shape and source pixels outside it.
      runEffectPass(effected, s, effect, 1, false, SDL_GPU_LOADOP_DONT_CARE,
                    scissorFor(step.shape));
      drawRegionSelect(output, effected, s, step.shape, step.blendMode, step.amount, direct,
                       direct ? sceneLoad : SDL_GPU_LOADOP_DONT_CARE);
      s = output;
    }
  }
  // Mode 0 has already written the viewport in its last step.
  if (mode == 0) return;
  // The chain's result, blended over the scene into a free target that
  // becomes the scene.
  SDL_GPUTexture* d = layerScratch();
  // The first of the three targets that is neither the chain's result nor the current viewport. If
  // none qualifies, d stays the layer scratch.
  for (SDL_GPUTexture* t : {layerScratch(), post0(), post1()}) {
    if (t != s && t != viewport()) {
      d = t;
      break;
    }
  }
  // This blends s over the current scene with the chain's mode into d, and d then takes the
  // scene's place.
  recordBlendPass(d, viewport(), s, mode);
  rotateScene(d);
}

void Renderer::FrameRecorder::recordGatherPass(SDL_GPUTexture* target, SDL_GPUTexture* source,
                                               const GatherPassRecord& record, bool blend,
                                               SDL_GPULoadOp load) {
  // An empty batch records no render pass at all, so the target is left as it was.
  if (record.count <= 0) return;
  SDL_GPUGraphicsPipeline* custom = nullptr;
  // A non-negative shader is an index into the custom gather table, chosen by blend. An index past
  // the table or a missing pipeline skips the pass. Without a custom shader, the built-in fill
  // pipeline must exist.
  if (record.shader >= 0) {
    const std::vector<GpuPipeline>& table =
        blend ? effects_.custom.gatherBlend : effects_.custom.gather;
    if (static_cast<std::size_t>(record.shader) >= table.size()) return;
    custom = table[static_cast<std::size_t>(record.shader)].get();
    if (custom == nullptr) return;
  } else if (renderer_.pipeline(blend ? kColorFillGatherBlend : kColorFillGather) == nullptr) {
    return;
  }
  // The slot selects the pool buffer that prepareEffects filled. An out-of-range slot or a null
  // buffer skips the draw.
  if (record.slot < 0 || static_cast<std::size_t>(record.slot) >= effects_.regionRecordPool.size())
    return;
  SDL_GPUBuffer* records = effects_.regionRecordPool[static_cast<std::size_t>(record.slot)].get();
  if (records == nullptr) return;

  SDL_GPURenderPass* pass = nullptr;
  // A non-blending draw limited to a rectangle first copies the whole source, then loads that copy
  // and redraws only inside the scissor.
  if (!blend && !coversTarget(record.scissor)) {
    // Outside the scissor the target keeps a copy of the source.
    copyWhole(source, target);
    pass = beginPass(target, SDL_GPU_LOADOP_LOAD);
    setScissor(pass, record.scissor);
  } else {
    pass = beginPass(target, load);
    // A custom shader with a partial rectangle gets no copy and no scissor, and draws over the
    // whole target.
    if (custom == nullptr && !coversTarget(record.scissor)) {
      // No region record reaches beyond the batch's rectangle, where the
      // colour fill would only copy the source over the target; a plain copy
      // does that for a fraction of the cost, and the fill runs inside.
      copyAround(pass, source, record.scissor);
      setScissor(pass, record.scissor);
    }
  }
  // This must follow copyAround, which binds its own copy pipeline on the same pass.
  if (custom != nullptr) {
    SDL_BindGPUGraphicsPipeline(pass, custom);
  } else {
    bindPipeline(pass, blend ? kColorFillGatherBlend : kColorFillGather);
  }
  bindSamplers(pass, {{source, renderer_.nearestSampler_.get()}});
  SDL_GPUTexture* rowData = renderer_.rowDataStore_.get();
  SDL_BindGPUFragmentStorageTextures(pass, 0, &rowData, 1);
  SDL_BindGPUFragmentStorageBuffers(pass, 0, &records, 1);
  // The edge clamp comes from the batch. The snap flag is 1 whenever context_.snap is non-zero.
  // The logical size is sent as floats.
  const TravuneEngineEffect engine{record.edgeClamp,
                                   0,
                                   0,
                                   context_.snap != 0.0f ? 1u : 0u,
                                   static_cast<float>(renderer_.logical_.width),
                                   static_cast<float>(renderer_.logical_.height),
                                   {}};
  // The shader is told how many records to read and the stride between them.
  const TravuneGatherInfo info{static_cast<std::uint32_t>(record.count), record.stride, {}};
  SDL_PushGPUFragmentUniformData(context_.commands, 0, &engine, sizeof(engine));
  SDL_PushGPUFragmentUniformData(context_.commands, 1, &info, sizeof(info));
  // One three-vertex draw: a single triangle that covers the target.
  SDL_DrawGPUPrimitives(pass, 3, 1, 0, 0);
  SDL_EndGPURenderPass(pass);
}

void Renderer::FrameRecorder::copyAround(SDL_GPURenderPass* pass, SDL_GPUTexture* source,
                                         const PixelRect& rect) {
  // If the copy pipeline cannot be bound, nothing is copied. Either way, the scissor is left on
  // the last band drawn, so the caller must set its own scissor afterwards.
  if (!bindPipeline(pass, kEmissionCopyBlend)) return;
  bindSamplers(pass, {{source, renderer_.nearestSampler_.get()}});
  const std::int32_t width = renderer_.targetWidth_;
  const std::int32_t height = renderer_.targetHeight_;
  const std::int32_t right = rect.x + rect.width;
  const std::int32_t bottom = rect.y + rect.height;
  // There are four bands: full-width strips above and below the rectangle, and left and right
  // strips on its rows. For a 100x80 target and the rectangle {10,20,30,40}, they are
  // {0,0,100,20}, {0,60,100,20}, {0,20,10,40} and {40,20,60,40}.
  const PixelRect around[4] = {{0, 0, width, rect.y},
                               {0, bottom, width, height - bottom},
                               {0, rect.y, rect.x, rect.height},
                               {right, rect.y, width - right, rect.height}};
  for (const PixelRect& part : around) {
    // A rectangle touching an edge leaves that band empty, and an empty band is skipped.
    if (part.width <= 0 || part.height <= 0) continue;
    setScissor(pass, part);
    SDL_DrawGPUPrimitives(pass, 3, 1, 0, 0);
  }
}

void Renderer::FrameRecorder::recordCustomBatch(SDL_GPUTexture* target,
                                                const CustomBatchRecord& record) {
  const std::vector<GpuPipeline>& table = effects_.custom.instanced;
  // The pipeline index is compared straight against the table size. A null entry, or no instances,
  // records nothing.
  if (record.instances <= 0 || record.pipeline >= table.size() || !table[record.pipeline]) return;
  if (record.slot < 0 || static_cast<std::size_t>(record.slot) >= effects_.regionRecordPool.size())
    return;
  SDL_GPUBuffer* buffer = effects_.regionRecordPool[static_cast<std::size_t>(record.slot)].get();
  if (buffer == nullptr) return;
  // The pass loads the target, so instances draw over what is already there.
  SDL_GPURenderPass* pass = beginPass(target, SDL_GPU_LOADOP_LOAD);
  SDL_BindGPUGraphicsPipeline(pass, table[record.pipeline].get());
  // Records reach the vertex stage here, unlike gather passes, which read them in the fragment
  // stage.
  SDL_BindGPUVertexStorageBuffers(pass, 0, &buffer, 1);
  bindSamplers(pass, {{renderer_.batchZeroSource_.get(), renderer_.nearestSampler_.get()}});
  SDL_GPUTexture* rowData = renderer_.rowDataStore_.get();
  SDL_BindGPUFragmentStorageTextures(pass, 0, &rowData, 1);
  const TravuneEngineEffect engine{0,
                                   0,
                                   0,
                                   context_.snap != 0.0f ? 1u : 0u,
                                   static_cast<float>(renderer_.logical_.width),
                                   static_cast<float>(renderer_.logical_.height),
                                   {}};
  SDL_PushGPUFragmentUniformData(context_.commands, 0, &engine, sizeof(engine));
  // Slot 1 is pushed only when the batch carries a parameter block.
  if (!record.uniforms.empty()) {
    SDL_PushGPUFragmentUniformData(context_.commands, 1, record.uniforms.data(),
                                   static_cast<Uint32>(record.uniforms.size()));
  }
  // Six vertices per instance, with each instance drawn as two triangles.
  SDL_DrawGPUPrimitives(pass, 6, static_cast<Uint32>(record.instances), 0, 0);
  SDL_EndGPURenderPass(pass);
}

}  // namespace travune
