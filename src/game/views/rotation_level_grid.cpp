/*
 * Places the rotation screen's ten level digits and their colour strips on a grid of two rows of
 * five. columnX and numberY are the only position rules, so each strip stays under its number. For
 * example, level 7 has columnX 32 * 2 = 64 and numberY 32 + 24 = 56. Its digit goes at x 76 and
 * its strip starts at x 68, y 64.
 */
#include "game/views/rotation_level_grid.hpp"

#include <string>
#include <utility>

#include "game/views/colour_swatches.hpp"
#include "game/views/text_layout.hpp"

namespace vastrel::render {
namespace {

constexpr std::int32_t kAdvance = 8;
constexpr std::size_t kLevelsPerRow = 5;
constexpr std::int32_t kColumnPitch = 32;
constexpr std::int32_t kNumberX = 12;
constexpr std::int32_t kFirstNumberY = 32;
constexpr std::int32_t kRowPitch = 24;
constexpr std::int32_t kStripX = 4;
constexpr std::int32_t kStripBelowNumber = 8;
constexpr std::int32_t kSwatchSize = 6;
// The expected number of squares per strip, used only to reserve the region list.
constexpr std::size_t kSwatchesPerStrip = 4;

// Level modulo 5 picks the column, so levels 0 and 5 share x.
std::int32_t columnX(std::size_t level) {
  return kColumnPitch * static_cast<std::int32_t>(level % kLevelsPerRow);
}

// Integer division by 5 picks the row: 0-4 at y 32, 5-9 at y 56.
std::int32_t numberY(std::size_t level) {
  return kFirstNumberY + kRowPitch * static_cast<std::int32_t>(level / kLevelsPerRow);
}

}  // namespace

std::vector<travune::Sprite> rotationLevelNumbers(GameTextures const& textures,
                                                  std::uint8_t paletteId) {
  std::vector<travune::Sprite> sprites;
  sprites.reserve(kRotationLevels);
  for (std::size_t level = 0; level < kRotationLevels; ++level) {
    const std::vector<travune::Sprite> digit =
        layoutPlainText(std::to_string(level), kNumberX + columnX(level), numberY(level), kAdvance,
                        textures, paletteId);
    sprites.insert(sprites.end(), digit.begin(), digit.end());
  }
  return sprites;
}

// Each strip's regions are moved into the result level by level, keeping level 0 first.
std::vector<travune::Region> rotationLevelStrips(LevelColours const& colours) {
  std::vector<travune::Region> regions;
  regions.reserve(kRotationLevels * kSwatchesPerStrip);
  for (std::size_t level = 0; level < kRotationLevels; ++level) {
    std::vector<travune::Region> strip =
        swatchStrip("rotation-level-" + std::to_string(level), colours[level],
                    kStripX + columnX(level), numberY(level) + kStripBelowNumber, kSwatchSize);
    for (travune::Region& region : strip) regions.push_back(std::move(region));
  }
  return regions;
}

}  // namespace vastrel::render
