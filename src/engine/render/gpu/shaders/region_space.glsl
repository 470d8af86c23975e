// Shared by the region passes, which work in the logical pixels of the
// target: `invSize` holds 1/W and 1/H.

// The region-space point of the fragment at `uv`: its logical position,
// snapped to the pixel centre when `snap` is not 0, through the rows of the
// inverse region transform.
vec2 regionPoint(vec2 uv, vec2 invSize, float snap, vec4 row0, vec4 row1, vec4 row2) {
  vec2 size = vec2(invSize.x > 0.0 ? 1.0 / invSize.x : 0.0,
                   invSize.y > 0.0 ? 1.0 / invSize.y : 0.0);
  vec2 p = uv * size;
  if (snap != 0.0) p = floor(p) + 0.5;
  vec3 h = vec3(p, 1.0);
  return vec2(dot(row0.xyz, h), dot(row1.xyz, h)) / dot(row2.xyz, h);
}

// Squared distance from w (relative to a) to the segment from a to a + e.
float segmentDistance2(vec2 w, vec2 e) {
  float ee = dot(e, e);
  float t = ee > 0.0 ? clamp(dot(w, e) / ee, 0.0, 1.0) : 0.0;
  vec2 b = w - e * t;
  return dot(b, b);
}

// The signed distance with the boundary grown, or turned into a band of
// `outline` pixels when that is above 0.
float shapeDistance(float d, float grow, float outline) {
  d -= grow;
  if (outline > 0.0) d = abs(d) - outline * 0.5;
  return d;
}

// The select pass's output: inside the region the source mixed towards the
// effected pixel (combined by the blend mode) by `amount`; outside the source.
vec4 selectOutput(vec4 effected, vec4 source, bool inside, uint mode, float amount) {
  if (!inside) return source;
  vec4 combined = effected;
  if (mode != 0u) {
    vec3 s = unpremultiplied(source);
    vec3 mixed = s * (1.0 - effected.a) + blendModeColour(mode, s, effected.rgb) * effected.a;
    combined = vec4(clamp(mixed, 0.0, 1.0) * source.a, source.a);
  }
  return source + (combined - source) * amount;
}

// The stencil pass's coverage from the signed distance (inverted by
// negation), with a soft edge `feather` pixels wide when that is above 0.
float stencilCoverage(float d, bool invert, float feather) {
  if (invert) d = -d;
  if (feather > 0.0) return clamp(0.5 - d / feather, 0.0, 1.0);
  return d <= 0.0 ? 1.0 : 0.0;
}

// Mode 0 keeps what lies outside the region, any other mode what lies inside.
vec4 stencilOutput(vec4 source, float coverage, uint mode) {
  return mode == 0u ? source * (1.0 - coverage) : source * coverage;
}
