#version 450
// Six vertices per instance over the corners of the unit quad; the instance
// record's rows place each corner in clip space.
struct SpriteInstance {
  vec4 clipRowX;  // w: the sprite's alpha
  vec4 clipRowY;
  vec4 clipRowW;
  vec4 inv0;
  vec4 inv1;
  vec4 inv2;
  uint tile;
  uint atlasPalette;
  uint flags;
  uint packedSize;
  uint fxOffset;
  uint fxCount;
  uint reserved0;
  uint reserved1;
};

layout(set = 0, binding = 0, std430) readonly buffer uSprites {
  SpriteInstance instances[];
};

layout(location = 0) out vec2 spriteUV;
layout(location = 1) flat out float spriteAlpha;
layout(location = 2) flat out vec4 inv0;
layout(location = 3) flat out vec4 inv1;
layout(location = 4) flat out vec4 inv2;
layout(location = 5) flat out uvec4 spriteWords;  // tile, atlasPalette, flags, packedSize
layout(location = 6) flat out uvec2 spriteFx;     // fxOffset, fxCount

const vec2 kCorners[6] = vec2[6](vec2(0.0, 0.0), vec2(1.0, 0.0), vec2(0.0, 1.0),
                                 vec2(0.0, 1.0), vec2(1.0, 0.0), vec2(1.0, 1.0));

void main() {
  SpriteInstance s = instances[gl_InstanceIndex];
  vec2 corner = kCorners[gl_VertexIndex % 6];
  vec3 h = vec3(corner, 1.0);
  gl_Position = vec4(dot(s.clipRowX.xyz, h), dot(s.clipRowY.xyz, h), 0.0, dot(s.clipRowW.xyz, h));
  spriteUV = corner;
  spriteAlpha = s.clipRowX.w;
  inv0 = s.inv0;
  inv1 = s.inv1;
  inv2 = s.inv2;
  spriteWords = uvec4(s.tile, s.atlasPalette, s.flags, s.packedSize);
  spriteFx = uvec2(s.fxOffset, s.fxCount);
}
