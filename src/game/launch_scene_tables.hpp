#pragma once

#include <array>
#include <cstdint>

#include "game/menu_screens.hpp"

namespace vastrel {

// Tiles written into a tile map from (row, column) rightwards.
template <std::size_t Width>
struct TileRun {
  std::uint8_t row;
  std::uint8_t column;
  std::array<std::uint8_t, Width> tiles;
};

// The launch pad across the bottom of the screen and the service tower, in
// the sprite sheet's tiles (tile set 2).
inline constexpr std::array<TileRun<20>, 4> launchPadRuns{{
    {14, 0, {0x4A, 0x4A, 0x4A, 0x4A, 0x4A, 0x4A, 0x59, 0x69, 0x69, 0x69,
             0x69, 0x69, 0x69, 0x49, 0x4A, 0x4A, 0x4A, 0x4A, 0x4A, 0x4A}},
    {15, 0, {0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x85, 0x85, 0x85, 0x85,
             0x85, 0x85, 0x85, 0x85, 0x5A, 0x5A, 0x38, 0x39, 0x38, 0x5A}},
    {16, 0, {0x6A, 0x6A, 0x6A, 0x6A, 0x6A, 0x6A, 0x6A, 0x6A, 0x6A, 0x6A,
             0x6A, 0x6A, 0x6A, 0x6A, 0x6A, 0x6A, 0x6A, 0x6A, 0x6A, 0x6A}},
    {17, 0, {0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07,
             0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07}},
}};

inline constexpr std::array<TileRun<2>, 7> launchTowerRuns{{
    {7, 12, {0xC8, 0xC9}},
    {8, 12, {0x73, 0x74}},
    {9, 12, {0x73, 0x74}},
    {10, 12, {0x73, 0x74}},
    {11, 12, {0x73, 0x74}},
    {12, 12, {0x73, 0x74}},
    {13, 12, {0x73, 0x74}},
}};

// The buran's gantry beside the pad, and its arm, which swings away before
// the liftoff (its cells then become blank).
inline constexpr std::array<TileRun<2>, 7> buranGantryRuns{{
    {7, 6, {0xC2, 0xC3}},
    {8, 6, {0xCA, 0xCB}},
    {9, 6, {0xCA, 0x58}},
    {10, 6, {0xCA, 0x48}},
    {11, 6, {0xCA, 0x48}},
    {12, 6, {0xCA, 0x48}},
    {13, 6, {0xCA, 0x48}},
}};
inline constexpr std::array<TileRun<2>, 2> buranArmRuns{{
    {8, 8, {0x72, 0xC4}},
    {9, 8, {0xB7, 0xB8}},
}};

// The message after the buran's climb, one tile at a time on row 4 from
// column 2, each with the underline tile below it.
inline constexpr std::array<std::uint8_t, 16> buranMessageTiles{
    0xB3, 0xBC, 0x3D, 0xBE, 0xBB, 0xB5, 0x1D, 0xB2, 0xBD, 0xB5, 0x1D, 0x2E, 0xBC, 0x3D, 0x0E, 0x3E,
};
inline constexpr std::uint8_t kBuranMessageRow = 4;
inline constexpr std::uint8_t kBuranMessageUnderline = 0xB6;

// The craft (object 0) and its two flames (objects 1 and 2). The rocket's
// picture is the launch kind, put in place of the layout here.
inline constexpr std::array<systems::SpriteObjectRecord, 3> rocketRecords{{
    {0, 111, 87, 0x00, 0, 0},
    {1, 128, 85, 0x34, 0, 0},
    {1, 128, 91, 0x34, 0, 1},
}};
inline constexpr std::array<systems::SpriteObjectRecord, 3> buranRecords{{
    {0, 95, 87, 0x2C, 0, 0},
    {1, 128, 80, 0x34, 0, 0},
    {1, 128, 96, 0x34, 0, 1},
}};

}  // namespace vastrel
