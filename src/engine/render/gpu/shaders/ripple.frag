#version 450
// Moves pixels radially by a decaying circular wave around a centre.
#include "effect_common.glsl"

layout(location = 0) in vec2 vUv;
layout(location = 0) out vec4 outColour;

layout(set = 2, binding = 0) uniform sampler2D SourceTexture;
layout(set = 3, binding = 0, std140) uniform RippleUniforms {
  float uCenterX;  // in 0..1 of the target
  float uCenterY;
  float uAmplitude;  // target pixels
  float uFrequency;  // waves per target height
  float uPhase;      // cycles
  float uInvViewportW;
  float uInvViewportH;
  float uDecay;  // per target height
  float uSnap;
};

void main() {
  vec2 inv = vec2(uInvViewportW, uInvViewportH);
  vec2 u = uSnap != 0.0 ? snapUv(vUv, inv) : vUv;
  vec2 d = u - vec2(uCenterX, uCenterY);
  // Distance in target heights.
  float r = length(vec2(d.x * (uInvViewportH / uInvViewportW), d.y));
  float o = uAmplitude * sin(kTau * (uFrequency * r - uPhase)) * exp(-uDecay * r);
  vec2 dir = r > 0.00001 ? d / r : vec2(0.0);
  vec2 at;
  if (uSnap != 0.0) {
    at = vUv + floor(dir * o + 0.5) * inv;
  } else {
    at = vUv + dir * o * inv;
  }
  outColour = texture(SourceTexture, at);
}
