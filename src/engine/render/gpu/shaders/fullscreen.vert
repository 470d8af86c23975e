#version 450
// One triangle that covers the whole target: vertex i gives the texture
// coordinate ((i << 1) & 2, i & 2), so the visible part spans 0..1.
layout(location = 0) out vec2 vUv;

void main() {
  vUv = vec2(float((gl_VertexIndex << 1) & 2), float(gl_VertexIndex & 2));
  gl_Position = vec4(2.0 * vUv.x - 1.0, 1.0 - 2.0 * vUv.y, 0.0, 1.0);
}
