#version 450
// Blurred light added onto the picture.
layout(location = 0) in vec2 vUv;
layout(location = 0) out vec4 outColour;

layout(set = 2, binding = 0) uniform sampler2D SourceTexture;
layout(set = 2, binding = 1) uniform sampler2D EmissionTexture;
layout(set = 3, binding = 0, std140) uniform EmissionCompositeUniforms {
  float uGlow;
};

void main() {
  vec4 s = texture(SourceTexture, vUv);
  vec4 e = texture(EmissionTexture, vUv);
  float alpha = uGlow > 0.5 ? s.a + e.a : s.a + e.a * (1.0 - s.a);
  outColour = vec4(s.rgb + e.rgb, clamp(alpha, 0.0, 1.0));
}
