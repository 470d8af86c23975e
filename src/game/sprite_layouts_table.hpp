/*
 * Builds at compile time the table of every sprite picture, each a signed anchor plus up to 28
 * tiles placed on an 8-pixel grid. The first 28 ids are converted cell by cell from the piece
 * rotations in pieceLayoutTable and share one anchor. The rest are written out by hand in
 * sceneLayouts through the layout helper. buildSpriteLayoutTable joins the two parts into
 * spriteLayoutTable, so a single layout id indexes both kinds. spriteLayoutTable is a constant,
 * built while compiling.
 */
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "game/block_layouts_table.hpp"

namespace vastrel {

// One 8 x 8 tile of a sprite picture: offsets from the picture's anchor in
// steps of 8, and whether the tile is drawn mirrored left to right.
struct LayoutCell {
  // Row offset from the anchor in pixels, always a multiple of 8 in these tables. It reaches 56 in
  // the tallest layout, id 44.
  std::uint8_t dy = 0;
  // Column offset, likewise a multiple of 8. The widest layouts, 28..31, reach 40, which is six
  // tiles across.
  std::uint8_t dx = 0;
  // Non-zero draws the tile flipped left to right. Layout 73 is layout 72 flipped: its two columns
  // swap tiles and every cell is mirrored, so one set of tiles gives both pictures.
  std::uint8_t mirror = 0;
  std::uint8_t tile = 0;
};

// Size of the fixed cells array. Layout 44 fills all 28 cells: eight rows, the top two of two
// tiles each and the other six of four. A larger picture needs this raised.
inline constexpr std::size_t kMaxLayoutCells = 28;

struct SpriteLayout {
  // Signed, unlike the cell offsets. Most scene layouts use negative anchors such as (-8, -8) for
  // a 2 x 2 picture, while the one-tile layouts 32..41 use (0, 0).
  std::int8_t anchorY = 0;
  std::int8_t anchorX = 0;
  // Only the first cellCount cells are used, and the rest stay zero.
  std::uint8_t cellCount = 0;
  std::array<LayoutCell, kMaxLayoutCells> cells{};
};

// 28 piece layouts plus 66 scene layouts (ids 28..93). sceneLayouts is sized as the difference, so
// too many scene entries fail to compile and too few leave trailing layouts with no cells.
inline constexpr std::size_t kSpriteLayoutCount = 94;

namespace detail {

// Turns a brace list into a SpriteLayout and takes cellCount from the list length. More than
// kMaxLayoutCells cells would copy past the array, which constant evaluation rejects, so such an
// entry stops the build.
constexpr SpriteLayout layout(std::int8_t anchorY, std::int8_t anchorX,
                              std::initializer_list<LayoutCell> cells) {
  SpriteLayout result{anchorY, anchorX, static_cast<std::uint8_t>(cells.size()), {}};
  std::copy(cells.begin(), cells.end(), result.cells.begin());
  return result;
}

// Converts one piece rotation: each cell's grid row and column become pixel offsets, so row 2,
// column 1 gives dy 16, dx 8. Cells are never mirrored, every piece layout takes kPieceAnchorY and
// kPieceAnchorX, and cellCount is fixed at 4.
constexpr SpriteLayout pieceLayout(PieceRotation const& rotation) {
  SpriteLayout result{kPieceAnchorY, kPieceAnchorX, 4, {}};
  for (std::size_t i = 0; i < rotation.size(); ++i) {
    auto const& cell = rotation[i];
    result.cells[i] = {static_cast<std::uint8_t>(cell.row * 8),
                       static_cast<std::uint8_t>(cell.column * 8), 0, cell.tile};
  }
  return result;
}

// The pictures after the pieces: menu labels and digits, the type-B ending's
// performers and the launch scenes' rockets and crowds.
inline constexpr std::array<SpriteLayout, kSpriteLayoutCount - 28> sceneLayouts{
    // clang-format off
    /* 28 */ layout(0, -24, {{0, 0, 0, 0x0A}, {0, 8, 0, 0x25}, {0, 16, 0, 0x1D}, {0, 24, 0, 0x22},
          {0, 32, 0, 0x19}, {0, 40, 0, 0x0E}}),
    /* 29 */ layout(0, -24, {{0, 0, 0, 0x0B}, {0, 8, 0, 0x25}, {0, 16, 0, 0x1D}, {0, 24, 0, 0x22},
          {0, 32, 0, 0x19}, {0, 40, 0, 0x0E}}),
    /* 30 */ layout(0, -24, {{0, 0, 0, 0x0C}, {0, 8, 0, 0x25}, {0, 16, 0, 0x1D}, {0, 24, 0, 0x22},
          {0, 32, 0, 0x19}, {0, 40, 0, 0x0E}}),
    /* 31 */ layout(0, -24, {{0, 0, 0, 0x2F}, {0, 8, 0, 0x18}, {0, 16, 0, 0x0F}, {0, 24, 0, 0x0F},
          {0, 32, 0, 0x2F}, {0, 40, 0, 0x2F}}),
    /* 32 */ layout(0, 0, {{0, 0, 0, 0x00}}),
    /* 33 */ layout(0, 0, {{0, 0, 0, 0x01}}),
    /* 34 */ layout(0, 0, {{0, 0, 0, 0x02}}),
    /* 35 */ layout(0, 0, {{0, 0, 0, 0x03}}),
    /* 36 */ layout(0, 0, {{0, 0, 0, 0x04}}),
    /* 37 */ layout(0, 0, {{0, 0, 0, 0x05}}),
    /* 38 */ layout(0, 0, {{0, 0, 0, 0x06}}),
    /* 39 */ layout(0, 0, {{0, 0, 0, 0x07}}),
    /* 40 */ layout(0, 0, {{0, 0, 0, 0x08}}),
    /* 41 */ layout(0, 0, {{0, 0, 0, 0x09}}),
    /* 42 */ layout(-16, -8, {{0, 0, 0, 0x2F}, {0, 8, 0, 0x01}, {8, 0, 0, 0x2F}, {8, 8, 0, 0x11},
          {16, 0, 0, 0x20}, {16, 8, 0, 0x21}, {24, 0, 0, 0x30}, {24, 8, 0, 0x31}}),
    /* 43 */ layout(-16, -8, {{0, 0, 0, 0x2F}, {0, 8, 0, 0x03}, {8, 0, 0, 0x12}, {8, 8, 0, 0x13},
          {16, 0, 0, 0x22}, {16, 8, 0, 0x23}, {24, 0, 0, 0x32}, {24, 8, 0, 0x33}}),
    /* 44 */ layout(-32, -16, {{0, 8, 0, 0xC0}, {0, 16, 0, 0xC1}, {8, 8, 0, 0xC5}, {8, 16, 0, 0xC6},
          {16, 0, 0, 0xCC}, {16, 8, 0, 0xCD}, {16, 16, 0, 0x75}, {16, 24, 0, 0x76},
          {24, 0, 0, 0xA4}, {24, 8, 0, 0xA5}, {24, 16, 0, 0xA6}, {24, 24, 0, 0xA7},
          {32, 0, 0, 0x54}, {32, 8, 0, 0x55}, {32, 16, 0, 0x56}, {32, 24, 0, 0x57},
          {40, 0, 0, 0x44}, {40, 8, 0, 0x45}, {40, 16, 0, 0x46}, {40, 24, 0, 0x47},
          {48, 0, 0, 0xA0}, {48, 8, 0, 0xA1}, {48, 16, 0, 0xA2}, {48, 24, 0, 0xA3},
          {56, 0, 0, 0x9C}, {56, 8, 0, 0x9D}, {56, 16, 0, 0x9E}, {56, 24, 0, 0x9F}}),
    /* 45 */ layout(-16, -8, {{0, 0, 0, 0x2F}, {0, 8, 0, 0x03}, {8, 0, 0, 0x12}, {8, 8, 0, 0x13},
          {16, 0, 0, 0x22}, {16, 8, 0, 0x23}, {24, 0, 0, 0x32}, {24, 8, 0, 0x33}}),
    /* 46 */ layout(-16, -16, {{0, 0, 0, 0x2F}, {0, 8, 0, 0x05}, {0, 16, 1, 0x05}, {0, 24, 0, 0x2F},
          {8, 0, 0, 0x2F}, {8, 8, 0, 0x15}, {8, 16, 0, 0x04}, {8, 24, 0, 0x17}, {16, 0, 0, 0x24},
          {16, 8, 0, 0x25}, {16, 16, 0, 0x26}, {16, 24, 0, 0x27}, {24, 0, 0, 0x34},
          {24, 8, 0, 0x35}, {24, 16, 0, 0x36}, {24, 24, 0, 0x2F}}),
    /* 47 */ layout(-16, -16, {{0, 0, 0, 0x08}, {0, 8, 0, 0x37}, {0, 16, 1, 0x37}, {0, 24, 1, 0x08},
          {8, 0, 0, 0x18}, {8, 8, 0, 0x19}, {8, 16, 0, 0x14}, {8, 24, 0, 0x1B}, {16, 0, 0, 0x28},
          {16, 8, 0, 0x29}, {16, 16, 0, 0x2A}, {16, 24, 0, 0x2B}, {24, 0, 0, 0x60},
          {24, 8, 0, 0x70}, {24, 16, 0, 0x36}, {24, 24, 0, 0x2F}}),
    /* 48 */ layout(-8, -8, {{0, 0, 0, 0xB9}, {0, 8, 1, 0xB9}, {8, 0, 0, 0xBA}, {8, 8, 1, 0xBA}}),
    /* 49 */ layout(-8, -8, {{0, 0, 0, 0x82}, {0, 8, 1, 0x82}, {8, 0, 0, 0x83}, {8, 8, 1, 0x83}}),
    /* 50 */ layout(-8, -8, {{0, 0, 0, 0x09}, {0, 8, 0, 0x0A}, {8, 0, 0, 0x3A}, {8, 8, 0, 0x3B}}),
    /* 51 */ layout(-8, -8, {{0, 0, 0, 0x0B}, {0, 8, 0, 0x40}, {8, 0, 0, 0x7C}, {8, 8, 0, 0x6F}}),
    /* 52 */ layout(-8, -24, {{0, 0, 0, 0x63}, {0, 8, 0, 0x64}, {0, 16, 0, 0x65}}),
    /* 53 */ layout(-16, -24, {{0, 0, 0, 0x63}, {0, 8, 0, 0x64}, {0, 16, 0, 0x65}, {8, 0, 0, 0x66},
          {8, 8, 0, 0x67}, {8, 16, 0, 0x68}}),
    /* 54 */ layout(-16, -8, {{0, 0, 0, 0x2F}, {0, 8, 0, 0x0F}, {8, 0, 0, 0x2F}, {8, 8, 0, 0x1F},
          {16, 0, 0, 0x5F}, {16, 8, 0, 0x2C}, {24, 0, 0, 0x2F}, {24, 8, 0, 0x3F}}),
    /* 55 */ layout(-16, -8, {{0, 0, 0, 0x6C}, {0, 8, 0, 0x3C}, {8, 0, 0, 0x4B}, {8, 8, 0, 0x4C},
          {16, 0, 0, 0x5B}, {16, 8, 0, 0x5C}, {24, 0, 0, 0x6B}, {24, 8, 0, 0x2F}}),
    /* 56 */ layout(0, 0, {{0, 0, 0, 0x41}, {0, 8, 0, 0x41}, {0, 16, 0, 0x41}}),
    /* 57 */ layout(0, 0, {{0, 0, 0, 0x42}, {0, 8, 0, 0x42}, {0, 16, 0, 0x42}}),
    /* 58 */ layout(-16, -16, {{0, 0, 0, 0x2F}, {0, 8, 0, 0x4D}, {0, 16, 1, 0x4D}, {0, 24, 0, 0x2F},
          {8, 0, 0, 0x2F}, {8, 8, 0, 0x5D}, {8, 16, 0, 0x5E}, {8, 24, 0, 0x4E}, {16, 0, 0, 0x5F},
          {16, 8, 0, 0x6D}, {16, 16, 0, 0x6E}, {16, 24, 0, 0x2F}, {24, 0, 0, 0x2F},
          {24, 8, 0, 0x7D}, {24, 16, 1, 0x7D}, {24, 24, 0, 0x2F}}),
    /* 59 */ layout(-16, -16, {{0, 0, 0, 0x08}, {0, 8, 0, 0x77}, {0, 16, 1, 0x77}, {0, 24, 1, 0x08},
          {8, 0, 0, 0x18}, {8, 8, 0, 0x78}, {8, 16, 0, 0x43}, {8, 24, 0, 0x53}, {16, 0, 0, 0x7A},
          {16, 8, 0, 0x7B}, {16, 16, 0, 0x50}, {16, 24, 0, 0x2F}, {24, 0, 0, 0x2F},
          {24, 8, 0, 0x02}, {24, 16, 1, 0x7D}, {24, 24, 0, 0x2F}}),
    /* 60 */ layout(-8, -8, {{0, 0, 0, 0xB9}, {0, 8, 1, 0xB9}, {8, 0, 0, 0xBA}, {8, 8, 1, 0xBA}}),
    /* 61 */ layout(-8, -8, {{0, 0, 0, 0x82}, {0, 8, 1, 0x82}, {8, 0, 0, 0x83}, {8, 8, 1, 0x83}}),
    /* 62 */ layout(-8, -8, {{0, 0, 0, 0x09}, {0, 8, 0, 0x0A}, {8, 0, 0, 0x3A}, {8, 8, 0, 0x3B}}),
    /* 63 */ layout(-8, -8, {{0, 0, 0, 0x0B}, {0, 8, 0, 0x40}, {8, 0, 0, 0x7C}, {8, 8, 0, 0x6F}}),
    /* 64 */ layout(0, 0, {{0, 0, 0, 0x52}, {0, 8, 0, 0x52}, {0, 16, 0, 0x52}, {8, 0, 0, 0x62},
          {8, 8, 0, 0x62}, {8, 16, 0, 0x62}}),
    /* 65 */ layout(0, 0, {{0, 0, 0, 0x51}, {0, 8, 0, 0x51}, {0, 16, 0, 0x51}, {8, 0, 0, 0x61},
          {8, 8, 0, 0x61}, {8, 16, 0, 0x61}, {16, 0, 0, 0x71}, {16, 8, 0, 0x71},
          {16, 16, 0, 0x71}}),
    /* 66 */ layout(-8, -8, {{0, 0, 0, 0x0B}, {0, 8, 0, 0x40}, {8, 0, 0, 0x7C}, {8, 8, 0, 0x6F}}),
    /* 67 */ layout(-8, -8, {{0, 0, 0, 0xDC}, {0, 8, 0, 0xDD}, {8, 0, 0, 0xE0}, {8, 8, 0, 0xE1}}),
    /* 68 */ layout(-8, -8, {{0, 0, 0, 0xDC}, {0, 8, 0, 0xDD}, {8, 0, 0, 0xE0}, {8, 8, 0, 0xE1}}),
    /* 69 */ layout(-8, -8, {{0, 0, 0, 0xDE}, {0, 8, 0, 0xDF}, {8, 0, 0, 0xE0}, {8, 8, 0, 0xE1}}),
    /* 70 */ layout(-8, -8, {{0, 0, 0, 0xDE}, {0, 8, 0, 0xE2}, {8, 0, 0, 0xE0}, {8, 8, 0, 0xE4}}),
    /* 71 */ layout(-8, -8, {{0, 0, 0, 0xDC}, {0, 8, 0, 0xEE}, {8, 0, 0, 0xE0}, {8, 8, 0, 0xE3}}),
    /* 72 */ layout(-8, -8, {{0, 0, 0, 0xE5}, {0, 8, 0, 0xE6}, {8, 0, 0, 0xE7}, {8, 8, 0, 0xE8}}),
    /* 73 */ layout(-8, -8, {{0, 0, 1, 0xE6}, {0, 8, 1, 0xE5}, {8, 0, 1, 0xE8}, {8, 8, 1, 0xE7}}),
    /* 74 */ layout(-8, -8, {{0, 0, 0, 0xE9}, {0, 8, 0, 0xEA}, {8, 0, 0, 0xEB}, {8, 8, 0, 0xEC}}),
    /* 75 */ layout(-8, -8, {{0, 0, 0, 0xED}, {0, 8, 0, 0xEA}, {8, 0, 0, 0xEB}, {8, 8, 0, 0xEC}}),
    /* 76 */ layout(-8, -8, {{0, 0, 0, 0xF2}, {0, 8, 0, 0xF4}, {8, 0, 0, 0xF3}, {8, 8, 0, 0xBF}}),
    /* 77 */ layout(-8, -8, {{0, 0, 0, 0xF4}, {0, 8, 0, 0xF2}, {8, 0, 0, 0xBF}, {8, 8, 0, 0xF3}}),
    /* 78 */ layout(-8, -8, {{0, 0, 0, 0xC2}, {0, 8, 1, 0xC2}, {8, 0, 0, 0xC3}, {8, 8, 1, 0xC3}}),
    /* 79 */ layout(-8, -8, {{0, 0, 0, 0xC4}, {0, 8, 1, 0xC4}, {8, 0, 0, 0xC5}, {8, 8, 1, 0xC5}}),
    /* 80 */ layout(-8, -8, {{0, 0, 0, 0xDC}, {0, 8, 1, 0xDC}, {8, 0, 0, 0xEF}, {8, 8, 1, 0xEF}}),
    /* 81 */ layout(-8, -8, {{0, 0, 0, 0xF0}, {0, 8, 1, 0xF0}, {8, 0, 0, 0xF1}, {8, 8, 1, 0xF1}}),
    /* 82 */ layout(-8, -8, {{0, 0, 0, 0xDC}, {0, 8, 1, 0xF0}, {8, 0, 0, 0xF1}, {8, 8, 1, 0xEF}}),
    /* 83 */ layout(-8, -8, {{0, 0, 0, 0xF0}, {0, 8, 1, 0xDC}, {8, 0, 0, 0xEF}, {8, 8, 1, 0xF1}}),
    /* 84 */ layout(-8, -8, {{0, 0, 0, 0xBD}, {0, 8, 0, 0xBE}, {8, 0, 0, 0xBB}, {8, 8, 0, 0xBC}}),
    /* 85 */ layout(-8, -8, {{0, 0, 0, 0xB9}, {0, 8, 0, 0xBA}, {8, 0, 0, 0xDA}, {8, 8, 0, 0xDB}}),
    /* 86 */ layout(-16, -16, {{0, 0, 0, 0x2F}, {0, 8, 0, 0x2F}, {0, 16, 0, 0x2F}, {0, 24, 0, 0x2F},
          {8, 0, 0, 0x2F}, {8, 8, 0, 0x2F}, {8, 16, 0, 0x2F}, {8, 24, 0, 0x2F}, {16, 0, 0, 0x63},
          {16, 8, 0, 0x64}, {16, 16, 1, 0x64}, {16, 24, 1, 0x63}, {24, 0, 0, 0x66},
          {24, 8, 0, 0x67}, {24, 16, 1, 0x67}, {24, 24, 1, 0x66}}),
    /* 87 */ layout(-8, -8, {{0, 0, 0, 0x2F}, {0, 8, 0, 0x2F}, {8, 0, 0, 0x63}, {8, 8, 0, 0x64}}),
    /* 88 */ layout(-40, -8, {{0, 0, 0, 0x00}, {0, 8, 1, 0x00}, {8, 0, 0, 0x10}, {8, 8, 1, 0x10},
          {16, 0, 0, 0x4F}, {16, 8, 1, 0x4F}, {24, 0, 0, 0x80}, {24, 8, 1, 0x80}, {32, 0, 0, 0x80},
          {32, 8, 1, 0x80}, {40, 0, 0, 0x81}, {40, 8, 1, 0x81}, {48, 0, 0, 0x97},
          {48, 8, 1, 0x97}}),
    /* 89 */ layout(-24, -8, {{0, 0, 0, 0x98}, {0, 8, 1, 0x98}, {8, 0, 0, 0x99}, {8, 8, 1, 0x99},
          {16, 0, 0, 0x80}, {16, 8, 1, 0x80}, {24, 0, 0, 0x9A}, {24, 8, 1, 0x9A}, {32, 0, 0, 0x9B},
          {32, 8, 1, 0x9B}}),
    /* 90 */ layout(-16, -8, {{0, 0, 0, 0xA8}, {0, 8, 1, 0xA8}, {8, 0, 0, 0xA9}, {8, 8, 1, 0xA9},
          {16, 0, 0, 0xAA}, {16, 8, 1, 0xAA}, {24, 0, 0, 0xAB}, {24, 8, 1, 0xAB}}),
    /* 91 */ layout(-16, -8, {{0, 0, 0, 0xA8}, {0, 8, 1, 0xA8}, {8, 0, 0, 0xA9}, {8, 8, 1, 0xA9},
          {16, 0, 0, 0xAA}, {16, 8, 1, 0xAA}, {24, 0, 0, 0xAB}, {24, 8, 1, 0xAB}}),
    /* 92 */ layout(0, 0, {{0, 0, 0, 0x41}, {0, 8, 0, 0x2F}, {8, 0, 0, 0x2F}}),
    /* 93 */ layout(0, 0, {{0, 0, 0, 0x52}, {0, 8, 0, 0x2F}, {8, 0, 0, 0x62}}),
    // clang-format on
};

// Piece layouts come first at id 4 * type + rotation, so type 2 in rotation 3 is id 11. The scene
// layouts follow from id 28.
constexpr std::array<SpriteLayout, kSpriteLayoutCount> buildSpriteLayoutTable() {
  std::array<SpriteLayout, kSpriteLayoutCount> table{};
  for (std::size_t type = 0; type < kPieceTypeCount; ++type) {
    for (std::size_t rotation = 0; rotation < kPieceRotationCount; ++rotation) {
      // The 4 * type stride keeps ids distinct only while kPieceRotationCount is at most 4. Pieces
      // past id 27 would be overwritten by the scene copy below.
      table[4 * type + rotation] = pieceLayout(pieceLayoutTable[type][rotation]);
    }
  }
  // sceneLayouts[i] becomes id 28 + i, matching the id notes in the table, and id 32 + n is the
  // one tile n for n up to 9. Several ids repeat another's cells exactly: 45 is 43, 60..63 are
  // 48..51, 66 is 51, 68 is 67 and 91 is 90. Changing one of these pictures leaves its twin as it
  // was.
  std::copy(sceneLayouts.begin(), sceneLayouts.end(), table.begin() + 28);
  return table;
}

}  // namespace detail

// Every sprite picture by layout id 0..93; ids 0..27 are the pieces.
inline constexpr std::array<SpriteLayout, kSpriteLayoutCount> spriteLayoutTable =
    detail::buildSpriteLayoutTable();

}  // namespace vastrel
