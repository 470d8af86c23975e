#version 450
// The light a Bloom (the bright parts in their own colour) or a Glow (the
// coverage in a tint) sends out, before it is blurred.
#include "effect_common.glsl"

layout(location = 0) in vec2 vUv;
layout(location = 0) out vec4 outColour;

layout(set = 2, binding = 0) uniform sampler2D SourceTexture;
layout(set = 3, binding = 0, std140) uniform EmissionExtractUniforms {
  float uGlow;
  float uThreshold;
  float uIntensity;
  float uPad0;
  float uTintR;
  float uTintG;
  float uTintB;
  float uPad1;
};

void main() {
  vec4 s = texture(SourceTexture, vUv);
  float t = uThreshold;
  float range = max(1.0 - t, 1.0 / 255.0);
  if (uGlow < 0.5) {
    outColour = s * clamp((luma(s.rgb) - t) / range, 0.0, 1.0) * uIntensity;
    return;
  }
  float k = 0.0;
  if (s.a > 0.0) k = t <= 0.0 ? s.a : s.a * clamp((luma(s.rgb / s.a) - t) / range, 0.0, 1.0);
  k *= uIntensity;
  outColour = vec4(vec3(uTintR, uTintG, uTintB) * k, k);
}
