/*
 * Turns a list of colours into a row of filled square regions. swatchStrip makes one four-point
 * square per colour, with an opaque full-strength colour fill. paletteSwatch feeds it the
 * palette's shade ramp at a fixed place and size.
 */
#include "game/views/colour_swatches.hpp"

#include <fmt/format.h>

#include <utility>

namespace vastrel::render {
namespace {

constexpr std::int32_t kPaletteSwatchX = 64;
constexpr std::int32_t kPaletteSwatchY = 48;
constexpr std::int32_t kPaletteSwatchSize = 8;
constexpr std::uint8_t kOpaque = 255;

}  // namespace

std::vector<travune::Region> swatchStrip(std::string_view key, ShadeColours const& colours,
                                         std::int32_t x, std::int32_t y, std::int32_t size) {
  std::vector<travune::Region> regions;
  regions.reserve(colours.size());
  const auto top = static_cast<float>(y);
  const auto side = static_cast<float>(size);
  for (std::size_t k = 0; k < colours.size(); ++k) {
    // Square k starts size × k pixels right of x. For example, x 64 with size 8 puts square 2 at
    // 80.
    const float left = static_cast<float>(x) + side * static_cast<float>(k);
    travune::Region region;
    // The index is appended directly to the key, so "palette-swatch" yields "palette-swatch0"
    // onward.
    region.name = fmt::format("{}{}", key, k);
    region.shape.points = {
        {left, top}, {left + side, top}, {left + side, top + side}, {left, top + side}};
    travune::Effect fill;
    fill.kind = travune::EffectKind::colorFill;
    // The colour's own alpha is replaced with 255.
    fill.color = {colours[k][0], colours[k][1], colours[k][2], kOpaque};
    fill.strength = 1.0f;
    region.effects.push_back(fill);
    regions.push_back(std::move(region));
  }
  return regions;
}

std::vector<travune::Region> paletteSwatch(GameTextures const& textures, std::uint8_t paletteId) {
  return swatchStrip("palette-swatch", shadeRampFor(textures, paletteId), kPaletteSwatchX,
                     kPaletteSwatchY, kPaletteSwatchSize);
}

}  // namespace vastrel::render
