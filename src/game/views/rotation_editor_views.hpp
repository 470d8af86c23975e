#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/frame.hpp"
#include "game/palette_records.hpp"
#include "game/rotation_records.hpp"
#include "game/screen_state.hpp"
#include "game/views/game_textures.hpp"

namespace vastrel::render {

// The rotation editor's level grid: levels 0-4 down the left column (from
// x 0), 5-9 down the right (from x 80), one line every 15 pixels from y 68.
// A line holds the level's digit at x + 16, ":" at x + 24 and its palette's
// label at x + 40, with the picking arrows around the label of the level
// being picked: left and down while the palette can go back, right and up
// while it can go forward. The grid cursor "-" stands at x + 8 of the
// level under the cursor while the grid row is chosen, nothing is picked
// and the blink shows it.
std::vector<travune::Sprite> rotationEditorRows(RotationEditorState const& state,
                                                RotationRamps const& working,
                                                CustomPalettes const* palettes, bool blinkOn,
                                                GameTextures const& textures,
                                                std::uint8_t paletteId);

// Each level's four colours as 5 x 5 squares 8 pixels under its line, from
// the digit's x: forty regions "rotation-editor-level-<level><square>".
std::vector<travune::Region> rotationEditorLevelStrips(RotationRamps const& working);

// The border grid with the play screen's level box (7 x 4 cells, its
// top-left cell at the column and row given) showing the level's last
// digit, every placed cell drawn from the gameplay tile set.
std::vector<travune::TileCell> palettePreviewGrid(std::uint8_t level, std::int32_t column,
                                                  std::int32_t row, GameTextures const& textures,
                                                  std::uint8_t paletteId);

}  // namespace vastrel::render
