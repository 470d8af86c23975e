#version 450
#extension GL_EXT_samplerless_texture_functions : require
// A sprite's halo: the light of its field added to the picture around it.
layout(location = 0) in vec2 vUv;
layout(location = 1) flat in vec2 vHalo;  // rect table row, glow
layout(location = 0) out vec4 outColour;

layout(set = 2, binding = 0) uniform sampler2D SourceTexture;  // the picture before the halo
layout(set = 2, binding = 1) uniform sampler2DArray uEmissionAtlas;
layout(set = 2, binding = 2) uniform texture2D uEmissionRects;
layout(set = 3, binding = 0, std140) uniform HaloCompositeUniforms {
  float uComposeScale;
  float uEvalSnap;
  float uPad0;
  float uPad1;
};

#include "emission_lookup.glsl"

void main() {
  vec4 s = texelFetch(SourceTexture, ivec2(gl_FragCoord.xy), 0);
  vec2 at = lightPosition(gl_FragCoord.xy, uComposeScale, uEvalSnap);
  vec4 e = emissionLookup(at, int(vHalo.x + 0.5));
  float alpha = vHalo.y > 0.5 ? s.a + e.a : s.a + e.a * (1.0 - s.a);
  outColour = vec4(s.rgb + e.rgb, clamp(alpha, 0.0, 1.0));
}
