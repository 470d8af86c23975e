// Sprite light: the light of an emission field, read from the emission atlas
// through the field's row of the rect table. Needs uEmissionAtlas (a
// sampler2DArray) and uEmissionRects (a texture2D) declared before it.

// The logical position of a fragment of a target `composeScale` times the
// logical size: the centre of its logical pixel when `evalSnap` is above 0.
vec2 lightPosition(vec2 fragment, float composeScale, float evalSnap) {
  vec2 p = fragment / composeScale;
  if (evalSnap > 0.0) p = floor(p) + 0.5;
  return p;
}

// The light of rect table row `row` at logical position p. A row's first
// texel holds the shift from logical pixels into the field's sheet and the
// field's place there, its second the field's size and its sheet; reads stay
// within half a texel of the field.
vec4 emissionLookup(vec2 p, int row) {
  int rows = textureSize(uEmissionRects, 0).y;
  row = clamp(row, 0, rows - 1);
  vec4 place = texelFetch(uEmissionRects, ivec2(0, row), 0);
  vec4 extent = texelFetch(uEmissionRects, ivec2(1, row), 0);
  vec2 q = p + place.xy;
  q = floor(q * 256.0 + 0.5) / 256.0;
  q = clamp(q, place.zw - 0.5, place.zw + extent.xy + 0.5);
  ivec3 size = textureSize(uEmissionAtlas, 0);
  float layer = clamp(extent.z, 0.0, float(size.z - 1));
  return textureLod(uEmissionAtlas, vec3(q / vec2(size.xy), layer), 0.0);
}
