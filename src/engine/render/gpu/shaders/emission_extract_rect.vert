#version 450
// Six vertices per 32-byte record: the destination rectangle in 0..1 of the
// sheet, then the shift back to the frame's logical pixels, the threshold
// and whether the field is a Glow's.
layout(set = 0, binding = 0, std430) readonly buffer uRects {
  vec4 records[];
};

layout(location = 0) out vec2 vUv;
layout(location = 1) flat out vec4 vExtract;  // shift x, y, threshold, glow

const vec2 kCorners[6] = vec2[6](vec2(0.0, 0.0), vec2(1.0, 0.0), vec2(0.0, 1.0),
                                 vec2(0.0, 1.0), vec2(1.0, 0.0), vec2(1.0, 1.0));

void main() {
  vec4 rect = records[gl_InstanceIndex * 2];
  vec2 corner = kCorners[gl_VertexIndex % 6];
  vUv = mix(rect.xy, rect.zw, corner);
  vExtract = records[gl_InstanceIndex * 2 + 1];
  gl_Position = vec4(2.0 * vUv.x - 1.0, 1.0 - 2.0 * vUv.y, 0.0, 1.0);
}
