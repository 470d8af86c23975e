#version 450
// The source masked by a region whose signed distance is read from a baked
// mask.
#include "blend_modes.glsl"
#include "region_space.glsl"

layout(location = 0) in vec2 vUv;
layout(location = 0) out vec4 outColour;

layout(set = 2, binding = 0) uniform sampler2D SrcTexture;
layout(set = 2, binding = 1) uniform sampler2D MaskTexture;
layout(set = 3, binding = 0, std140) uniform CurveMaskStencilUniforms {
  vec4 uInvRow0;  // w: 1 when inverted
  vec4 uInvRow1;  // w: outline width
  vec4 uInvRow2;
  vec4 uMisc;     // 1/W, 1/H, grow, stencil mode
  vec4 uBake;     // mask origin x, y; 1/width, 1/height it covers
  vec4 uStencil;  // feather width, snap
};

void main() {
  vec4 source = texture(SrcTexture, vUv);
  vec2 q = regionPoint(vUv, uMisc.xy, uStencil.y, uInvRow0, uInvRow1, uInvRow2);
  float d = texture(MaskTexture, (q - uBake.xy) * uBake.zw).r;
  d = shapeDistance(d, uMisc.z, uInvRow1.w);
  float coverage = stencilCoverage(d, uInvRow0.w > 0.5, uStencil.x);
  outColour = stencilOutput(source, coverage, uint(uMisc.w + 0.5));
}
