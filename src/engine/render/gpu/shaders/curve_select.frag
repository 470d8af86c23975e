#version 450
#extension GL_EXT_samplerless_texture_functions : require
layout(location = 0) in vec2 vUv;
// Placeholder with the pass's full resource interface; it draws nothing
// until the effect passes that record it arrive.
layout(location = 0) out vec4 outColour;

layout(set = 2, binding = 0) uniform sampler2D EffTexture;
layout(set = 2, binding = 1) uniform sampler2D SrcTexture;
layout(set = 3, binding = 0, std140) uniform CurveRegionUniforms {
  vec4 uCurveRegionUniformsData;
};

void main() {
  outColour = vec4(0.0);
}
