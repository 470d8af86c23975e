/*
 * Turns the rotation editor's state, the settings and the saved rotations into the layers the
 * screen draws. buildRotationEditorScene picks one of four shapes. A nonzero preview flag returns
 * previewLayers at once, drawn in the rotation palette. Otherwise it lays a blank backdrop in the
 * settings' palette and adds one layer: name entry first, then an open question, then the editor
 * content. contentLayer builds the heading, the preset row, the three action rows and the row
 * cursor itself. It leaves the level grid's text and colour strips to rotationEditorRows and
 * rotationEditorLevelStrips, which share their own line geometry.
 */
#include "game/views/rotation_editor_scene.hpp"

#include <fmt/format.h>

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "game/palette_model.hpp"
#include "game/rotation_editor_model.hpp"
#include "game/views/frame_primitives.hpp"
#include "game/views/rotation_editor_views.hpp"
#include "game/views/text_layout.hpp"
#include "game/views/view_widgets.hpp"

namespace vastrel::render {
namespace {

namespace row = rotation_editor_row;

// Pixels from one character to the next, used for every text run on this screen.
constexpr std::int32_t kAdvance = 8;
constexpr std::int32_t kContentZ = 10;
// The cell column and row at which palettePreviewGrid places the level box's top-left corner.
constexpr std::int32_t kPreviewBoxColumn = 6;
constexpr std::int32_t kPreviewBoxRow = 0;

// Pixel positions of the fixed text. The unsaved mark at x 140 follows the heading on the same y.
constexpr std::int32_t kHeadingX = 20;
constexpr std::int32_t kHeadingY = 16;
constexpr std::int32_t kUnsavedMarkX = 140;
constexpr std::int32_t kRowTextX = 24;
constexpr std::int32_t kFirstRowY = 32;
constexpr std::int32_t kRowSpacing = 8;
constexpr std::int32_t kPresetLabelX = 88;
constexpr std::int32_t kPresetLeftX = 80;
constexpr std::int32_t kPresetRightX = 152;
constexpr std::int32_t kRowCursorX = 8;

// The actions of rows 1-3, top to bottom.
constexpr std::array<std::string_view, 3> kActionRows{"load preset", "save preset", "clear preset"};

// Row indices from rotation_editor_row become pixel heights 8 apart from y 32; for example, row 2
// gives 32 + 8 * 2 = 48.
std::int32_t rowY(std::uint8_t row) {
  return kFirstRowY + kRowSpacing * row;
}

// Two layers: the border grid carrying the level box for state.level as the backdrop, and the
// preview panel at the content depth. Both use kRotationPaletteId, not the settings' palette.
std::vector<travune::Layer> previewLayers(RotationEditorState const& state,
                                          GameTextures const& textures) {
  std::vector<travune::Layer> layers;
  layers.push_back(makeTileLayer("rotation-editor-backdrop", 0,
                                 palettePreviewGrid(state.level, kPreviewBoxColumn, kPreviewBoxRow,
                                                    textures, kRotationPaletteId),
                                 LayerOptions{}));
  const std::vector<travune::Sprite> panel = palettePreviewPanel(textures, kRotationPaletteId);
  layers.push_back(makeSpriteLayer("rotation-editor-preview", kContentZ, {panel}, LayerOptions{}));
  return layers;
}

// Fills the three confirm lines from state.question; any other question value leaves all three
// lines empty.
travune::Layer questionLayer(RotationEditorState const& state, bool blinkOn,
                             GameTextures const& textures, std::uint8_t paletteId) {
  // The slot is written with two digits, so slot 7 becomes "preset 07".
  const std::string slotLine = fmt::format("preset {:02}", state.preset.slot);
  std::array<std::string, 3> lines;
  switch (static_cast<EditorQuestion>(state.question)) {
    case EditorQuestion::loadOverUnsaved:
      lines = {"load preset", "your rotation is", "not saved"};
      break;
    case EditorQuestion::replaceSlot:
      lines = {"save preset", "replace", slotLine};
      break;
    case EditorQuestion::clearSlot:
      lines = {"clear preset", "empty", slotLine};
      break;
    default:
      break;
  }
  // The confirm flag passed is true only when state.answer equals 1.
  return confirmLayer("rotation-editor-question", lines[0], lines[1], lines[2], state.answer == 1,
                      blinkOn, textures, paletteId);
}

// Chooses plain or dimmed layout at the same advance, so an entry can fade when unavailable
// without moving.
std::vector<travune::Sprite> text(std::string_view chars, std::int32_t x, std::int32_t y,
                                  bool plain, GameTextures const& textures,
                                  std::uint8_t paletteId) {
  return plain ? layoutPlainText(chars, x, y, kAdvance, textures, paletteId)
               : layoutDimmedText(chars, x, y, kAdvance, textures, paletteId);
}

// Built-in modes from kHotterPreset through kRainbowPreset always show plain. A custom preset
// shows plain only when its slot lies in 1..kPresetSlotCount and that slot's used byte is nonzero.
// Every other mode is dimmed.
bool presetShownPlain(RotationChoice preset, CustomRotations const& rotations) {
  if (preset.mode >= kHotterPreset && preset.mode <= kRainbowPreset) return true;
  // Slots are 1-based, hence slot - 1. The range test comes first, so an out-of-range slot never
  // reaches the index.
  return preset.mode == kCustomPreset && preset.slot >= 1 && preset.slot <= kPresetSlotCount &&
         rotations.slots[preset.slot - 1].used != 0;
}

// Every sprite list is merged into one layer at depth 10. The level colour strips ride on it as
// regions rather than sprites.
travune::Layer contentLayer(RotationEditorState const& state, CustomRotations const& rotations,
                            CustomPalettes const* palettes, bool blinkOn,
                            GameTextures const& textures, std::uint8_t paletteId) {
  std::vector<travune::Sprite> heading =
      layoutPlainText("custom rotation", kHeadingX, kHeadingY, kAdvance, textures, paletteId);
  // An asterisk beside the heading marks a working rotation that differs from what is saved.
  if (isWorkingRotationUnsaved(rotations)) {
    const std::vector<travune::Sprite> mark =
        layoutPlainText("*", kUnsavedMarkX, kHeadingY, kAdvance, textures, paletteId);
    heading.insert(heading.end(), mark.begin(), mark.end());
  }
  const std::int32_t presetY = rowY(row::kPreset);
  const std::vector<travune::Sprite> presetName =
      layoutPlainText("preset", kRowTextX, presetY, kAdvance, textures, paletteId);
  const std::vector<travune::Sprite> presetLabel =
      text(rotationPresetLabel(state.preset, &rotations), kPresetLabelX, presetY,
           presetShownPlain(state.preset, rotations), textures, paletteId);
  // Each arrow is drawn only when canStepRotationPreset allows a step that way; otherwise it stays
  // an empty list, which the layer takes as-is.
  std::vector<travune::Sprite> leftArrow;
  if (canStepRotationPreset(state.preset, &rotations, -1)) {
    leftArrow = makeArrowSprite("rotation-editor-preset-left", kPresetLeftX, presetY, arrow::kLeft,
                                kWidgetArrowZ, textures, paletteId);
  }
  std::vector<travune::Sprite> rightArrow;
  if (canStepRotationPreset(state.preset, &rotations, +1)) {
    rightArrow = makeArrowSprite("rotation-editor-preset-right", kPresetRightX, presetY,
                                 arrow::kRight, kWidgetArrowZ, textures, paletteId);
  }
  // The three action rows are sized from kActionRows. Entry i goes to row kLoad + i, so the list
  // order must match the row numbers from kLoad upward.
  std::array<std::vector<travune::Sprite>, kActionRows.size()> actions;
  for (std::uint8_t i = 0; i < kActionRows.size(); ++i) {
    const auto actionRow = static_cast<std::uint8_t>(row::kLoad + i);
    // Each action dims when rotationEditorRowEnabled says it would do nothing for the current
    // preset.
    actions[i] =
        text(kActionRows[i], kRowTextX, rowY(actionRow),
             rotationEditorRowEnabled(actionRow, state.preset, &rotations), textures, paletteId);
  }
  std::vector<travune::Sprite> cursor;
  // The cursor here covers only rows up to kClear and only while no level is being picked. The
  // levels row draws its own cursor inside rotationEditorRows.
  if (blinkOn && state.picking == 0 && state.row <= row::kClear) {
    cursor = layoutPlainText("-", kRowCursorX, rowY(state.row), kAdvance, textures, paletteId);
  }
  const std::vector<travune::Sprite> levels =
      rotationEditorRows(state, rotations.working, palettes, blinkOn, textures, paletteId);

  // Regions come from the working rotation, so the strips show unsaved edits.
  LayerOptions options;
  options.regions = rotationEditorLevelStrips(rotations.working);
  return makeSpriteLayer("rotation-editor-content", kContentZ,
                         {heading, presetName, presetLabel, leftArrow, rightArrow, actions[0],
                          actions[1], actions[2], cursor, levels},
                         std::move(options));
}

}  // namespace

std::vector<travune::Layer> buildRotationEditorScene(RotationEditorState const& state,
                                                     Settings const& settings,
                                                     CustomRotations const& rotations,
                                                     CustomPalettes const* palettes, bool blinkOn,
                                                     GameTextures const& textures) {
  // Preview returns before the settings' palette is looked up, so only the backdrop and the
  // preview panel appear.
  if (state.preview != 0) return previewLayers(state, textures);

  // Every layer past this point uses the settings' effective palette.
  const std::uint8_t paletteId = effectivePaletteIndex(settings);
  std::vector<travune::Layer> layers;
  layers.push_back(makeTileLayer("rotation-editor-backdrop", 0, makeBlankGrid(textures, paletteId),
                                 LayerOptions{}));
  // Naming is checked before the question, so a nonzero naming flag hides any open question. The
  // full name array is passed, whatever fills its unused positions.
  if (state.naming != 0) {
    layers.push_back(nameEntryLayer("rotation-editor-name", "save preset", state.nameCursor,
                                    std::string_view(state.name.data(), state.name.size()), blinkOn,
                                    textures, paletteId));
  } else if (state.question != 0) {
    layers.push_back(questionLayer(state, blinkOn, textures, paletteId));
  } else {
    layers.push_back(contentLayer(state, rotations, palettes, blinkOn, textures, paletteId));
  }
  return layers;
}

}  // namespace vastrel::render
