/*
 * Draws and steps one on/off byte on the switch row. A null pointer draws as off and is never
 * written; a right press turns it on and a left press turns it off.
 */
#include "game/screens/switch_row.hpp"

#include "game/dispatcher.hpp"
#include "game/effect_sounds.hpp"
#include "game/screens/screen_text.hpp"
#include "game/text_tiles.hpp"

namespace vastrel::systems {
namespace {

constexpr std::uint8_t kLabelColumn = 3;
constexpr std::uint8_t kValueColumn = 15;
// Blanking three columns first keeps the last "f" of "off" from staying on screen after "on" is
// drawn.
constexpr std::uint8_t kValueWidth = 3;
constexpr std::uint8_t kMarkerColumn = 1;

}  // namespace

bool switchIsOn(std::uint8_t const* value) {
  return value != nullptr && *value != 0;
}

void drawSwitchLabel(TileMap& map) {
  drawText(map, kSwitchRow, kLabelColumn, "enable");
}

void drawSwitchValue(TileMap& map, std::uint8_t const* value) {
  for (std::uint8_t i = 0; i < kValueWidth; ++i) {
    putTile(map, kSwitchRow, static_cast<std::uint8_t>(kValueColumn + i), kBlankTile);
  }
  drawText(map, kSwitchRow, kValueColumn, switchIsOn(value) ? "on" : "off");
}

void drawSwitchCursor(GameContext& ctx, TileMap& map, std::uint8_t const* value) {
  bool const on = switchIsOn(value);
  setCursorOamEntries(ctx.oamEntries, 0, kSwitchRow, on, !on);
  putTile(map, kSwitchRow, kMarkerColumn, ctx.cursorBlink == 1 ? kMarkerTile : kBlankTile);
}

// A right press on a value already on, or a left press on one already off, falls through to false
// with no sound.
bool stepSwitch(GameContext& ctx, std::uint8_t* value, std::uint64_t pressed) {
  if (value == nullptr) return false;
  if ((pressed & input::kMenuRight) != 0 && *value == 0) {
    *value = 1;
  } else if ((pressed & input::kMenuLeft) != 0 && *value != 0) {
    *value = 0;
  } else {
    return false;
  }
  ctx.effectRequest = effect_sounds::kMove;
  return true;
}

}  // namespace vastrel::systems
