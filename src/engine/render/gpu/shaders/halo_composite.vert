#version 450
// Six vertices per 32-byte halo record: the rectangle it lands on in 0..1
// of the target, then the rect table row of its field and whether it is a
// Glow's.
layout(set = 0, binding = 0, std430) readonly buffer uRecords {
  vec4 records[];
};

layout(location = 0) out vec2 vUv;
layout(location = 1) flat out vec2 vHalo;  // rect table row, glow

const vec2 kCorners[6] = vec2[6](vec2(0.0, 0.0), vec2(1.0, 0.0), vec2(0.0, 1.0),
                                 vec2(0.0, 1.0), vec2(1.0, 0.0), vec2(1.0, 1.0));

void main() {
  vec4 rect = records[gl_InstanceIndex * 2];
  vec2 corner = kCorners[gl_VertexIndex % 6];
  vUv = mix(rect.xy, rect.zw, corner);
  vHalo = records[gl_InstanceIndex * 2 + 1].xy;
  gl_Position = vec4(2.0 * vUv.x - 1.0, 1.0 - 2.0 * vUv.y, 0.0, 1.0);
}
