// The logical pixel of a layer pass's fragment, taken back through the
// layer's inverse transform. Returns false when the fragment shows nothing.
// `logical` receives the logical target size.
bool layerPoint(vec2 uv, vec2 layerSize, float composeScale, float snap, vec4 invRow0,
                vec4 invRow1, vec4 invRow2, uvec4 transformCtl, out vec2 p, out vec2 logical) {
  logical = layerSize / composeScale;
  p = floor(uv * layerSize) / composeScale;
  if (transformCtl.x != 0u) {
    if (snap != 0.0) p = floor(p);
    vec3 h = vec3(p, 1.0);
    float w = dot(invRow2.xyz, h);
    if (w <= 0.0) return false;
    vec2 q = vec2(dot(invRow0.xyz, h) / w, dot(invRow1.xyz, h) / w);
    if (q.x < 0.0 || q.x >= logical.x || q.y < 0.0 || q.y >= logical.y) {
      if (transformCtl.y == 0u) return false;
      q = clamp(q, vec2(0.0), logical - vec2(1.0));
    }
    p = q;
  }
  return true;
}
