/*
 * Shows one on/off value from a ModeScreenWiring. The set-up state draws the title, the switch, up
 * to eleven lines and any extra content, then moves to the run state through enterScreen. The run
 * state flips the value with stepSwitch and redraws only the switch and the cursor. Each handler
 * holds its own copy of the wiring.
 */
#include "game/screens/mode_screen.hpp"

#include <algorithm>

#include "game/screens/screen_entry.hpp"
#include "game/screens/screen_text.hpp"
#include "game/screens/settings_menu.hpp"
#include "game/screens/switch_row.hpp"
#include "game/text_tiles.hpp"

namespace vastrel::systems {
namespace {

constexpr std::size_t kMaxLines = 11;
constexpr std::uint8_t kTitleRow = 2;
constexpr std::uint8_t kFirstLineRow = 7;

void drawModeScreen(GameContext& ctx, ModeScreenWiring const& wiring) {
  TileMap& map = shownTileMap(ctx);
  clearTextArea(map);
  drawCentredText(map, kTitleRow, wiring.title);
  drawSwitchLabel(map);
  drawSwitchValue(map, wiring.enabled);
  // A null lines pointer draws no lines, and lines past the eleventh are dropped.
  std::size_t const lines = wiring.lines != nullptr ? std::min(wiring.lineCount, kMaxLines) : 0;
  for (std::size_t i = 0; i < lines; ++i) {
    if (wiring.lines[i].empty()) continue;
    drawCentredText(map, static_cast<std::uint8_t>(kFirstLineRow + i), wiring.lines[i]);
  }
  if (wiring.drawExtra) wiring.drawExtra(map);
  drawSwitchCursor(ctx, map, wiring.enabled);
}

void setUpModeScreen(GameContext& ctx, ModeScreenWiring const& wiring) {
  enterScreen(ctx, states::kNewModesScreen, [&] { drawModeScreen(ctx, wiring); });
}

void runModeScreen(GameContext& ctx, ModeScreenWiring const& wiring) {
  toggleCursorBlink(ctx);
  if ((ctx.pressed & input::kBack) != 0) {
    backToSettings(ctx);
    return;
  }
  // The whole pressed mask goes to stepSwitch, which picks the side. onChanged runs only when it
  // reports a change.
  if (stepSwitch(ctx, wiring.enabled, ctx.pressed) && wiring.onChanged) wiring.onChanged();
  TileMap& map = shownTileMap(ctx);
  // Only the switch is redrawn here; the description and extra content are drawn once, at set-up.
  drawSwitchValue(map, wiring.enabled);
  drawSwitchCursor(ctx, map, wiring.enabled);
}

}  // namespace

void installModeScreenHandlers(GameStateDispatcher& dispatcher, ModeScreenWiring wiring) {
  dispatcher.on(states::kNewModesSetup,
                [wiring](GameContext& ctx) { setUpModeScreen(ctx, wiring); });
  dispatcher.on(states::kNewModesScreen,
                [wiring = std::move(wiring)](GameContext& ctx) { runModeScreen(ctx, wiring); });
}

}  // namespace vastrel::systems
