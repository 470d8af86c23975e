#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vastrel {

// One cell of a piece inside its 4 x 4 box, 8 pixels a step.
struct PieceCell {
  std::uint8_t row;
  std::uint8_t column;
  std::uint8_t tile;
};

using PieceRotation = std::array<PieceCell, 4>;

inline constexpr std::size_t kPieceTypeCount = 7;
inline constexpr std::size_t kPieceRotationCount = 4;
// Every piece picture is drawn from the same anchor.
inline constexpr std::int8_t kPieceAnchorY = -17;
inline constexpr std::int8_t kPieceAnchorX = -16;

// The seven pieces in their four rotations; a piece's layout id is
// 4 x type + rotation. The long piece uses end and middle tiles.
inline constexpr std::array<std::array<PieceRotation, kPieceRotationCount>, kPieceTypeCount>
    pieceLayoutTable{{
        // type 0
        {{{{{2, 0, 0x84}, {2, 1, 0x84}, {2, 2, 0x84}, {3, 0, 0x84}}},
          {{{1, 1, 0x84}, {2, 1, 0x84}, {3, 1, 0x84}, {3, 2, 0x84}}},
          {{{1, 2, 0x84}, {2, 0, 0x84}, {2, 1, 0x84}, {2, 2, 0x84}}},
          {{{1, 0, 0x84}, {1, 1, 0x84}, {2, 1, 0x84}, {3, 1, 0x84}}}}},
        // type 1
        {{{{{2, 0, 0x81}, {2, 1, 0x81}, {2, 2, 0x81}, {3, 2, 0x81}}},
          {{{1, 1, 0x81}, {1, 2, 0x81}, {2, 1, 0x81}, {3, 1, 0x81}}},
          {{{1, 0, 0x81}, {2, 0, 0x81}, {2, 1, 0x81}, {2, 2, 0x81}}},
          {{{1, 1, 0x81}, {2, 1, 0x81}, {3, 0, 0x81}, {3, 1, 0x81}}}}},
        // type 2
        {{{{{2, 0, 0x8A}, {2, 1, 0x8B}, {2, 2, 0x8B}, {2, 3, 0x8F}}},
          {{{0, 1, 0x80}, {1, 1, 0x88}, {2, 1, 0x88}, {3, 1, 0x89}}},
          {{{2, 0, 0x8A}, {2, 1, 0x8B}, {2, 2, 0x8B}, {2, 3, 0x8F}}},
          {{{0, 1, 0x80}, {1, 1, 0x88}, {2, 1, 0x88}, {3, 1, 0x89}}}}},
        // type 3
        {{{{{2, 1, 0x83}, {2, 2, 0x83}, {3, 1, 0x83}, {3, 2, 0x83}}},
          {{{2, 1, 0x83}, {2, 2, 0x83}, {3, 1, 0x83}, {3, 2, 0x83}}},
          {{{2, 1, 0x83}, {2, 2, 0x83}, {3, 1, 0x83}, {3, 2, 0x83}}},
          {{{2, 1, 0x83}, {2, 2, 0x83}, {3, 1, 0x83}, {3, 2, 0x83}}}}},
        // type 4
        {{{{{2, 0, 0x82}, {2, 1, 0x82}, {3, 1, 0x82}, {3, 2, 0x82}}},
          {{{1, 1, 0x82}, {2, 0, 0x82}, {2, 1, 0x82}, {3, 0, 0x82}}},
          {{{2, 0, 0x82}, {2, 1, 0x82}, {3, 1, 0x82}, {3, 2, 0x82}}},
          {{{1, 1, 0x82}, {2, 0, 0x82}, {2, 1, 0x82}, {3, 0, 0x82}}}}},
        // type 5
        {{{{{2, 1, 0x86}, {2, 2, 0x86}, {3, 0, 0x86}, {3, 1, 0x86}}},
          {{{1, 0, 0x86}, {2, 0, 0x86}, {2, 1, 0x86}, {3, 1, 0x86}}},
          {{{2, 1, 0x86}, {2, 2, 0x86}, {3, 0, 0x86}, {3, 1, 0x86}}},
          {{{1, 0, 0x86}, {2, 0, 0x86}, {2, 1, 0x86}, {3, 1, 0x86}}}}},
        // type 6
        {{{{{2, 0, 0x85}, {2, 1, 0x85}, {2, 2, 0x85}, {3, 1, 0x85}}},
          {{{1, 1, 0x85}, {2, 1, 0x85}, {2, 2, 0x85}, {3, 1, 0x85}}},
          {{{1, 1, 0x85}, {2, 0, 0x85}, {2, 1, 0x85}, {2, 2, 0x85}}},
          {{{1, 1, 0x85}, {2, 0, 0x85}, {2, 1, 0x85}, {3, 1, 0x85}}}}},
    }};

}  // namespace vastrel
