#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/render/frame.hpp"
#include "game/views/game_textures.hpp"

namespace vastrel::render {

// Ready-made pieces of the added screens. Each returns fresh frame records
// for the caller to add to its own lists and layers, and keeps nothing
// between frames. Positions are pixels of the 160 x 144 screen; text row r
// lies at y = 8 r. Every text, arrow and tile takes the palette id given.

// The depths of the widgets' arrows among the sprites of their layer.
inline constexpr std::int32_t kScrollerArrowZ = 0;
inline constexpr std::int32_t kScrollArrowZ = 100;
inline constexpr std::int32_t kWidgetArrowZ = 30;  // level selector, name entry
// The depth of the confirmation and name-entry layers.
inline constexpr std::int32_t kPanelLayerZ = 10;

// One bar of a box's corner, filled with an exact colour: a region named
// "<prefix>-<code>" over the rectangle (x, y, w, h), its corners clockwise
// from the top left. `colour` holds red in its lowest byte, then green,
// blue and alpha, all four handed to the fill unchanged.
travune::Region boxEdgeRegion(std::string_view prefix, std::string_view code, std::uint32_t colour,
                              float x, float y, float w, float h);

// The four corners of an unfilled box, each an L of a 6 x 2 and a 2 x 6 bar,
// in the order tl-h, tl-v, tr-h, tr-v, bl-h, bl-v, br-h, br-v.
std::vector<travune::Region> makeBox(std::string_view prefix, std::uint32_t colour, float x,
                                     float y, float w, float h);

// A label at x 24 and its value at x 120 on one text row, plain, then the
// row's scroller arrows.
std::vector<travune::Sprite> valueRow(std::string_view label, std::string_view value, unsigned row,
                                      bool showLeft, bool showRight, GameTextures const& textures,
                                      std::uint8_t paletteId);

// The arrows either side of a row's value: "scroller-<row>-left" at x 104
// pointing left, then "scroller-<row>-right" at x 152 pointing right.
std::vector<travune::Sprite> scrollerArrows(unsigned row, bool showLeft, bool showRight,
                                            GameTextures const& textures, std::uint8_t paletteId);

// The arrows that say a list goes on: "<key>-up" at (80, 8) pointing up,
// then "<key>-down" at (80, 128) pointing down.
std::vector<travune::Sprite> scrollArrows(std::string_view key, bool showUp, bool showDown,
                                          GameTextures const& textures, std::uint8_t paletteId);

// The blank backdrop with the playfield's brick wall down its first and
// last columns (tile codes 123, 124, 125 from the top, repeating).
std::vector<travune::TileCell> makeBorderGrid(GameTextures const& textures, std::uint8_t paletteId);

// "level" at (x, y) and the value at (x + 48, y), then the arrows that frame
// the digit: left and down while the value can go lower (above 0), right
// and up while it can go higher (below 9).
std::vector<travune::Sprite> levelSelector(std::string_view key, std::uint8_t value, std::int32_t x,
                                           std::int32_t y, GameTextures const& textures,
                                           std::uint8_t paletteId);

// A yes/no question: three centred lines at y 16, 40 and 56, "no" and "yes"
// on row 11, and the "-" cursor two cells left of the chosen answer while it
// is shown. The layer holds those six lists in that order, empty ones
// included.
travune::Layer confirmLayer(std::string_view key, std::string_view line1, std::string_view line2,
                            std::string_view line3, bool yesSelected, bool cursorVisible,
                            GameTextures const& textures, std::uint8_t paletteId);

// A name being entered: the title centred in pixels at y 16, the characters
// centred in pixels at y 64 in the selected style (the one under the cursor
// left out while the cursor blinks off), and "<key>-up" and "<key>-down"
// above and below the cursor's column.
travune::Layer nameEntryLayer(std::string_view key, std::string_view title, unsigned cursor,
                              std::string_view chars, bool cursorVisible,
                              GameTextures const& textures, std::uint8_t paletteId);

// The three text colours of the palette ("selected", "unselected",
// "dimmed", centred) above the seven pieces in it.
std::vector<travune::Sprite> palettePreviewPanel(GameTextures const& textures,
                                                 std::uint8_t paletteId);

}  // namespace vastrel::render
