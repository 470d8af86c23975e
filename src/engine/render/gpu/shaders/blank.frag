#version 450
// Transparent black, reading nothing: the cheapest fragment shader there is,
// for pipelines made only so that the device builds their resource layout.
layout(location = 0) out vec4 outColour;

void main() {
  outColour = vec4(0.0);
}
