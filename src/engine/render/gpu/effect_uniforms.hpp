#pragma once

#include <cstdint>

#include "engine/platform.hpp"
#include "engine/render/effect.hpp"
#include "engine/render/effect_params.hpp"

namespace travune {

// The uniform blocks the effect, emission and blend shaders read, byte for
// byte. W and H below are the logical target size; "snap" is 1 when
// positions snap to whole logical pixels, else 0.

struct DisplaceUniforms {
  float amplitude;
  float frequency;
  float phase;
  std::uint32_t axis;
  float invViewportW;
  float invViewportH;
  std::uint32_t edge;  // 1: samples beyond the edge read the edge
  std::uint32_t blankIsTransparent;
  float snap;
  float pad[3];
};
static_assert(sizeof(DisplaceUniforms) == 48);

struct RippleUniforms {
  float centerX;  // in 0..1 of the target
  float centerY;
  float amplitude;
  float frequency;
  float phase;
  float invViewportW;
  float invViewportH;
  float decay;
  float snap;
  float pad[3];
};
static_assert(sizeof(RippleUniforms) == 48);

struct SwirlUniforms {
  float centerX;  // logical pixels
  float centerY;
  float twist;  // radians, sign flipped
  float radius;
  float invViewportW;
  float invViewportH;
  float snap;
  float pad;
};
static_assert(sizeof(SwirlUniforms) == 32);

struct GleamUniforms {
  float sweep;
  float width;
  float gain;
  float slant;
};
static_assert(sizeof(GleamUniforms) == 16);

struct SaturationUniforms {
  float saturation;
  float pad[3];
};
static_assert(sizeof(SaturationUniforms) == 16);

struct ColorFillUniforms {
  float fill[3];
  float pad;
};
static_assert(sizeof(ColorFillUniforms) == 16);

struct EmissionExtractUniforms {
  float glow;
  float threshold;
  float intensity;
  float pad0;
  float tint[3];
  float pad1;
};
static_assert(sizeof(EmissionExtractUniforms) == 32);

struct EmissionCompositeUniforms {
  float glow;
  float pad[3];
};
static_assert(sizeof(EmissionCompositeUniforms) == 16);

struct EmissionBlurUniforms {
  float stepU;
  float stepV;
  std::int32_t taps;
  float invNorm;
  float inv2Sigma2;
  float snapW;  // > 0: sample positions snap to this many columns
  float snapH;
  float pad;
};
static_assert(sizeof(EmissionBlurUniforms) == 32);

// Uniform slot 0 of every sprite pass.
struct SpriteFragUniforms {
  float tilePx;
  float alpha;  // the layer's, clamped to 0..1
  float paletteStoreW;
  float composeScale;  // output pixels per logical pixel
  float evalSnap;      // above 0: light is looked up at logical pixel centres
  float pad[3];
};
static_assert(sizeof(SpriteFragUniforms) == 32);

struct EmissionExtractRectUniforms {
  float composeScale;
  float pad[3];
};
static_assert(sizeof(EmissionExtractRectUniforms) == 16);

struct HaloCompositeUniforms {
  float composeScale;
  float evalSnap;
  float pad[2];
};
static_assert(sizeof(HaloCompositeUniforms) == 16);

struct BlendUniforms {
  float blend[4];  // the blend mode in x
};
static_assert(sizeof(BlendUniforms) == 16);

// Uniform slot 0 of the gather and custom passes.
struct TravuneEngineEffect {
  std::uint32_t edgeClamp;
  std::uint32_t rowTableY;
  std::uint32_t rowTableRows;
  std::uint32_t snap;
  float viewportW;  // the logical size, not the target's
  float viewportH;
  float pad[2];
};
static_assert(sizeof(TravuneEngineEffect) == 32);

// Uniform slot 1 of the gather pass.
struct TravuneGatherInfo {
  std::uint32_t regionCount;
  std::uint32_t recordStride;  // 16-byte lanes per region record
  std::uint32_t pad[2];
};
static_assert(sizeof(TravuneGatherInfo) == 16);

DisplaceUniforms displaceUniforms(const Effect& effect, IntSize logical,
                                  std::uint8_t blankIsTransparent, float snap);
RippleUniforms rippleUniforms(const Effect& effect, IntSize logical, float snap);
SwirlUniforms swirlUniforms(const Effect& effect, IntSize logical, float snap);
GleamUniforms gleamUniforms(const Effect& effect);
SaturationUniforms saturationUniforms(const Effect& effect);
ColorFillUniforms colorFillUniforms(const Effect& effect);
EmissionExtractUniforms emissionExtractUniforms(const Effect& effect);
EmissionCompositeUniforms emissionCompositeUniforms(const Effect& effect);
// One of the two passes of a separable blur over a target of `size`
// logical pixels: horizontal when `vertical` is false.
EmissionBlurUniforms emissionBlurUniforms(const BlurKernel& kernel, IntSize size, bool vertical,
                                          float snap);

}  // namespace travune
