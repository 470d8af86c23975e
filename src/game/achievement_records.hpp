#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace travune {
class SaveStore;
}

namespace vastrel {

struct AchievementRecord {
  std::uint8_t earned = 0;  // 0 or 1
  std::array<std::uint8_t, 3> padding{};
  std::int32_t date = 0;     // year x 10000 + month x 100 + day
  std::int32_t seconds = 0;  // seconds played when it was earned

  friend bool operator==(AchievementRecord const&, AchievementRecord const&) = default;
};

inline constexpr std::size_t kAchievementCount = 36;

// One record per achievement id.
struct AchievementState {
  std::array<AchievementRecord, kAchievementCount> records{};

  friend bool operator==(AchievementState const&, AchievementState const&) = default;
};

inline constexpr std::size_t kAchievementEntrySize = 9;
inline constexpr std::size_t kAchievementsPayloadSize = kAchievementCount * kAchievementEntrySize;
inline constexpr std::uint32_t kAchievementsSchemaVersion = 1;

std::vector<std::uint8_t> encodeAchievements(AchievementState const& achievements);
// Exactly 324 bytes; an earned byte other than 0 reads as 1.
bool decodeAchievements(std::span<const std::uint8_t> payload, AchievementState& achievements);

bool saveAchievements(AchievementState const& achievements, travune::SaveStore& store);
bool loadAchievements(travune::SaveStore& store, AchievementState& achievements);

}  // namespace vastrel
