#pragma once

// Shared by the GPU test files: one SDL GPU device in debug mode for the
// whole program (creating one takes a while on the software driver), and
// readback of textures.

#include <SDL3/SDL_assert.h>
#include <SDL3/SDL_gpu.h>
#include <SDL3/SDL_init.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/required_hardware.hpp"
#include "support/virtual_pad.hpp"

namespace travune::test {

// The program's device, or why there is none.
struct SharedGpuDevice {
  SDL_GPUDevice* device = nullptr;
  std::string missing;
};

inline const SharedGpuDevice& sharedGpu() {
  static const SharedGpuDevice shared = []() -> SharedGpuDevice {
    if (!vastrel::test::displayAvailable()) return {nullptr, vastrel::test::kNoDisplayMessage};
    if (!SDL_Init(SDL_INIT_VIDEO)) {
      return {nullptr, std::string("no GPU device: SDL_Init failed: ") + SDL_GetError()};
    }
    SDL_GPUDevice* device = SDL_CreateGPUDevice(SDL_GPU_SHADERFORMAT_SPIRV, true, nullptr);
    if (device == nullptr) {
      return {nullptr, std::string("no GPU device (run under xvfb-run with Mesa's software Vulkan "
                                   "driver): SDL_CreateGPUDevice failed: ") +
                           SDL_GetError()};
    }
    return {device, {}};
  }();
  return shared;
}

inline SDL_GPUDevice* sharedGpuDevice() {
  return sharedGpu().device;
}

// Skips a test that needs the device when there is none, or fails it where the test script
// requires one.
#define REQUIRE_GPU()                                                      \
  do {                                                                     \
    if (::travune::test::sharedGpuDevice() == nullptr) {                   \
      SKIP_OR_FAIL_WITHOUT_HARDWARE(::travune::test::sharedGpu().missing); \
    }                                                                      \
  } while (false)

// Turns SDL's debug-mode assertions into failures the test can count, for
// tests that provoke a GPU call to fail on purpose.
class IgnoredAssertions {
 public:
  IgnoredAssertions() { SDL_SetAssertionHandler(&IgnoredAssertions::handle, this); }
  ~IgnoredAssertions() { SDL_SetAssertionHandler(nullptr, nullptr); }
  int count() const { return count_; }

 private:
  static SDL_AssertState SDLCALL handle(const SDL_AssertData*, void* userdata) {
    ++static_cast<IgnoredAssertions*>(userdata)->count_;
    return SDL_ASSERTION_IGNORE;
  }
  int count_ = 0;
};

// The bytes of a whole texture (mip 0, layer 0), row by row.
inline std::vector<std::uint8_t> downloadTexture(SDL_GPUDevice* device, SDL_GPUTexture* texture,
                                                 std::uint32_t width, std::uint32_t height,
                                                 std::uint32_t bytesPerTexel) {
  const std::uint32_t size = width * height * bytesPerTexel;
  SDL_GPUTransferBufferCreateInfo info{};
  info.usage = SDL_GPU_TRANSFERBUFFERUSAGE_DOWNLOAD;
  info.size = size;
  SDL_GPUTransferBuffer* transfer = SDL_CreateGPUTransferBuffer(device, &info);
  SDL_GPUCommandBuffer* commands = SDL_AcquireGPUCommandBuffer(device);
  SDL_GPUCopyPass* pass = SDL_BeginGPUCopyPass(commands);
  SDL_GPUTextureRegion from{};
  from.texture = texture;
  from.w = width;
  from.h = height;
  from.d = 1;
  SDL_GPUTextureTransferInfo to{};
  to.transfer_buffer = transfer;
  to.pixels_per_row = width;
  to.rows_per_layer = height;
  SDL_DownloadFromGPUTexture(pass, &from, &to);
  SDL_EndGPUCopyPass(pass);
  SDL_GPUFence* fence = SDL_SubmitGPUCommandBufferAndAcquireFence(commands);
  SDL_WaitForGPUFences(device, true, &fence, 1);
  SDL_ReleaseGPUFence(device, fence);
  std::vector<std::uint8_t> bytes(size);
  const void* mapped = SDL_MapGPUTransferBuffer(device, transfer, false);
  std::memcpy(bytes.data(), mapped, size);
  SDL_UnmapGPUTransferBuffer(device, transfer);
  SDL_ReleaseGPUTransferBuffer(device, transfer);
  return bytes;
}

inline float halfToFloat(std::uint16_t half) {
  const int exponent = (half >> 10) & 0x1F;
  const int mantissa = half & 0x3FF;
  float value;
  if (exponent == 0) {
    value = std::ldexp(static_cast<float>(mantissa), -24);
  } else if (exponent == 31) {
    value = mantissa == 0 ? INFINITY : NAN;
  } else {
    value = std::ldexp(static_cast<float>(mantissa + 1024), exponent - 25);
  }
  return (half & 0x8000) ? -value : value;
}

// An RGBA colour of 8-bit channels, as a target's half floats round to.
using Rgba = std::array<int, 4>;

inline std::string describe(const Rgba& c) {
  return "(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) +
         ", " + std::to_string(c[3]) + ")";
}

// A render target (RGBA 16-bit float) read back as 8-bit colours.
struct TargetPixels {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<Rgba> pixels;

  const Rgba& at(std::uint32_t x, std::uint32_t y) const { return pixels[y * width + x]; }
};

inline TargetPixels readTarget(SDL_GPUDevice* device, SDL_GPUTexture* texture, std::uint32_t width,
                               std::uint32_t height) {
  const std::vector<std::uint8_t> bytes = downloadTexture(device, texture, width, height, 8);
  TargetPixels result{width, height, {}};
  result.pixels.resize(static_cast<std::size_t>(width) * height);
  for (std::size_t i = 0; i < result.pixels.size(); ++i) {
    for (int c = 0; c < 4; ++c) {
      std::uint16_t half = 0;
      std::memcpy(&half, bytes.data() + i * 8 + static_cast<std::size_t>(c) * 2, 2);
      result.pixels[i][static_cast<std::size_t>(c)] =
          static_cast<int>(std::lround(halfToFloat(half) * 255.0f));
    }
  }
  return result;
}

}  // namespace travune::test
