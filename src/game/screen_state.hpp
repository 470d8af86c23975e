#pragma once

#include <array>
#include <cstdint>

#include "game/shade_ramp.hpp"
#include "game/sprite_records.hpp"
#include "game/tile_map.hpp"

namespace vastrel {

// The screen that was showing when the settings or statistics screens
// opened, put back exactly when they close.
struct ScreenBackup {
  std::uint8_t countdown = 0;  // the saved delay timer
  TileMap tileMap{};
  std::array<OamEntry, 40> spriteEntries{};
  std::uint8_t tileSetKind = 0;
  std::uint8_t demoKind = 0;
};

struct PaletteEditorState {
  std::uint8_t row = 0;
  std::uint8_t component = 0;
  std::uint8_t slot = 1;
  std::uint8_t editing = 0;
  std::uint8_t digit = 0;
  std::uint8_t startValue = 0;
  std::uint8_t question = 0;
  std::uint8_t answer = 0;
  std::uint8_t preview = 0;
};

struct RotationScreenState {
  std::uint8_t row = 1;
  std::uint8_t preview = 0;
  std::uint8_t previewLevel = 0;
};

// Mode 0..3 off and the built-in rotations (slot 0), mode 4 a custom slot.
struct RotationChoice {
  std::uint8_t mode = 0;
  std::uint8_t slot = 0;
};

// A palette choice kept as three bytes: custom flag, index, valid flag.
struct StoredPaletteChoice {
  std::uint8_t custom = 0;
  std::uint8_t index = 0;
  std::uint8_t valid = 0;
};

struct RotationEditorState {
  std::uint8_t row = 0;
  std::uint8_t level = 0;
  RotationChoice preset{4, 1};
  std::uint8_t picking = 0;
  StoredPaletteChoice choice{};
  render::ShadeRamp savedRamp{
      {{{0, 0, 0, 0xFF}, {0, 0, 0, 0xFF}, {0, 0, 0, 0xFF}, {0, 0, 0, 0xFF}}}, 0};
  std::uint8_t naming = 0;
  std::uint8_t nameCursor = 0;
  std::array<char, 7> name{' ', ' ', ' ', ' ', ' ', ' ', ' '};
  std::uint8_t question = 0;
  std::uint8_t answer = 0;
  std::uint8_t preview = 0;
};

// Per-game flags read by the achievement evaluation, zeroed when a game's
// statistics open.
struct AchievementTracking {
  std::uint8_t gameCounted = 0;
  std::uint8_t checkArmed = 0;
  std::uint8_t typeBWon = 0;
  std::uint8_t rocketLaunched = 0;
  std::uint8_t biggestRocket = 0;
  std::uint8_t buran = 0;
  std::array<std::uint8_t, 2> spare{};
  std::uint32_t fourLineClears = 0;  // four-line clears of this game
};

}  // namespace vastrel
