#pragma once

#include <cstddef>
#include <cstdint>

namespace vastrel {

// The game-state byte: which handler runs each frame. States run from 0x00 to
// 0x60; nothing above 0x60 exists.
using GameState = std::uint8_t;

inline constexpr GameState kLastGameState = 0x60;
inline constexpr std::size_t kGameStateCount = kLastGameState + 1;

// The one place game states get names: every state the game enters,
// registers or checks by name, each under exactly one name.
namespace states {
inline constexpr GameState kPlay = 0x00;
inline constexpr GameState kTopOut = 0x01;
inline constexpr GameState kBuranLiftOff = 0x02;
inline constexpr GameState kBuranClimb = 0x03;
inline constexpr GameState kGameOver = 0x04;
inline constexpr GameState kTypeBEnding = 0x05;
inline constexpr GameState kTitleSetup = 0x06;
inline constexpr GameState kTitleMenu = 0x07;
inline constexpr GameState kGameTypeSetup = 0x08;
inline constexpr GameState kGameStart = 0x0A;
inline constexpr GameState kTypeBTally = 0x0B;
inline constexpr GameState kTypeBTallyLeave = 0x0C;
inline constexpr GameState kGameOverBoard = 0x0D;
inline constexpr GameState kGameTypeMenu = 0x0E;
inline constexpr GameState kMusicMenu = 0x0F;
inline constexpr GameState kLevelMenuSetupA = 0x10;
inline constexpr GameState kLevelMenuA = 0x11;
inline constexpr GameState kLevelMenuSetupB = 0x12;
inline constexpr GameState kLevelMenuB = 0x13;
inline constexpr GameState kHeightMenuB = 0x14;
inline constexpr GameState kNameEntry = 0x15;
inline constexpr GameState kTypeBEndingLevel9 = 0x22;
inline constexpr GameState kTypeBPerformance = 0x23;
inline constexpr GameState kCopyright = 0x24;
inline constexpr GameState kCopyrightWait = 0x25;
inline constexpr GameState kBuranLaunch = 0x26;
inline constexpr GameState kBuranIgnition = 0x27;
inline constexpr GameState kBuranEngines = 0x28;
inline constexpr GameState kBuranArmRelease = 0x29;
inline constexpr GameState kBuranMessage = 0x2C;
inline constexpr GameState kBuranLeave = 0x2D;
inline constexpr GameState kRocketSetup = 0x2E;
inline constexpr GameState kRocketIgnition = 0x2F;
inline constexpr GameState kRocketEngines = 0x30;
inline constexpr GameState kRocketLiftOff = 0x31;
inline constexpr GameState kRocketClimb = 0x32;
inline constexpr GameState kRocketLeave = 0x33;
inline constexpr GameState kRocketLaunch = 0x34;
inline constexpr GameState kCopyrightLeave = 0x35;
inline constexpr GameState kSettingsSetup = 0x40;
inline constexpr GameState kSettingsPages = 0x41;
inline constexpr GameState kSettingsQuestionSetup = 0x42;
inline constexpr GameState kSettingsQuestion = 0x43;
inline constexpr GameState kNewModesSetup = 0x44;
inline constexpr GameState kNewModesScreen = 0x45;
inline constexpr GameState kExtraGameTypePage = 0x46;
inline constexpr GameState kLevelMenuSetupC = 0x47;
inline constexpr GameState kLevelMenuC = 0x48;
inline constexpr GameState kAudioCarouselEnter = 0x49;
inline constexpr GameState kAudioCarousel = 0x4A;
inline constexpr GameState kGhostCarouselEnter = 0x4B;
inline constexpr GameState kGhostCarousel = 0x4C;
inline constexpr GameState kRiseSpeedMenuC = 0x4D;
inline constexpr GameState kStatsCarouselEnter = 0x4E;
inline constexpr GameState kStatsCarousel = 0x4F;
inline constexpr GameState kStatsChooser = 0x50;
inline constexpr GameState kStatsChooserRun = 0x51;
inline constexpr GameState kStatsPages = 0x52;
inline constexpr GameState kStatsPagesRun = 0x53;
inline constexpr GameState kStatsScope = 0x54;
inline constexpr GameState kStatsScopeRun = 0x55;
inline constexpr GameState kAchievementsEnter = 0x56;
inline constexpr GameState kAchievementsScreen = 0x57;
inline constexpr GameState kAchievementNotice = 0x58;
inline constexpr GameState kDisplaySettings = 0x59;
inline constexpr GameState kPaletteSettings = 0x5A;
inline constexpr GameState kControlsScreen = 0x5B;
inline constexpr GameState kPaletteEditor = 0x5C;
inline constexpr GameState kRotationScreen = 0x5D;
inline constexpr GameState kRotationEditor = 0x5E;
inline constexpr GameState kNameDigitsCarouselEnter = 0x5F;
inline constexpr GameState kNameDigitsCarousel = 0x60;
}  // namespace states

// The game types as the mode byte holds them; the score and statistics tables
// and the achievements key on these same bytes. A mode byte that is neither B
// nor C counts as A.
namespace modes {
inline constexpr std::uint8_t kTypeA = 0x37;
inline constexpr std::uint8_t kTypeB = 0x77;
inline constexpr std::uint8_t kTypeC = 0xC7;
}  // namespace modes

}  // namespace vastrel
