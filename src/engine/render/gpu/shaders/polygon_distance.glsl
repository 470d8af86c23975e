// The signed distance (negative inside) from q to the polygon of the first
// n vertices of `uPoints` (two a vec4), which the including shader declares.
vec2 polygonVertex(int i) {
  vec4 pair = uPoints[i >> 1];
  return (i & 1) == 0 ? pair.xy : pair.zw;
}

float polygonDistance(vec2 q, int n) {
  vec2 first = polygonVertex(0);
  if (n == 1) return length(q - first);
  float best = dot(q - first, q - first);
  float sign = 1.0;
  for (int i = 0, j = n - 1; i < n; j = i, ++i) {
    vec2 a = polygonVertex(i);
    vec2 e = polygonVertex(j) - a;
    vec2 w = q - a;
    best = min(best, segmentDistance2(w, e));
    if (n >= 3) {
      bvec3 c = bvec3(q.y >= a.y, q.y < a.y + e.y, e.x * w.y > e.y * w.x);
      if (all(c) || all(not(c))) sign = -sign;
    }
  }
  return sign * sqrt(best);
}
