/*
 * Builds ready-made pieces of the added screens from the text layout and tile helpers: text rows
 * with their arrows, a yes/no question, name entry and a palette preview as sprites or sprite
 * layers, the wall backdrop as tile cells, and box corners as colour-filled regions. Positions are
 * fixed constants or derived from the cell size, the text row and the grid width. Glyph sprites
 * are keyed by position, so each widget keeps its texts in distinct cells; arrows take keys built
 * from the caller's key or row.
 */
#include "game/views/view_widgets.hpp"

#include <fmt/format.h>

#include <array>
#include <string>
#include <utility>

#include "game/views/frame_primitives.hpp"
#include "game/views/block_art.hpp"
#include "game/views/text_layout.hpp"
#include "game/views/tile_refs.hpp"

namespace vastrel::render {
namespace {

// Text advances one full cell per character, so each string stays on the 8-pixel grid.
constexpr std::int32_t kCell = 8;
constexpr std::int32_t kAdvance = kCell;

constexpr std::int32_t kLabelX = 24;
constexpr std::int32_t kValueX = 120;
// A value of up to four characters at x 120 ends at 151, clear of the right arrow at 152; the left
// arrow sits one blank cell before the value.
constexpr std::int32_t kScrollerLeftX = 104;
constexpr std::int32_t kScrollerRightX = 152;
constexpr std::int32_t kScrollArrowX = 80;
constexpr std::int32_t kScrollUpY = 8;
constexpr std::int32_t kScrollDownY = 128;

constexpr std::uint8_t kFirstWallCode = 123;
constexpr std::uint8_t kWallCodes = 3;

constexpr std::uint8_t kLowestLevel = 0;
constexpr std::uint8_t kHighestLevel = 9;

// Rows 2, 5 and 7 of the text grid; the answers sit on row 11.
constexpr std::int32_t kQuestionLineY[] = {16, 40, 56};
constexpr std::int32_t kAnswerY = 88;
constexpr std::int32_t kNoX = 48;
constexpr std::int32_t kYesX = 96;
// With "no" at 48 and "yes" at 96, the cursor lands at 32 or 80, away from both words' cells, so
// its glyph key never equals theirs.
constexpr std::int32_t kCursorGap = 2 * kCell;

constexpr std::int32_t kNameTitleY = 16;
constexpr std::int32_t kNameCharsY = 64;

// The corners of a box: each bar's place within the box and its size.
struct CornerBar {
  std::string_view code;
  bool right;   // measured from the box's right edge
  bool bottom;  // measured from the box's bottom edge
  float width;
  float height;
};
constexpr float kBarLength = 6.0f;
constexpr float kBarThickness = 2.0f;
// Each corner gets a horizontal then a vertical bar anchored at the same box corner, so the two
// form an L.
constexpr std::array<CornerBar, 8> kCornerBars{{
    {"tl-h", false, false, kBarLength, kBarThickness},
    {"tl-v", false, false, kBarThickness, kBarLength},
    {"tr-h", true, false, kBarLength, kBarThickness},
    {"tr-v", true, false, kBarThickness, kBarLength},
    {"bl-h", false, true, kBarLength, kBarThickness},
    {"bl-v", false, true, kBarThickness, kBarLength},
    {"br-h", true, true, kBarLength, kBarThickness},
    {"br-v", true, true, kBarThickness, kBarLength},
}};

// Text row to pixel y: row 11 gives 88.
std::int32_t rowY(unsigned row) {
  return static_cast<std::int32_t>(kCell * row);
}

void append(std::vector<travune::Sprite>& out, std::vector<travune::Sprite> const& more) {
  out.insert(out.end(), more.begin(), more.end());
}

// The x that centres a line of n characters on the 20-cell row, on the cell
// grid; a line too long to centre starts at the left edge.
std::int32_t centredCellX(std::size_t n) {
  // Example with the 20-column row: 5 characters give (20 - 5) / 2 = 7 cells, x 56; integer
  // division rounds an odd leftover down, keeping the grid.
  if (n >= static_cast<std::size_t>(kGridColumns)) return 0;
  return kCell * ((kGridColumns - static_cast<std::int32_t>(n)) / 2);
}

// The x that centres n characters on the screen to the pixel: an odd count
// lands half a cell off the grid.
std::int32_t centredPixelX(std::size_t n) {
  // Example with 20 columns: 5 characters give 15 * 4 = 60, half a cell right of centredCellX's
  // 56; a count above the column count gives a negative x.
  return (kGridColumns - static_cast<std::int32_t>(n)) * (kCell / 2);
}

}  // namespace

travune::Region boxEdgeRegion(std::string_view prefix, std::string_view code, std::uint32_t colour,
                              float x, float y, float w, float h) {
  travune::Region region;
  // makeBox passes one prefix for all eight bars, so only the code tells them apart; two boxes
  // need different prefixes for distinct names.
  region.name = fmt::format("{}-{}", prefix, code);
  region.shape.points = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
  travune::Effect fill;
  fill.kind = travune::EffectKind::colorFill;
  // Example: 0xFF0000FF gives red 255, green 0, blue 0, alpha 255.
  fill.color = {static_cast<std::uint8_t>(colour), static_cast<std::uint8_t>(colour >> 8),
                static_cast<std::uint8_t>(colour >> 16), static_cast<std::uint8_t>(colour >> 24)};
  fill.strength = 1.0f;
  region.effects.push_back(fill);
  return region;
}

std::vector<travune::Region> makeBox(std::string_view prefix, std::uint32_t colour, float x,
                                     float y, float w, float h) {
  std::vector<travune::Region> regions;
  regions.reserve(kCornerBars.size());
  for (CornerBar const& bar : kCornerBars) {
    // Example: a box at (10, 20), 40 x 30, puts tr-h at (44, 20), 6 x 2, and br-v at (48, 44), 2 x
    // 6.
    const float barX = bar.right ? x + w - bar.width : x;
    const float barY = bar.bottom ? y + h - bar.height : y;
    regions.push_back(boxEdgeRegion(prefix, bar.code, colour, barX, barY, bar.width, bar.height));
  }
  return regions;
}

std::vector<travune::Sprite> valueRow(std::string_view label, std::string_view value, unsigned row,
                                      bool showLeft, bool showRight, GameTextures const& textures,
                                      std::uint8_t paletteId) {
  const std::int32_t y = rowY(row);
  // Label and value keep distinct glyph keys while the label is at most 12 characters, ending
  // before x 120.
  std::vector<travune::Sprite> sprites =
      layoutPlainText(label, kLabelX, y, kAdvance, textures, paletteId);
  append(sprites, layoutPlainText(value, kValueX, y, kAdvance, textures, paletteId));
  append(sprites, scrollerArrows(row, showLeft, showRight, textures, paletteId));
  return sprites;
}

std::vector<travune::Sprite> scrollerArrows(unsigned row, bool showLeft, bool showRight,
                                            GameTextures const& textures, std::uint8_t paletteId) {
  std::vector<travune::Sprite> sprites;
  const std::int32_t y = rowY(row);
  // The keys carry the row, so arrows of several rows can share one list.
  if (showLeft) {
    append(sprites, makeArrowSprite(fmt::format("scroller-{}-left", row), kScrollerLeftX, y,
                                    arrow::kLeft, kScrollerArrowZ, textures, paletteId));
  }
  if (showRight) {
    append(sprites, makeArrowSprite(fmt::format("scroller-{}-right", row), kScrollerRightX, y,
                                    arrow::kRight, kScrollerArrowZ, textures, paletteId));
  }
  return sprites;
}

std::vector<travune::Sprite> scrollArrows(std::string_view key, bool showUp, bool showDown,
                                          GameTextures const& textures, std::uint8_t paletteId) {
  std::vector<travune::Sprite> sprites;
  if (showUp) {
    append(sprites, makeArrowSprite(fmt::format("{}-up", key), kScrollArrowX, kScrollUpY,
                                    arrow::kUp, kScrollArrowZ, textures, paletteId));
  }
  if (showDown) {
    append(sprites, makeArrowSprite(fmt::format("{}-down", key), kScrollArrowX, kScrollDownY,
                                    arrow::kDown, kScrollArrowZ, textures, paletteId));
  }
  return sprites;
}

std::vector<travune::TileCell> makeBorderGrid(GameTextures const& textures,
                                              std::uint8_t paletteId) {
  std::vector<travune::TileCell> cells = makeBlankGrid(textures, paletteId);
  for (std::int32_t row = 0; row < kGridRows; ++row) {
    // The wall code cycles with the row: rows 0, 1, 2, 3 take 123, 124, 125, 123; in the gameplay
    // set 123 resolves to gameplay cell 75.
    const auto code = static_cast<std::uint8_t>(kFirstWallCode + row % kWallCodes);
    const TileRef wall = bgTileRef(code, kGameplayTileSet, textures, paletteId);
    const travune::TileCell cell{wall.sheet, wall.tile, wall.palette};
    // Cells are indexed row by row: row * kGridColumns is a row's first cell and kGridColumns - 1
    // past it its last; the cells between keep the blank grid.
    cells[static_cast<std::size_t>(row * kGridColumns)] = cell;
    cells[static_cast<std::size_t>(row * kGridColumns + kGridColumns - 1)] = cell;
  }
  return cells;
}

std::vector<travune::Sprite> levelSelector(std::string_view key, std::uint8_t value, std::int32_t x,
                                           std::int32_t y, GameTextures const& textures,
                                           std::uint8_t paletteId) {
  std::vector<travune::Sprite> sprites =
      layoutPlainText("level", x, y, kAdvance, textures, paletteId);
  // "level" fills five cells, so the digit starts after one empty cell, the one the left arrow
  // uses.
  const std::int32_t digitX = x + 6 * kCell;
  // std::to_string receives the uint8_t promoted to int, so 7 prints as "7".
  append(sprites, layoutPlainText(std::to_string(value), digitX, y, kAdvance, textures, paletteId));
  // Example: 0 shows only right and up, 9 only left and down, 1 to 8 all four.
  if (value > kLowestLevel) {
    append(sprites, makeArrowSprite(fmt::format("{}-left", key), digitX - kCell, y, arrow::kLeft,
                                    kWidgetArrowZ, textures, paletteId));
    append(sprites, makeArrowSprite(fmt::format("{}-down", key), digitX, y + kCell, arrow::kDown,
                                    kWidgetArrowZ, textures, paletteId));
  }
  if (value < kHighestLevel) {
    append(sprites, makeArrowSprite(fmt::format("{}-right", key), digitX + kCell, y, arrow::kRight,
                                    kWidgetArrowZ, textures, paletteId));
    append(sprites, makeArrowSprite(fmt::format("{}-up", key), digitX, y - kCell, arrow::kUp,
                                    kWidgetArrowZ, textures, paletteId));
  }
  return sprites;
}

travune::Layer confirmLayer(std::string_view key, std::string_view line1, std::string_view line2,
                            std::string_view line3, bool yesSelected, bool cursorVisible,
                            GameTextures const& textures, std::uint8_t paletteId) {
  // The three lines lie on different rows, so their glyph keys never collide.
  auto line = [&](std::string_view text, std::int32_t y) {
    return layoutPlainText(text, centredCellX(text.size()), y, kAdvance, textures, paletteId);
  };
  const std::vector<travune::Sprite> first = line(line1, kQuestionLineY[0]);
  const std::vector<travune::Sprite> second = line(line2, kQuestionLineY[1]);
  const std::vector<travune::Sprite> third = line(line3, kQuestionLineY[2]);
  const std::vector<travune::Sprite> no =
      layoutPlainText("no", kNoX, kAnswerY, kAdvance, textures, paletteId);
  const std::vector<travune::Sprite> yes =
      layoutPlainText("yes", kYesX, kAnswerY, kAdvance, textures, paletteId);
  std::vector<travune::Sprite> cursor;
  if (cursorVisible) {
    const std::int32_t cursorX = (yesSelected ? kYesX : kNoX) - kCursorGap;
    cursor = layoutPlainText("-", cursorX, kAnswerY, kAdvance, textures, paletteId);
  }
  return makeSpriteLayer(key, kPanelLayerZ, {first, second, third, no, yes, cursor},
                         LayerOptions{});
}

travune::Layer nameEntryLayer(std::string_view key, std::string_view title, unsigned cursor,
                              std::string_view chars, bool cursorVisible,
                              GameTextures const& textures, std::uint8_t paletteId) {
  const std::vector<travune::Sprite> heading = layoutPlainText(
      title, centredPixelX(title.size()), kNameTitleY, kAdvance, textures, paletteId);
  const std::int32_t left = centredPixelX(chars.size());
  std::vector<travune::Sprite> letters;
  letters.reserve(chars.size());
  for (std::size_t i = 0; i < chars.size(); ++i) {
    // Each character is laid out alone so the one under the cursor can be left out while the
    // cursor blinks off; the rest keep their places because x comes from the index, not from a
    // running advance.
    if (i == cursor && !cursorVisible) continue;
    append(letters,
           layoutSelectedText(chars.substr(i, 1), left + kCell * static_cast<std::int32_t>(i),
                              kNameCharsY, kAdvance, textures, paletteId));
  }
  // The arrows follow the cursor's index whether or not its character is drawn, so they stay put
  // through the blink.
  const std::int32_t cursorX = left + kCell * static_cast<std::int32_t>(cursor);
  const std::vector<travune::Sprite> up =
      makeArrowSprite(fmt::format("{}-up", key), cursorX, kNameCharsY - kCell, arrow::kUp,
                      kWidgetArrowZ, textures, paletteId);
  const std::vector<travune::Sprite> down =
      makeArrowSprite(fmt::format("{}-down", key), cursorX, kNameCharsY + kCell, arrow::kDown,
                      kWidgetArrowZ, textures, paletteId);
  return makeSpriteLayer(key, kPanelLayerZ, {heading, letters, up, down}, LayerOptions{});
}

std::vector<travune::Sprite> palettePreviewPanel(GameTextures const& textures,
                                                 std::uint8_t paletteId) {
  constexpr std::string_view kSelected = "selected";
  constexpr std::string_view kUnselected = "unselected";
  constexpr std::string_view kDimmed = "dimmed";
  // With 20 columns, "selected" (8 characters) starts at x 48, "unselected" (10) at 40 and
  // "dimmed" (6) at 56, on rows 4, 6 and 8 (y 32, 48, 64).
  std::vector<travune::Sprite> sprites = layoutSelectedText(
      kSelected, centredPixelX(kSelected.size()), rowY(4), kAdvance, textures, paletteId);
  append(sprites, layoutPlainText(kUnselected, centredPixelX(kUnselected.size()), rowY(6), kAdvance,
                                  textures, paletteId));
  append(sprites, layoutDimmedText(kDimmed, centredPixelX(kDimmed.size()), rowY(8), kAdvance,
                                   textures, paletteId));
  append(sprites, pieceGallery("preview-piece", textures, paletteId));
  return sprites;
}

}  // namespace vastrel::render
