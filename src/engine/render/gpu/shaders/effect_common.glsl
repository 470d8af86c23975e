// Shared by the effect shaders. `invSize` holds 1/W and 1/H of the logical
// target; an axis whose inverse is not positive is left alone.

// uv moved to the centre of its logical pixel.
vec2 snapUv(vec2 uv, vec2 invSize) {
  vec2 snapped = uv;
  if (invSize.x > 0.0) snapped.x = (floor(uv.x / invSize.x) + 0.5) * invSize.x;
  if (invSize.y > 0.0) snapped.y = (floor(uv.y / invSize.y) + 0.5) * invSize.y;
  return snapped;
}

float luma(vec3 c) {
  return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
}

const float kTau = 6.283185307179586;
