/*
 * Builds the rotation screen's layers and the text naming the chosen rotation. With the preview
 * flag set, it returns at once with a border backdrop and a sprite layer holding the title, the
 * preview panel and a level selector. Their palette depends on whether any rotation is chosen.
 * Otherwise it lays a blank backdrop and one content layer in the settings' palette. That layer's
 * colour strips come from levelColours, which falls back to the screen palette's ramp on every
 * level when no preset ramps exist.
 */
#include "game/views/rotation_scene.hpp"

#include <fmt/format.h>

#include <optional>
#include <utility>

#include "game/palette_model.hpp"
#include "game/rotation_choice.hpp"
#include "game/views/frame_primitives.hpp"
#include "game/views/rotation_level_grid.hpp"
#include "game/views/text_layout.hpp"
#include "game/views/view_widgets.hpp"

namespace vastrel::render {
namespace {

constexpr std::int32_t kAdvance = 8;
constexpr std::int32_t kContentZ = 10;
constexpr std::int32_t kTitleX = 16;
constexpr std::int32_t kTitleY = 16;
constexpr std::int32_t kLabelX = 24;
constexpr std::int32_t kEditRowY = 80;
constexpr std::int32_t kChoiceRowY = 96;
constexpr std::int32_t kValueX = 96;
constexpr std::int32_t kLeftArrowX = 88;
constexpr std::int32_t kRightArrowX = 152;
constexpr std::int32_t kCursorX = 8;
constexpr std::int32_t kPreviewLevelX = 48;
constexpr std::int32_t kPreviewLevelY = 128;

// Indexed directly by settings.rotation for values below kCustomRotation. With four entries,
// kCustomRotation must not exceed 4 for that index to stay in range.
constexpr std::string_view kBuiltinNames[] = {"off", "hotter", "colder", "rainbow"};

// What each level shows: the chosen rotation's ramps, or with the rotation
// off the screen's own palette on every level.
LevelColours levelColours(Settings const& settings, CustomRotations const& rotations,
                          GameTextures const& textures, std::uint8_t screenPalette) {
  LevelColours colours;
  // A null result from rotationPresetRamps means no ramps apply, and the else branch fills all ten
  // levels with the same screen ramp.
  if (RotationRamps const* ramps = rotationPresetRamps(settings, &rotations.working)) {
    for (std::size_t level = 0; level < kRotationLevels; ++level) {
      colours[level] = (*ramps)[level].colours;
    }
  } else {
    colours.fill(shadeRampFor(textures, screenPalette));
  }
  return colours;
}

}  // namespace

// Custom slots are 1-based, hence *slot - 1. A slot whose name is empty falls back to its
// two-digit number.
std::string rotationChoiceLabel(Settings const& settings, CustomRotations const& rotations) {
  if (settings.rotation < kCustomRotation) {
    return std::string(kBuiltinNames[settings.rotation]);
  }
  if (settings.rotation != kCustomRotation) return {};
  const std::optional<std::uint8_t> slot = findRotationPreset(rotations);
  if (!slot) return "C";
  std::string name = rotationName(rotations.slots[*slot - 1].name);
  return name.empty() ? fmt::format("C{:02}", *slot) : name;
}

std::vector<travune::Layer> buildRotationScene(RotationScreenState const& state,
                                               Settings const& settings,
                                               CustomRotations const& rotations, bool blinkOn,
                                               GameTextures const& textures) {
  const std::uint8_t screenPalette = effectivePaletteIndex(settings);
  std::vector<travune::Layer> layers;
  // Captures textures by reference; it is only used within this call.
  auto plain = [&](std::string_view text, std::int32_t x, std::int32_t y, std::uint8_t palette) {
    return layoutPlainText(text, x, y, kAdvance, textures, palette);
  };

  // Preview returns early, so the blank backdrop and content below never join it.
  if (state.preview != 0) {
    // The game keeps the live rotation set on the previewed level's ramp.
    const std::uint8_t preview =
        settings.rotation != kRotationOff ? kRotationPaletteId : screenPalette;
    layers.push_back(
        makeTileLayer("rotation-backdrop", 0, makeBorderGrid(textures, preview), LayerOptions{}));
    const std::vector<travune::Sprite> title = plain("palette rotation", kTitleX, kTitleY, preview);
    const std::vector<travune::Sprite> panel = palettePreviewPanel(textures, preview);
    const std::vector<travune::Sprite> level =
        levelSelector("rotation-preview-level", state.previewLevel, kPreviewLevelX, kPreviewLevelY,
                      textures, preview);
    layers.push_back(
        makeSpriteLayer("rotation-preview", kContentZ, {title, panel, level}, LayerOptions{}));
    return layers;
  }

  layers.push_back(makeTileLayer("rotation-backdrop", 0, makeBlankGrid(textures, screenPalette),
                                 LayerOptions{}));
  const std::vector<travune::Sprite> title =
      plain("palette rotation", kTitleX, kTitleY, screenPalette);
  const std::vector<travune::Sprite> numbers = rotationLevelNumbers(textures, screenPalette);
  const std::vector<travune::Sprite> edit =
      plain("edit rotation", kLabelX, kEditRowY, screenPalette);
  const std::vector<travune::Sprite> choice =
      plain("rotation", kLabelX, kChoiceRowY, screenPalette);
  const std::vector<travune::Sprite> value =
      plain(rotationChoiceLabel(settings, rotations), kValueX, kChoiceRowY, screenPalette);
  std::vector<travune::Sprite> left;
  if (canStepRotationChoice(settings, &rotations, -1)) {
    left = makeArrowSprite("rotation-left", kLeftArrowX, kChoiceRowY, arrow::kLeft, kWidgetArrowZ,
                           textures, screenPalette);
  }
  std::vector<travune::Sprite> right;
  if (canStepRotationChoice(settings, &rotations, +1)) {
    right = makeArrowSprite("rotation-right", kRightArrowX, kChoiceRowY, arrow::kRight,
                            kWidgetArrowZ, textures, screenPalette);
  }
  std::vector<travune::Sprite> cursor;
  if (blinkOn) {
    // Row 0 puts the cursor on the edit row at y 80; any other row puts it on the choice row at y
    // 96.
    cursor = plain("-", kCursorX, state.row == 0 ? kEditRowY : kChoiceRowY, screenPalette);
  }
  // The flags follow the same order as in settingsPageArrows: no up arrow, only the down arrow.
  const std::vector<travune::Sprite> down =
      scrollArrows("rotation", false, true, textures, screenPalette);

  LayerOptions options;
  // Strips reflect the chosen rotation, using the working ramps when it is custom.
  options.regions = rotationLevelStrips(levelColours(settings, rotations, textures, screenPalette));
  layers.push_back(makeSpriteLayer("rotation-content", kContentZ,
                                   {title, numbers, edit, choice, value, left, right, cursor, down},
                                   std::move(options)));
  return layers;
}

}  // namespace vastrel::render
