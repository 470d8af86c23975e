#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/render/region.hpp"
#include "game/views/game_textures.hpp"

namespace vastrel::render {

// Four squares side by side from (x, y), each `size` pixels wide and high,
// filled with the exact colours given, left to right: regions named
// "<key><index>". A colour's alpha is not used: every square is opaque.
std::vector<travune::Region> swatchStrip(std::string_view key, ShadeColours const& colours,
                                         std::int32_t x, std::int32_t y, std::int32_t size);

// The four colours of a palette as 8 x 8 squares at x 64, 72, 80 and 88 on
// y 48, named "palette-swatch0" to "palette-swatch3".
std::vector<travune::Region> paletteSwatch(GameTextures const& textures, std::uint8_t paletteId);

}  // namespace vastrel::render
