#version 450
// Many region colour fills in one pass: each region record whose polygon
// holds the fragment mixes its fill into the picture, in record order.
#include "blend_modes.glsl"
#include "region_space.glsl"

layout(location = 0) in vec2 vUv;
layout(location = 0) out vec4 outColour;

layout(set = 2, binding = 0) uniform sampler2D SourceTexture;
layout(set = 2, binding = 1) uniform texture2D uRowData;  // bound, not read
layout(set = 2, binding = 2, std430) readonly buffer RegionRecords {
  vec4 records[];
};
layout(set = 3, binding = 0, std140) uniform TravuneEngineEffect {
  uint uEdgeClamp;
  uint uRowTableY;
  uint uRowTableRows;
  uint uSnap;
  float uViewportW;  // logical size
  float uViewportH;
  float uEnginePad0;
  float uEnginePad1;
};
layout(set = 3, binding = 1, std140) uniform TravuneGatherInfo {
  uint uRegionCount;
  uint uRecordStride;  // vec4 lanes per record
  uint uGatherPad1;
  uint uGatherPad2;
};

vec2 recordPoint(uint base, int i) {
  vec4 pair = records[base + 6u + uint(i >> 1)];
  return (i & 1) == 0 ? pair.xy : pair.zw;
}

// As the polygon region passes measure it.
float recordDistance(uint base, vec2 q, int n) {
  vec2 first = recordPoint(base, 0);
  if (n == 1) return length(q - first);
  float best = dot(q - first, q - first);
  float sign = 1.0;
  for (int i = 0, j = n - 1; i < n; j = i, ++i) {
    vec2 a = recordPoint(base, i);
    vec2 e = recordPoint(base, j) - a;
    vec2 w = q - a;
    best = min(best, segmentDistance2(w, e));
    if (n >= 3) {
      bvec3 c = bvec3(q.y >= a.y, q.y < a.y + e.y, e.x * w.y > e.y * w.x);
      if (all(c) || all(not(c))) sign = -sign;
    }
  }
  return sign * sqrt(best);
}

// x cut to half precision by truncation, as a 16-bit target would hold it
// between one pass and the next.
float toHalf(float x) {
  if (x <= 0.0) return 0.0;
  if (x >= 65504.0) return 65504.0;
  int e;
  frexp(x, e);
  e -= 1;  // 2^e <= x < 2^(e + 1)
  float quantum = e < -14 ? exp2(-24.0) : exp2(float(e - 10));
  return floor(x / quantum) * quantum;
}

vec4 toHalf(vec4 c) {
  return vec4(toHalf(c.r), toHalf(c.g), toHalf(c.b), toHalf(c.a));
}

void main() {
  vec4 c = texture(SourceTexture, vUv);
  vec2 p = vUv * vec2(uViewportW, uViewportH);
  if (uSnap != 0u) p = floor(p) + 0.5;
  vec3 h = vec3(p, 1.0);
  bool applied = false;
  for (uint k = 0u; k < uRegionCount; ++k) {
    uint base = k * uRecordStride;
    vec4 rect = records[base];
    if (vUv.x < rect.x || vUv.y < rect.y || vUv.x > rect.z || vUv.y > rect.w) continue;
    vec4 fill = records[base + 1u];  // rgb, amount
    vec4 row0 = records[base + 2u];  // w: 1 when inverted
    vec4 row1 = records[base + 3u];  // w: outline width
    vec4 row2 = records[base + 4u];  // w: blend mode
    vec4 info = records[base + 5u];  // point count, grow
    vec2 q = vec2(dot(row0.xyz, h), dot(row1.xyz, h)) / dot(row2.xyz, h);
    int n = int(info.x + 0.5);
    float d = shapeDistance(recordDistance(base, q, n), info.y, row1.w);
    bool inside = (d <= 0.0) != (row0.w > 0.5);
    if (!inside) continue;
    vec3 f = fill.rgb;
    if (applied) {
      c = toHalf(c);
      f = toHalf(vec4(f, 0.0)).rgb;
    }
    uint mode = uint(row2.w + 0.5);
    vec4 result = vec4(f, 1.0);
    if (mode != 0u) {
      vec3 s = unpremultiplied(c);
      result = vec4(clamp(blendModeColour(mode, s, f), 0.0, 1.0) * c.a, c.a);
    }
    c = mix(c, result, fill.w);
    applied = true;
  }
  outColour = c;
}
