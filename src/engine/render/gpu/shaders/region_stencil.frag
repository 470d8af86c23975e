#version 450
// The source masked by a polygon region, or by its complement.
#include "blend_modes.glsl"
#include "region_space.glsl"

layout(location = 0) in vec2 vUv;
layout(location = 0) out vec4 outColour;

layout(set = 2, binding = 0) uniform sampler2D SrcTexture;
layout(set = 3, binding = 0, std140) uniform StencilUniforms {
  vec4 uPoints[32];
  vec4 uInvRow0;  // w: 1 when inverted
  vec4 uInvRow1;  // w: outline width
  vec4 uInvRow2;
  vec4 uMisc;     // 1/W, 1/H, vertex count, grow
  vec4 uStencil;  // stencil mode, feather width, snap
};

#include "polygon_distance.glsl"

void main() {
  vec4 source = texture(SrcTexture, vUv);
  int n = int(uMisc.z + 0.5);
  float coverage = 1.0;
  if (n > 0) {
    vec2 q = regionPoint(vUv, uMisc.xy, uStencil.z, uInvRow0, uInvRow1, uInvRow2);
    float d = shapeDistance(polygonDistance(q, n), uMisc.w, uInvRow1.w);
    coverage = stencilCoverage(d, uInvRow0.w > 0.5, uStencil.y);
  }
  outColour = stencilOutput(source, coverage, uint(uStencil.x + 0.5));
}
