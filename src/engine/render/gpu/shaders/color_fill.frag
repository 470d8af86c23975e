#version 450
// An opaque colour everywhere the pass draws.
layout(location = 0) in vec2 vUv;
layout(location = 0) out vec4 outColour;

layout(set = 3, binding = 0, std140) uniform ColorFillUniforms {
  vec3 uFill;
  float uPad;
};

void main() {
  outColour = vec4(uFill, 1.0);
}
