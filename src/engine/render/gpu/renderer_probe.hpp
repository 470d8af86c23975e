#pragma once

// The engine's tests' one way into a Renderer: the steps of a frame that
// present runs in turn, what frames and stores leave behind to look at, and
// the seams through which a test makes a frame fail. The game and the
// application use renderer.hpp alone.

#include <SDL3/SDL_gpu.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/host_loop.hpp"
#include "engine/parallel_tasks.hpp"
#include "engine/render/frame.hpp"
#include "engine/render/gpu/gpu_upload.hpp"
#include "engine/render/gpu/renderer.hpp"

namespace travune {

class RendererProbe {
 public:
  // Every operation acts on the renderer, which must outlive the probe.
  explicit RendererProbe(Renderer& renderer) : renderer_(renderer) {}

  // ---- Steps of a frame ----
  SDL_GPUTexture* renderFrame(SDL_GPUCommandBuffer* commands, const Frame& frame,
                              FrameUploads& uploads, const FrameTiming& timing,
                              bool interpolate) const {
    return renderer_.renderFrame(commands, frame, uploads, timing, interpolate);
  }
  std::int32_t outputScale() const { return renderer_.outputScale(); }
  void resizeTargets(std::int32_t scale) const { renderer_.resizeTargets(scale); }
  std::uint16_t addAtlasSheet(std::span<const std::uint32_t> texels, std::int32_t width,
                              std::int32_t height, std::uint64_t transparentMask) const {
    return renderer_.addAtlasSheet(texels, width, height, transparentMask);
  }

  // ---- What frames and stores leave behind ----
  SDL_GPUDevice* device() const { return renderer_.device_; }
  IntSize logicalSize() const { return renderer_.logical_; }
  IntSize targetSize() const { return {renderer_.targetWidth_, renderer_.targetHeight_}; }
  bool metalDriver() const { return renderer_.metalDriver_; }
  std::int32_t presentFilter() const { return renderer_.presentFilter_; }
  bool smoothMotion() const { return renderer_.smoothMotion_; }
  std::int32_t smoothTransforms() const { return renderer_.smoothTransforms_; }
  std::size_t pipelineCount() const { return renderer_.pipelineCount(); }
  bool hasBlitPipeline() const { return renderer_.blitPipeline() != nullptr; }
  std::uint64_t storeGeneration() const { return renderer_.storeGeneration_; }
  const RenderStats& stats() const { return renderer_.stats_; }
  SDL_GPUTexture* lastOutput() const { return renderer_.lastOutput_; }
  SDL_GPUTexture* paletteStoreTexture() const { return renderer_.paletteStore_.get(); }
  std::int32_t paletteStoreRows() const { return renderer_.paletteRowCapacity_; }
  std::size_t paletteEntryCount() const { return renderer_.paletteColors_.size(); }
  SDL_GPUTexture* atlasStoreTexture() const { return renderer_.atlasStore_.get(); }
  AtlasSize atlasStoreSize() const { return renderer_.atlasStoreSize_; }
  SDL_GPUTexture* atlasRegionStoreTexture() const { return renderer_.atlasRegionStore_.get(); }
  std::int32_t atlasRegionCapacity() const { return renderer_.atlasRegionCapacity_; }
  const std::vector<AtlasSheet>& atlasSheets() const { return renderer_.sheets_; }
  SDL_GPUTexture* idleEmissionAtlas() const { return renderer_.idleEmissionAtlas_.get(); }
  SDL_GPUTexture* idleEmissionRects() const { return renderer_.idleEmissionRects_.get(); }
  SDL_GPUTexture* spriteFxStore() const { return renderer_.spriteFxStore_.get(); }
  SDL_GPUTexture* rowDataStore() const { return renderer_.rowDataStore_.get(); }
  std::int32_t rowDataCapacity() const { return renderer_.rowDataCapacity_; }
  std::size_t rowDataRows() const { return renderer_.rowData_.size(); }

  // ---- Seams ----
  // No frame content makes recording fail on its own, so a test installs
  // `fault` to fail frames on purpose. It runs in every compiled frame once
  // all of the frame's uploads are recorded, before its passes are; what it
  // throws fails the frame as a failing SDL call there would. An empty
  // function, the default, removes it.
  void setRecordingFault(std::function<void()> fault) const {
    renderer_.recordingFaultForTesting_ = std::move(fault);
  }

  // Makes SDL calls of the renderer fail as SDL would: `fault` is given the
  // message each call would raise on failure ("SDL_BeginGPURenderPass
  // (viewport) failed", "SDL_CreateGPUTexture (post0) failed", ...) and fails
  // it by answering true. A command buffer then comes back null, a pass is
  // not begun, a texture not made, and a submission, though SDL takes the
  // buffer, reports failure. An empty function, the default, removes it.
  void setGpuCallFault(std::function<bool(std::string_view failure)> fault) const {
    renderer_.gpuCallFaultForTesting_ = std::move(fault);
  }

  // No device here refuses a pipeline, let alone while frames go on, so a
  // test puts `build` in the place of the pipelines' compilation, run on
  // `threads` threads of its own, once every pipeline is made. Task k stands
  // for the pipeline compiled k-th (pipelineTask and blitPipelineTask say
  // which); one that throws is that pipeline failing as when the device
  // refuses it. The pipelines made before stay in use.
  void replacePipelineBuilds(std::function<void(std::size_t task)> build,
                             std::size_t threads) const {
    renderer_.pipelineBuilds_->waitAll();
    const std::size_t count = Renderer::kPipelineCount + (renderer_.window_ != nullptr ? 1 : 0);
    renderer_.pipelineBuilds_ = std::make_unique<ParallelTasks>(count, std::move(build), threads);
  }
  std::size_t pipelineTask(std::size_t id) const { return renderer_.pipelineTask_.at(id); }
  std::size_t blitPipelineTask() const { return renderer_.pipelineTask_[Renderer::kBlitIndex]; }

  // While on, every render or copy pass a compiled frame records is listed
  // as "target: pipeline pipeline ..." (a pass that only clears lists none)
  // or "copy source > target", the targets by the slot that holds them when
  // the pass is recorded ("viewport", "post0", "post1", "layerScratch", else
  // "other"). Each compiled frame starts a new list.
  void setPassTrace(bool on) const { renderer_.setPassTraceForTesting(on); }
  const std::vector<std::string>& passTrace() const { return renderer_.passTraceForTesting(); }

  // Nothing in the system bakes curve masks, so a test adds one to reach the
  // masked-curve region passes. `distances` holds width x height signed
  // distances in pixels (negative inside), row by row, covering the
  // region-space rectangle at `origin` of `size`. Returns the mask's 1-based
  // handle for RegionShape::maskHandle.
  std::uint32_t addCurveMask(const std::vector<float>& distances, std::int32_t width,
                             std::int32_t height, Vec2 origin, Vec2 size) const {
    return renderer_.addCurveMaskForTesting(distances, width, height, origin, size);
  }

 private:
  Renderer& renderer_;
};

}  // namespace travune
