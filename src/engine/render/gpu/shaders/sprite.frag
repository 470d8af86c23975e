#version 450
#extension GL_EXT_samplerless_texture_functions : require
// A sprite's art with its effect records applied: displacing records move
// where the art is read, the others change its colour, over the whole
// sprite or inside one of its regions.
#include "blend_modes.glsl"
#include "effect_common.glsl"
#include "palette_art.glsl"
#include "sprite_inputs.glsl"

layout(location = 0) out vec4 outColour;

layout(set = 2, binding = 0) uniform sampler2DArray uEmissionAtlas;
layout(set = 2, binding = 1) uniform utexture2D uAtlas;
layout(set = 2, binding = 2) uniform texture2D uPaletteStore;
layout(set = 2, binding = 3) uniform utexture2D uAtlasRegions;
layout(set = 2, binding = 4) uniform texture2D uFxStore;
layout(set = 2, binding = 5) uniform texture2D uEmissionRects;

#include "emission_lookup.glsl"

vec4 fxLight(vec2 at, int row) {
  return emissionLookup(at, row);
}

#include "sprite_effects.glsl"

void main() {
  vec2 uv0;
  if (!spriteQuadCoordinate(uv0)) discard;
  vec2 size = spriteSize();
  bool displaced;
  bool clamps;
  vec2 uv = spriteDisplacement(uv0, size, displaced, clamps);
  vec4 colour;
  if (!spriteArtAt(uv0, uv, displaced, clamps, colour)) discard;
  vec2 lightAt = lightPosition(gl_FragCoord.xy, uComposeScale, uEvalSnap);
  if (!spriteColourStage(colour, uv0, size, spriteFx.y, true, lightAt)) discard;
  if (colour.a == 0.0) discard;
  outColour = vec4(colour.rgb, colour.a * uAlpha * spriteAlpha);
}
