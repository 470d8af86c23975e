// What the sprite vertex shader hands every sprite fragment shader.
layout(location = 0) in vec2 spriteUV;
layout(location = 1) flat in float spriteAlpha;
layout(location = 2) flat in vec4 inv0;
layout(location = 3) flat in vec4 inv1;
layout(location = 4) flat in vec4 inv2;
layout(location = 5) flat in uvec4 spriteWords;  // tile, atlasPalette, flags, packedSize
layout(location = 6) flat in uvec2 spriteFx;     // fxOffset, fxCount

layout(set = 3, binding = 0, std140) uniform SpriteFragUniforms {
  float uTilePx;
  float uAlpha;
  float uPaletteStoreW;
  float uComposeScale;
  float uEvalSnap;
  float _pad0;
  float _pad1;
  float _pad2;
};

const uint kFlagFlipX = 1u;
const uint kFlagFlipY = 2u;
const uint kFlagGrown = 16u;

// The fragment's coordinate over the sprite's art, 0..1 on each axis inside
// it. A grown quad reaches past the art, so its coordinate comes back from the
// logical pixel through the instance's inverse rows. False where the quad
// shows nothing.
bool spriteQuadCoordinate(out vec2 uv) {
  uv = spriteUV;
  if ((spriteWords.z & kFlagGrown) != 0u) {
    vec3 p = vec3(floor(gl_FragCoord.xy / uComposeScale) + vec2(0.5), 1.0);
    float w = dot(inv2.xyz, p);
    if (w <= 0.0) return false;
    uv = vec2(dot(inv0.xyz, p) / w, dot(inv1.xyz, p) / w);
  }
  return true;
}

// The sprite's texel at a coordinate inside its art, after its flips and
// quarter turns, looked up in its sheet and palette.
bool spriteArt(utexture2D atlas, texture2D paletteStore, utexture2D atlasRegions, vec2 uv,
               out vec4 colour) {
  ivec2 size = ivec2(int(spriteWords.w >> 16), int(spriteWords.w & 0xFFFFu));
  ivec2 t = clamp(ivec2(floor(uv * vec2(size))), ivec2(0), size - ivec2(1));
  uint flags = spriteWords.z;
  if ((flags & kFlagFlipX) != 0u) t.x = size.x - 1 - t.x;
  if ((flags & kFlagFlipY) != 0u) t.y = size.y - 1 - t.y;
  uint turns = (flags >> 2) & 3u;
  if (turns == 1u) t = ivec2(t.y, size.x - 1 - t.x);
  else if (turns == 2u) t = ivec2(size.x - 1 - t.x, size.y - 1 - t.y);
  else if (turns == 3u) t = ivec2(size.y - 1 - t.y, t.x);
  uint atlasPalette = spriteWords.y;
  return paletteArt(atlas, paletteStore, atlasRegions, atlasPalette & 0xFFFFu, spriteWords.x,
                    atlasPalette >> 16, t, int(uTilePx), uPaletteStoreW, colour);
}

bool insideUnit(vec2 uv) {
  return uv.x >= 0.0 && uv.x < 1.0 && uv.y >= 0.0 && uv.y < 1.0;
}
