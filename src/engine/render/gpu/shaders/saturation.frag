#version 450
// Moves the colour towards its grey value.
#include "effect_common.glsl"

layout(location = 0) in vec2 vUv;
layout(location = 0) out vec4 outColour;

layout(set = 2, binding = 0) uniform sampler2D SourceTexture;
layout(set = 3, binding = 0, std140) uniform SaturationUniforms {
  float uSaturation;  // colour kept, 0..1
};

void main() {
  vec4 c = texture(SourceTexture, vUv);
  outColour = vec4(c.rgb - (c.rgb - vec3(luma(c.rgb))) * (1.0 - uSaturation), c.a);
}
