/*
 * Sorts sprites into a draw order by z and cuts that order into runs that can be drawn together.
 * spriteRuns takes an order such as spriteDrawOrder returns. Its runs' first and count are
 * positions in that order, and values is read by position too, not by sprite index.
 */
#include "engine/render/draw_order.hpp"

#include <algorithm>
#include <numeric>
#include <stdexcept>
#include <string>

namespace travune {

std::vector<std::uint64_t> spriteDrawOrder(std::span<const Sprite> sprites) {
  std::vector<std::uint64_t> order(sprites.size());
  // Starting from the identity 0..n-1 lets the stable sort keep span order among equal z, so z {2,
  // 1, 2} gives {1, 0, 2}.
  std::iota(order.begin(), order.end(), std::uint64_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::uint64_t a, std::uint64_t b) { return sprites[a].z < sprites[b].z; });
  return order;
}

std::vector<SpriteRun> spriteRuns(std::span<const Sprite> sprites,
                                  std::span<const std::uint64_t> order,
                                  std::span<const std::int32_t> values) {
  std::vector<SpriteRun> runs;
  if (order.empty()) return runs;
  auto spriteAt = [&](std::uint64_t position) -> const Sprite& {
    const std::uint64_t index = order[position];
    if (index >= sprites.size()) {
      throw std::out_of_range("spriteRuns: draw order entry " + std::to_string(index) +
                              " is beyond the " + std::to_string(sprites.size()) + " sprites");
    }
    return sprites[index];
  };
  auto valueAt = [&](std::uint64_t position) {
    return position < values.size() ? values[position] : std::int32_t{0};
  };

  // The open run starts at position 0 with count 0, and count is set only when the run closes, at
  // a change or after the loop. Modes {0, 0, 1} with no values give {0, 2, 0, 0} and {2, 1, 1, 0}.
  SpriteRun current{0, 0, spriteAt(0).blendMode, valueAt(0)};
  for (std::uint64_t p = 1; p < order.size(); ++p) {
    const std::uint8_t mode = spriteAt(p).blendMode;
    const std::int32_t value = valueAt(p);
    if (mode != current.blendMode || value != current.value) {
      current.count = p - current.first;
      runs.push_back(current);
      current = SpriteRun{p, 0, mode, value};
    }
  }
  current.count = order.size() - current.first;
  runs.push_back(current);
  return runs;
}

}  // namespace travune
