#version 450
// The source with the effected image mixed in inside a region bounded by
// lines and quadratic curves.
#include "blend_modes.glsl"
#include "region_space.glsl"

layout(location = 0) in vec2 vUv;
layout(location = 0) out vec4 outColour;

layout(set = 2, binding = 0) uniform sampler2D EffTexture;
layout(set = 2, binding = 1) uniform sampler2D SrcTexture;
layout(set = 3, binding = 0, std140) uniform CurveRegionUniforms {
  vec4 uSegs[64];
  vec4 uInvRow0;  // w: 1 when inverted
  vec4 uInvRow1;  // w: outline width
  vec4 uInvRow2;  // w: mix amount
  vec4 uMisc;     // 1/W, 1/H, segment count, grow
  vec4 uBlend;    // blend mode, snap
};

#include "curve_distance.glsl"

void main() {
  vec4 effected = texture(EffTexture, vUv);
  vec4 source = texture(SrcTexture, vUv);
  int n = int(uMisc.z + 0.5);
  if (n == 0) {
    outColour = effected;
    return;
  }
  vec2 q = regionPoint(vUv, uMisc.xy, uBlend.y, uInvRow0, uInvRow1, uInvRow2);
  float d = shapeDistance(curveDistance(q, n), uMisc.w, uInvRow1.w);
  bool inside = (d <= 0.0) != (uInvRow0.w > 0.5);
  outColour = selectOutput(effected, source, inside, uint(uBlend.x + 0.5), uInvRow2.w);
}
