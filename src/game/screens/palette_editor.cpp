/*
 * Runs the palette editor's single dispatcher state, routing each frame's keys to one of three
 * modes kept in ctx.paletteEditor: an open yes/no question, editing one channel's value, or the
 * main rows (slot picker, load, save, clear and the shade rows). Every change to the working
 * palette or to a slot goes straight to the wiring's applyRamp and savePalettes when they are set.
 * The settings wiring is only touched when clearing a slot leaves the custom palette in use named
 * by no slot. openPaletteEditor sets up the editor state before this state runs.
 */
#include "game/screens/palette_editor.hpp"

#include <array>
#include <optional>
#include <utility>

#include "game/effect_sounds.hpp"
#include "game/palette_editing.hpp"
#include "game/screens/palette_settings_screen.hpp"
#include "game/screens/question_keys.hpp"
#include "game/screens/screen_keys.hpp"
#include "game/screens/screen_text.hpp"
#include "game/text_tiles.hpp"

namespace vastrel::systems {
namespace {

// Slots are numbered 1..kLastSlot on screen and stored at index slot - 1.
constexpr std::uint8_t kLastSlot = kPresetSlotCount;
constexpr std::uint8_t kLastComponent = 2;  // blue
// Digit positions run 0..kLastDigit across the three-digit value, the last being the ones.
constexpr std::uint8_t kLastDigit = 2;      // ones

// Both wirings are captured once by the dispatcher handler and passed to every key action.
struct EditorWirings {
  SettingsWiring settings;
  CustomPaletteWiring palettes;
};

using EditorKey = ScreenKey<EditorWirings>;

// The shade rows form the contiguous range kFirstShade..kLastShade, each editing one colour of the
// ramp.
bool onShadeRow(PaletteEditorState const& editor) {
  return editor.row >= palette_row::kFirstShade && editor.row <= palette_row::kLastShade;
}

// E.g. row kFirstShade + 2 edits colour 2.
std::uint8_t shadeColour(PaletteEditorState const& editor) {
  return static_cast<std::uint8_t>(editor.row - palette_row::kFirstShade);
}

// The slot shown on the preset row, or null when it is no slot or there are
// no custom palettes.
PaletteSlot* shownSlot(PaletteEditorState const& editor, CustomPalettes* palettes) {
  // This rejects slot 0 and anything past kLastSlot, so the index slot - 1 always stays inside the
  // array.
  if (palettes == nullptr || editor.slot < 1 || editor.slot > kLastSlot) return nullptr;
  return &palettes->slots[editor.slot - 1];
}

void showWorking(CustomPaletteWiring const& wiring) {
  // Dereferences wiring.palettes, so every caller reaches it only after checking that custom
  // palettes exist.
  if (wiring.applyRamp) wiring.applyRamp(wiring.palettes->working);
}

void writePalettes(CustomPaletteWiring const& wiring) {
  if (wiring.savePalettes) wiring.savePalettes(*wiring.palettes);
}

void leave(GameContext& ctx) {
  // The confirm sound is set here because openPaletteSettings requests none.
  ctx.effectRequest = effect_sounds::kConfirm;
  openPaletteSettings(ctx);
}

// The preset actions, on the slot shown.

void loadSlot(EditorWirings const& wirings, PaletteSlot const& slot) {
  // The working palette is part of the saved record, so loading shows it and writes it at once.
  wirings.palettes.palettes->working = slot.ramp;
  showWorking(wirings.palettes);
  writePalettes(wirings.palettes);
}

void storeIntoSlot(GameContext& ctx, EditorWirings const& wirings, PaletteSlot& slot) {
  slot.used = 1;
  // After this the slot holds the working palette, so Save on it does nothing until the working
  // palette changes.
  slot.ramp = wirings.palettes.palettes->working;
  writePalettes(wirings.palettes);
  ctx.effectRequest = effect_sounds::kMove;
}

// Clearing the only slot that named the palette in use leaves the settings
// naming nothing, so they fall back to their built-in palette.
void clearSlot(GameContext& ctx, EditorWirings const& wirings, PaletteSlot& slot) {
  CustomPalettes const& palettes = *wirings.palettes.palettes;
  // Compared before the reset, since afterwards the slot holds the grey ramp.
  bool const heldWorking = slot.ramp == palettes.working;
  // An emptied slot is marked unused and reset to the grey ramp.
  slot = PaletteSlot{0, render::kGreyShadeRamp};
  writePalettes(wirings.palettes);
  ctx.effectRequest = effect_sounds::kMove;

  Settings const* live = wirings.settings.settings;
  Settings changed = live != nullptr ? *live : Settings{};
  // findPalettePreset runs after the reset, so it only finds another slot still holding the
  // working palette; customPalette is dropped only when none does.
  if (changed.customPalette != 0 && heldWorking && !findPalettePreset(palettes)) {
    changed.customPalette = 0;
    applySettingsIfChanged(ctx, wirings.settings, changed);
  }
}

// The question bytes are references into ctx.paletteEditor, so the shared question code edits the
// editor's own state.
QuestionBytes editorQuestion(GameContext& ctx) {
  return {ctx.paletteEditor.question, ctx.paletteEditor.answer};
}

// Main mode.

void rowUp(GameContext& ctx, EditorWirings const&) {
  PaletteEditorState& editor = ctx.paletteEditor;
  // Up from the top row leaves the editor instead of stopping.
  if (editor.row == palette_row::kSlot) {
    leave(ctx);
    return;
  }
  --editor.row;
  ctx.effectRequest = effect_sounds::kMove;
}

void rowDown(GameContext& ctx, EditorWirings const&) {
  PaletteEditorState& editor = ctx.paletteEditor;
  // Down stops silently at the last shade row.
  if (editor.row >= palette_row::kLastShade) return;
  ++editor.row;
  ctx.effectRequest = effect_sounds::kMove;
}

void moveLeft(GameContext& ctx, EditorWirings const& wirings) {
  PaletteEditorState& editor = ctx.paletteEditor;
  if (editor.row == palette_row::kSlot) {
    // The slot only moves when custom palettes exist, and stays within 1..kLastSlot.
    if (wirings.palettes.palettes == nullptr || editor.slot < 2) return;
    --editor.slot;
  } else if (onShadeRow(editor)) {
    if (editor.component < 1) return;
    --editor.component;
  } else {
    return;
  }
  ctx.effectRequest = effect_sounds::kMove;
}

void moveRight(GameContext& ctx, EditorWirings const& wirings) {
  PaletteEditorState& editor = ctx.paletteEditor;
  if (editor.row == palette_row::kSlot) {
    if (wirings.palettes.palettes == nullptr || editor.slot >= kLastSlot) return;
    ++editor.slot;
  } else if (onShadeRow(editor)) {
    if (editor.component >= kLastComponent) return;
    ++editor.component;
  } else {
    return;
  }
  ctx.effectRequest = effect_sounds::kMove;
}

void confirmEditorRow(GameContext& ctx, EditorWirings const& wirings) {
  PaletteEditorState& editor = ctx.paletteEditor;
  CustomPalettes* palettes = wirings.palettes.palettes;
  if (palettes == nullptr) return;
  if (onShadeRow(editor)) {
    // Starting an edit keeps the value to restore on back, begins at digit 0 and resets
    // auto-repeat so the first held step starts fresh.
    editor.editing = 1;
    editor.digit = 0;
    editor.startValue = shadeComponent(palettes->working, shadeColour(editor), editor.component);
    ctx.shiftRepeat = 0;
    return;
  }
  PaletteSlot* slot = shownSlot(editor, palettes);
  // Load, save and clear all need a slot in range.
  if (slot == nullptr) return;
  bool const used = slot->used != 0;
  bool const holdsWorking = slot->ramp == palettes->working;
  switch (editor.row) {
    case palette_row::kLoad:
      // Loading an empty slot, or one already holding the working palette, would change nothing.
      if (!used || holdsWorking) return;
      // When the working palette is reported unsaved, loading asks first, since it would be
      // overwritten.
      if (isWorkingPaletteUnsaved(*palettes)) {
        openQuestion(ctx, editorQuestion(ctx), palette_question::kLoadOverUnsaved);
        return;
      }
      loadSlot(wirings, *slot);
      ctx.effectRequest = effect_sounds::kMove;
      return;
    case palette_row::kSave:
      // An empty slot is stored at once, a used slot holding something else needs confirming, and
      // a used slot already holding the working palette does nothing.
      if (!used) {
        storeIntoSlot(ctx, wirings, *slot);
      } else if (!holdsWorking) {
        openQuestion(ctx, editorQuestion(ctx), palette_question::kReplaceSlot);
      }
      return;
    case palette_row::kClear:
      // Only a used slot can be cleared, and always after asking.
      if (used) openQuestion(ctx, editorQuestion(ctx), palette_question::kClearSlot);
      return;
    default:
      return;
  }
}

void leaveEditor(GameContext& ctx, EditorWirings const&) {
  leave(ctx);
}

// Confirm and Start act alike, and up on the top row shares leave with back.
constexpr std::array<EditorKey, 7> mainKeyTable{{
    {input::kMenuUp, rowUp},
    {input::kMenuDown, rowDown},
    {input::kMenuLeft, moveLeft},
    {input::kMenuRight, moveRight},
    {input::kConfirm, confirmEditorRow},
    {input::kStart, confirmEditorRow},
    {input::kBack, leaveEditor},
}};

// Question mode: the shared question keys run this on "yes" and then close
// the question, whose confirm sound replaces the move sound of a store or
// clear just made.
void answerEditorQuestion(GameContext& ctx, EditorWirings const& wirings) {
  PaletteEditorState const& editor = ctx.paletteEditor;
  PaletteSlot* slot = shownSlot(editor, wirings.palettes.palettes);
  // With no custom palettes or no slot in range, a yes does nothing, but the question is still
  // closed.
  if (slot == nullptr) return;
  switch (editor.question) {
    case palette_question::kLoadOverUnsaved:
      loadSlot(wirings, *slot);
      break;
    case palette_question::kReplaceSlot:
      storeIntoSlot(ctx, wirings, *slot);
      break;
    case palette_question::kClearSlot:
      clearSlot(ctx, wirings, *slot);
      break;
    default:
      break;
  }
}

// Value editing mode.

// Each step that changes the value is shown and written at once; a step
// past 0 or 255 does nothing, silently.
void stepShadeValue(GameContext& ctx, EditorWirings const& wirings, int step) {
  PaletteEditorState const& editor = ctx.paletteEditor;
  CustomPalettes* palettes = wirings.palettes.palettes;
  if (palettes == nullptr || !onShadeRow(editor)) return;
  std::uint8_t const current =
      shadeComponent(palettes->working, shadeColour(editor), editor.component);
  std::uint8_t const stepped = steppedShadeValue(current, editor.digit, step);
  // Only a value that actually changes is written, shown and sounded.
  if (stepped == current) return;
  setShadeComponent(palettes->working, shadeColour(editor), editor.component, stepped);
  showWorking(wirings.palettes);
  writePalettes(wirings.palettes);
  ctx.effectRequest = effect_sounds::kMove;
}

void digitLeft(GameContext& ctx, EditorWirings const&) {
  // The digit stays within 0..kLastDigit, and a key at either end is silent.
  if (ctx.paletteEditor.digit < 1) return;
  --ctx.paletteEditor.digit;
  ctx.effectRequest = effect_sounds::kMove;
}

void digitRight(GameContext& ctx, EditorWirings const&) {
  if (ctx.paletteEditor.digit >= kLastDigit) return;
  ++ctx.paletteEditor.digit;
  ctx.effectRequest = effect_sounds::kMove;
}

void acceptShadeEdit(GameContext& ctx, EditorWirings const&) {
  // Each step has already been written, so accepting only leaves value mode.
  ctx.paletteEditor.editing = 0;
  ctx.effectRequest = effect_sounds::kMove;
}

// Puts back the value from before editing, writing only when it changed.
void cancelShadeEdit(GameContext& ctx, EditorWirings const& wirings) {
  PaletteEditorState& editor = ctx.paletteEditor;
  editor.editing = 0;
  CustomPalettes* palettes = wirings.palettes.palettes;
  if (palettes == nullptr || !onShadeRow(editor)) return;
  std::uint8_t const colour = shadeColour(editor);
  // Nothing needs undoing when the value already matches the one from before editing.
  if (shadeComponent(palettes->working, colour, editor.component) == editor.startValue) return;
  setShadeComponent(palettes->working, colour, editor.component, editor.startValue);
  showWorking(wirings.palettes);
  writePalettes(wirings.palettes);
}

constexpr std::array<EditorKey, 5> valueKeyTable{{
    {input::kMenuLeft, digitLeft},
    {input::kMenuRight, digitRight},
    {input::kConfirm, acceptShadeEdit},
    {input::kStart, acceptShadeEdit},
    {input::kBack, cancelShadeEdit},
}};

// Up and down repeat while held, and while either is held no other key acts.
void runValueEditing(GameContext& ctx, EditorWirings const& wirings) {
  // Held and newly pressed bits are both read so that autoRepeatStep sees the first press as well
  // as the hold. Up is checked before down, so with both held only up steps.
  std::uint64_t const active = ctx.held | ctx.pressed;
  for (auto const& [bit, step] : {std::pair{input::kMenuUp, +1}, std::pair{input::kMenuDown, -1}}) {
    if ((active & bit) == 0) continue;
    if (autoRepeatStep(ctx.shiftRepeat, (ctx.pressed & bit) != 0, (ctx.held & bit) != 0)) {
      stepShadeValue(ctx, wirings, step);
    }
    return;
  }
  dispatchKeys(ctx, wirings, valueKeyTable);
}

void runPaletteEditor(GameContext& ctx, EditorWirings const& wirings) {
  toggleCursorBlink(ctx);
  PaletteEditorState& editor = ctx.paletteEditor;
  // While Select is held the picture previews the palette and nothing acts.
  editor.preview = (ctx.held & input::kSelect) != 0 ? 1 : 0;
  if (editor.preview != 0) return;
  // An open question takes precedence over value editing, which takes precedence over the main
  // rows.
  if (editor.question != palette_question::kNone) {
    runQuestionKeys(
        ctx, OpenQuestion<EditorWirings>{editorQuestion(ctx), wirings, answerEditorQuestion});
  } else if (editor.editing != 0) {
    runValueEditing(ctx, wirings);
  } else {
    dispatchKeys(ctx, wirings, mainKeyTable);
  }
}

}  // namespace

void openPaletteEditor(GameContext& ctx, CustomPalettes const* palettes) {
  // Starts on the slot that holds the working palette when findPalettePreset finds one.
  std::optional<std::uint8_t> const shown =
      palettes != nullptr ? findPalettePreset(*palettes) : std::nullopt;
  PaletteEditorState& editor = ctx.paletteEditor;
  // The reset clears any question, edit or preview left from an earlier visit.
  editor = PaletteEditorState{};
  editor.slot = shown.value_or(1);
  restartScreenBlink(ctx);
  ctx.state = states::kPaletteEditor;
}

void installPaletteEditor(GameStateDispatcher& dispatcher, SettingsWiring settingsWiring,
                          CustomPaletteWiring paletteWiring) {
  // The handler captures its own copy of both wirings.
  dispatcher.on(states::kPaletteEditor,
                [wirings = EditorWirings{std::move(settingsWiring), std::move(paletteWiring)}](
                    GameContext& ctx) { runPaletteEditor(ctx, wirings); });
}

}  // namespace vastrel::systems
