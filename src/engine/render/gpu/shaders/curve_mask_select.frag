#version 450
// The source with the effected image mixed in inside a region whose signed
// distance is read from a baked mask.
#include "blend_modes.glsl"
#include "region_space.glsl"

layout(location = 0) in vec2 vUv;
layout(location = 0) out vec4 outColour;

layout(set = 2, binding = 0) uniform sampler2D EffTexture;
layout(set = 2, binding = 1) uniform sampler2D SrcTexture;
layout(set = 2, binding = 2) uniform sampler2D MaskTexture;
layout(set = 3, binding = 0, std140) uniform CurveMaskUniforms {
  vec4 uInvRow0;  // w: 1 when inverted
  vec4 uInvRow1;  // w: outline width
  vec4 uInvRow2;  // w: mix amount
  vec4 uMisc;     // 1/W, 1/H, grow, blend mode
  vec4 uBake;     // mask origin x, y; 1/width, 1/height it covers
  vec4 uSnap;     // snap
};

void main() {
  vec4 effected = texture(EffTexture, vUv);
  vec4 source = texture(SrcTexture, vUv);
  vec2 q = regionPoint(vUv, uMisc.xy, uSnap.x, uInvRow0, uInvRow1, uInvRow2);
  float d = texture(MaskTexture, (q - uBake.xy) * uBake.zw).r;
  d = shapeDistance(d, uMisc.z, uInvRow1.w);
  bool inside = (d <= 0.0) != (uInvRow0.w > 0.5);
  outColour = selectOutput(effected, source, inside, uint(uMisc.w + 0.5), uInvRow2.w);
}
