#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vastrel::render {

// Where the colours of a shade palette set come from: one of the ramp's four
// colours, or clear (all four bytes 0).
inline constexpr std::uint8_t kClearShade = 4;

// The 26 colours every set is written from, by the ramp colour they take.
// clang-format off
inline constexpr std::array<std::uint8_t, 26> kShadeWindowColours{
    0, 3,                         // font cells in tile layers: ink on paper
    0, 1, 2, 3,                   // 2-bit cells in tile layers
    2, 3,                         // spare
    0, kClearShade,               // font cells as sprites, plain text
    0, 1, 2, kClearShade,         // 2-bit sprites, object palette 0
    0, 3, 2, kClearShade,         // 2-bit sprites, object palette 1
    2, kClearShade,               // dimmed text
    2, 2, 3, kClearShade,         // the pale drawing
    1, kClearShade,               // selected text
};
// clang-format on

// One palette of a set: its first colour in the list above and its count.
struct ShadeWindow {
  std::size_t first = 0;
  std::size_t count = 0;
};

inline constexpr std::size_t kShadeSetEntries = 9;

inline constexpr std::array<ShadeWindow, kShadeSetEntries> kShadeWindows{{
    {0, 2},
    {2, 4},
    {6, 2},
    {8, 2},
    {10, 4},
    {14, 4},
    {18, 2},
    {20, 4},
    {24, 2},
}};

}  // namespace vastrel::render
