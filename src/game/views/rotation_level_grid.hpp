#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/render/frame.hpp"
#include "game/rotation_records.hpp"
#include "game/views/game_textures.hpp"

namespace vastrel::render {

// The rotation screen's level grid: levels 0..9 in two rows of five, 32
// pixels apart, the first row of numbers at y 32 and the second at y 56,
// each number with a strip of the level's four colours 8 pixels below it.

// The colours of the palette a rotation shows on each level, level 0 first.
using LevelColours = std::array<ShadeColours, kRotationLevels>;

// The level digits, plain, at (12 + 32 (i mod 5), 32 or 56).
std::vector<travune::Sprite> rotationLevelNumbers(GameTextures const& textures,
                                                  std::uint8_t paletteId);

// Each level's colours as four 6 x 6 squares side by side from
// (4 + 32 (i mod 5), 40 or 64), centred under the level's number: the
// regions "rotation-level-<i><k>", level by level.
std::vector<travune::Region> rotationLevelStrips(LevelColours const& colours);

}  // namespace vastrel::render
