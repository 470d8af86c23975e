/*
 * Draws the controls screen as layers: a blank backdrop, then either the restore-defaults question
 * alone or one sprite layer with the title, the column headings, one row per action, the restore
 * entry, the cursor and the capture prompt. keyLabel and padButtonLabel turn each stored binding
 * into the short text of the key and pad columns, and the pad text depends on the pad family.
 * buildControlsScene reads the screen bytes to choose what is shown: question opens the confirm
 * layer, capturing puts "..." in the chosen cell and shows the prompt, and row and column place
 * the cursor. All text uses a fixed 8-pixel advance in the frame's palette.
 */
#include "game/views/controls_scene.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <string_view>

#include "engine/input_mapping.hpp"
#include "game/controls_model.hpp"
#include "game/controls_table.hpp"
#include "game/views/controls_labels_table.hpp"
#include "game/views/frame_primitives.hpp"
#include "game/views/text_layout.hpp"
#include "game/views/view_widgets.hpp"

namespace vastrel::render {
namespace {

// Character advance passed to every layoutPlainText call here; it equals kRowHeight, so each
// action row is one glyph line.
constexpr std::int32_t kAdvance = 8;
// Content sits above the backdrop, which is made at z 0.
constexpr std::int32_t kContentZ = 10;

constexpr std::int32_t kNameX = 8;
constexpr std::int32_t kKeyX = 72;
constexpr std::int32_t kPadX = 120;
constexpr std::int32_t kFirstRowY = 40;
constexpr std::int32_t kRowHeight = 8;

constexpr std::int32_t kTitleX = 48;
constexpr std::int32_t kTitleY = 16;
constexpr std::int32_t kHeadingY = 32;
constexpr std::int32_t kRestoreX = 24;
constexpr std::int32_t kRestoreY = 112;
constexpr std::int32_t kRestoreCursorX = 8;
constexpr std::int32_t kKeyCursorX = 64;
constexpr std::int32_t kPadCursorX = 112;
constexpr std::int32_t kKeyPromptX = 32;
constexpr std::int32_t kPadPromptX = 24;
constexpr std::int32_t kPromptY = 128;
constexpr std::int32_t kCancelX = 32;
constexpr std::int32_t kCancelY = 136;

// Row value that means the "restore defaults" entry rather than an action; the cursor then moves
// to the kRestoreY line.
constexpr std::uint8_t kRestoreRow = 8;
// Column value for pad buttons; any other column value is treated as the key column.
constexpr std::uint8_t kPadColumn = 1;

constexpr std::string_view kCapturing = "...";

// Row 3, for example, gives 40 + 8 × 3 = 64.
std::int32_t actionRowY(std::uint8_t row) {
  return kFirstRowY + kRowHeight * row;
}

void append(std::vector<travune::Sprite>& out, std::vector<travune::Sprite> const& more) {
  out.insert(out.end(), more.begin(), more.end());
}

// Only the PlayStation and Nintendo families have their own label; every other family, the
// standard one included, gets label.other.
std::string_view padLabelFor(PadLabel const& label, travune::PadFamily family) {
  switch (family) {
    case travune::PadFamily::playStation:
      return label.playStation;
    case travune::PadFamily::nintendo:
      return label.nintendo;
    default:
      return label.other;
  }
}

}  // namespace

std::string keyLabel(std::int32_t scancode) {
  // Letters come from ASCII arithmetic: scancode 4 gives 4 + 93 = 97, 'a', and 29 gives 'z'.
  if (scancode >= 4 && scancode <= 29) return std::string(1, static_cast<char>(scancode + 93));
  // The digit row runs 1 to 9 and then 0: 30 gives 1, and 39 gives (39 − 29) % 10 = 0.
  if (scancode >= 30 && scancode <= 39) return std::to_string((scancode - 29) % 10);
  // The keypad uses the same wrap: 89 gives "kp1" and 98 gives "kp0".
  if (scancode >= 89 && scancode <= 98) return fmt::format("kp{}", (scancode - 88) % 10);
  // 58 gives "f1" and 69 gives "f12".
  if (scancode >= 58 && scancode <= 69) return fmt::format("f{}", scancode - 57);
  // Only scancodes outside the ranges above reach the namedKeyLabels lookup, which matches on the
  // scancode field; with no match, 100 for example becomes "k100".
  auto const named = std::ranges::find(namedKeyLabels, scancode, &NamedKey::scancode);
  if (named != namedKeyLabels.end()) return std::string(named->label);
  return fmt::format("k{}", scancode);
}

std::string padButtonLabel(std::uint8_t padCode, travune::PadFamily family) {
  // Codes below kFirstLabelledPadCode stand for positions rather than labelled buttons.
  if (padCode < kFirstLabelledPadCode) {
    // A position takes the label of the button that sits there on this pad.
    SDL_GamepadButton const button =
        travune::padButtonForCode(static_cast<travune::PadCode>(padCode), family);
    // Tries the four codes from kFirstLabelledPadCode; the first that maps to the same SDL button
    // on this family gives the label through a recursive call, which ends there because that code
    // is not below kFirstLabelledPadCode.
    for (std::uint8_t label = kFirstLabelledPadCode; label < kFirstLabelledPadCode + 4; ++label) {
      if (travune::padButtonForCode(static_cast<travune::PadCode>(label), family) == button) {
        return padButtonLabel(label, family);
      }
    }
    // No labelled code shares the button on this family, so the label is empty.
    return {};
  }
  std::size_t const index = padCode - kFirstLabelledPadCode;
  // Codes past the end of padCodeLabels get an empty label instead of an out-of-range read.
  if (index >= padCodeLabels.size()) return {};
  return std::string(padLabelFor(padCodeLabels[index], family));
}

std::vector<travune::Sprite> buildControlsRows(std::uint8_t row, std::uint8_t column,
                                               std::uint8_t capturing, Controls const& controls,
                                               travune::PadFamily family,
                                               GameTextures const& textures,
                                               std::uint8_t paletteId) {
  std::vector<travune::Sprite> sprites;
  // One row per action, in binding order, so an action's index is also its row.
  for (std::uint8_t action = 0; action < kControlActionCount; ++action) {
    ControlBinding const& binding = controls.bindings[action];
    std::string key = keyLabel(binding.scancode);
    std::string pad = padButtonLabel(binding.padCode, family);
    // The cell is replaced only while capturing and only on the cursor's row; the other cells of
    // that row keep their labels.
    if (capturing != 0 && action == row) {
      (column == kPadColumn ? pad : key) = kCapturing;
    }
    // Name, key and pad share the row's y; only their x differs.
    std::int32_t const y = actionRowY(action);
    append(sprites,
           layoutPlainText(controlActionLabels[action], kNameX, y, kAdvance, textures, paletteId));
    append(sprites, layoutPlainText(key, kKeyX, y, kAdvance, textures, paletteId));
    append(sprites, layoutPlainText(pad, kPadX, y, kAdvance, textures, paletteId));
  }
  return sprites;
}

travune::Layer controlsRestoreConfirm(std::uint8_t answer, bool blinkOn,
                                      GameTextures const& textures, std::uint8_t paletteId) {
  // An answer of 1 selects "yes"; any other value leaves "no" selected.
  return confirmLayer("controls-confirm", "restore defaults", "restore every", "key and button",
                      answer == 1, blinkOn, textures, paletteId);
}

std::vector<travune::Layer> buildControlsScene(ControlsScreenBytes const& screen,
                                               Controls const& controls, travune::PadFamily family,
                                               bool blinkOn, GameTextures const& textures,
                                               std::uint8_t paletteId) {
  std::vector<travune::Layer> layers;
  // The backdrop comes first in both branches below.
  layers.push_back(
      makeTileLayer("controls-backdrop", 0, makeBlankGrid(textures, paletteId), LayerOptions{}));
  // While the question is open, the frame is only the backdrop and the confirm layer, and none of
  // the table is drawn.
  if (screen.question != 0) {
    layers.push_back(controlsRestoreConfirm(screen.answer, blinkOn, textures, paletteId));
    return layers;
  }

  auto plain = [&](std::string_view text, std::int32_t x, std::int32_t y) {
    return layoutPlainText(text, x, y, kAdvance, textures, paletteId);
  };
  bool const capturing = screen.capturing != 0;
  bool const padColumn = screen.column == kPadColumn;

  std::vector<travune::Sprite> const title = plain("controls", kTitleX, kTitleY);
  std::vector<travune::Sprite> const keyHeading = plain("key", kKeyX, kHeadingY);
  std::vector<travune::Sprite> const padHeading = plain("pad", kPadX, kHeadingY);
  std::vector<travune::Sprite> const rows = buildControlsRows(
      screen.row, screen.column, screen.capturing, controls, family, textures, paletteId);
  // The entry is dimmed while the bindings already equal the defaults.
  std::vector<travune::Sprite> const restore =
      controlsAreDefault(controls) ? layoutDimmedText("restore defaults", kRestoreX, kRestoreY,
                                                      kAdvance, textures, paletteId)
                                   : plain("restore defaults", kRestoreX, kRestoreY);
  std::vector<travune::Sprite> cursor;
  // The cursor blinks normally but stays shown for the whole capture.
  if (blinkOn || capturing) {
    // On the restore row the column is ignored, and the cursor goes to x 8 on the restore line.
    if (screen.row == kRestoreRow) {
      cursor = plain("-", kRestoreCursorX, kRestoreY);
    } else {
      cursor = plain("-", padColumn ? kPadCursorX : kKeyCursorX, actionRowY(screen.row));
    }
  }
  std::vector<travune::Sprite> prompt;
  std::vector<travune::Sprite> cancel;
  // The prompt and the cancel hint appear only while capturing, and the prompt wording follows the
  // column.
  if (capturing) {
    prompt = padColumn ? plain("press a button", kPadPromptX, kPromptY)
                       : plain("press a key", kKeyPromptX, kPromptY);
    cancel = plain("esc cancels", kCancelX, kCancelY);
  }
  // Cursor, prompt and cancel may be empty vectors here; every piece goes into the single content
  // layer.
  layers.push_back(makeSpriteLayer(
      "controls-content", kContentZ,
      {title, keyHeading, padHeading, rows, restore, cursor, prompt, cancel}, LayerOptions{}));
  return layers;
}

}  // namespace vastrel::render
