#version 450
#extension GL_EXT_samplerless_texture_functions : require
#include "layer_transform.glsl"

layout(location = 0) in vec2 vUv;
layout(location = 0) out vec4 outColour;

layout(set = 2, binding = 0) uniform texture2D uRaster;

layout(set = 3, binding = 0, std140) uniform RasterUniforms {
  vec2 uScroll;
  vec2 uLayerSize;
  vec2 uRasterSize;
  float uAlpha;
  float uComposeScale;
  vec2 uFitSize;
  float uSnap;
  float _pad2;
  vec4 uInvRow0;
  vec4 uInvRow1;
  vec4 uInvRow2;
  uvec4 uTransformCtl;
};

void main() {
  vec2 p;
  vec2 logical;
  if (!layerPoint(vUv, uLayerSize, uComposeScale, uSnap, uInvRow0, uInvRow1, uInvRow2,
                  uTransformCtl, p, logical)) {
    discard;
  }
  vec2 s = p + uScroll;
  if (s.x < 0.0 || s.y < 0.0 || s.x >= uFitSize.x || s.y >= uFitSize.y) discard;
  ivec2 texel = ivec2(s * uRasterSize / uFitSize);
  vec4 colour = texelFetch(uRaster, texel, 0);
  outColour = vec4(colour.rgb, colour.a * uAlpha);
}
