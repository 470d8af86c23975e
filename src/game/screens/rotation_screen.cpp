/*
 * Runs the rotation screen. Each frame the installed handler calls runRotationScreen, which
 * toggles the cursor blink, sets the preview flag from whether Select is held, and passes the
 * frame's newly pressed keys to one of two key tables. Only the first matching entry of the table
 * acts. The preview table moves previewLevel within 0 to kRotationLevels - 1. The main table moves
 * between the two rows, steps the rotation choice through applyRotationStep, opens the editor or
 * returns to palette settings. The handler keeps its own copy of both wirings and passes it to
 * every key function.
 */
#include "game/screens/rotation_screen.hpp"

#include <array>
#include <optional>
#include <utility>

#include "game/effect_sounds.hpp"
#include "game/rotation_choice.hpp"
#include "game/screens/palette_settings_screen.hpp"
#include "game/screens/rotation_editor.hpp"
#include "game/screens/screen_keys.hpp"
#include "game/screens/screen_text.hpp"
#include "game/text_tiles.hpp"

namespace vastrel::systems {
namespace {

// The highest level the preview can show; previewHigher stops here.
constexpr std::uint8_t kLastPreviewLevel = kRotationLevels - 1;

struct RotationWirings {
  SettingsWiring settings;
  RotationWiring rotations;
};

using RotationKey = ScreenKey<RotationWirings>;

void toPaletteSettings(GameContext& ctx) {
  ctx.effectRequest = effect_sounds::kConfirm;
  openPaletteSettings(ctx);
}

// Preview mode.

void previewHigher(GameContext& ctx, RotationWirings const&) {
  RotationScreenState& screen = ctx.rotationScreen;
  // Already on the last level: nothing changes and no sound plays.
  if (screen.previewLevel >= kLastPreviewLevel) return;
  ++screen.previewLevel;
  ctx.effectRequest = effect_sounds::kMove;
}

void previewLower(GameContext& ctx, RotationWirings const&) {
  RotationScreenState& screen = ctx.rotationScreen;
  // Level 0 is the floor, so the unsigned level never wraps below it.
  if (screen.previewLevel < 1) return;
  --screen.previewLevel;
  ctx.effectRequest = effect_sounds::kMove;
}

// Up and Right both raise the level, Down and Left lower it. Since only the first pressed entry
// runs, pressing Up and Down together raises it.
constexpr std::array<RotationKey, 4> previewKeyTable{{
    {input::kMenuUp, previewHigher},
    {input::kMenuRight, previewHigher},
    {input::kMenuDown, previewLower},
    {input::kMenuLeft, previewLower},
}};

// Main mode.

void rowUp(GameContext& ctx, RotationWirings const&) {
  RotationScreenState& screen = ctx.rotationScreen;
  // Up does something only from the rotation row; on the edit row it is silent.
  if (screen.row != kRotationChoiceRow) return;
  screen.row = kEditRotationRow;
  ctx.effectRequest = effect_sounds::kMove;
}

void rowDown(GameContext& ctx, RotationWirings const&) {
  RotationScreenState& screen = ctx.rotationScreen;
  // Down from the bottom row leaves for palette settings, with the confirm sound instead of the
  // move sound.
  if (screen.row == kRotationChoiceRow) {
    toPaletteSettings(ctx);
    return;
  }
  screen.row = kRotationChoiceRow;
  ctx.effectRequest = effect_sounds::kMove;
}

void stepLeft(GameContext& ctx, RotationWirings const& wirings) {
  // Left and Right step the choice only while the cursor is on the rotation row.
  if (ctx.rotationScreen.row != kRotationChoiceRow) return;
  applyRotationStep(ctx, wirings.settings, wirings.rotations, -1);
}

void stepRight(GameContext& ctx, RotationWirings const& wirings) {
  if (ctx.rotationScreen.row != kRotationChoiceRow) return;
  applyRotationStep(ctx, wirings.settings, wirings.rotations, +1);
}

void editRotation(GameContext& ctx, RotationWirings const& wirings) {
  CustomRotations const* rotations = wirings.rotations.rotations;
  // The editor needs the custom rotations; without them Confirm is silent.
  if (ctx.rotationScreen.row != kEditRotationRow || rotations == nullptr) return;
  ctx.effectRequest = effect_sounds::kConfirm;
  openRotationEditor(ctx, rotations);
}

void leave(GameContext& ctx, RotationWirings const&) {
  toPaletteSettings(ctx);
}

// Table order decides ties, since dispatchKeys runs only the first pressed entry: Up beats Down,
// and Confirm beats Back.
constexpr std::array<RotationKey, 7> mainKeyTable{{
    {input::kMenuUp, rowUp},
    {input::kMenuDown, rowDown},
    {input::kMenuLeft, stepLeft},
    {input::kMenuRight, stepRight},
    {input::kConfirm, editRotation},
    {input::kStart, editRotation},
    {input::kBack, leave},
}};

void runRotationScreen(GameContext& ctx, RotationWirings const& wirings) {
  toggleCursorBlink(ctx);
  RotationScreenState& screen = ctx.rotationScreen;
  // Preview is rebuilt every frame from the held bits, so it ends on the first frame after Select
  // is released.
  screen.preview = (ctx.held & input::kSelect) != 0 ? 1 : 0;
  if (screen.preview != 0) {
    dispatchKeys(ctx, wirings, previewKeyTable);
  } else {
    dispatchKeys(ctx, wirings, mainKeyTable);
  }
}

}  // namespace

// previewLevel starts over, so every visit previews from level 0.
void openRotationScreen(GameContext& ctx, std::uint8_t row) {
  ctx.rotationScreen.row = row;
  ctx.rotationScreen.preview = 0;
  ctx.rotationScreen.previewLevel = 0;
  restartScreenBlink(ctx);
  ctx.state = states::kRotationScreen;
}

void applyRotationStep(GameContext& ctx, SettingsWiring const& settingsWiring,
                       RotationWiring const& rotationWiring, int direction) {
  Settings const* live = settingsWiring.settings;
  // A copy is changed, and applySettingsIfChanged decides whether to apply it. Without a settings
  // record the step starts from default settings.
  Settings changed = live != nullptr ? *live : Settings{};
  CustomRotations* rotations = rotationWiring.rotations;
  std::optional<RotationChoice> const next =
      stepRotationChoice(currentRotationChoice(changed, rotations), rotations, direction);
  // No next choice means the step went past an end; returning here also skips the sound.
  if (!next) return;
  if (next->mode == kCustomRotation) {
    // Only a record gives a custom slot, numbered 1..99.
    if (rotations == nullptr || next->slot < 1 || next->slot > rotations->slots.size()) return;
    // The game plays the working rotation: the slot's ramps become it.
    rotations->working = rotations->slots[next->slot - 1].ramps;
    // Saved right after the working rotation is overwritten, so the stored data matches what
    // plays.
    if (rotationWiring.saveRotations) rotationWiring.saveRotations(*rotations);
  }
  // Steps to off or a built-in rotation skip the slot copy but still get the move sound and the
  // settings update.
  ctx.effectRequest = effect_sounds::kMove;
  changed.rotation = next->mode;
  applySettingsIfChanged(ctx, settingsWiring, changed);
}

void installRotationScreen(GameStateDispatcher& dispatcher, SettingsWiring settingsWiring,
                           RotationWiring rotationWiring) {
  // The handler owns the moved wiring records for as long as the dispatcher keeps it.
  dispatcher.on(states::kRotationScreen,
                [wirings = RotationWirings{std::move(settingsWiring), std::move(rotationWiring)}](
                    GameContext& ctx) { runRotationScreen(ctx, wirings); });
}

}  // namespace vastrel::systems
