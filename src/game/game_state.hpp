#pragma once

#include <cstddef>
#include <cstdint>

namespace vastrel {

// The game-state byte: which handler runs each frame. States run from 0x00 to
// 0x60; nothing above 0x60 exists.
using GameState = std::uint8_t;

inline constexpr GameState kLastGameState = 0x60;
inline constexpr std::size_t kGameStateCount = kLastGameState + 1;

// The states that the game core itself enters by name.
namespace states {
inline constexpr GameState kPlay = 0x00;
inline constexpr GameState kTopOut = 0x01;
inline constexpr GameState kGameOver = 0x04;
inline constexpr GameState kTitleSetup = 0x06;
inline constexpr GameState kTitleMenu = 0x07;
inline constexpr GameState kGameTypeSetup = 0x08;
inline constexpr GameState kGameStart = 0x0A;
inline constexpr GameState kLevelMenuSetupA = 0x10;
inline constexpr GameState kNameEntry = 0x15;
inline constexpr GameState kCopyright = 0x24;
inline constexpr GameState kSettingsSetup = 0x40;
inline constexpr GameState kStatsChooser = 0x50;
inline constexpr GameState kAchievementsEnter = 0x56;
inline constexpr GameState kAchievementNotice = 0x58;
}  // namespace states

}  // namespace vastrel
