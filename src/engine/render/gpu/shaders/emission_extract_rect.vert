#version 450
// Placeholder with the pass's full resource interface: six vertices per
// 32-byte record, each record's destination rectangle given in fractions of
// the target.
layout(set = 0, binding = 0, std430) readonly buffer uRects {
  vec4 records[];
};

layout(location = 0) out vec2 vUv;

const vec2 kCorners[6] = vec2[6](vec2(0.0, 0.0), vec2(1.0, 0.0), vec2(0.0, 1.0),
                                 vec2(0.0, 1.0), vec2(1.0, 0.0), vec2(1.0, 1.0));

void main() {
  vec4 rect = records[gl_InstanceIndex * 2];
  vec2 corner = kCorners[gl_VertexIndex % 6];
  vUv = mix(rect.xy, rect.zw, corner);
  gl_Position = vec4(2.0 * vUv.x - 1.0, 1.0 - 2.0 * vUv.y, 0.0, 1.0);
}
