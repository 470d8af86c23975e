/*
 * Handles every frame of the rotation editor: first the Select preview, then one of four modes
 * kept in ctx.rotationEditor, checked in the order naming, question, picking, main rows. The main
 * rows choose a preset (built-in ones, then custom slots), act on it with load, save or clear, or
 * move through a two-column grid of levels. Confirming a level starts palette picking, which
 * rewrites that level of the working rotation on each step. Saving goes through name entry, and
 * every change to the rotations record is saved at once.
 */
#include "game/screens/rotation_editor_keys.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

#include "game/dispatcher.hpp"
#include "game/effect_sounds.hpp"
#include "game/palette_model.hpp"
#include "game/rotation_editor_model.hpp"
#include "game/screens/question_keys.hpp"
#include "game/screens/rotation_name_wheel_table.hpp"
#include "game/screens/rotation_screen.hpp"
#include "game/screens/screen_keys.hpp"
#include "game/screens/screen_text.hpp"
#include "game/text_tiles.hpp"

namespace vastrel::systems {
namespace {

namespace row = rotation_editor_row;

// Levels run 0..kLastLevel and are shown in columns of kLevelsPerColumn, e.g. level 7 is the third
// entry of the second column.
constexpr std::uint8_t kLastLevel = kRotationLevels - 1;
constexpr std::uint8_t kLevelsPerColumn = 5;
constexpr std::uint8_t kLastNamePosition = kRotationNameLength - 1;
constexpr std::uint8_t kLastSlot = kPresetSlotCount;

using EditorKey = ScreenKey<RotationEditorWirings>;

RotationEditorState& editor(GameContext& ctx) {
  return ctx.rotationEditor;
}

// Saves the whole rotations record, working rotation included; a missing saveRotations is skipped.
void save(RotationEditorWirings const& wirings) {
  if (wirings.rotation.saveRotations) wirings.rotation.saveRotations(*wirings.rotation.rotations);
}

// The level the cursor is on, as an index into the ten ramps.
std::size_t cursorLevel(RotationEditorState const& state) {
  // The modulo keeps any level value inside the ten ramps.
  return state.level % kRotationLevels;
}

// Only a custom preset with a slot in 1..kLastSlot names a stored slot that can be saved or
// cleared.
bool isCustomSlot(RotationChoice preset) {
  return preset.mode == kCustomPreset && preset.slot >= 1 && preset.slot <= kLastSlot;
}

// Preview mode: Select held on the main rows moves the level under preview.

void previewUp(GameContext& ctx, RotationEditorWirings const&) {
  // The previewed level stops silently at either end.
  if (editor(ctx).level >= kLastLevel) return;
  ++editor(ctx).level;
  ctx.effectRequest = effect_sounds::kMove;
}

void previewDown(GameContext& ctx, RotationEditorWirings const&) {
  if (editor(ctx).level == 0) return;
  --editor(ctx).level;
  ctx.effectRequest = effect_sounds::kMove;
}

constexpr std::array<EditorKey, 4> previewKeyTable{{
    {input::kMenuUp, previewUp},
    {input::kMenuRight, previewUp},
    {input::kMenuDown, previewDown},
    {input::kMenuLeft, previewDown},
}};

// The actions on the rotations record.

void loadRotationPreset(GameContext& ctx, RotationEditorWirings const& wirings) {
  CustomRotations& rotations = *wirings.rotation.rotations;
  RotationRamps const* ramps = rotationPresetRampsOf(editor(ctx).preset, rotations);
  // A null result leaves the working rotation untouched and makes no sound.
  if (ramps == nullptr) return;
  rotations.working = *ramps;
  save(wirings);
  ctx.effectRequest = effect_sounds::kMove;
}

void storeRotationPreset(GameContext& ctx, RotationEditorWirings const& wirings) {
  RotationEditorState const& state = editor(ctx);
  if (!isCustomSlot(state.preset)) return;
  const std::uint8_t slotNumber = state.preset.slot;
  RotationName name = state.name;
  // A blank name gets the slot number written from its first position, e.g. slot 42 puts '4' and
  // '2' in positions 0 and 1.
  if (rotationName(name).empty()) {
    // A blank name is stored as the slot's number.
    name = kBlankRotationName;
    const std::string number = std::to_string(slotNumber);
    std::copy(number.begin(), number.end(), name.begin());
  }
  CustomRotations& rotations = *wirings.rotation.rotations;
  RotationSlot& slot = rotations.slots[slotNumber - 1];
  slot.used = 1;
  slot.name = name;
  // The slot takes a copy of the working ramps, so later edits do not change it.
  slot.ramps = rotations.working;
  save(wirings);
  ctx.effectRequest = effect_sounds::kMove;
}

void clearRotationPreset(GameContext& ctx, RotationEditorWirings const& wirings) {
  RotationEditorState const& state = editor(ctx);
  if (!isCustomSlot(state.preset)) return;
  CustomRotations& rotations = *wirings.rotation.rotations;
  RotationSlot& slot = rotations.slots[state.preset.slot - 1];
  // Checked before the reset wipes the slot.
  const bool heldWorking = slot.ramps == rotations.working;
  slot = RotationSlot{};
  save(wirings);
  ctx.effectRequest = effect_sounds::kMove;

  // The rotation in use can no longer be named by any slot: switch it off.
  Settings const* settings = wirings.settings.settings;
  // Rotation is set to 0 only when the settings name the custom rotation, this slot held it, and
  // no other slot still does.
  if (settings != nullptr && settings->rotation == kCustomPreset && heldWorking &&
      !findRotationPreset(rotations)) {
    Settings changed = *settings;
    changed.rotation = 0;
    applySettingsIfChanged(ctx, wirings.settings, changed);
  }
}

void beginRotationNameEntry(GameContext& ctx, RotationEditorWirings const& wirings) {
  RotationEditorState& state = editor(ctx);
  // Name entry starts from the preset's current label, cut to the name length and padded out with
  // the blank name.
  const std::string label = rotationPresetLabel(state.preset, wirings.rotation.rotations);
  state.name = kBlankRotationName;
  std::copy_n(label.begin(), std::min(label.size(), state.name.size()), state.name.begin());
  state.naming = 1;
  state.nameCursor = 0;
  // Auto-repeat restarts so a key held before does not carry into the name wheel.
  ctx.shiftRepeat = 0;
  restartScreenBlink(ctx);
  ctx.effectRequest = effect_sounds::kConfirm;
}

QuestionBytes editorQuestion(GameContext& ctx) {
  return {editor(ctx).question, editor(ctx).answer};
}

// The EditorQuestion value is stored in the question byte, where 0 means no question is open.
void ask(GameContext& ctx, EditorQuestion question) {
  openQuestion(ctx, editorQuestion(ctx), static_cast<std::uint8_t>(question));
}

// Main mode.

void rowUp(GameContext& ctx, RotationEditorWirings const&) {
  RotationEditorState& state = editor(ctx);
  // The preset row is the top row, so up there is silent.
  if (state.row == row::kPreset) return;
  if (state.row == row::kLevels) {
    // From the top of a column (level 0 or 5), up goes to the clear row; otherwise it moves one
    // level up.
    if (state.level % kLevelsPerColumn == 0) {
      state.row = row::kClear;
    } else {
      --state.level;
    }
  } else {
    --state.row;
  }
  ctx.effectRequest = effect_sounds::kMove;
}

void rowDown(GameContext& ctx, RotationEditorWirings const&) {
  RotationEditorState& state = editor(ctx);
  if (state.row == row::kLevels) {
    // Down stops at the bottom of a column (level 4 or 9) or at the last level.
    if (state.level % kLevelsPerColumn == kLevelsPerColumn - 1 || state.level >= kLastLevel) {
      return;
    }
    ++state.level;
  } else if (state.row == row::kClear) {
    state.row = row::kLevels;
    // From the clear row, down enters the top of the column the level was in, e.g. level 7 goes to
    // 5 and level 3 to 0.
    state.level = state.level < kLevelsPerColumn ? 0 : kLevelsPerColumn;
  } else {
    ++state.row;
  }
  ctx.effectRequest = effect_sounds::kMove;
}

// "hotter", "colder", "rainbow", then every slot 1..99, used or not.
void stepPreset(GameContext& ctx, RotationEditorWirings const& wirings, int direction) {
  RotationChoice& preset = editor(ctx).preset;
  // canStepRotationPreset decides whether the step is possible, and the moves below assume it
  // allowed it.
  if (!canStepRotationPreset(preset, wirings.rotation.rotations, direction)) return;
  if (direction < 0) {
    // Back from a custom slot above 1 lowers the slot; otherwise the mode drops by one with slot
    // 0.
    if (preset.mode == kCustomPreset && preset.slot > 1) {
      --preset.slot;
    } else {
      preset = {static_cast<std::uint8_t>(preset.mode - 1), 0};
    }
  } else if (preset.mode == kCustomPreset) {
    ++preset.slot;
  } else {
    // Forward from rainbow enters the next mode at slot 1; other built-in modes move to the next
    // mode with slot 0.
    preset = {static_cast<std::uint8_t>(preset.mode + 1),
              static_cast<std::uint8_t>(preset.mode == kRainbowPreset ? 1 : 0)};
  }
  ctx.effectRequest = effect_sounds::kMove;
}

void columnLeft(GameContext& ctx, RotationEditorWirings const& wirings) {
  RotationEditorState& state = editor(ctx);
  if (state.row == row::kPreset) {
    stepPreset(ctx, wirings, -1);
  } else if (state.row == row::kLevels && state.level >= kLevelsPerColumn) {
    // Left and right jump between the two columns at the same height, e.g. level 7 to 2 and back.
    state.level = static_cast<std::uint8_t>(state.level - kLevelsPerColumn);
    ctx.effectRequest = effect_sounds::kMove;
  }
}

void columnRight(GameContext& ctx, RotationEditorWirings const& wirings) {
  RotationEditorState& state = editor(ctx);
  if (state.row == row::kPreset) {
    stepPreset(ctx, wirings, +1);
  } else if (state.row == row::kLevels && state.level < kLevelsPerColumn) {
    state.level = static_cast<std::uint8_t>(state.level + kLevelsPerColumn);
    ctx.effectRequest = effect_sounds::kMove;
  }
}

void beginPicking(GameContext& ctx, RotationEditorWirings const& wirings) {
  RotationEditorState& state = editor(ctx);
  render::ShadeRamp const& ramp = wirings.rotation.rotations->working[cursorLevel(state)];
  state.picking = 1;
  // The ramp is matched to a palette choice so stepping starts from it, and savedRamp keeps the
  // original for back.
  state.choice = packPaletteChoice(findShadeRamp(ramp, wirings.palettes));
  state.savedRamp = ramp;
  ctx.shiftRepeat = 0;
}

// Load, save or clear: rotationEditorRowEnabled says exactly when one acts.
void runPresetAction(GameContext& ctx, RotationEditorWirings const& wirings) {
  RotationEditorState const& state = editor(ctx);
  CustomRotations const& rotations = *wirings.rotation.rotations;
  // rotationEditorRowEnabled is the single gate for load, save and clear.
  if (!rotationEditorRowEnabled(state.row, state.preset, &rotations)) return;
  switch (state.row) {
    case row::kLoad:
      if (isWorkingRotationUnsaved(rotations)) {
        ask(ctx, EditorQuestion::loadOverUnsaved);
      } else {
        loadRotationPreset(ctx, wirings);
      }
      break;
    case row::kSave: {
      RotationSlot const& slot = rotations.slots[state.preset.slot - 1];
      // Save goes straight to naming when the slot is empty or already holds the working rotation,
      // and asks before overwriting anything else.
      if (slot.used == 0 || slot.ramps == rotations.working) {
        beginRotationNameEntry(ctx, wirings);
      } else {
        ask(ctx, EditorQuestion::replaceSlot);
      }
      break;
    }
    case row::kClear:
      ask(ctx, EditorQuestion::clearSlot);
      break;
    default:
      break;
  }
}

void choose(GameContext& ctx, RotationEditorWirings const& wirings) {
  // No main-row action works without custom rotations.
  if (wirings.rotation.rotations == nullptr) return;
  if (editor(ctx).row == row::kLevels) {
    beginPicking(ctx, wirings);
  } else {
    runPresetAction(ctx, wirings);
  }
}

void leave(GameContext& ctx, RotationEditorWirings const&) {
  ctx.effectRequest = effect_sounds::kConfirm;
  // Returns to the rotation screen with its cursor on the edit row.
  openRotationScreen(ctx, kEditRotationRow);
}

constexpr std::array<EditorKey, 7> mainKeyTable{{
    {input::kMenuUp, rowUp},
    {input::kMenuDown, rowDown},
    {input::kMenuLeft, columnLeft},
    {input::kMenuRight, columnRight},
    {input::kConfirm, choose},
    {input::kStart, choose},
    {input::kBack, leave},
}};

// Question mode: the shared question keys run this on "yes" and then close
// the question. Replacing a slot goes on to name entry, which takes over
// from the closed question.
void answerEditorQuestion(GameContext& ctx, RotationEditorWirings const& wirings) {
  if (wirings.rotation.rotations == nullptr) return;
  switch (static_cast<EditorQuestion>(editor(ctx).question)) {
    case EditorQuestion::loadOverUnsaved:
      loadRotationPreset(ctx, wirings);
      break;
    case EditorQuestion::replaceSlot:
      // beginRotationNameEntry sets naming, and the close the shared question keys do afterwards
      // leaves naming set.
      closeQuestion(ctx, editorQuestion(ctx));
      beginRotationNameEntry(ctx, wirings);
      break;
    case EditorQuestion::clearSlot:
      clearRotationPreset(ctx, wirings);
      break;
    default:
      break;
  }
}

// Picking mode.

// A step key and how many palettes it moves, in the order they are looked
// at.
struct PickStep {
  std::uint64_t bit;
  int palettes;
};
// Left and right move one palette, up and down ten; only the first key found active acts each
// frame.
constexpr std::array<PickStep, 4> pickSteps{{
    {input::kMenuLeft, -1},
    {input::kMenuRight, +1},
    {input::kMenuUp, +10},
    {input::kMenuDown, -10},
}};

// Moves the picked palette up to |count| steps, stopping before the first
// step that reaches no palette, and gives the level its colours. Nothing
// happens when not even one step reaches a palette.
void stepPickedPalette(GameContext& ctx, RotationEditorWirings const& wirings, int count) {
  if (wirings.rotation.rotations == nullptr) return;
  RotationEditorState& state = editor(ctx);
  // The sign of count gives the direction and its size the number of single steps.
  const int direction = count < 0 ? -1 : +1;
  PaletteChoice choice = unpackPaletteChoice(state.choice);
  bool moved = false;
  // E.g. +10 with only two palettes left moves two and stops.
  for (int i = 0; i < std::abs(count); ++i) {
    const PaletteChoice next = stepPaletteChoice(choice, wirings.palettes, direction);
    if (!next.valid()) break;
    choice = next;
    moved = true;
  }
  if (!moved) return;
  state.choice = packPaletteChoice(choice);
  // Without custom palettes, the ramp is looked up against a default-constructed record.
  static const CustomPalettes kNoCustomPalettes{};
  render::ShadeRamp ramp = paletteChoiceRamp(
      choice, wirings.palettes != nullptr ? *wirings.palettes : kNoCustomPalettes);
  // Every picked ramp is stored in the working rotation with flag 0.
  ramp.flag = 0;
  wirings.rotation.rotations->working[cursorLevel(state)] = ramp;
  save(wirings);
  ctx.effectRequest = effect_sounds::kMove;
}

void acceptPick(GameContext& ctx, RotationEditorWirings const&) {
  editor(ctx).picking = 0;
  // The level keeps the ramp written by the last step.
  editor(ctx).choice.valid = 0;
  ctx.effectRequest = effect_sounds::kMove;
}

void cancelPick(GameContext& ctx, RotationEditorWirings const& wirings) {
  RotationEditorState& state = editor(ctx);
  state.picking = 0;
  state.choice.valid = 0;
  if (wirings.rotation.rotations == nullptr) return;
  render::ShadeRamp& ramp = wirings.rotation.rotations->working[cursorLevel(state)];
  // Puts back the ramp from before picking, saving only when it differs.
  if (ramp == state.savedRamp) return;
  ramp = state.savedRamp;
  save(wirings);
}

constexpr std::array<EditorKey, 3> pickingKeyTable{{
    {input::kConfirm, acceptPick},
    {input::kStart, acceptPick},
    {input::kBack, cancelPick},
}};

void runPicking(GameContext& ctx, RotationEditorWirings const& wirings) {
  // Pressed and held are both read so autoRepeatStep sees the press as well as the hold.
  const std::uint64_t active = ctx.pressed | ctx.held;
  for (PickStep const& step : pickSteps) {
    if ((active & step.bit) == 0) continue;
    // While a step key is held nothing else is looked at.
    if (autoRepeatStep(ctx.shiftRepeat, (ctx.pressed & step.bit) != 0,
                       (ctx.held & step.bit) != 0)) {
      stepPickedPalette(ctx, wirings, step.palettes);
    }
    return;
  }
  dispatchKeys(ctx, wirings, pickingKeyTable);
}

// Naming mode.

void finishName(GameContext& ctx, RotationEditorWirings const& wirings) {
  editor(ctx).naming = 0;
  restartScreenBlink(ctx);
  // Finishing stores the name and the working rotation in the preset's slot.
  if (wirings.rotation.rotations != nullptr) storeRotationPreset(ctx, wirings);
}

std::uint8_t nameCursor(RotationEditorState const& state) {
  // Clamped so a cursor past the end still addresses the last position.
  return std::min(state.nameCursor, kLastNamePosition);
}

void nameNext(GameContext& ctx, RotationEditorWirings const& wirings) {
  RotationEditorState& state = editor(ctx);
  // Confirm on the last position finishes the name the same way as Start.
  if (nameCursor(state) == kLastNamePosition) {
    finishName(ctx, wirings);
    return;
  }
  state.nameCursor = static_cast<std::uint8_t>(nameCursor(state) + 1);
  char& c = state.name[state.nameCursor];
  // A blank position the cursor moves onto becomes the wheel's first character.
  if (c == ' ') c = rotationNameWheel.front();
  ctx.effectRequest = effect_sounds::kConfirm;
}

void nameBack(GameContext& ctx, RotationEditorWirings const&) {
  RotationEditorState& state = editor(ctx);
  // Back moves one position left without sound; at position 0 it leaves naming without storing
  // anything.
  if (nameCursor(state) > 0) {
    state.nameCursor = static_cast<std::uint8_t>(nameCursor(state) - 1);
    return;
  }
  state.naming = 0;
  restartScreenBlink(ctx);
  ctx.effectRequest = effect_sounds::kConfirm;
}

constexpr std::array<EditorKey, 3> namingKeyTable{{
    {input::kConfirm, nameNext},
    {input::kStart, finishName},
    {input::kBack, nameBack},
}};

void turnNameCharacter(char& c, int direction) {
  const std::size_t found = rotationNameWheel.find(c);
  // A character not on the wheel counts as the wheel's last entry, so one step up turns it to the
  // first.
  const int index =
      static_cast<int>(found == std::string_view::npos ? rotationNameWheel.size() - 1 : found);
  const int size = static_cast<int>(rotationNameWheel.size());
  // The double modulo wraps both ways, e.g. index 0 with direction -1 gives (-1 % size + size) %
  // size = size - 1.
  c = rotationNameWheel[static_cast<std::size_t>(((index + direction) % size + size) % size)];
}

void runNaming(GameContext& ctx, RotationEditorWirings const& wirings) {
  const std::uint64_t active = ctx.pressed | ctx.held;
  std::uint64_t bit = 0;
  int direction = 0;
  // Up turns the wheel forward and down turns it backward; with both held, up wins.
  if ((active & input::kMenuUp) != 0) {
    bit = input::kMenuUp;
    direction = +1;
  } else if ((active & input::kMenuDown) != 0) {
    bit = input::kMenuDown;
    direction = -1;
  }
  if (direction == 0) {
    dispatchKeys(ctx, wirings, namingKeyTable);
    return;
  }
  // While up or down is held nothing else is looked at.
  if (autoRepeatStep(ctx.shiftRepeat, (ctx.pressed & bit) != 0, (ctx.held & bit) != 0)) {
    RotationEditorState& state = editor(ctx);
    turnNameCharacter(state.name[nameCursor(state)], direction);
    ctx.effectRequest = effect_sounds::kMove;
  }
}

}  // namespace

void handleRotationEditor(GameContext& ctx, RotationEditorWirings const& wirings) {
  toggleCursorBlink(ctx);
  RotationEditorState& state = editor(ctx);
  // Select is read fresh each frame, and while it is held no other mode runs.
  state.preview = (ctx.held & input::kSelect) != 0 ? 1 : 0;
  if (state.preview != 0) {
    // Only the main rows let the previewed level move.
    if (state.picking == 0 && state.naming == 0 && state.question == 0) {
      dispatchKeys(ctx, wirings, previewKeyTable);
    }
    return;
  }
  // The modes are checked in this order, and at most one runs per frame.
  if (state.naming != 0) {
    runNaming(ctx, wirings);
  } else if (state.question != 0) {
    runQuestionKeys(ctx, OpenQuestion<RotationEditorWirings>{editorQuestion(ctx), wirings,
                                                             answerEditorQuestion});
  } else if (state.picking != 0) {
    runPicking(ctx, wirings);
  } else {
    dispatchKeys(ctx, wirings, mainKeyTable);
  }
}

void installRotationEditor(GameStateDispatcher& dispatcher, SettingsWiring settingsWiring,
                           RotationWiring rotationWiring, CustomPalettes const* palettes) {
  // palettes is kept as a pointer, and picking treats null as no custom palettes when it builds a
  // ramp.
  dispatcher.on(states::kRotationEditor,
                [wirings = RotationEditorWirings{std::move(settingsWiring),
                                                 std::move(rotationWiring), palettes}](
                    GameContext& ctx) { handleRotationEditor(ctx, wirings); });
}

}  // namespace vastrel::systems
