/*
 * Construction, destruction and GPU object creation for the Renderer. The constructor registers
 * itself as the instance, reads the engine configuration and builds the scale-1 targets, the
 * row-data and sprite-fx stores, a zeroed source texture and two samplers. It then starts
 * createPipelines, which compiles every pipeline on worker threads through ParallelTasks.
 * pipeline() and blitPipeline() wait only for the task that builds the requested pipeline. Shaders
 * are built from SPIR-V only, and texture creation goes through a seam that tests can make fail.
 */
#include "engine/render/gpu/renderer.hpp"

#include <algorithm>
#include <array>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/engine_config.hpp"
#include "engine/render/gpu/effect_resources.hpp"
#include "engine/render/gpu/pipeline_table.hpp"
#include "engine/render/gpu/shader_code.hpp"
#include "engine/sdl_error.hpp"

namespace travune {
namespace {

// Set by Registration's constructor and cleared by its destructor; instance() reads it.
Renderer* registeredRenderer = nullptr;

// The add operation is shared by every mode. alphaOver scales the source colour by its alpha,
// while premultipliedOver takes colour that already carries it. replace turns blending off, and
// its factors are then unused.
SDL_GPUColorTargetBlendState blendState(PipelineBlend blend) {
  SDL_GPUColorTargetBlendState state{};
  state.color_blend_op = SDL_GPU_BLENDOP_ADD;
  state.alpha_blend_op = SDL_GPU_BLENDOP_ADD;
  switch (blend) {
    case PipelineBlend::alphaOver:
      state.enable_blend = true;
      state.src_color_blendfactor = SDL_GPU_BLENDFACTOR_SRC_ALPHA;
      state.dst_color_blendfactor = SDL_GPU_BLENDFACTOR_ONE_MINUS_SRC_ALPHA;
      state.src_alpha_blendfactor = SDL_GPU_BLENDFACTOR_ONE;
      state.dst_alpha_blendfactor = SDL_GPU_BLENDFACTOR_ONE_MINUS_SRC_ALPHA;
      break;
    case PipelineBlend::additive:
      state.enable_blend = true;
      state.src_color_blendfactor = SDL_GPU_BLENDFACTOR_ONE;
      state.dst_color_blendfactor = SDL_GPU_BLENDFACTOR_ONE;
      state.src_alpha_blendfactor = SDL_GPU_BLENDFACTOR_ONE;
      state.dst_alpha_blendfactor = SDL_GPU_BLENDFACTOR_ONE;
      break;
    case PipelineBlend::premultipliedOver:
      state.enable_blend = true;
      state.src_color_blendfactor = SDL_GPU_BLENDFACTOR_ONE;
      state.dst_color_blendfactor = SDL_GPU_BLENDFACTOR_ONE_MINUS_SRC_ALPHA;
      state.src_alpha_blendfactor = SDL_GPU_BLENDFACTOR_ONE;
      state.dst_alpha_blendfactor = SDL_GPU_BLENDFACTOR_ONE_MINUS_SRC_ALPHA;
      break;
    case PipelineBlend::replace:
      state.enable_blend = false;
      state.src_color_blendfactor = SDL_GPU_BLENDFACTOR_ONE;
      state.dst_color_blendfactor = SDL_GPU_BLENDFACTOR_ZERO;
      state.src_alpha_blendfactor = SDL_GPU_BLENDFACTOR_ONE;
      state.dst_alpha_blendfactor = SDL_GPU_BLENDFACTOR_ZERO;
      break;
  }
  return state;
}

// A pipeline as every one of the renderer's is made; null when the device
// refuses it.
GpuPipeline tryMakePipeline(SDL_GPUDevice* device, SDL_GPUShader* vertex, SDL_GPUShader* fragment,
                            SDL_GPUTextureFormat format, PipelineBlend blend) {
  SDL_GPUColorTargetDescription target{};
  target.format = format;
  target.blend_state = blendState(blend);
  SDL_GPUGraphicsPipelineCreateInfo info{};
  info.vertex_shader = vertex;
  info.fragment_shader = fragment;
  info.primitive_type = SDL_GPU_PRIMITIVETYPE_TRIANGLELIST;
  info.rasterizer_state.fill_mode = SDL_GPU_FILLMODE_FILL;
  // No culling, so triangles are drawn whichever way they wind; there is one colour target and no
  // depth or stencil.
  info.rasterizer_state.cull_mode = SDL_GPU_CULLMODE_NONE;
  info.rasterizer_state.front_face = SDL_GPU_FRONTFACE_COUNTER_CLOCKWISE;
  info.multisample_state.sample_count = SDL_GPU_SAMPLECOUNT_1;
  info.target_info.color_target_descriptions = &target;
  info.target_info.num_color_targets = 1;
  info.target_info.has_depth_stencil_target = false;
  return GpuPipeline(device, SDL_CreateGPUGraphicsPipeline(device, &info));
}

// The throwing variant: a refused pipeline raises, for example, "SDL_CreateGPUGraphicsPipeline
// (blit) failed".
GpuPipeline makePipeline(SDL_GPUDevice* device, SDL_GPUShader* vertex, SDL_GPUShader* fragment,
                         SDL_GPUTextureFormat format, PipelineBlend blend, std::string_view name) {
  GpuPipeline pipeline = tryMakePipeline(device, vertex, fragment, format, blend);
  if (!pipeline) {
    throwSdlError("SDL_CreateGPUGraphicsPipeline (" + std::string(name) + ") failed");
  }
  return pipeline;
}

// Matches the format resizeTargets gives the four targets, so pipelines drawing into them agree
// with them.
constexpr SDL_GPUTextureFormat kTargetFormat = SDL_GPU_TEXTUREFORMAT_R16G16B16A16_FLOAT;

}  // namespace

Renderer::Registration::Registration(Renderer* renderer) {
  registeredRenderer = renderer;
}

Renderer::Registration::~Registration() {
  registeredRenderer = nullptr;
}

// Throws rather than return a dangling reference when no renderer is registered.
Renderer& Renderer::instance() {
  if (registeredRenderer == nullptr) {
    throw std::logic_error("Renderer::instance() called before a Renderer was constructed");
  }
  return *registeredRenderer;
}

Renderer::Renderer(SDL_GPUDevice* device, SDL_Window* window, IntSize logicalSize)
    : device_(device), window_(window), registration_(this), logical_(logicalSize) {
  // registration_ is already built here, so a throw anywhere below still clears the registered
  // pointer when members are destroyed.
  effects_ = std::make_unique<EffectResources>();
  const EngineGlobals& config = engineGlobals();
  presentFilter_ = config.finalFilter;
  smoothMotion_ = config.interpolate;
  smoothTransforms_ = config.rendererVariant;

  // The driver is recognised only by its name being exactly "metal".
  if (const char* driver = SDL_GetGPUDeviceDriver(device_);
      driver != nullptr && std::string_view(driver) == "metal") {
    metalDriver_ = true;
  }
  // scale_ starts at 1, but viewport_ is empty, so this call is not skipped and builds the
  // targets.
  resizeTargets(1);

  // Starts at 1 x 1 with a recorded capacity of 1.
  SDL_GPUTextureCreateInfo rowData{};
  rowData.type = SDL_GPU_TEXTURETYPE_2D;
  rowData.format = SDL_GPU_TEXTUREFORMAT_R32G32B32A32_FLOAT;
  rowData.usage = SDL_GPU_TEXTUREUSAGE_GRAPHICS_STORAGE_READ;
  rowData.width = 1;
  rowData.height = 1;
  rowData.layer_count_or_depth = 1;
  rowData.num_levels = 1;
  rowDataStore_ = createTexture(rowData, "SDL_CreateGPUTexture (row-data store) failed");
  rowDataCapacity_ = 1;

  // Sprite passes bind the sprite-fx store even in frames without sprite
  // effects, so a minimal zeroed one exists from the start.
  SDL_GPUTextureCreateInfo fx = rowData;
  // One row is 10 RGBA32F texels; the zero row's 40 floats are 10 texels of 16 bytes, 160 bytes in
  // all.
  fx.width = 10;
  spriteFxStore_ = createTexture(fx, "SDL_CreateGPUTexture (sprite-fx store) failed");
  spriteFxRowCapacity_ = 1;
  const std::array<float, 40> zeroRow{};
  submitCopy(spriteFxStore_.get(), {0, 0, 10, 1}, zeroRow.data(), 16, "sprite-fx store");

  SDL_GPUTextureCreateInfo zero{};
  zero.type = SDL_GPU_TEXTURETYPE_2D;
  zero.format = kTargetFormat;
  zero.usage = SDL_GPU_TEXTUREUSAGE_SAMPLER | SDL_GPU_TEXTUREUSAGE_COLOR_TARGET;
  zero.width = 1;
  zero.height = 1;
  zero.layer_count_or_depth = 1;
  zero.num_levels = 1;
  batchZeroSource_ = createTexture(zero, "SDL_CreateGPUTexture (batch zero source) failed");
  // Sampled where a pass has no source of its own, so it must read as zero:
  // a renderer that cannot clear it is not made.
  clearTexture(batchZeroSource_.get(), SDL_FColor{0.0f, 0.0f, 0.0f, 0.0f}, 0, "batch zero source");

  // A max_lod of 0 means only level 0 is ever sampled; the bilinear sampler reuses these settings
  // with only the filters changed.
  SDL_GPUSamplerCreateInfo sampler{};
  sampler.min_filter = SDL_GPU_FILTER_NEAREST;
  sampler.mag_filter = SDL_GPU_FILTER_NEAREST;
  sampler.mipmap_mode = SDL_GPU_SAMPLERMIPMAPMODE_NEAREST;
  sampler.address_mode_u = SDL_GPU_SAMPLERADDRESSMODE_CLAMP_TO_EDGE;
  sampler.address_mode_v = SDL_GPU_SAMPLERADDRESSMODE_CLAMP_TO_EDGE;
  sampler.address_mode_w = SDL_GPU_SAMPLERADDRESSMODE_CLAMP_TO_EDGE;
  sampler.mip_lod_bias = 0.0f;
  sampler.min_lod = 0.0f;
  sampler.max_lod = 0.0f;
  nearestSampler_ = GpuSampler(device_, SDL_CreateGPUSampler(device_, &sampler));
  if (!nearestSampler_) throwSdlError("SDL_CreateGPUSampler failed");
  sampler.min_filter = SDL_GPU_FILTER_LINEAR;
  sampler.mag_filter = SDL_GPU_FILTER_LINEAR;
  bilinearSampler_ = GpuSampler(device_, SDL_CreateGPUSampler(device_, &sampler));
  if (!bilinearSampler_) throwSdlError("SDL_CreateGPUSampler (bilinear) failed");

  // Last, so that the worker threads start only once everything else the build reads exists.
  createPipelines();
}

Renderer::~Renderer() {
  // No pipeline is being made while the device's objects go.
  pipelineBuilds_.reset();
  // The rest is released explicitly in this order, the four targets last, before the members' own
  // destruction, which withdraws the registration.
  spriteCache_.clear();
  spriteRunPool_.clear();
  spriteFxStore_.reset();
  rasterCache_.clear();
  tilemapCache_.clear();
  atlasStore_.reset();
  atlasRegionStore_.reset();
  sheets_.clear();
  pendingSheetUploads_.clear();
  pendingRegionUploads_.clear();
  effects_->curveMasks.clear();
  effects_->custom = {};
  effects_->regionRecordPool.clear();
  batchZeroSource_.reset();
  rowDataStore_.reset();
  paletteStore_.reset();
  for (GpuPipeline& pipeline : pipelines_) pipeline.reset();
  blit_.reset();
  bilinearSampler_.reset();
  nearestSampler_.reset();
  effects_->releaseEmissionScratch();
  effects_->emission.release();
  idleEmissionAtlas_.reset();
  idleEmissionRects_.reset();
  layerScratch_.reset();
  post1_.reset();
  post0_.reset();
  viewport_.reset();
  // The registration is withdrawn when its member goes, after everything else.
}

// Waits for every task first, so the count covers every pipeline that could be made; blit is
// counted only when it exists.
std::size_t Renderer::pipelineCount() const {
  pipelineBuilds_->waitAll();
  std::size_t count = blit_ ? 1 : 0;
  for (const GpuPipeline& pipeline : pipelines_) count += pipeline ? 1 : 0;
  return count;
}

// Every shader is built the same way: SPIR-V code looked up by spirvCode, entry point "main", with
// the given resource counts.
GpuShader Renderer::createShader(std::string_view source, SDL_GPUShaderStage stage,
                                 std::uint32_t samplers, std::uint32_t storageTextures,
                                 std::uint32_t uniformBuffers, std::uint32_t storageBuffers) {
  // Only SPIR-V code is built; DXIL and metallib slots stay empty.
  if ((SDL_GetGPUShaderFormats(device_) & SDL_GPU_SHADERFORMAT_SPIRV) == 0) {
    throwSdlError("no compatible shader format for this GPU device");
  }
  const std::span<const std::uint8_t> code = spirvCode(source);
  SDL_GPUShaderCreateInfo info{};
  info.code_size = code.size();
  info.code = code.data();
  info.entrypoint = "main";
  info.format = SDL_GPU_SHADERFORMAT_SPIRV;
  info.stage = stage;
  info.num_samplers = samplers;
  info.num_storage_textures = storageTextures;
  info.num_storage_buffers = storageBuffers;
  info.num_uniform_buffers = uniformBuffers;
  GpuShader shader(device_, SDL_CreateGPUShader(device_, &info));
  if (!shader) throwSdlError("SDL_CreateGPUShader failed");
  return shader;
}

GpuShader Renderer::createFragmentShader(std::string_view source, std::uint32_t samplers,
                                         std::uint32_t storageTextures,
                                         std::uint32_t uniformBuffers,
                                         std::uint32_t storageBuffers) {
  return createShader(source, SDL_GPU_SHADERSTAGE_FRAGMENT, samplers, storageTextures,
                      uniformBuffers, storageBuffers);
}

// Vertex shaders are given only storage buffers: no samplers, storage textures or uniform buffers.
GpuShader Renderer::createVertexShader(std::string_view source, std::uint32_t storageBuffers) {
  return createShader(source, SDL_GPU_SHADERSTAGE_VERTEX, 0, 0, 0, storageBuffers);
}

// Fixed counts rather than a recipe's: the sprite vertex shader with one storage buffer, and a
// fragment shader with 2 samplers, 5 storage textures and 1 uniform buffer, alpha-blended into the
// target format.
GpuPipeline Renderer::createBelowCustomPipeline(std::string_view fragmentSource) {
  const GpuShader vertex = createVertexShader(kSpriteVertex, 1);
  const GpuShader fragment = createFragmentShader(fragmentSource, 2, 5, 1, 0);
  return makePipeline(device_, vertex.get(), fragment.get(), kTargetFormat,
                      PipelineBlend::alphaOver, "sprite below-custom");
}

namespace {

// What a pipeline's resource layout is made from: the counts of its shaders.
std::array<std::uint32_t, 5> layoutKey(const PipelineRecipe& recipe) {
  // Recipes whose five counts are equal share one layout; the first count is passed as the vertex
  // shader's storage buffers.
  return {recipe.vertexBuffers, recipe.samplers, recipe.storageTextures, recipe.uniformBuffers,
          recipe.storageBuffers};
}

// `blit`, after the table's pipelines; made only with a window.
constexpr PipelineRecipe kBlitRecipe{"blit", kFullscreenVertex,     0, "copy.frag", 1, 0, 0,
                                     0,      PipelineBlend::replace};

}  // namespace

void Renderer::createPipelines() {
  // Index std::size(kPipelines) is the blit recipe, which exists only when there is a window.
  const std::size_t count = std::size(kPipelines) + (window_ != nullptr ? 1 : 0);
  const SDL_GPUTextureFormat swapchainFormat =
      window_ != nullptr ? SDL_GetGPUSwapchainTextureFormat(device_, window_)
                         : SDL_GPU_TEXTUREFORMAT_INVALID;
  const auto recipeOf = [](std::size_t i) -> const PipelineRecipe& {
    return i < std::size(kPipelines) ? kPipelines[i] : kBlitRecipe;
  };

  // Compiling the pipelines is most of the renderer's start-up time, and the
  // device makes them on any thread. But SDL's Vulkan backend keeps the
  // resource layouts it builds from the shaders' counts in caches that it
  // checks and fills in two steps: two threads that both miss a layout make
  // it twice, and the second insertion destroys the first one's, which that
  // pipeline goes on using. So one throwaway pipeline of each layout, from
  // shaders that read nothing and compile at once, fills those caches here
  // first; after that the threads only ever find layouts.
  std::vector<std::array<std::uint32_t, 5>> layouts;
  // Linear de-duplication: if three recipes share the counts (0, 1, 0, 1, 0), one warm-up pipeline
  // covers all three.
  for (std::size_t i = 0; i < count; ++i) {
    const std::array<std::uint32_t, 5> key = layoutKey(recipeOf(i));
    if (std::find(layouts.begin(), layouts.end(), key) == layouts.end()) layouts.push_back(key);
  }
  // The warm-up pipeline is a temporary, released once tested. The && stops warming after the
  // first refusal, which already forces a single thread.
  bool layoutsCached = true;
  for (const std::array<std::uint32_t, 5>& key : layouts) {
    const GpuShader vertex = createVertexShader(kFullscreenVertex, key[0]);
    const GpuShader fragment = createFragmentShader("blank.frag", key[1], key[2], key[3], key[4]);
    layoutsCached = layoutsCached && tryMakePipeline(device_, vertex.get(), fragment.get(),
                                                     kTargetFormat, PipelineBlend::replace);
  }

  // Those a game's first frame draws with come first, so that it can be
  // drawn while the others are still being compiled.
  std::vector<std::size_t> order = {kTile, kSprite};
  if (window_ != nullptr) order.push_back(kBlitIndex);
  for (std::size_t i = 0; i < count; ++i) {
    if (std::find(order.begin(), order.end(), i) == order.end()) order.push_back(i);
  }
  // Maps a pipeline index to its task position, so a wait blocks only on that pipeline's task; for
  // example, kSprite is task 1.
  for (std::size_t k = 0; k < order.size(); ++k) pipelineTask_[order[k]] = k;
  // order and recipeOf are captured by value because the tasks run after this function returns and
  // `order` is a local.
  const auto build = [this, order, recipeOf, swapchainFormat](std::size_t k) {
    const std::size_t i = order[k];
    // The below-custom pipeline takes its fragment source from the table but its counts and
    // blending from createBelowCustomPipeline.
    if (i == kSpriteBelowCustom) {
      pipelines_[i] = createBelowCustomPipeline(kPipelines[i].fragment);
      return;
    }
    const PipelineRecipe& recipe = recipeOf(i);
    // The shader objects are released once the pipeline holds what it needs.
    const GpuShader vertex = createVertexShader(recipe.vertex, recipe.vertexBuffers);
    const GpuShader fragment =
        createFragmentShader(recipe.fragment, recipe.samplers, recipe.storageTextures,
                             recipe.uniformBuffers, recipe.storageBuffers);
    // Only blit draws into the swapchain, so only it uses the swapchain's format.
    const bool isBlit = i == kBlitIndex;
    GpuPipeline pipeline =
        makePipeline(device_, vertex.get(), fragment.get(),
                     isBlit ? swapchainFormat : kTargetFormat, recipe.blend, recipe.name);
    (isBlit ? blit_ : pipelines_[i]) = std::move(pipeline);
  };
  // Without the cached layouts, one at a time, as safe as ever.
  pipelineBuilds_ =
      std::make_unique<ParallelTasks>(count, build, layoutsCached ? parallelThreadsFor(count) : 1);
}

// Waits for this pipeline's task alone, which may already be done; pipelines_ is written only by
// that task.
SDL_GPUGraphicsPipeline* Renderer::pipeline(std::size_t id) {
  pipelineBuilds_->wait(pipelineTask_[id]);
  return pipelines_[id].get();
}

// Without a window no blit task exists and pipelineTask_[kBlitIndex] keeps its zero, so this check
// must come before the wait.
SDL_GPUGraphicsPipeline* Renderer::blitPipeline() {
  if (window_ == nullptr) return nullptr;
  pipelineBuilds_->wait(pipelineTask_[kBlitIndex]);
  return blit_.get();
}

// When the fault seam fails this message, no texture is made and the same throw as a real failure
// follows.
GpuTexture Renderer::createTexture(const SDL_GPUTextureCreateInfo& info, std::string_view failure) {
  GpuTexture texture;
  if (!gpuCallFaultForTesting_ || !failsForTesting(failure)) {
    texture = GpuTexture(device_, SDL_CreateGPUTexture(device_, &info));
  }
  if (!texture) throwSdlError(failure);
  return texture;
}

GpuTexture Renderer::createStorageTexture(SDL_GPUTextureFormat format, std::int32_t width,
                                          std::int32_t height, std::string_view failure) {
  SDL_GPUTextureCreateInfo info{};
  info.type = SDL_GPU_TEXTURETYPE_2D;
  info.format = format;
  info.usage = SDL_GPU_TEXTUREUSAGE_GRAPHICS_STORAGE_READ;
  info.width = static_cast<Uint32>(width);
  info.height = static_cast<Uint32>(height);
  info.layer_count_or_depth = 1;
  info.num_levels = 1;
  return createTexture(info, failure);
}

// The clear is the render pass's load op: the pass is begun and ended at once with nothing drawn,
// then submitted on its own command buffer.
void Renderer::clearTexture(SDL_GPUTexture* texture, SDL_FColor colour, std::uint32_t layer,
                            std::string_view object) {
  PendingCommands commands(acquireCommands(object));
  SDL_GPUColorTargetInfo target{};
  target.texture = texture;
  target.layer_or_depth_plane = layer;
  target.clear_color = colour;
  target.load_op = SDL_GPU_LOADOP_CLEAR;
  target.store_op = SDL_GPU_STOREOP_STORE;
  SDL_EndGPURenderPass(beginRenderPass(commands.get(), target, object));
  submitCommands(commands.release(), object);
}

// The byte count is width x height x bytes per texel: the sprite-fx zero row is 10 x 1 x 16 = 160
// bytes.
void Renderer::submitCopy(SDL_GPUTexture* texture, TextureRegion region, const void* bytes,
                          std::uint32_t bytesPerTexel, std::string_view object) {
  const auto size = static_cast<std::uint32_t>(region.width) *
                    static_cast<std::uint32_t>(region.height) * bytesPerTexel;
  const GpuTransferBuffer transfer = stageBytes(device_, bytes, size, object);
  // The staged bytes are copied on a command buffer of their own, submitted before this returns.
  PendingCommands commands(acquireCommands(object));
  SDL_GPUCopyPass* pass = beginCopyPass(commands.get(), object);
  recordTextureUpload(pass, transfer.get(), texture, region);
  SDL_EndGPUCopyPass(pass);
  submitCommands(commands.release(), object);
}

}  // namespace travune
