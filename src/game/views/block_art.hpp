#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/render/frame.hpp"
#include "game/views/game_textures.hpp"

namespace vastrel::render {

// The seven falling-block pieces drawn outside the playfield, each in its
// first orientation, cell by cell from the sprite layout table with the
// tiles the falling piece uses in play. A piece is placed by the top-left
// corner of its bounding box.

// The size of a piece's bounding box in pixels.
struct PieceExtent {
  std::int32_t width = 0;
  std::int32_t height = 0;

  friend bool operator==(PieceExtent const&, PieceExtent const&) = default;
};

// The depth of every piece laid out by pieceRow.
inline constexpr std::int32_t kPieceRowZ = 10;

// A type whose layout id (4 x type, as a byte) is past the table has no
// cells: it measures 0 x 0 and draws nothing.
PieceExtent pieceExtent(std::uint8_t type);

// One sprite per cell in table order, keyed "<keyPrefix>-<cell index>", the
// bounding box's top-left corner at (x, y).
std::vector<travune::Sprite> pieceSprites(std::uint8_t type, std::int32_t x, std::int32_t y,
                                          std::int32_t z, GameTextures const& textures,
                                          std::string_view keyPrefix, std::uint8_t paletteId);

// Appends the pieces of types first .. end - 1 left to right, 8 pixels apart
// and centred on the screen's width, each keyed "<keyPrefix>-<type>".
void pieceRow(std::vector<travune::Sprite>& out, std::string_view keyPrefix, std::uint8_t first,
              std::uint8_t end, std::int32_t y, GameTextures const& textures,
              std::uint8_t paletteId);

// All seven pieces in two centred rows: types 0 to 3 at y 80, 4 to 6 at y 104.
std::vector<travune::Sprite> pieceGallery(std::string_view keyPrefix, GameTextures const& textures,
                                          std::uint8_t paletteId);

}  // namespace vastrel::render
