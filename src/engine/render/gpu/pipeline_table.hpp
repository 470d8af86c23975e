/*
 * Describes every graphics pipeline the renderer creates as a row of constant data: its shader
 * files, the resource counts its fragment shader is built with, and its blend state. PipelineId
 * names each row by its position, so the enum and kPipelines must list the pipelines in the same
 * order. The static_assert at the end catches a length mismatch between the two. Most plain effect
 * pipelines use replace and sit directly before a Blend twin that shares their shaders but uses
 * premultipliedOver, and blendTwin relies on that adjacency.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace travune {

// How a pipeline's output is combined with its colour target.
enum class PipelineBlend { alphaOver, additive, premultipliedOver, replace };

// One graphics pipeline: its shaders, the resource counts its fragment
// shader is created with (samplers / storage textures / uniform buffers /
// storage buffers) and how it blends into its target.
struct PipelineRecipe {
  // Readable label for the pipeline.
  const char* name;
  // File name of the vertex shader; most rows use kFullscreenVertex.
  const char* vertex;
  // Vertex buffers the pipeline reads: 0 for every kFullscreenVertex row, and 1 for the sprite,
  // emissionExtractRect and haloComposite rows.
  std::uint32_t vertexBuffers;
  const char* fragment;
  // Sampler count. A region select row takes one more than the matching stencil row, and each
  // curve-mask row takes one more again; this matches the textures the region passes bind.
  std::uint32_t samplers;
  // Storage textures; only tile, raster, the three sprite rows, haloComposite and the
  // colorFillGather pair have any.
  std::uint32_t storageTextures;
  // Uniform buffers: one for most rows, none for the emissionCopy pair and two for the
  // colorFillGather pair.
  std::uint32_t uniformBuffers;
  // Storage buffers; only the colorFillGather pair uses one.
  std::uint32_t storageBuffers;
  PipelineBlend blend;
};

// Shader file names shared by many rows of the table below.
inline constexpr const char* kFullscreenVertex = "fullscreen.vert";
inline constexpr const char* kSpriteVertex = "sprite.vert";

// Every pipeline but `blit`, by its index in the renderer's table. A name
// ending in Blend is the premultiplied-over twin of the one before it.
enum PipelineId : std::size_t {
  // The first five pipelines, tile through sprite emission, have no Blend twin.
  kTile,
  kRaster,
  kSprite,
  kSpriteBelowCustom,
  kSpriteEmission,
  // From here on, most plain pipelines are followed by their Blend twin, which has the same
  // fragment shader and counts but premultipliedOver in place of replace.
  kDisplace,
  kDisplaceBlend,
  kRipple,
  kRippleBlend,
  kSwirl,
  kSwirlBlend,
  kColorFill,
  kColorFillBlend,
  kGleam,
  kGleamBlend,
  kSaturation,
  kSaturationBlend,
  kEmissionExtract,
  kEmissionExtractRect,
  kEmissionBlur,
  kEmissionComposite,
  kHaloComposite,
  kEmissionCompositeBlend,
  kEmissionCopy,
  kEmissionCopyBlend,
  kRegionSelect,
  kRegionSelectBlend,
  kColorFillGather,
  kColorFillGatherBlend,
  kRegionSelectCurve,
  kRegionSelectCurveBlend,
  kRegionStencil,
  kRegionStencilBlend,
  kRegionStencilCurve,
  kRegionStencilCurveBlend,
  kRegionSelectCurveMask,
  kRegionSelectCurveMaskBlend,
  kRegionStencilCurveMask,
  kRegionStencilCurveMaskBlend,
  // The lone blend pipeline is not a twin of anything and uses replace.
  kBlend,
  // Count sentinel, not a pipeline; it gives the table's length.
  kPipelineTableSize
};

// The Blend twin of a pipeline that has one.
constexpr PipelineId blendTwin(PipelineId plain) {
  // Valid only when the next id is the twin, as with kRegionSelect and kRegionSelectBlend; for ids
  // without a twin, such as kTile or kBlend, the result means nothing.
  return static_cast<PipelineId>(plain + 1);
}

// In creation order, indexed by PipelineId.
inline constexpr PipelineRecipe kPipelines[] = {
    {"tile", kFullscreenVertex, 0, "tile.frag", 0, 4, 1, 0, PipelineBlend::alphaOver},
    {"raster", kFullscreenVertex, 0, "raster.frag", 0, 1, 1, 0, PipelineBlend::alphaOver},
    {"sprite", kSpriteVertex, 1, "sprite.frag", 1, 5, 1, 0, PipelineBlend::alphaOver},
    {"sprite below-custom", kSpriteVertex, 1, "sprite_below.frag", 2, 5, 1, 0,
     PipelineBlend::alphaOver},
    {"sprite emission", kSpriteVertex, 1, "sprite_emission.frag", 0, 4, 1, 0,
     PipelineBlend::additive},
    {"displace", kFullscreenVertex, 0, "displace.frag", 1, 0, 1, 0, PipelineBlend::replace},
    {"displaceBlend", kFullscreenVertex, 0, "displace.frag", 1, 0, 1, 0,
     PipelineBlend::premultipliedOver},
    {"ripple", kFullscreenVertex, 0, "ripple.frag", 1, 0, 1, 0, PipelineBlend::replace},
    {"rippleBlend", kFullscreenVertex, 0, "ripple.frag", 1, 0, 1, 0,
     PipelineBlend::premultipliedOver},
    {"swirl", kFullscreenVertex, 0, "swirl.frag", 1, 0, 1, 0, PipelineBlend::replace},
    {"swirlBlend", kFullscreenVertex, 0, "swirl.frag", 1, 0, 1, 0,
     PipelineBlend::premultipliedOver},
    {"colorFill", kFullscreenVertex, 0, "color_fill.frag", 0, 0, 1, 0, PipelineBlend::replace},
    // Declares a sampler the shader never reads; its passes bind one all the same.
    {"colorFillBlend", kFullscreenVertex, 0, "color_fill.frag", 1, 0, 1, 0,
     PipelineBlend::premultipliedOver},
    {"gleam", kFullscreenVertex, 0, "gleam.frag", 1, 0, 1, 0, PipelineBlend::replace},
    {"gleamBlend", kFullscreenVertex, 0, "gleam.frag", 1, 0, 1, 0,
     PipelineBlend::premultipliedOver},
    {"saturation", kFullscreenVertex, 0, "saturation.frag", 1, 0, 1, 0, PipelineBlend::replace},
    {"saturationBlend", kFullscreenVertex, 0, "saturation.frag", 1, 0, 1, 0,
     PipelineBlend::premultipliedOver},
    {"emissionExtract", kFullscreenVertex, 0, "emission_extract.frag", 1, 0, 1, 0,
     PipelineBlend::replace},
    {"emissionExtractRect", "emission_extract_rect.vert", 1, "emission_extract_rect.frag", 1, 0, 1,
     0, PipelineBlend::replace},
    {"emissionBlur", kFullscreenVertex, 0, "emission_blur.frag", 1, 0, 1, 0,
     PipelineBlend::replace},
    {"emissionComposite", kFullscreenVertex, 0, "emission_composite.frag", 2, 0, 1, 0,
     PipelineBlend::replace},
    {"haloComposite", "halo_composite.vert", 1, "halo_composite.frag", 2, 1, 1, 0,
     PipelineBlend::replace},
    {"emissionCompositeBlend", kFullscreenVertex, 0, "emission_composite.frag", 2, 0, 1, 0,
     PipelineBlend::premultipliedOver},
    {"emissionCopy", kFullscreenVertex, 0, "copy.frag", 1, 0, 0, 0, PipelineBlend::replace},
    {"emissionCopyBlend", kFullscreenVertex, 0, "copy.frag", 1, 0, 0, 0,
     PipelineBlend::premultipliedOver},
    {"regionSelect", kFullscreenVertex, 0, "region_select.frag", 2, 0, 1, 0,
     PipelineBlend::replace},
    {"regionSelectBlend", kFullscreenVertex, 0, "region_select.frag", 2, 0, 1, 0,
     PipelineBlend::premultipliedOver},
    {"colorFillGather", kFullscreenVertex, 0, "color_fill_gather.frag", 1, 1, 2, 1,
     PipelineBlend::replace},
    {"colorFillGatherBlend", kFullscreenVertex, 0, "color_fill_gather.frag", 1, 1, 2, 1,
     PipelineBlend::premultipliedOver},
    {"regionSelectCurve", kFullscreenVertex, 0, "curve_select.frag", 2, 0, 1, 0,
     PipelineBlend::replace},
    {"regionSelectCurveBlend", kFullscreenVertex, 0, "curve_select.frag", 2, 0, 1, 0,
     PipelineBlend::premultipliedOver},
    {"regionStencil", kFullscreenVertex, 0, "region_stencil.frag", 1, 0, 1, 0,
     PipelineBlend::replace},
    {"regionStencilBlend", kFullscreenVertex, 0, "region_stencil.frag", 1, 0, 1, 0,
     PipelineBlend::premultipliedOver},
    {"regionStencilCurve", kFullscreenVertex, 0, "curve_stencil.frag", 1, 0, 1, 0,
     PipelineBlend::replace},
    {"regionStencilCurveBlend", kFullscreenVertex, 0, "curve_stencil.frag", 1, 0, 1, 0,
     PipelineBlend::premultipliedOver},
    {"regionSelectCurveMask", kFullscreenVertex, 0, "curve_mask_select.frag", 3, 0, 1, 0,
     PipelineBlend::replace},
    {"regionSelectCurveMaskBlend", kFullscreenVertex, 0, "curve_mask_select.frag", 3, 0, 1, 0,
     PipelineBlend::premultipliedOver},
    {"regionStencilCurveMask", kFullscreenVertex, 0, "curve_mask_stencil.frag", 2, 0, 1, 0,
     PipelineBlend::replace},
    {"regionStencilCurveMaskBlend", kFullscreenVertex, 0, "curve_mask_stencil.frag", 2, 0, 1, 0,
     PipelineBlend::premultipliedOver},
    {"blend", kFullscreenVertex, 0, "blend.frag", 2, 0, 1, 0, PipelineBlend::replace},
};
// Fails the build when the table and PipelineId differ in length, but it cannot catch two rows
// listed in swapped order.
static_assert(std::size(kPipelines) == kPipelineTableSize);

}  // namespace travune
