#version 450
#extension GL_EXT_samplerless_texture_functions : require
// The light one record of a sprite sends out, drawn into an emission sheet:
// the sprite as its records before the emitting one leave it, then its
// bright parts (Bloom) or its coverage in the tint (Glow). The emitting
// record's index is in bits 8 to 15 of the instance's flags.
#include "blend_modes.glsl"
#include "effect_common.glsl"
#include "palette_art.glsl"
#include "sprite_inputs.glsl"

layout(location = 0) out vec4 outColour;

layout(set = 2, binding = 0) uniform utexture2D uAtlas;
layout(set = 2, binding = 1) uniform texture2D uPaletteStore;
layout(set = 2, binding = 2) uniform utexture2D uAtlasRegions;
layout(set = 2, binding = 3) uniform texture2D uFxStore;

// Confined Blooms add nothing while the light itself is drawn.
vec4 fxLight(vec2 at, int row) {
  return vec4(0.0);
}

#include "sprite_effects.glsl"

void main() {
  vec2 uv0;
  if (!spriteQuadCoordinate(uv0)) discard;
  uint emitting = (spriteWords.z >> 8) & 0xFFu;
  if (emitting >= spriteFx.y) discard;
  vec2 size = spriteSize();
  bool displaced;
  bool clamps;
  vec2 uv = spriteDisplacement(uv0, size, displaced, clamps);
  vec4 colour;
  if (!spriteArtAt(uv0, uv, displaced, clamps, colour)) discard;
  if (!spriteColourStage(colour, uv0, size, emitting, false, vec2(0.0))) discard;

  uint kind = fxHeader(emitting).x;
  vec4 t1 = fxTexel(emitting, 1);
  vec4 t2 = fxTexel(emitting, 2);
  float threshold = t2.y;
  float range = max(1.0 - threshold, 1.0 / 255.0);
  float strength = t2.z * spriteAlpha * uAlpha;
  if (kind == kKindGlow) {
    float over = threshold <= 0.0 ? 1.0 : clamp((luma(colour.rgb) - threshold) / range, 0.0, 1.0);
    float k = colour.a * over * strength;
    outColour = vec4(t1.yzw * k, k);
    return;
  }
  vec4 premultiplied = vec4(colour.rgb * colour.a, colour.a);
  outColour =
      premultiplied * clamp((luma(premultiplied.rgb) - threshold) / range, 0.0, 1.0) * strength;
}
