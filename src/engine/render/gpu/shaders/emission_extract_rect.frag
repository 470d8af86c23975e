#version 450
// The light of a lens field, read from the scene beneath it: its bright
// parts (Bloom) or its coverage (Glow), before the sheet's blur. Intensity
// and tint are the lens's to apply.
#include "effect_common.glsl"

layout(location = 0) in vec2 vUv;
layout(location = 1) flat in vec4 vExtract;  // shift x, y, threshold, glow
layout(location = 0) out vec4 outColour;

layout(set = 2, binding = 0) uniform sampler2D SourceTexture;
layout(set = 3, binding = 0, std140) uniform EmissionExtractRectUniforms {
  float uComposeScale;
  float uPad0;
  float uPad1;
  float uPad2;
};

void main() {
  vec2 size = vec2(textureSize(SourceTexture, 0));
  vec2 at = clamp((gl_FragCoord.xy - vExtract.xy) * uComposeScale / size, 0.0, 1.0);
  vec4 s = texture(SourceTexture, at);
  float t = vExtract.z;
  float range = max(1.0 - t, 1.0 / 255.0);
  if (vExtract.w < 0.5) {
    outColour = s * clamp((luma(s.rgb) - t) / range, 0.0, 1.0);
    return;
  }
  float k = 0.0;
  if (s.a > 0.0) k = t <= 0.0 ? s.a : s.a * clamp((luma(s.rgb / s.a) - t) / range, 0.0, 1.0);
  outColour = vec4(k);
}
