#version 450
#extension GL_EXT_samplerless_texture_functions : require
#include "palette_art.glsl"
#include "sprite_inputs.glsl"

// Placeholder with the pass's full resource interface; it draws nothing
// until the effect passes that record it arrive.
layout(location = 0) out vec4 outColour;

layout(set = 2, binding = 0) uniform utexture2D uAtlas;
layout(set = 2, binding = 1) uniform texture2D uPaletteStore;
layout(set = 2, binding = 2) uniform utexture2D uAtlasRegions;
layout(set = 2, binding = 3) uniform texture2D uFxStore;

void main() {
  outColour = vec4(0.0);
}
