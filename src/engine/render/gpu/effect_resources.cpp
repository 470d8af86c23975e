/*
 * Test hooks of the renderer: switching the pass trace on or off, reading the trace, and baking a
 * grid of float distances into a half-float texture that is kept as a curve mask with its bounds.
 */
#include "engine/render/gpu/effect_resources.hpp"

#include <cmath>
#include <stdexcept>

#include "engine/sdl_error.hpp"

namespace travune {
namespace {

// The nearest half-precision value, as the 16 bits of its pattern.
std::uint16_t toHalf(float value) {
  // The sign is taken from the bit, so -0.0 keeps its sign.
  const std::uint32_t sign = std::signbit(value) ? 0x8000u : 0u;
  const float magnitude = std::fabs(value);
  // Magnitudes from 65520 up round past the largest half value (65504) and become infinity. NaN
  // also fails the comparison and takes this path.
  if (!(magnitude < 65520.0f)) return static_cast<std::uint16_t>(sign | 0x7C00u);
  int exponent = 0;
  std::frexp(magnitude, &exponent);  // 2^(exponent - 1) <= magnitude < 2^exponent
  const int e = exponent - 1;
  if (magnitude == 0.0f || e < -14) {
    // Subnormal: whole units of 2^-24 (1024 of them is the smallest normal).
    return static_cast<std::uint16_t>(sign | std::lround(std::ldexp(magnitude, 24)));
  }
  // 1024 to 2048 units of 2^(e - 10); 2048 carries into the next exponent.
  const auto units = static_cast<std::uint32_t>(std::lround(std::ldexp(magnitude, 10 - e)));
  return static_cast<std::uint16_t>(sign |
                                    ((static_cast<std::uint32_t>(e + 15) << 10) + (units - 1024u)));
}

}  // namespace

void Renderer::setPassTraceForTesting(bool on) {
  // Turning the trace on or off also clears it.
  effects_->tracing = on;
  effects_->trace.clear();
}

const std::vector<std::string>& Renderer::passTraceForTesting() const {
  return effects_->trace;
}

std::uint32_t Renderer::addCurveMaskForTesting(const std::vector<float>& distances,
                                               std::int32_t width, std::int32_t height, Vec2 origin,
                                               Vec2 size) {
  // Extra distances beyond width times height are accepted. They are converted, but only the
  // width-by-height grid is uploaded.
  if (width <= 0 || height <= 0 ||
      distances.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    throw std::invalid_argument(
        "addCurveMaskForTesting: the distances must fill a positive width x height");
  }
  std::vector<std::uint16_t> halves(distances.size());
  for (std::size_t i = 0; i < halves.size(); ++i) halves[i] = toHalf(distances[i]);
  SDL_GPUTextureCreateInfo info{};
  info.type = SDL_GPU_TEXTURETYPE_2D;
  info.format = SDL_GPU_TEXTUREFORMAT_R16_FLOAT;
  info.usage = SDL_GPU_TEXTUREUSAGE_SAMPLER;
  info.width = static_cast<Uint32>(width);
  info.height = static_cast<Uint32>(height);
  info.layer_count_or_depth = 1;
  info.num_levels = 1;
  GpuTexture texture = createTexture(info, "SDL_CreateGPUTexture (curve mask) failed");
  // Two bytes per texel, which is one half-float.
  submitCopy(texture.get(), {0, 0, width, height}, halves.data(), 2, "curve mask");
  effects_->curveMasks.push_back({std::move(texture), {origin, size}});
  // The handle is the count after adding, so the first mask is 1 and 0 is never returned.
  return static_cast<std::uint32_t>(effects_->curveMasks.size());
}

}  // namespace travune
