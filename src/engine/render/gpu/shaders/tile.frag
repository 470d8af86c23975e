#version 450
#extension GL_EXT_samplerless_texture_functions : require
#include "layer_transform.glsl"
#include "palette_art.glsl"

layout(location = 0) in vec2 vUv;
layout(location = 0) out vec4 outColour;

layout(set = 2, binding = 0) uniform utexture2D uAtlas;
layout(set = 2, binding = 1) uniform utexture2D uTilemap;
layout(set = 2, binding = 2) uniform texture2D uPaletteStore;
layout(set = 2, binding = 3) uniform utexture2D uAtlasRegions;

layout(set = 3, binding = 0, std140) uniform TileUniforms {
  vec2 uScroll;
  vec2 uLayerSize;
  vec2 uTilemapSize;
  float uTilePx;
  float uAlpha;
  float uPaletteStoreW;
  float uComposeScale;
  float uSnap;
  float _pad2;
  vec4 uInvRow0;
  vec4 uInvRow1;
  vec4 uInvRow2;
  uvec4 uTransformCtl;
};

void main() {
  vec2 p;
  vec2 logical;
  if (!layerPoint(vUv, uLayerSize, uComposeScale, uSnap, uInvRow0, uInvRow1, uInvRow2,
                  uTransformCtl, p, logical)) {
    discard;
  }
  vec2 s = p + uScroll;
  vec2 mapSize = uTilemapSize * uTilePx;
  if (uTransformCtl.z == 2u) {
    if (s.x < 0.0 || s.y < 0.0 || s.x >= mapSize.x || s.y >= mapSize.y) discard;
  } else if (uTransformCtl.z == 1u) {
    s = clamp(s, vec2(0.0), mapSize - vec2(1.0));
  } else {
    s = s - floor(s / mapSize) * mapSize;
  }
  int tilePx = int(uTilePx);
  ivec2 is = ivec2(s);
  // The tile size is a power of two and s is never below 0 here, so shifts
  // and masks give what a division would, without the integer divide that
  // a software rasteriser runs lane by lane.
  ivec2 cellAt = is >> findLSB(tilePx);
  int x = is.x & (tilePx - 1);
  int y = is.y & (tilePx - 1);
  uvec2 texel = texelFetch(uTilemap, cellAt, 0).xy;
  uint cell = texel.x & 0xFFFFu;
  if ((texel.x & 0x10000u) != 0u) x = tilePx - 1 - x;
  if ((texel.x & 0x20000u) != 0u) y = tilePx - 1 - y;
  uint turns = (texel.x >> 18) & 3u;
  ivec2 uvPixel = ivec2(x, y);
  if (turns == 1u) uvPixel = ivec2(y, tilePx - 1 - x);
  else if (turns == 2u) uvPixel = ivec2(tilePx - 1 - x, tilePx - 1 - y);
  else if (turns == 3u) uvPixel = ivec2(tilePx - 1 - y, x);
  vec4 colour;
  if (!paletteArt(uAtlas, uPaletteStore, uAtlasRegions, texel.y & 0xFFFFu, cell, texel.y >> 16,
                  uvPixel, tilePx, uPaletteStoreW, colour)) {
    discard;
  }
  outColour = vec4(colour.rgb, colour.a * uAlpha);
}
