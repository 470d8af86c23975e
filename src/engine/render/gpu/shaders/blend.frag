#version 450
// A layer (premultiplied) combined with the scene below it by a blend mode.
#include "blend_modes.glsl"

layout(location = 0) in vec2 vUv;
layout(location = 0) out vec4 outColour;

layout(set = 2, binding = 0) uniform sampler2D DstTexture;
layout(set = 2, binding = 1) uniform sampler2D SrcTexture;
layout(set = 3, binding = 0, std140) uniform BlendUniforms {
  vec4 uBlend;  // x: the blend mode
};

void main() {
  vec4 d = texture(DstTexture, vUv);
  vec4 s = texture(SrcTexture, vUv);
  float a = s.a;
  vec3 sc = unpremultiplied(s);
  uint mode = uint(uBlend.x + 0.5);
  if (mode == 0u) {
    outColour = vec4(clamp(d.rgb * (1.0 - a) + sc * a, 0.0, 1.0),
                     clamp(a + d.a * (1.0 - a), 0.0, 1.0));
    return;
  }
  vec3 dc = unpremultiplied(d);
  vec3 f = blendModeColour(mode, dc, sc);
  outColour = vec4(clamp(dc * (1.0 - a) + f * a, 0.0, 1.0) * d.a, d.a);
}
