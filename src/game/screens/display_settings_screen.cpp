/*
 * Runs the display settings screen: two rows, fullscreen and window scale, chosen with up and down
 * and changed with left and right through displayKeyTable. Each change is made on a copy of the
 * wiring's Settings and passed to applySettingsIfChanged, which applies it only if something
 * differs. ctx.displayRow is the screen's only state.
 */
#include "game/screens/display_settings_screen.hpp"

#include <array>
#include <utility>

#include "game/effect_sounds.hpp"
#include "game/screens/screen_keys.hpp"
#include "game/screens/screen_text.hpp"
#include "game/screens/settings_menu.hpp"
#include "game/text_tiles.hpp"

namespace vastrel::systems {
namespace {

void displayRowUp(GameContext& ctx, SettingsWiring const&) {
  // With just two rows, up acts only from the window-size row, and there is no wrap.
  if (ctx.displayRow != kWindowSizeRow) return;
  ctx.displayRow = kFullscreenRow;
  ctx.effectRequest = effect_sounds::kMove;
}

void displayRowDown(GameContext& ctx, SettingsWiring const&) {
  if (ctx.displayRow != kFullscreenRow) return;
  ctx.displayRow = kWindowSizeRow;
  ctx.effectRequest = effect_sounds::kMove;
}

// Fullscreen off or on, or the scale one step down or up; the change is
// applied, saved and sounded only when it changes anything.
void changeDisplayValue(GameContext& ctx, SettingsWiring const& wiring, int step) {
  if (wiring.settings == nullptr) return;
  // The stored settings are left alone, so applySettingsIfChanged can compare the copy against
  // them.
  Settings changed = *wiring.settings;
  if (ctx.displayRow == kFullscreenRow) {
    // Left always sets off and right always sets on; pressing right while already on gives an
    // unchanged copy and no sound.
    changed.fullscreen = step > 0 ? 1 : 0;
  } else if (ctx.displayRow == kWindowSizeRow) {
    // The sum is clamped, so at the top scale, pressing right leaves windowScale as it was and
    // nothing is applied.
    changed.windowScale = static_cast<std::uint8_t>(clampWindowScale(changed.windowScale + step));
  }
  applySettingsIfChanged(ctx, wiring, changed);
}

void displayValueLeft(GameContext& ctx, SettingsWiring const& wiring) {
  changeDisplayValue(ctx, wiring, -1);
}

void displayValueRight(GameContext& ctx, SettingsWiring const& wiring) {
  changeDisplayValue(ctx, wiring, +1);
}

void displayBack(GameContext& ctx, SettingsWiring const&) {
  backToSettings(ctx);
}

// Only the first newly pressed key of the list acts in a frame.
constexpr std::array<ScreenKey<SettingsWiring>, 5> displayKeyTable{{
    {input::kMenuUp, displayRowUp},
    {input::kMenuDown, displayRowDown},
    {input::kMenuLeft, displayValueLeft},
    {input::kMenuRight, displayValueRight},
    {input::kBack, displayBack},
}};

void runDisplaySettings(GameContext& ctx, SettingsWiring const& wiring) {
  toggleCursorBlink(ctx);
  dispatchKeys(ctx, wiring, displayKeyTable);
}

}  // namespace

void openDisplaySettings(GameContext& ctx) {
  ctx.displayRow = kFullscreenRow;
  restartScreenBlink(ctx);
  ctx.state = states::kDisplaySettings;
}

void installDisplaySettingsScreen(GameStateDispatcher& dispatcher, SettingsWiring wiring) {
  dispatcher.on(states::kDisplaySettings, [wiring = std::move(wiring)](GameContext& ctx) {
    runDisplaySettings(ctx, wiring);
  });
}

}  // namespace vastrel::systems
