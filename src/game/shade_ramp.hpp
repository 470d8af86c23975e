#pragma once

#include <array>
#include <cstdint>

namespace vastrel::render {

// Four colours from darkest to lightest, each red, green, blue, alpha, then a
// flag byte: seventeen bytes in all.
struct ShadeRamp {
  std::array<std::array<std::uint8_t, 4>, 4> colours{};
  std::uint8_t flag = 0;

  // Equal in all seventeen bytes.
  friend bool operator==(ShadeRamp const&, ShadeRamp const&) = default;
};
static_assert(sizeof(ShadeRamp) == 17);

// A ramp of four opaque colours given as 0xRRGGBB, darkest first.
constexpr ShadeRamp opaqueShadeRamp(std::uint32_t c0, std::uint32_t c1, std::uint32_t c2,
                                    std::uint32_t c3, std::uint8_t flag) {
  auto colour = [](std::uint32_t rgb) {
    return std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(rgb >> 16),
                                       static_cast<std::uint8_t>(rgb >> 8),
                                       static_cast<std::uint8_t>(rgb), 0xFF};
  };
  return ShadeRamp{{colour(c0), colour(c1), colour(c2), colour(c3)}, flag};
}

// The default ramp of every custom palette and rotation.
inline constexpr ShadeRamp kGreyShadeRamp{{{{0x00, 0x00, 0x00, 0xFF},
                                            {0x55, 0x55, 0x55, 0xFF},
                                            {0xAA, 0xAA, 0xAA, 0xFF},
                                            {0xFF, 0xFF, 0xFF, 0xFF}}},
                                          0};

}  // namespace vastrel::render
