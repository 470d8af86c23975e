// B(s, e) of the blend modes: 1 add, 2 subtract, 3 multiply, 4 screen,
// 5 average, 6 half the difference, any other value e.
vec3 blendModeColour(uint mode, vec3 s, vec3 e) {
  if (mode == 1u) return s + e;
  if (mode == 2u) return s - e;
  if (mode == 3u) return s * e;
  if (mode == 4u) return vec3(1.0) - (vec3(1.0) - s) * (vec3(1.0) - e);
  if (mode == 5u) return (s + e) * 0.5;
  if (mode == 6u) return (s - e) * 0.5;
  return e;
}

// A premultiplied colour's own colour; black where it is transparent.
vec3 unpremultiplied(vec4 c) {
  return c.a > 0.0 ? c.rgb / c.a : vec3(0.0);
}
