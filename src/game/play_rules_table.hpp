#pragma once

#include <array>
#include <cstdint>

namespace vastrel {

// Frames a piece waits before it falls one row, by level 0-20 (the gravity
// counter is reloaded with this value, so a row takes one frame more).
inline constexpr std::array<std::uint8_t, 21> framesPerRowTable{
    52, 48, 44, 40, 36, 32, 27, 21, 16, 10, 9, 8, 7, 6, 5, 5, 4, 4, 3, 3, 2,
};

// Points of a clear of 1, 2, 3 and 4 rows at level 0; level n pays n + 1
// times as much.
inline constexpr std::array<std::uint32_t, 4> lineClearPointsTable{40, 100, 300, 1200};

// The launch that a final score earns, tested from the top.
struct LaunchThreshold {
  std::uint32_t score;
  std::uint8_t launch;
};
inline constexpr std::array<LaunchThreshold, 3> launchScoreTable{{
    {200000, 88},
    {150000, 89},
    {100000, 90},
}};

// Pieces between two rises of the floor, by C-type rise speed 0-5.
inline constexpr std::array<std::uint8_t, 6> riseSpeedTable{16, 14, 12, 10, 8, 6};

}  // namespace vastrel
