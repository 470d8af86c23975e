/*
 * Lays out the rotation editor's ten-level grid as text sprites and colour-strip regions, and
 * builds the preview backdrop with the play screen's level box. levelLine is the single source of
 * each level's line position. Both the text in rotationEditorRows and the squares in
 * rotationEditorLevelStrips measure from it, so they stay aligned. palettePreviewGrid copies a 7 x
 * 4 block of play-screen image codes into a border grid and replaces one cell with the level's
 * digit.
 */
#include "game/views/rotation_editor_views.hpp"

#include <fmt/format.h>

#include <array>
#include <string>

#include "game/palette_model.hpp"
#include "game/playfield_images_table.hpp"
#include "game/rotation_editor_model.hpp"
#include "game/views/colour_swatches.hpp"
#include "game/views/frame_primitives.hpp"
#include "game/views/text_layout.hpp"
#include "game/views/tile_refs.hpp"
#include "game/views/view_widgets.hpp"

namespace vastrel::render {
namespace {

// Offsets below are added to a line's x0: cursor 8, digit 16, colon 24, left arrow 32, label 40,
// up/down arrows 48, right arrow 64.
constexpr std::int32_t kAdvance = 8;
constexpr std::size_t kLevelsPerColumn = 5;
constexpr std::int32_t kColumnWidth = 80;
constexpr std::int32_t kFirstLineY = 68;
constexpr std::int32_t kLineSpacing = 15;
constexpr std::int32_t kCursorOffset = 8;
constexpr std::int32_t kDigitOffset = 16;
constexpr std::int32_t kColonOffset = 24;
constexpr std::int32_t kLeftArrowOffset = 32;
constexpr std::int32_t kLabelOffset = 40;
constexpr std::int32_t kUpDownArrowOffset = 48;
constexpr std::int32_t kRightArrowOffset = 64;
// The down arrow sits 7 pixels below the line and the up arrow 8 above. The strip squares start 8
// pixels below and are 5 pixels wide.
constexpr std::int32_t kDownArrowDrop = 7;
constexpr std::int32_t kUpArrowRise = 8;
constexpr std::int32_t kStripDrop = 8;
constexpr std::int32_t kStripSquare = 5;

// The play screen's level box: the image rows it is made of, top to bottom,
// from this column on, and the box cell that shows the level's digit.
constexpr std::array<std::size_t, 4> kLevelBoxImageRows{5, 6, 7, 11};
// The image column of the box's left edge within each listed image row.
constexpr std::size_t kLevelBoxImageColumn = 13;
constexpr std::int32_t kLevelBoxWidth = 7;
// The box cell, by row and column within the 7 x 4 block, that is overwritten with the level
// digit.
constexpr std::int32_t kDigitBoxRow = 2;
constexpr std::int32_t kDigitBoxColumn = 4;

// Where a level's line starts and stands.
struct LevelLine {
  std::int32_t x0;
  std::int32_t y;
};

// Levels 0-4 take x0 0 and 5-9 take x0 80, stepping 15 pixels down from y 68. For example, level 7
// gives x0 80 and y 68 + 15 * 2 = 98.
LevelLine levelLine(std::size_t level) {
  return {level < kLevelsPerColumn ? 0 : kColumnWidth,
          kFirstLineY + kLineSpacing * static_cast<std::int32_t>(level % kLevelsPerColumn)};
}

void append(std::vector<travune::Sprite>& out, std::vector<travune::Sprite> const& more) {
  out.insert(out.end(), more.begin(), more.end());
}

}  // namespace

// Every level gets its digit, a colon and its palette label. Only the level being picked gets the
// selected style and the arrows.
std::vector<travune::Sprite> rotationEditorRows(RotationEditorState const& state,
                                                RotationRamps const& working,
                                                CustomPalettes const* palettes, bool blinkOn,
                                                GameTextures const& textures,
                                                std::uint8_t paletteId) {
  std::vector<travune::Sprite> sprites;
  for (std::size_t i = 0; i < kRotationLevels; ++i) {
    const auto [x0, y] = levelLine(i);
    // Picking must be exactly 1 and the level must match for this line to count as picked.
    const bool picked = state.picking == 1 && i == state.level;
    append(sprites,
           layoutPlainText(std::to_string(i), x0 + kDigitOffset, y, kAdvance, textures, paletteId));
    append(sprites, layoutPlainText(":", x0 + kColonOffset, y, kAdvance, textures, paletteId));
    const std::string label = paletteChoiceLabel(
        rotationLevelChoice(state, working, palettes, static_cast<std::uint8_t>(i)));
    const TextStyle style = picked ? TextStyle::selected : TextStyle::unselected;
    append(sprites, layoutText(label, x0 + kLabelOffset, y, kAdvance, textures, paletteId, style));
    if (!picked) continue;
    // The step tests take the whole state, not i, so they judge the picked level. Left and down
    // share the backward test; right and up share the forward one.
    if (canStepRotationLevelChoice(state, palettes, -1)) {
      append(sprites, makeArrowSprite("rotation-editor-number-left", x0 + kLeftArrowOffset, y,
                                      arrow::kLeft, kWidgetArrowZ, textures, paletteId));
      append(sprites,
             makeArrowSprite("rotation-editor-number-down", x0 + kUpDownArrowOffset,
                             y + kDownArrowDrop, arrow::kDown, kWidgetArrowZ, textures, paletteId));
    }
    if (canStepRotationLevelChoice(state, palettes, +1)) {
      append(sprites, makeArrowSprite("rotation-editor-number-right", x0 + kRightArrowOffset, y,
                                      arrow::kRight, kWidgetArrowZ, textures, paletteId));
      append(sprites,
             makeArrowSprite("rotation-editor-number-up", x0 + kUpDownArrowOffset, y - kUpArrowRise,
                             arrow::kUp, kWidgetArrowZ, textures, paletteId));
    }
  }
  // The level is reduced modulo the level count so the cursor always lands on a grid line.
  if (state.row == rotation_editor_row::kLevels && state.picking == 0 && blinkOn) {
    const auto [x0, y] = levelLine(state.level % kRotationLevels);
    append(sprites, layoutPlainText("-", x0 + kCursorOffset, y, kAdvance, textures, paletteId));
  }
  return sprites;
}

// Four regions per level are reserved. Each strip starts at the digit's x, so level 7's squares
// begin at x 96, y 106.
std::vector<travune::Region> rotationEditorLevelStrips(RotationRamps const& working) {
  std::vector<travune::Region> regions;
  regions.reserve(kRotationLevels * 4);
  for (std::size_t i = 0; i < kRotationLevels; ++i) {
    const auto [x0, y] = levelLine(i);
    const std::vector<travune::Region> strip =
        swatchStrip(fmt::format("rotation-editor-level-{}", i), working[i].colours,
                    x0 + kDigitOffset, y + kStripDrop, kStripSquare);
    regions.insert(regions.end(), strip.begin(), strip.end());
  }
  return regions;
}

// Starts from a full border grid and overwrites only the cells the box covers.
std::vector<travune::TileCell> palettePreviewGrid(std::uint8_t level, std::int32_t column,
                                                  std::int32_t row, GameTextures const& textures,
                                                  std::uint8_t paletteId) {
  std::vector<travune::TileCell> cells = makeBorderGrid(textures, paletteId);
  for (std::int32_t r = 0; r < static_cast<std::int32_t>(kLevelBoxImageRows.size()); ++r) {
    // Box row r copies image row kLevelBoxImageRows[r] from column 13 on, so rows 5, 6, 7 and 11
    // stack into four adjacent grid rows.
    const auto& imageRow = playScreenImage[kLevelBoxImageRows[static_cast<std::size_t>(r)]];
    for (std::int32_t c = 0; c < kLevelBoxWidth; ++c) {
      const std::int32_t gridRow = row + r;
      const std::int32_t gridColumn = column + c;
      // A box placed partly off the screen shows only its part on it.
      if (gridRow < 0 || gridRow >= kGridRows || gridColumn < 0 || gridColumn >= kGridColumns) {
        continue;
      }
      // The digit cell takes level % 10 as its tile code; level 12 puts code 2 there.
      const std::uint8_t code = r == kDigitBoxRow && c == kDigitBoxColumn
                                    ? static_cast<std::uint8_t>(level % 10)
                                    : imageRow[kLevelBoxImageColumn + static_cast<std::size_t>(c)];
      const TileRef ref = bgTileRef(code, kGameplayTileSet, textures, paletteId);
      // The grid is row-major, kGridColumns cells per row.
      cells[static_cast<std::size_t>(gridRow * kGridColumns + gridColumn)] =
          travune::TileCell{ref.sheet, ref.tile, ref.palette};
    }
  }
  return cells;
}

}  // namespace vastrel::render
