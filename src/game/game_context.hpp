#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

#include "game/achievement_records.hpp"
#include "game/game_state.hpp"
#include "game/score_records.hpp"
#include "game/screen_state.hpp"
#include "game/sprite_records.hpp"
#include "game/stats_records.hpp"
#include "game/tile_map.hpp"

namespace travune {
class SaveStore;
}

namespace vastrel::systems {

inline constexpr std::size_t kOamEntryCount = 40;
inline constexpr std::size_t kSpriteObjectCount = 16;
inline constexpr std::size_t kReturnStackDepth = 6;

// The whole state of the hosted game in one plain record, in the hosted
// game's conventions: bytes with 8-bit wrap-around, tile maps of one-byte
// codes and a state byte that picks the handler of each frame. It owns no
// resources and holds no pointers; a default-constructed record is the
// default image (every byte 0 except the few screen defaults below).
//
// The screens know some fields under other names; these are the same fields,
// not copies: gameState is `state`, heldInput and pressedInput are `held` and
// `pressed`, blinkOn is `cursorBlink`, blinkCountdown is `delayTimer`,
// repeatCounter is `shiftRepeat`, spriteEntries is `oamEntries`, tileSetKind is
// `tileSet`, gameMode is `mode`, riseSpeed is `riseSpeedC`, achievementState
// is `achievements`, returnStates is `returnStack`, and achievementGroup,
// achievementCursor, achievementDetailOpen and achievementDetailId are
// `achievementsPage`, `achievementsCursor`, `achievementsDetail` and
// `achievementsDetailId`.
//
// Explicit padding fields keep the record free of hidden bytes, so two
// records with equal fields are equal byte for byte.
struct GameContext {
  // Sprites, score and line bookkeeping.
  std::array<OamEntry, kOamEntryCount> oamEntries{};
  std::uint32_t score = 0;  // saturates at 999999
  std::array<std::uint8_t, 8> clearedRows{};
  std::array<std::uint8_t, 4> padding0{};
  std::uint64_t clearedRowCount = 0;
  std::array<std::uint8_t, 4> pendingClears{};
  std::array<std::uint8_t, 4> talliedClears{};
  std::uint16_t pendingDropPoints = 0;
  std::uint16_t talliedDropPoints = 0;
  std::uint8_t tallyCategory = 0;
  std::uint8_t previewHidden = 0;
  std::uint8_t tallyStep = 0;
  std::uint8_t softDropLatch = 0;
  std::uint8_t scoreDigitsDirty = 0;
  std::array<std::uint8_t, 256> demoPieces{};

  // Piece, board and timers.
  std::uint8_t phase = 0;
  std::uint8_t gravityCounter = 0;
  std::uint8_t gravityPeriod = 0;
  std::uint8_t blinkStep = 0;
  std::uint8_t padding1 = 0;
  std::uint16_t lines = 0;
  std::uint8_t lastClearCount = 0;
  std::uint8_t delayTimer = 0;  // decremented once a frame by the dispatcher
  std::uint8_t auxTimer = 0;    // likewise
  std::uint8_t level = 0;
  std::uint8_t shiftRepeat = 0;
  std::uint8_t paused = 0;
  std::uint8_t heldBackDraw = 0;
  std::uint8_t demoPieceIndex = 0;
  std::uint8_t mode = 0;   // modes::kTypeA, kTypeB or kTypeC
  std::uint8_t music = 0;  // 0x1C..0x1E the tracks, 0x1F off
  std::uint8_t levelA = 0;
  std::uint8_t levelB = 0;
  std::uint8_t heightB = 0;
  std::uint8_t levelC = 0;
  std::uint8_t riseSpeedC = 0;
  std::uint8_t riseCounter = 0;
  std::uint8_t titleCountdown = 0;
  std::uint8_t launchStep = 0;
  std::uint8_t scoreChanged = 0;
  GameState state = 0;
  std::uint8_t redrawStage = 0;
  std::uint8_t softDropRows = 0;
  std::uint8_t launchKind = 0;
  std::uint8_t heartMode = 0;
  std::uint8_t spawnLandings = 0;
  TileMap boardMap{};
  std::array<SpriteObject, kSpriteObjectCount> spriteObjects{};
  std::uint8_t twoPlayerSelected = 0;

  // Demo playback.
  std::uint8_t demoKind = 0;  // 0 none, 1 B-type demo, 2 A-type demo
  std::uint8_t demoInputMode = 0;
  std::uint8_t demoRunFrames = 0;
  std::uint8_t padding2 = 0;
  std::uint16_t demoEntryIndex = 0;
  std::array<std::uint8_t, 8> padding3{};
  std::uint64_t demoBits = 0;
  std::uint64_t demoSavedHeld = 0;
  std::uint8_t lastDemoKind = 0;

  std::array<std::uint8_t, 3> padding4{};

  // Records, screens and maps.
  HighScoreState highScores;
  std::uint8_t nameEntryActive = 0;
  std::uint8_t scoreRowsPending = 0;
  std::uint8_t nameEntryRow = 0;
  std::uint8_t nameEntryCursor = 0;
  std::array<TileMap, 2> tileMaps{};  // 0 the game screen, 1 the pause screen
  std::uint8_t shownMap = 0;
  std::uint8_t tileSet = 0;  // 0 title sheet, 1 gameplay sheet, 2 sprite sheet
  std::uint8_t titleCursorRow = 0;
  std::uint8_t titleSecondRow = 0;  // 0 settings, 1 statistics

  // Screen bytes of the settings, widget and statistics screens.
  std::uint8_t cursorBlink = 1;
  std::uint8_t settingsItem = 0;
  std::uint8_t dialogKind = 0;
  std::uint8_t dialogChoice = 0;
  std::uint8_t carouselIndex = 0;
  std::uint8_t listCursor = 0;
  std::uint8_t listTop = 0;
  std::uint8_t listCount = 0;
  std::uint8_t pageIndex = 0;
  std::uint8_t pageCount = 0;
  std::uint8_t statsCategory = 0;
  std::uint8_t heartScope = 2;
  std::uint8_t levelFilter = 0xFF;
  std::uint8_t heightFilter = 0xFF;
  std::uint8_t filterRow = 0;
  std::array<GameState, kReturnStackDepth> returnStack{};
  std::uint8_t returnDepth = 0;
  GameState settingsReturnState = states::kTitleMenu;
  ScreenBackup screenBackup;
  std::array<std::uint8_t, 2> padding5{};

  StatsState stats;
  AchievementState achievements;
  AchievementTracking achievementTracking;

  // Editor and screen state.
  std::uint8_t achievementsPage = 0;
  std::uint8_t achievementsCursor = 0;
  std::uint8_t achievementsDetail = 0;
  std::uint8_t displayRow = 0;
  std::uint16_t achievementsDetailId = 0;
  std::uint8_t controlsRow = 0;
  std::uint8_t controlsColumn = 0;
  std::uint8_t controlsCapturing = 0;
  std::uint8_t controlsQuestion = 0;
  std::uint8_t controlsAnswer = 0;
  std::uint8_t controlsAwaitRelease = 0;
  PaletteEditorState paletteEditor;
  RotationScreenState rotationScreen;
  RotationEditorState rotationEditor;
  std::uint8_t padding6 = 0;

  // Achievement notices.
  std::array<std::uint16_t, 36> noticeIds{};
  std::array<std::uint8_t, 6> padding7{};
  std::uint64_t noticeCount = 0;
  std::uint8_t noticeIndex = 0;
  GameState noticeReturnState = states::kLevelMenuSetupA;

  std::array<std::uint8_t, 6> padding8{};

  // Input of this frame.
  std::uint64_t held = 0;
  std::uint64_t pressed = 0;

  // Sound requests of this frame, handed to the driver and cleared by the
  // sound tick; a later write before it replaces an earlier one.
  std::uint8_t musicRequest = 0;
  std::uint8_t effectRequest = 0;  // effect_sounds.hpp names the values
  std::uint8_t noiseRequest = 0;
  std::uint8_t topOutRequest = 0;
  std::uint8_t stopRequest = 0;
  std::uint8_t restartRequest = 0;
  std::uint8_t pauseRequest = 0;

  std::array<OamOrigin, kOamEntryCount> oamOrigins{};
  std::uint8_t padding9 = 0;
};
static_assert(std::has_unique_object_representations_v<GameContext>,
              "GameContext must have no hidden padding bytes");

// Overwrites the whole record with the default image.
void makeDefaultGameContext(GameContext& ctx);

// Start-up: the default image, a blank game screen, the copyright screen as
// the first state with a driver restart, then the score tables, statistics
// and achievements from the store (each keeping its defaults when it cannot
// be loaded).
void initGameContext(GameContext& ctx, travune::SaveStore& store);

// Soft reset: back to the start-up state, keeping the score tables, the
// statistics and the achievements.
void resetGameContext(GameContext& ctx);

}  // namespace vastrel::systems
