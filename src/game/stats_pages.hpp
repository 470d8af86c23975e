#pragma once

#include <cstddef>
#include <cstdint>

namespace vastrel::systems {

// What the statistics chooser's rows open, as `GameContext::statsCategory`
// holds it, and which of their pages show the piece counts. Shared by the
// statistics screens, which draw the pages, and the views, which lay the
// piece pictures over them.
namespace stats_category {
inline constexpr std::uint8_t kAllTime = 0;
inline constexpr std::uint8_t kModeA = 1;
inline constexpr std::uint8_t kModeB = 2;
inline constexpr std::uint8_t kModeC = 3;
inline constexpr std::uint8_t kAchievements = 4;
}  // namespace stats_category

// The category itself when it names a chooser row; anything above the last
// row reads as the all-time pages.
constexpr std::uint8_t statsScope(std::uint8_t category) {
  return category <= stats_category::kAchievements ? category : stats_category::kAllTime;
}

// Modes a, b and c have pages of their own with filters.
constexpr bool isModeScope(std::uint8_t scope) {
  return scope >= stats_category::kModeA && scope <= stats_category::kModeC;
}

// The all-time page 4 and page 1 of each mode count the pieces.
constexpr bool pageShowsPieces(std::uint8_t scope, std::size_t page) {
  if (scope == stats_category::kAllTime) return page == 4;
  return isModeScope(scope) && page == 1;
}

}  // namespace vastrel::systems
