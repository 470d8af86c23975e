/*
 * Builds the display settings screen from the settings alone: a blank backdrop layer and one
 * content layer with the title, the fullscreen and size rows, and the cursor when it is visible.
 * Everything uses the palette effectivePaletteIndex picks from the settings.
 */
#include "game/views/display_scene.hpp"

#include <fmt/format.h>

#include <string>

#include "game/views/frame_primitives.hpp"
#include "game/views/text_layout.hpp"
#include "game/views/view_widgets.hpp"

namespace vastrel::render {
namespace {

constexpr std::int32_t kAdvance = 8;
constexpr std::int32_t kContentZ = 10;
constexpr std::int32_t kTitleX = 48;
constexpr std::int32_t kTitleY = 16;
// Text rows passed to valueRow: fullscreen on row 5 and size on row 8.
constexpr unsigned kFullscreenTextRow = 5;
constexpr unsigned kSizeTextRow = 8;
constexpr std::int32_t kCursorX = 8;
constexpr std::int32_t kFirstCursorY = 40;
// The cursor's y is 40 + 24 × row: row 0 gives 40 and row 1 gives 64.
constexpr std::int32_t kCursorStep = 24;
// Bounds of the size arrows: at 1x the first flag is false, and at 8x the second is false.
constexpr std::uint8_t kSmallestScale = 1;
constexpr std::uint8_t kLargestScale = 8;

}  // namespace

std::vector<travune::Layer> buildDisplayScene(std::uint8_t row, Settings const& settings,
                                              bool cursorVisible, GameTextures const& textures) {
  const std::uint8_t paletteId = effectivePaletteIndex(settings);
  const bool fullscreen = settings.fullscreen != 0;
  const std::uint8_t scale = settings.windowScale;

  const std::vector<travune::Sprite> title =
      layoutPlainText("display", kTitleX, kTitleY, kAdvance, textures, paletteId);
  const std::vector<travune::Sprite> fullscreenRow =
      valueRow("fullscreen", fullscreen ? "on" : "off", kFullscreenTextRow, fullscreen, !fullscreen,
               textures, paletteId);
  const std::vector<travune::Sprite> sizeRow =
      valueRow("size", fmt::format("{}x", scale), kSizeTextRow, scale > kSmallestScale,
               scale < kLargestScale, textures, paletteId);
  std::vector<travune::Sprite> cursor;
  // A hidden cursor leaves an empty vector in the content layer.
  if (cursorVisible) {
    cursor = layoutPlainText("-", kCursorX, kFirstCursorY + kCursorStep * row, kAdvance, textures,
                             paletteId);
  }

  std::vector<travune::Layer> layers;
  layers.push_back(
      makeTileLayer("display-backdrop", 0, makeBlankGrid(textures, paletteId), LayerOptions{}));
  layers.push_back(makeSpriteLayer("display-content", kContentZ,
                                   {title, fullscreenRow, sizeRow, cursor}, LayerOptions{}));
  return layers;
}

}  // namespace vastrel::render
