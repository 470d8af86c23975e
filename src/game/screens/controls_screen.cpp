/*
 * Runs the controls screen in three layered modes held in ctx fields: capturing a new binding,
 * waiting for every input to be released, and normal navigation with an optional restore-defaults
 * question. runControlsScreen checks them in that order each frame, so a capture in progress sees
 * no navigation keys and a release wait blocks even the cursor blink. Navigation goes through
 * mainKeyTable via dispatchKeys. Choosing an action row starts a capture whose result is polled
 * each frame until a binding suits the column or Escape cancels it. Every successful change writes
 * the Controls object the wiring points to, then applies and saves it.
 */
#include "game/screens/controls_screen.hpp"

#include <array>
#include <optional>
#include <utility>

#include "game/controls_model.hpp"
#include "game/controls_table.hpp"
#include "game/effect_sounds.hpp"
#include "game/screens/question_keys.hpp"
#include "game/screens/screen_keys.hpp"
#include "game/screens/screen_text.hpp"
#include "game/screens/settings_menu.hpp"
#include "game/text_tiles.hpp"

namespace vastrel::systems {
namespace {

// Rows up to this one are actions. choose ignores any row between this one and
// kRestoreDefaultsRow.
constexpr std::uint8_t kLastActionRow = kControlActionCount - 1;

struct ControlsWirings {
  SettingsWiring settings;
  ControlsWiring controls;
};

using ControlsKey = ScreenKey<ControlsWirings>;

void beginCapture(ControlsWiring const& wiring) {
  if (wiring.beginCapture) wiring.beginCapture();
}

void applyAndSave(ControlsWiring const& wiring) {
  // Each callback is optional. The controls are applied before they are saved, using the same
  // object both times.
  if (wiring.applyControls) wiring.applyControls(*wiring.controls);
  if (wiring.saveControls) wiring.saveControls(*wiring.controls);
}

// Main mode.

void rowUp(GameContext& ctx, ControlsWirings const&) {
  if (ctx.controlsRow == 0) return;
  --ctx.controlsRow;
  ctx.effectRequest = effect_sounds::kMove;
}

void rowDown(GameContext& ctx, ControlsWirings const&) {
  // Rows run from 0 to kRestoreDefaultsRow with no wrap, and each accepted move requests the move
  // sound.
  if (ctx.controlsRow >= kRestoreDefaultsRow) return;
  ++ctx.controlsRow;
  ctx.effectRequest = effect_sounds::kMove;
}

void columnLeft(GameContext& ctx, ControlsWirings const&) {
  // The restore-defaults row has no columns. Left acts only from the pad column, and right only
  // from the key column.
  if (ctx.controlsRow == kRestoreDefaultsRow || ctx.controlsColumn != kPadColumn) return;
  ctx.controlsColumn = kKeyColumn;
  ctx.effectRequest = effect_sounds::kMove;
}

void columnRight(GameContext& ctx, ControlsWirings const&) {
  if (ctx.controlsRow == kRestoreDefaultsRow || ctx.controlsColumn != kKeyColumn) return;
  ctx.controlsColumn = kPadColumn;
  ctx.effectRequest = effect_sounds::kMove;
}

QuestionBytes restoreQuestion(GameContext& ctx) {
  // Pairs the screen's question and answer fields of ctx for the shared question helpers.
  return {ctx.controlsQuestion, ctx.controlsAnswer};
}

// The question is asked only when there is something to restore.
void askToRestoreDefaults(GameContext& ctx, ControlsWirings const& wirings) {
  Controls const* controls = wirings.controls.controls;
  // Nothing is asked when there are no controls or they already equal the defaults.
  if (controls == nullptr || controlsAreDefault(*controls)) return;
  openQuestion(ctx, restoreQuestion(ctx), 1);
}

void choose(GameContext& ctx, ControlsWirings const& wirings) {
  if (ctx.controlsRow <= kLastActionRow) {
    ctx.controlsCapturing = 1;
    beginCapture(wirings.controls);
  } else if (ctx.controlsRow == kRestoreDefaultsRow) {
    askToRestoreDefaults(ctx, wirings);
  }
}

void leave(GameContext& ctx, ControlsWirings const&) {
  backToSettings(ctx);
}

constexpr std::array<ControlsKey, 7> mainKeyTable{{
    {input::kMenuUp, rowUp},
    {input::kMenuDown, rowDown},
    {input::kMenuLeft, columnLeft},
    {input::kMenuRight, columnRight},
    {input::kConfirm, choose},
    {input::kStart, choose},
    {input::kBack, leave},
}};

// Question mode: the shared question keys run this on "yes" and then close
// the question.
void restoreDefaults(GameContext& ctx, ControlsWirings const& wirings) {
  ControlsWiring const& wiring = wirings.controls;
  if (wiring.controls == nullptr) return;
  *wiring.controls = defaultControls;
  applyAndSave(wiring);
  // The key that said yes must not act on the screen as well.
  ctx.controlsAwaitRelease = 1;
}

// Capture mode: binds what was pressed when it suits the column, cancels on
// Escape, and otherwise waits for another press.
void pollCapture(GameContext& ctx, ControlsWiring const& wiring) {
  if (!wiring.captureResult) return;
  std::optional<travune::CapturedBinding> const captured = wiring.captureResult();
  // An empty result means nothing has been pressed yet; capture mode stays on, so the next frame
  // polls again.
  if (!captured) return;
  travune::Binding const& binding = captured->binding;
  bool const key = binding.source == travune::BindingSource::key;
  bool const pad = binding.source == travune::BindingSource::padCode;

  // Escape cancels in either column. Missing controls also end the capture, because there is
  // nothing to bind into.
  if ((key && binding.scancode == kEscapeScancode) || wiring.controls == nullptr) {
    ctx.controlsCapturing = 0;
    ctx.controlsAwaitRelease = 1;
    return;
  }
  Controls& controls = *wiring.controls;
  std::uint8_t const row = ctx.controlsRow;
  bool accepted = false;
  if (row <= kLastActionRow) {
    if (ctx.controlsColumn == kKeyColumn) {
      accepted = key && rebindKey(controls, row, binding.scancode);
    } else if (ctx.controlsColumn == kPadColumn) {
      accepted = pad && rebindPadButton(controls, row, static_cast<std::uint8_t>(binding.padCode),
                                        captured->deviceFamily);
    }
  }
  // A binding from the wrong source, such as a key in the pad column, or a rebind that is refused,
  // restarts the capture instead of ending it. The user can then simply press something else.
  if (!accepted) {
    beginCapture(wiring);
    return;
  }
  ctx.controlsCapturing = 0;
  applyAndSave(wiring);
  ctx.effectRequest = effect_sounds::kMove;
  // The key or button just bound must not act on the screen as well.
  ctx.controlsAwaitRelease = 1;
}

void runControlsScreen(GameContext& ctx, ControlsWirings const& wirings) {
  if (ctx.controlsCapturing == 1) {
    pollCapture(ctx, wirings.controls);
    return;
  }
  if (ctx.controlsAwaitRelease == 1) {
    // The wait ends on the first frame where nothing is held, and that frame still does nothing
    // else.
    if (ctx.held == 0) ctx.controlsAwaitRelease = 0;
    return;
  }
  toggleCursorBlink(ctx);
  if (ctx.controlsQuestion == 1) {
    runQuestionKeys(ctx,
                    OpenQuestion<ControlsWirings>{restoreQuestion(ctx), wirings, restoreDefaults});
  } else {
    dispatchKeys(ctx, wirings, mainKeyTable);
  }
}

}  // namespace

// Clears every mode flag so that a capture, question or release wait left from an earlier visit
// cannot carry over.
void openControlsScreen(GameContext& ctx) {
  ctx.controlsRow = 0;
  ctx.controlsColumn = kKeyColumn;
  ctx.controlsCapturing = 0;
  ctx.controlsQuestion = 0;
  ctx.controlsAnswer = 0;
  ctx.controlsAwaitRelease = 0;
  restartScreenBlink(ctx);
  ctx.state = states::kControlsScreen;
}

void installControlsScreen(GameStateDispatcher& dispatcher, SettingsWiring settingsWiring,
                           ControlsWiring controlsWiring) {
  // Both wirings are moved into the single handler, which owns them from then on.
  dispatcher.on(states::kControlsScreen,
                [wirings = ControlsWirings{std::move(settingsWiring), std::move(controlsWiring)}](
                    GameContext& ctx) { runControlsScreen(ctx, wirings); });
}

}  // namespace vastrel::systems
