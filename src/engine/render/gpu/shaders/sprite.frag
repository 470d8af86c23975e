#version 450
#extension GL_EXT_samplerless_texture_functions : require
#include "palette_art.glsl"
#include "sprite_inputs.glsl"

layout(location = 0) out vec4 outColour;

layout(set = 2, binding = 0) uniform sampler2DArray uEmissionAtlas;
layout(set = 2, binding = 1) uniform utexture2D uAtlas;
layout(set = 2, binding = 2) uniform texture2D uPaletteStore;
layout(set = 2, binding = 3) uniform utexture2D uAtlasRegions;
layout(set = 2, binding = 4) uniform texture2D uFxStore;
layout(set = 2, binding = 5) uniform texture2D uEmissionRects;

// Plain art: the sprite's effect records are not evaluated by this shader yet.
void main() {
  vec2 uv;
  if (!spriteQuadCoordinate(uv) || !insideUnit(uv)) discard;
  vec4 colour;
  if (!spriteArt(uAtlas, uPaletteStore, uAtlasRegions, uv, colour)) discard;
  outColour = vec4(colour.rgb, colour.a * uAlpha * spriteAlpha);
}
