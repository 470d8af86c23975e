#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/render/frame.hpp"

namespace travune {

// A stretch of consecutive draw-order positions whose sprites share a blend
// mode and a pipeline value, so they can be drawn together.
struct SpriteRun {
  std::uint64_t first = 0;  // draw-order position of the run's first sprite
  std::uint64_t count = 0;  // at least 1
  std::uint8_t blendMode = 0;
  std::int32_t value = 0;

  bool operator==(const SpriteRun&) const = default;
};

// Sprite indices stable-sorted by ascending z (ties keep span order).
std::vector<std::uint64_t> spriteDrawOrder(std::span<const Sprite> sprites);

// Splits an ordered sprite list into maximal runs of equal blend mode and
// value. Position p takes values[p], or 0 past the end of values; the order is
// never changed to merge runs. Every order entry must index into sprites.
std::vector<SpriteRun> spriteRuns(std::span<const Sprite> sprites,
                                  std::span<const std::uint64_t> order,
                                  std::span<const std::int32_t> values);

}  // namespace travune
