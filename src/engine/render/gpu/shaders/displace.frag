#version 450
// Shifts pixels along one axis by a sine wave running along the other.
#include "effect_common.glsl"

layout(location = 0) in vec2 vUv;
layout(location = 0) out vec4 outColour;

layout(set = 2, binding = 0) uniform sampler2D SourceTexture;
layout(set = 3, binding = 0, std140) uniform DisplaceUniforms {
  float uAmplitude;  // target pixels
  float uFrequency;  // cycles across the target
  float uPhase;      // cycles
  uint uAxis;        // 0: pixels move horizontally
  float uInvViewportW;
  float uInvViewportH;
  uint uEdge;  // 1: samples beyond the edge read the edge
  uint uBlankIsTransparent;
  float uSnap;
};

void main() {
  vec2 inv = vec2(uInvViewportW, uInvViewportH);
  vec2 u = uSnap != 0.0 ? snapUv(vUv, inv) : vUv;
  bool across = uAxis == 0u;
  float s = sin(kTau * (uFrequency * (across ? u.y : u.x) + uPhase));
  // Whole pixels when positions snap.
  float shift = uSnap != 0.0 ? floor(uAmplitude * s + 0.5) : uAmplitude * s;
  vec2 at = vUv;
  if (across) {
    at.x += shift * uInvViewportW;
  } else {
    at.y += shift * uInvViewportH;
  }
  if (uEdge == 0u && (any(lessThan(at, vec2(0.0))) || any(greaterThan(at, vec2(1.0))))) {
    outColour = uBlankIsTransparent != 0u ? vec4(0.0) : vec4(0.0, 0.0, 0.0, 1.0);
    return;
  }
  outColour = texture(SourceTexture, at);
}
