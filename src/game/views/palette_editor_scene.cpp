/*
 * Builds the palette editor's layers from the editor state and the custom palettes, and returns
 * early in either of two cases. In preview mode it returns a bordered backdrop plus the title and
 * preview panel, drawn in the custom set. With a question open it returns a blank backdrop plus a
 * confirm dialog. Otherwise it assembles the content layer from separately built sprite lists:
 * title, preset slot, actions, shade rows, cursor, value arrows and hint. The shade colours are
 * added as exact regions. Rows below palette_row::kFirstShade sit on the 8-pixel lines from
 * kPresetY down; shade rows sit on 16-pixel lines from kFirstShadeY.
 */
#include "game/views/palette_editor_scene.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "game/palette_editing.hpp"
#include "game/views/frame_primitives.hpp"
#include "game/views/text_layout.hpp"
#include "game/views/view_widgets.hpp"

namespace vastrel::render {
namespace {

constexpr std::uint8_t kCustomSet = kCustomPaletteId;
constexpr std::int32_t kAdvance = 8;
constexpr std::int32_t kContentZ = 10;
constexpr std::int32_t kArrowZ = kWidgetArrowZ;
constexpr std::size_t kShades = 4;
constexpr std::uint8_t kChannels = 3;

constexpr std::int32_t kTitleX = 24;
constexpr std::int32_t kTitleY = 16;
constexpr std::int32_t kUnsavedX = 136;

constexpr std::int32_t kLabelX = 24;
constexpr std::int32_t kPresetY = 32;
constexpr std::int32_t kSlotX = 120;
constexpr std::int32_t kSlotLeftX = 104;
constexpr std::int32_t kSlotRightX = 152;
// Indexed by kind - palette_action::kLoad, so only the three action kinds from kLoad on may be
// passed to the `action` helper.
constexpr std::int32_t kActionY[] = {40, 48, 56};  // load, save, clear
constexpr std::int32_t kRowCursorX = 8;

constexpr std::int32_t kFirstShadeY = 72;
constexpr std::int32_t kShadePitch = 16;
constexpr std::int32_t kShadeNumberX = 8;
constexpr std::int32_t kFirstValueX = 24;
constexpr std::int32_t kChannelPitch = 32;
constexpr std::int32_t kValueCursorX = 16;
// Each value takes 24 pixels because values are always printed with three digits.
constexpr std::int32_t kValueWidth = 3 * kAdvance;  // three digits
constexpr std::uint8_t kLastDigit = 2;
// The third value starts at 24 + 2 * 32 = 88 and ends at 112, so the squares at 120 leave one
// character of space after it.
constexpr float kSquareX = 120.0f;
constexpr float kSquareSize = 16.0f;
// ORed into each packed colour to set the top byte, making the square fully opaque.
constexpr std::uint32_t kOpaque = 0xFF000000u;

constexpr std::int32_t kHintX = 0;
constexpr std::int32_t kHintY = 136;

// Shade 2 gives 72 + 2 * 16 = 104.
std::int32_t shadeY(std::size_t shade) {
  return kFirstShadeY + kShadePitch * static_cast<std::int32_t>(shade);
}

bool editingShade(PaletteEditorState const& state, std::size_t shade) {
  return state.editing != 0 && state.row == palette_row::kFirstShade + shade;
}

// Subtracting kFirstShade gives the shade number. The result means something only on a shade row,
// which valueArrows checks before calling.
std::uint8_t editedValue(PaletteEditorState const& state, CustomPalettes const& palettes) {
  return shadeComponent(palettes.working,
                        static_cast<std::uint8_t>(state.row - palette_row::kFirstShade),
                        state.component);
}

std::vector<travune::Sprite> styledText(std::string_view text, std::int32_t x, std::int32_t y,
                                        bool plain, GameTextures const& textures,
                                        std::uint8_t paletteId) {
  // Dimmed text marks a value or action that currently has no effect.
  return plain ? layoutPlainText(text, x, y, kAdvance, textures, paletteId)
               : layoutDimmedText(text, x, y, kAdvance, textures, paletteId);
}

// The three lines of each question, by its number.
std::array<std::string, 3> questionLines(PaletteEditorState const& state) {
  // The slot is zero-padded to two digits, so slot 3 reads "preset 03".
  const std::string slotLine = fmt::format("preset {:02}", state.slot);
  switch (state.question) {
    case palette_question::kLoadOverUnsaved:
      return {"load preset", "your palette is", "not saved"};
    case palette_question::kReplaceSlot:
      return {"save preset", "replace", slotLine};
    // Any question other than the two named ones gets the clear-preset lines. The scene calls this
    // only when a question is open.
    default:
      return {"clear preset", "empty", slotLine};
  }
}

// The working palette's colours, one exact square per shade.
std::vector<travune::Region> shadeSquares(CustomPalettes const& palettes) {
  std::vector<travune::Region> squares;
  squares.reserve(kShades);
  for (std::size_t shade = 0; shade < kShades; ++shade) {
    auto const& colour = palettes.working.colours[shade];
    // Channel 0 goes in the low byte and channel 2 in bits 16 to 23: (255, 128, 0) packs to
    // 0x000080FF, then 0xFF0080FF once opaque.
    const std::uint32_t rgb =
        std::uint32_t{colour[0]} | std::uint32_t{colour[1]} << 8 | std::uint32_t{colour[2]} << 16;
    squares.push_back(boxEdgeRegion("editor-shade", std::to_string(shade), rgb | kOpaque, kSquareX,
                                    static_cast<float>(shadeY(shade)), kSquareSize, kSquareSize));
  }
  return squares;
}

// The arrows around the value being edited: left and right while the digit
// cursor can move that way, up and down over the digit while a step that way
// changes the value.
std::vector<travune::Sprite> valueArrows(PaletteEditorState const& state,
                                         CustomPalettes const& palettes,
                                         GameTextures const& textures, std::uint8_t paletteId) {
  std::vector<travune::Sprite> arrows;
  // Only a shade row's value is ever edited.
  if (state.editing == 0 || state.row < palette_row::kFirstShade ||
      state.row > palette_row::kLastShade) {
    return arrows;
  }
  const std::int32_t y = shadeY(static_cast<std::size_t>(state.row - palette_row::kFirstShade));
  // Each channel's block is 32 pixels wide. For component 1 and digit 2, digitX = 32 + 24 + 16 =
  // 72.
  const std::int32_t x0 = kChannelPitch * state.component;
  const std::int32_t digitX = x0 + kFirstValueX + kAdvance * state.digit;
  const std::uint8_t value = editedValue(state, palettes);
  // makeArrowSprite returns a list, so each arrow is appended to the combined result.
  auto add = [&](std::string key, std::int32_t x, std::int32_t arrowY, std::uint8_t direction) {
    const std::vector<travune::Sprite> one =
        makeArrowSprite(std::move(key), x, arrowY, direction, kArrowZ, textures, paletteId);
    arrows.insert(arrows.end(), one.begin(), one.end());
  };
  if (state.digit > 0) {
    // The left arrow sits at the cursor column (x0 + 16), just before the first digit.
    add("value-left", x0 + kValueCursorX, y, arrow::kLeft);
  }
  if (state.digit < kLastDigit) {
    // The right arrow sits just past the third digit, at x0 + 48.
    add("value-right", x0 + kFirstValueX + kValueWidth, y, arrow::kRight);
  }
  // An arrow is shown only when a step in that direction would change the value. At a limit the
  // step leaves it unchanged and the arrow disappears.
  if (steppedShadeValue(value, state.digit, +1) != value) {
    add("digit-up", digitX, y - kAdvance, arrow::kUp);
  }
  if (steppedShadeValue(value, state.digit, -1) != value) {
    add("digit-down", digitX, y + kAdvance, arrow::kDown);
  }
  return arrows;
}

std::vector<travune::Sprite> rowCursor(PaletteEditorState const& state, bool blinkOn,
                                       GameTextures const& textures, std::uint8_t paletteId) {
  // No row cursor is drawn while a value is being edited, on the blink's off frames, or on any row
  // past the last shade.
  if (state.editing != 0 || !blinkOn || state.row > palette_row::kLastShade) return {};
  if (state.row < palette_row::kFirstShade) {
    // Non-shade rows step down 8 pixels from the preset line. Row 0 lands at 32 and row 1 at 40,
    // the load line.
    return layoutPlainText("-", kRowCursorX, kPresetY + kAdvance * state.row, kAdvance, textures,
                           paletteId);
  }
  const auto shade = static_cast<std::size_t>(state.row - palette_row::kFirstShade);
  // On a shade row the cursor sits just left of the selected component's three digits.
  return layoutPlainText("-", kValueCursorX + kChannelPitch * state.component, shadeY(shade),
                         kAdvance, textures, paletteId);
}

}  // namespace

std::vector<travune::Sprite> editorTitleRow(CustomPalettes const& palettes,
                                            GameTextures const& textures, std::uint8_t paletteId) {
  std::vector<travune::Sprite> sprites =
      layoutPlainText("custom palette", kTitleX, kTitleY, kAdvance, textures, paletteId);
  if (isWorkingPaletteUnsaved(palettes)) {
    // "custom palette" is 14 characters, so from x 24 it ends at 24 + 14 * 8 = 136, where the star
    // goes.
    const std::vector<travune::Sprite> star =
        layoutPlainText("*", kUnsavedX, kTitleY, kAdvance, textures, paletteId);
    sprites.insert(sprites.end(), star.begin(), star.end());
  }
  return sprites;
}

std::vector<travune::Sprite> editorShadeRow(std::uint8_t shade, PaletteEditorState const& state,
                                            CustomPalettes const& palettes,
                                            GameTextures const& textures, std::uint8_t paletteId) {
  const std::int32_t y = shadeY(shade);
  std::vector<travune::Sprite> sprites =
      layoutPlainText(std::to_string(shade + 1), kShadeNumberX, y, kAdvance, textures, paletteId);
  for (std::uint8_t channel = 0; channel < kChannels; ++channel) {
    const std::string value =
        fmt::format("{:03}", shadeComponent(palettes.working, shade, channel));
    const std::int32_t x = kFirstValueX + kChannelPitch * channel;
    // Selected styling applies only to the one channel being edited on this shade's row.
    const bool edited = editingShade(state, shade) && state.component == channel;
    const std::vector<travune::Sprite> digits =
        edited ? layoutSelectedText(value, x, y, kAdvance, textures, paletteId)
               : layoutPlainText(value, x, y, kAdvance, textures, paletteId);
    sprites.insert(sprites.end(), digits.begin(), digits.end());
  }
  return sprites;
}

travune::Layer buildPaletteEditorContent(PaletteEditorState const& state,
                                         CustomPalettes const& palettes, bool blinkOn,
                                         GameTextures const& textures, std::uint8_t paletteId) {
  auto plain = [&](std::string_view text, std::int32_t x, std::int32_t y) {
    return layoutPlainText(text, x, y, kAdvance, textures, paletteId);
  };
  auto action = [&](std::uint8_t kind, std::string_view text) {
    // An action is dimmed when paletteSlotActionApplies says it would do nothing for the current
    // slot.
    return styledText(text, kLabelX, kActionY[kind - palette_action::kLoad],
                      paletteSlotActionApplies(kind, state.slot, &palettes), textures, paletteId);
  };
  // Slots are one-based. Slot 0 or one past kPresetSlotCount counts as unused, and the range check
  // keeps slot - 1 inside the array.
  const bool slotUsed =
      state.slot >= 1 && state.slot <= kPresetSlotCount && palettes.slots[state.slot - 1].used != 0;

  const std::vector<travune::Sprite> upArrow =
      scrollArrows("editor", true, false, textures, paletteId);
  const std::vector<travune::Sprite> title = editorTitleRow(palettes, textures, paletteId);
  const std::vector<travune::Sprite> preset = plain("preset", kLabelX, kPresetY);
  const std::vector<travune::Sprite> slot =
      styledText(fmt::format("{:02}", state.slot), kSlotX, kPresetY, slotUsed, textures, paletteId);
  std::vector<travune::Sprite> slotLeft;
  // Each slot arrow appears only when canStepPaletteSlot allows a step that way.
  if (canStepPaletteSlot(state.slot, &palettes, -1)) {
    slotLeft = makeArrowSprite("preset-left", kSlotLeftX, kPresetY, arrow::kLeft, kArrowZ, textures,
                               paletteId);
  }
  std::vector<travune::Sprite> slotRight;
  if (canStepPaletteSlot(state.slot, &palettes, +1)) {
    slotRight = makeArrowSprite("preset-right", kSlotRightX, kPresetY, arrow::kRight, kArrowZ,
                                textures, paletteId);
  }
  const std::vector<travune::Sprite> load = action(palette_action::kLoad, "load preset");
  const std::vector<travune::Sprite> save = action(palette_action::kSave, "save preset");
  const std::vector<travune::Sprite> clear = action(palette_action::kClear, "clear preset");
  const std::vector<travune::Sprite> shade0 =
      editorShadeRow(0, state, palettes, textures, paletteId);
  const std::vector<travune::Sprite> shade1 =
      editorShadeRow(1, state, palettes, textures, paletteId);
  const std::vector<travune::Sprite> shade2 =
      editorShadeRow(2, state, palettes, textures, paletteId);
  const std::vector<travune::Sprite> shade3 =
      editorShadeRow(3, state, palettes, textures, paletteId);
  const std::vector<travune::Sprite> cursor = rowCursor(state, blinkOn, textures, paletteId);
  const std::vector<travune::Sprite> arrows = valueArrows(state, palettes, textures, paletteId);
  std::vector<travune::Sprite> hint;
  // The hint appears only while a value is being edited.
  if (state.editing != 0) hint = plain("a confirms b cancels", kHintX, kHintY);

  LayerOptions options;
  // The shade squares are regions rather than sprites, so they keep their exact colours whatever
  // palette the text uses.
  options.regions = shadeSquares(palettes);
  return makeSpriteLayer("editor-content", kContentZ,
                         {upArrow, title, preset, slot, slotLeft, slotRight, load, save, clear,
                          shade0, shade1, shade2, shade3, cursor, arrows, hint},
                         std::move(options));
}

std::vector<travune::Layer> buildPaletteEditorScene(PaletteEditorState const& state,
                                                    Settings const& settings,
                                                    CustomPalettes const& palettes, bool blinkOn,
                                                    GameTextures const& textures) {
  std::vector<travune::Layer> layers;
  // Preview ignores the settings' palette and draws everything in the custom set, so the working
  // colours are what you see.
  if (state.preview != 0) {
    layers.push_back(
        makeTileLayer("editor-backdrop", 0, makeBorderGrid(textures, kCustomSet), LayerOptions{}));
    const std::vector<travune::Sprite> title = editorTitleRow(palettes, textures, kCustomSet);
    const std::vector<travune::Sprite> panel = palettePreviewPanel(textures, kCustomSet);
    layers.push_back(makeSpriteLayer("editor-preview", kContentZ, {title, panel}, LayerOptions{}));
    return layers;
  }

  // Any index above kLastBuiltinPalette, such as the custom set, is clamped to the last built-in
  // palette, keeping the editor in built-in colours.
  const std::uint8_t builtin = std::min(settings.paletteIndex, kLastBuiltinPalette);
  layers.push_back(
      makeTileLayer("editor-backdrop", 0, makeBlankGrid(textures, builtin), LayerOptions{}));
  // An open question replaces the editor content entirely, leaving only the backdrop and the
  // dialog. An answer of 1 marks the first choice as selected.
  if (state.question != palette_question::kNone) {
    const std::array<std::string, 3> lines = questionLines(state);
    layers.push_back(confirmLayer("editor-question", lines[0], lines[1], lines[2],
                                  state.answer == 1, blinkOn, textures, builtin));
    return layers;
  }
  layers.push_back(buildPaletteEditorContent(state, palettes, blinkOn, textures, builtin));
  return layers;
}

}  // namespace vastrel::render
