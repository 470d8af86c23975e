// A sprite's effect records as its shaders apply them. Record i of the
// sprite is row spriteFx.x + i of the sprite-fx store, ten texels: the kind,
// flags, blend mode and point count; the amount and per-kind values; the
// rows of the region's inverse transform; up to eight boundary points. Needs
// uFxStore, uAtlas, uPaletteStore and uAtlasRegions declared before it, with
// palette_art.glsl, sprite_inputs.glsl, blend_modes.glsl and
// effect_common.glsl.

const uint kFxConfined = 1u;
const uint kFxInverted = 2u;
const uint kFxEdgeClamp = 4u;
const uint kFlagDisplacing = 32u;

const uint kKindDisplace = 1u;
const uint kKindRipple = 2u;
const uint kKindStencil = 4u;
const uint kKindColorFill = 5u;
const uint kKindGleam = 6u;
const uint kKindSaturation = 7u;
const uint kKindBloom = 8u;
const uint kKindGlow = 9u;
const uint kKindSwirl = 10u;

vec4 fxTexel(uint record, int texel) {
  return texelFetch(uFxStore, ivec2(texel, int(spriteFx.x + record)), 0);
}

// Kind, flags, blend mode and point count.
uvec4 fxHeader(uint record) {
  return uvec4(fxTexel(record, 0) + 0.5);
}

vec2 spriteSize() {
  return vec2(float(spriteWords.w >> 16), float(spriteWords.w & 0xFFFFu));
}

// The centre of the grid cell that holds u.
vec2 gridCentre(vec2 u, vec2 grid) {
  vec2 c = u;
  if (grid.x > 0.0) c.x = (floor(u.x * grid.x) + 0.5) / grid.x;
  if (grid.y > 0.0) c.y = (floor(u.y * grid.y) + 0.5) / grid.y;
  return c;
}

// Moves a coordinate over a grid of whole pixels by one record of a
// displacing kind (displace, ripple, swirl); false for any other kind. A
// record that moves nothing still counts as displacing.
bool displaceCoordinate(uint kind, uint record, vec2 grid, inout vec2 uv) {
  if (kind != kKindDisplace && kind != kKindRipple && kind != kKindSwirl) return false;
  vec4 t2 = fxTexel(record, 2);
  vec2 c = gridCentre(uv, grid);
  if (kind == kKindDisplace) {
    if (t2.x == 0.0) return true;
    if (t2.w == 0.0) {
      uv.x += floor(t2.x * sin(kTau * (t2.y * c.y + t2.z)) + 0.5) / grid.x;
    } else {
      uv.y += floor(t2.x * sin(kTau * (t2.y * c.x + t2.z)) + 0.5) / grid.y;
    }
    return true;
  }
  vec4 t1 = fxTexel(record, 1);
  if (kind == kKindRipple) {
    if (t2.x == 0.0) return true;
    vec2 d = c - t1.xy / grid;
    float across = d.x * grid.x / grid.y;
    float r = sqrt(across * across + d.y * d.y);  // in heights of the grid
    if (r <= 1.0e-5) return true;
    float m = t2.x * sin(kTau * (t2.y * r - t2.z)) * exp(-t1.w * r);
    uv.x += floor(m * d.x / r + 0.5) / grid.x;
    uv.y += floor(m * d.y / r + 0.5) / grid.y;
    return true;
  }
  float twist = t2.x;
  float radius = t2.y;
  if (twist == 0.0 || radius <= 0.0) return true;
  vec2 v = c * grid - t1.xy;
  float r = length(v);
  if (r >= radius) return true;
  float t = 1.0 - (r / radius) * (r / radius);
  float angle = twist * t * t;
  v = vec2(cos(angle) * v.x - sin(angle) * v.y, sin(angle) * v.x + cos(angle) * v.y);
  uv = (t1.xy + v) / grid;
  return true;
}

// The displacement stage of a sprite's own pixels: where its art is read.
// The last displacing record decides whether reads beyond the art repeat
// its edge.
vec2 spriteDisplacement(vec2 uv0, vec2 size, out bool displaced, out bool clamps) {
  vec2 uv = uv0;
  displaced = false;
  clamps = false;
  if ((spriteWords.z & kFlagDisplacing) == 0u) return uv;
  for (uint i = 0u; i < spriteFx.y; ++i) {
    uvec4 head = fxHeader(i);
    if ((head.y & kFxConfined) != 0u) continue;
    if (displaceCoordinate(head.x, i, size, uv)) {
      displaced = true;
      clamps = (head.y & kFxEdgeClamp) != 0u;
    }
  }
  return uv;
}

// The art colour at the displaced coordinate; false where it is transparent.
bool spriteArtAt(vec2 uv0, vec2 uv, bool displaced, bool clamps, out vec4 colour) {
  colour = vec4(0.0);
  if (!displaced && (spriteWords.z & kFlagGrown) != 0u && !insideUnit(uv0)) return false;
  if (!insideUnit(uv) && !(displaced && clamps)) return false;
  return spriteArt(uAtlas, uPaletteStore, uAtlasRegions, uv, colour);
}

vec2 fxPoint(uint record, int k) {
  vec4 pair = fxTexel(record, 6 + (k >> 1));
  return (k & 1) == 0 ? pair.xy : pair.zw;
}

// The signed distance (negative inside) from sprite pixel p to the record's
// region, with the boundary grown, or made a band when it has an outline.
float fxRegionDistance(uint record, uint count, vec2 p) {
  vec4 t1 = fxTexel(record, 1);
  vec3 h = vec3(p, 1.0);
  float w = dot(fxTexel(record, 5).xyz, h);
  vec2 q = vec2(dot(fxTexel(record, 3).xyz, h), dot(fxTexel(record, 4).xyz, h)) / w;
  int n = int(min(count, 8u));
  float d;
  if (n == 0) {
    d = -1.0e30;
  } else if (n == 1) {
    d = length(q - fxPoint(record, 0));
  } else {
    vec2 first = fxPoint(record, 0);
    float d2 = dot(q - first, q - first);
    float sign = 1.0;
    for (int k = 0; k < n; ++k) {
      vec2 pk = fxPoint(record, k);
      vec2 pj = fxPoint(record, k == 0 ? n - 1 : k - 1);
      vec2 e = pj - pk;
      vec2 v = q - pk;
      float ee = dot(e, e);
      float t = ee > 0.0 ? clamp(dot(v, e) / ee, 0.0, 1.0) : 0.0;
      vec2 b = v - e * t;
      d2 = min(d2, dot(b, b));
      if (n >= 3) {
        bvec3 c = bvec3(q.y >= pk.y, q.y < pj.y, e.x * v.y > e.y * v.x);
        if (all(c) || all(not(c))) sign = -sign;
      }
    }
    d = sign * sqrt(d2);
  }
  d -= t1.y;
  if (t1.z > 0.0) d = abs(d) - t1.z * 0.5;
  return d;
}

// How much of a stencil record's region covers the pixel, at signed
// distance d, with a soft edge `feather` pixels wide when that is above 0.
float fxStencilCoverage(float d, bool inverted, float feather) {
  if (inverted) d = -d;
  if (feather > 0.0) return clamp(0.5 - d / feather, 0.0, 1.0);
  return d <= 0.0 ? 1.0 : 0.0;
}

vec3 fxGleam(vec3 rgb, vec4 t2, vec2 at) {
  float u = at.x + at.y * t2.w;
  float band = clamp(1.0 - abs(u - t2.x) / t2.y, 0.0, 1.0);
  float g = t2.z * band * band;
  return rgb * (1.0 + g) + vec3(luma(rgb) * g * 0.6);
}

vec3 fxSaturation(vec3 rgb, float kept) {
  return rgb - (rgb - vec3(luma(rgb))) * (1.0 - kept);
}

// A region record's effected colour mixed into c by its amount and blend
// mode; mode 0 also lays its amount over the alpha.
vec4 fxCompose(vec4 c, vec3 e, float amount, uint mode) {
  vec3 b = blendModeColour(mode, c.rgb, e);
  vec4 result = c;
  result.rgb = clamp(c.rgb * (1.0 - amount) + b * amount, 0.0, 1.0);
  if (mode == 0u) result.a = clamp(amount + c.a * (1.0 - amount), 0.0, 1.0);
  return result;
}

// The colour stage of a sprite's own pixels over records [0, end): false
// when the pixel is to be dropped. Confined Blooms add the light of their
// field at logical position `lightAt` when `light` is set.
bool spriteColourStage(inout vec4 c, vec2 uv0, vec2 size, uint end, bool light, vec2 lightAt) {
  for (uint i = 0u; i < end; ++i) {
    uvec4 head = fxHeader(i);
    uint kind = head.x;
    if ((head.y & kFxConfined) == 0u) {
      if (kind == kKindColorFill) {
        c.rgb = fxTexel(i, 2).xyz;
      } else if (kind == kKindGleam) {
        c.rgb = fxGleam(c.rgb, fxTexel(i, 2), uv0);
      } else if (kind == kKindSaturation) {
        c.rgb = fxSaturation(c.rgb, fxTexel(i, 2).x);
      } else if (kind == kKindStencil) {
        if (fxTexel(i, 2).x == 0.0) return false;
      }
      continue;
    }
    vec4 t2 = fxTexel(i, 2);
    float d = fxRegionDistance(i, head.w, uv0 * size);
    bool inverted = (head.y & kFxInverted) != 0u;
    if (kind == kKindStencil) {
      float k = fxStencilCoverage(d, inverted, t2.y);
      c.a *= t2.x == 0.0 ? 1.0 - k : k;
      continue;
    }
    if ((d <= 0.0) == inverted) continue;
    if (kind == kKindBloom && !light) continue;
    float amount = fxTexel(i, 1).x;
    vec3 e;
    if (kind == kKindGleam) {
      e = fxGleam(c.rgb, t2, uv0);
    } else if (kind == kKindSaturation) {
      e = fxSaturation(c.rgb, t2.x);
    } else if (kind == kKindBloom) {
      vec4 l = t2.z > 0.0 ? fxLight(lightAt, max(int(t2.w), 0)) : vec4(0.0);
      float a = clamp(c.a + l.a * (1.0 - c.a), 0.0, 1.0);
      e = a > 0.0 ? (c.rgb * c.a + l.rgb) / a : vec3(0.0);
    } else {
      e = t2.xyz;
    }
    c = fxCompose(c, e, amount, head.z);
  }
  return true;
}
