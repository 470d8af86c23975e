#pragma once

// Shared by the effect and region test files: a renderer kept for a whole
// suite (building its pipelines takes a while on the software driver),
// pictures drawn from raster layers, and comparison of read-back pixels with
// colours worked out on the CPU.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/host_loop.hpp"
#include "engine/render/gpu/renderer.hpp"
#include "engine/render/gpu/renderer_probe.hpp"
#include "gpu_test_device.hpp"

namespace travune::test {

// A colour in 0..1 per channel, premultiplied like the targets hold it.
struct Colour {
  double r = 0.0;
  double g = 0.0;
  double b = 0.0;
  double a = 0.0;
};

inline Colour opaque(double r, double g, double b) {
  return {r, g, b, 1.0};
}

inline Rgba toRgba(const Colour& c) {
  const auto channel = [](double v) { return static_cast<int>(std::lround(v * 255.0)); };
  return {channel(c.r), channel(c.g), channel(c.b), channel(c.a)};
}

inline Colour toColour(const Rgba& c) {
  return {c[0] / 255.0, c[1] / 255.0, c[2] / 255.0, c[3] / 255.0};
}

inline bool within(const Rgba& a, const Rgba& b, int tolerance) {
  for (std::size_t i = 0; i < 4; ++i) {
    if (std::abs(a[i] - b[i]) > tolerance) return false;
  }
  return true;
}

// A picture of straight-alpha 8-bit pixels, drawn by a raster layer.
struct Picture {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> bytes;

  Rgba at(std::int32_t x, std::int32_t y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
    return {bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]};
  }
  // As the layer's image holds it: premultiplied.
  Colour colour(std::int32_t x, std::int32_t y) const {
    const Rgba c = at(x, y);
    const double a = c[3] / 255.0;
    return {c[0] / 255.0 * a, c[1] / 255.0 * a, c[2] / 255.0 * a, a};
  }
};

inline Picture makePicture(std::int32_t width, std::int32_t height,
                           const std::function<Rgba(std::int32_t, std::int32_t)>& pixel) {
  Picture picture{width, height,
                  std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      const Rgba c = pixel(x, y);
      for (std::size_t i = 0; i < 4; ++i) {
        picture.bytes[(static_cast<std::size_t>(y) * width + x) * 4 + i] =
            static_cast<std::uint8_t>(c[i]);
      }
    }
  }
  return picture;
}

// A colourful opaque picture: no two neighbouring pixels alike.
inline Picture gradientPicture(std::int32_t width, std::int32_t height) {
  return makePicture(width, height, [&](std::int32_t x, std::int32_t y) {
    return Rgba{(x * 255) / (width - 1), (y * 255) / (height - 1), ((x + 3 * y) * 37) % 256, 255};
  });
}

inline Layer pictureLayer(const Picture& picture, std::string key, std::int32_t z) {
  RasterImage image;
  image.pixels = picture.bytes;
  image.width = picture.width;
  image.height = picture.height;
  image.version = 0;  // uploaded with every frame, so a test may change it
  Layer layer;
  layer.key = std::move(key);
  layer.z = z;
  layer.content = image;
  return layer;
}

// One renderer for a whole suite; frames are compiled directly and the
// composed texture read back.
class SharedRendererTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (sharedGpuDevice() != nullptr) {
      renderer_ = std::make_unique<Renderer>(sharedGpuDevice(), nullptr, logical_);
    }
  }
  static void TearDownTestSuite() { renderer_.reset(); }
  void SetUp() override {
    REQUIRE_GPU();
    probe().setPassTrace(false);
  }

  // Compiles the frame at an output scale and reads the composed picture.
  static TargetPixels draw(const Frame& frame, std::int32_t scale) {
    SDL_GPUCommandBuffer* commands = SDL_AcquireGPUCommandBuffer(sharedGpuDevice());
    probe().resizeTargets(scale);
    FrameUploads uploads(sharedGpuDevice());
    SDL_GPUTexture* output = probe().renderFrame(commands, frame, uploads, FrameTiming{}, false);
    SDL_SubmitGPUCommandBuffer(commands);
    uploads.releaseAll();
    return readTarget(sharedGpuDevice(), output, static_cast<std::uint32_t>(logical_.width * scale),
                      static_cast<std::uint32_t>(logical_.height * scale));
  }

  // Compares every output pixel with the colour expected there (none: not
  // checked), reporting the first few differences.
  static void expectEachPixel(
      const TargetPixels& pixels,
      const std::function<std::optional<Rgba>(std::int32_t, std::int32_t)>& expected,
      int tolerance = 1) {
    int mismatches = 0;
    for (std::uint32_t y = 0; y < pixels.height && mismatches < 6; ++y) {
      for (std::uint32_t x = 0; x < pixels.width && mismatches < 6; ++x) {
        const auto X = static_cast<std::int32_t>(x);
        const auto Y = static_cast<std::int32_t>(y);
        const std::optional<Rgba> want = expected(X, Y);
        if (!want) continue;
        const Rgba& got = pixels.at(x, y);
        if (!within(got, *want, tolerance)) {
          ++mismatches;
          ADD_FAILURE() << "output pixel (" << x << ", " << y << ") of a " << pixels.width << " x "
                        << pixels.height << " target is " << describe(got) << ", expected "
                        << describe(*want);
        }
      }
    }
  }

  // The same with the colour expected at each output pixel's logical pixel.
  static void expectPixels(
      const TargetPixels& pixels, std::int32_t scale,
      const std::function<std::optional<Rgba>(std::int32_t, std::int32_t)>& expected,
      int tolerance = 1) {
    expectEachPixel(
        pixels, [&](std::int32_t x, std::int32_t y) { return expected(x / scale, y / scale); },
        tolerance);
  }

  // The renderer's inside, for what a test checks.
  static RendererProbe probe() { return RendererProbe(*renderer_); }

  static inline IntSize logical_{32, 24};
  static inline std::unique_ptr<Renderer> renderer_;
};

}  // namespace travune::test
