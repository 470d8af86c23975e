#version 450
// Twists the picture inside a disc, most at the centre and not at all at
// the rim.
#include "effect_common.glsl"

layout(location = 0) in vec2 vUv;
layout(location = 0) out vec4 outColour;

layout(set = 2, binding = 0) uniform sampler2D SourceTexture;
layout(set = 3, binding = 0, std140) uniform SwirlUniforms {
  float uCenterX;  // logical pixels
  float uCenterY;
  float uTwist;   // radians
  float uRadius;  // logical pixels
  float uInvViewportW;
  float uInvViewportH;
  float uSnap;
};

void main() {
  if (uTwist == 0.0 || uRadius <= 0.0) {
    outColour = texture(SourceTexture, vUv);
    return;
  }
  vec2 inv = vec2(uInvViewportW, uInvViewportH);
  vec2 u = uSnap != 0.0 ? snapUv(vUv, inv) : vUv;
  vec2 centre = vec2(uCenterX, uCenterY);
  vec2 d = u / inv - centre;
  float l = length(d);
  if (l >= uRadius) {
    outColour = texture(SourceTexture, vUv);
    return;
  }
  float t = l / uRadius;
  float a = uTwist * (1.0 - t * t) * (1.0 - t * t);
  vec2 turned = vec2(cos(a) * d.x - sin(a) * d.y, sin(a) * d.x + cos(a) * d.y);
  outColour = texture(SourceTexture, (centre + turned) * inv);
}
