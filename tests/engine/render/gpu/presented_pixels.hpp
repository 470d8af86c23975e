#pragma once

// The picture a renderer last presented, read back for tests that draw
// through the renderer's public calls.

#include <cstdint>

#include "engine/render/gpu/gpu_test_device.hpp"
#include "engine/render/gpu/renderer.hpp"
#include "engine/render/gpu/renderer_probe.hpp"

namespace travune::test {

inline TargetPixels readPresented(Renderer& renderer) {
  const RendererProbe probe(renderer);
  const IntSize size = probe.targetSize();
  return readTarget(probe.device(), probe.lastOutput(), static_cast<std::uint32_t>(size.width),
                    static_cast<std::uint32_t>(size.height));
}

}  // namespace travune::test
