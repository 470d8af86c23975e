#version 450
#extension GL_EXT_samplerless_texture_functions : require
#include "palette_art.glsl"
#include "sprite_inputs.glsl"

// Placeholder with the pass's full resource interface; it draws nothing
// until the effect passes that record it arrive.
layout(location = 0) out vec4 outColour;

layout(set = 2, binding = 0) uniform sampler2D SourceTexture;
layout(set = 2, binding = 1) uniform sampler2DArray uEmissionAtlas;
layout(set = 2, binding = 2) uniform utexture2D uAtlas;
layout(set = 2, binding = 3) uniform texture2D uPaletteStore;
layout(set = 2, binding = 4) uniform utexture2D uAtlasRegions;
layout(set = 2, binding = 5) uniform texture2D uFxStore;
layout(set = 2, binding = 6) uniform texture2D uEmissionRects;

void main() {
  outColour = vec4(0.0);
}
