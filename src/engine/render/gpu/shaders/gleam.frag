#version 450
// Adds a slanted band of light.
#include "effect_common.glsl"

layout(location = 0) in vec2 vUv;
layout(location = 0) out vec4 outColour;

layout(set = 2, binding = 0) uniform sampler2D SourceTexture;
layout(set = 3, binding = 0, std140) uniform GleamUniforms {
  float uSweep;
  float uWidth;
  float uGain;
  float uSlant;
};

void main() {
  vec4 c = texture(SourceTexture, vUv);
  // A band of no width adds nothing.
  float k = uWidth > 0.0 ? clamp(1.0 - abs(vUv.x + vUv.y * uSlant - uSweep) / uWidth, 0.0, 1.0)
                         : 0.0;
  float g = uGain * k * k;
  outColour = vec4(c.rgb * (1.0 + g) + luma(c.rgb) * g * 0.6, c.a);
}
