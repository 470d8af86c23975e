// The signed distance (negative inside) from q to the closed boundary of the
// first n segments of `uSegs`, which the including shader declares: segment
// i is (start, control) in uSegs[2i] and (end, kind) in uSegs[2i + 1]; a
// line has its start as control point. Lines and quadratics are exact.

float dot2(vec2 v) {
  return dot(v, v);
}

// Distance from q to a quadratic Bezier: the nearest of the roots of the
// cubic whose zeros are the curve's closest points.
float quadraticDistance(vec2 q, vec2 p0, vec2 p1, vec2 p2) {
  vec2 b = p0 - 2.0 * p1 + p2;
  if (dot(b, b) < 1e-9) return sqrt(segmentDistance2(q - p0, p2 - p0));
  vec2 a = p1 - p0;
  vec2 c = a * 2.0;
  vec2 d = p0 - q;
  float kk = 1.0 / dot(b, b);
  float kx = kk * dot(a, b);
  float ky = kk * (2.0 * dot(a, a) + dot(d, b)) / 3.0;
  float kz = kk * dot(d, a);
  float p = ky - kx * kx;
  float p3 = p * p * p;
  float r = kx * (2.0 * kx * kx - 3.0 * ky) + kz;
  float h = r * r + 4.0 * p3;
  float best;
  if (h >= 0.0) {
    h = sqrt(h);
    vec2 x = (vec2(h, -h) - r) / 2.0;
    vec2 uv = sign(x) * pow(abs(x), vec2(1.0 / 3.0));
    float t = clamp(uv.x + uv.y - kx, 0.0, 1.0);
    best = dot2(d + (c + b * t) * t);
  } else {
    float z = sqrt(-p);
    float v = acos(r / (p * z * 2.0)) / 3.0;
    float m = cos(v);
    float n = sin(v) * 1.732050808;
    vec3 t = clamp(vec3(m + m, -n - m, n - m) * z - kx, 0.0, 1.0);
    best = min(dot2(d + (c + b * t.x) * t.x), dot2(d + (c + b * t.y) * t.y));
  }
  // The ends, for what the root finding loses to rounding.
  best = min(best, min(dot2(q - p0), dot2(q - p2)));
  return sqrt(best);
}

// How many times the segment crosses the ray from q towards +x.
int crossings(vec2 q, vec2 p0, vec2 p1, vec2 p2, bool linear) {
  if (linear) {
    float dy = p2.y - p0.y;
    if (abs(dy) < 1e-12) return 0;
    float t = (q.y - p0.y) / dy;
    if (t < 0.0 || t >= 1.0) return 0;
    return mix(p0.x, p2.x, t) > q.x ? 1 : 0;
  }
  float a = p0.y - 2.0 * p1.y + p2.y;
  float b = 2.0 * (p1.y - p0.y);
  float c = p0.y - q.y;
  float roots[2];
  int count = 0;
  if (abs(a) < 1e-7) {
    if (abs(b) < 1e-12) return 0;
    roots[count++] = -c / b;
  } else {
    float disc = b * b - 4.0 * a * c;
    if (disc < 0.0) return 0;
    float s = sqrt(disc);
    roots[count++] = (-b - s) / (2.0 * a);
    roots[count++] = (-b + s) / (2.0 * a);
  }
  int hits = 0;
  for (int i = 0; i < count; ++i) {
    float t = roots[i];
    if (t < 0.0 || t >= 1.0) continue;
    float u = 1.0 - t;
    float x = u * u * p0.x + 2.0 * t * u * p1.x + t * t * p2.x;
    if (x > q.x) ++hits;
  }
  return hits;
}

float curveDistance(vec2 q, int n) {
  float best = 1e30;
  int hits = 0;
  for (int i = 0; i < n; ++i) {
    vec4 head = uSegs[2 * i];
    vec4 tail = uSegs[2 * i + 1];
    bool linear = tail.z < 1.5;
    vec2 p0 = head.xy;
    vec2 p1 = head.zw;
    vec2 p2 = tail.xy;
    float d = linear ? sqrt(segmentDistance2(q - p0, p2 - p0)) : quadraticDistance(q, p0, p1, p2);
    best = min(best, d);
    hits += crossings(q, p0, p1, p2, linear);
  }
  return (hits & 1) == 1 ? -best : best;
}
