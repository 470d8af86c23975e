#version 450
#extension GL_EXT_samplerless_texture_functions : require
// A lens: its art only marks where it acts (its alpha is the coverage);
// what it draws is the scene beneath it, moved by its displacing records
// and changed by the others, with the light of its Blooms and Glows.
#include "blend_modes.glsl"
#include "effect_common.glsl"
#include "palette_art.glsl"
#include "sprite_inputs.glsl"

layout(location = 0) out vec4 outColour;

layout(set = 2, binding = 0) uniform sampler2D SourceTexture;  // the scene
layout(set = 2, binding = 1) uniform sampler2DArray uEmissionAtlas;
layout(set = 2, binding = 2) uniform utexture2D uAtlas;
layout(set = 2, binding = 3) uniform texture2D uPaletteStore;
layout(set = 2, binding = 4) uniform utexture2D uAtlasRegions;
layout(set = 2, binding = 5) uniform texture2D uFxStore;
layout(set = 2, binding = 6) uniform texture2D uEmissionRects;

#include "emission_lookup.glsl"

vec4 fxLight(vec2 at, int row) {
  return emissionLookup(at, row);
}

#include "sprite_effects.glsl"

void main() {
  vec2 uv0;
  if (!spriteQuadCoordinate(uv0)) discard;
  if ((spriteWords.z & kFlagGrown) != 0u && !insideUnit(uv0)) discard;
  vec4 art;
  if (!spriteArt(uAtlas, uPaletteStore, uAtlasRegions, uv0, art)) discard;
  float coverage = art.a;

  // Every displacing record moves the point of the scene that is read, in
  // whole logical pixels of the scene.
  vec2 scene = vec2(textureSize(SourceTexture, 0));
  vec2 grid = scene / uComposeScale;
  vec2 s0 = gl_FragCoord.xy / scene;
  vec2 s = s0;
  for (uint i = 0u; i < spriteFx.y; ++i) displaceCoordinate(fxHeader(i).x, i, grid, s);
  vec3 rgb = texture(SourceTexture, clamp(s, 0.0, 1.0)).rgb;
  vec2 lightAt = lightPosition(s * scene, uComposeScale, uEvalSnap);

  vec2 size = spriteSize();
  for (uint i = 0u; i < spriteFx.y; ++i) {
    uvec4 head = fxHeader(i);
    uint kind = head.x;
    vec4 t2 = fxTexel(i, 2);
    if ((head.y & kFxConfined) == 0u) {
      if (kind == kKindColorFill) {
        rgb = t2.xyz;
      } else if (kind == kKindGleam) {
        rgb = fxGleam(rgb, t2, s0);
      } else if (kind == kKindSaturation) {
        rgb = fxSaturation(rgb, t2.x);
      } else if (kind == kKindStencil) {
        if (t2.x == 0.0) coverage = 0.0;
      } else if (kind == kKindBloom) {
        if (t2.z != 0.0) rgb += fxLight(lightAt, max(int(t2.w), 0)).rgb * t2.z;
      } else if (kind == kKindGlow) {
        if (t2.z != 0.0) rgb += fxTexel(i, 1).yzw * t2.z * fxLight(lightAt, max(int(t2.w), 0)).a;
      }
      continue;
    }
    float d = fxRegionDistance(i, head.w, uv0 * size);
    bool inverted = (head.y & kFxInverted) != 0u;
    if (kind == kKindStencil) {
      float k = fxStencilCoverage(d, inverted, t2.y);
      coverage *= t2.x == 0.0 ? 1.0 - k : k;
      continue;
    }
    if ((d <= 0.0) == inverted) continue;
    vec3 e;
    if (kind == kKindGleam) {
      e = fxGleam(rgb, t2, uv0);
    } else if (kind == kKindSaturation) {
      e = fxSaturation(rgb, t2.x);
    } else if (kind == kKindBloom) {
      e = t2.z != 0.0 ? rgb + fxLight(lightAt, max(int(t2.w), 0)).rgb * t2.z : rgb;
    } else {
      e = t2.xyz;
    }
    rgb = fxCompose(vec4(rgb, 1.0), e, fxTexel(i, 1).x, head.z).rgb;
  }
  if (coverage == 0.0) discard;
  outColour = vec4(rgb, coverage * uAlpha * spriteAlpha);
}
