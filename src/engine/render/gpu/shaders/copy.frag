#version 450
// The source, unchanged.
layout(location = 0) in vec2 vUv;
layout(location = 0) out vec4 outColour;

layout(set = 2, binding = 0) uniform sampler2D SourceTexture;

void main() {
  outColour = texture(SourceTexture, vUv);
}
