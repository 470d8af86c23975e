#version 450
// One direction of a separable Gaussian blur.
layout(location = 0) in vec2 vUv;
layout(location = 0) out vec4 outColour;

layout(set = 2, binding = 0) uniform sampler2D SourceTexture;
layout(set = 3, binding = 0, std140) uniform EmissionBlurUniforms {
  float uStepU;  // between taps, in 0..1 of the texture
  float uStepV;
  int uTaps;  // on each side of the centre
  float uInvNorm;
  float uInv2Sigma2;
  float uSnapW;  // above 0: sample at the centres of this many columns
  float uSnapH;
};

void main() {
  vec2 uv = vUv;
  if (uSnapW > 0.0) uv.x = (floor(uv.x * uSnapW) + 0.5) / uSnapW;
  if (uSnapH > 0.0) uv.y = (floor(uv.y * uSnapH) + 0.5) / uSnapH;
  vec2 step = vec2(uStepU, uStepV);
  vec4 sum = vec4(0.0);
  for (int i = -uTaps; i <= uTaps; ++i) {
    sum += exp(-float(i * i) * uInv2Sigma2) * texture(SourceTexture, uv + float(i) * step);
  }
  outColour = sum * uInvNorm;
}
