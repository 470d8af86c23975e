/*
 * Builds the palette settings screen. It resolves the palette the settings currently use and draws
 * every sprite, the backdrop and the colour swatch in it. It also asks the palette model whether a
 * step left or right is possible, to decide which value arrows to show. The result is two layers:
 * a blank tile backdrop at z 0, and a sprite layer at z 10 whose regions are the swatch.
 */
#include "game/views/palette_scene.hpp"

#include <string>
#include <utility>

#include "game/palette_model.hpp"
#include "game/views/colour_swatches.hpp"
#include "game/views/frame_primitives.hpp"
#include "game/views/block_art.hpp"
#include "game/views/text_layout.hpp"
#include "game/views/view_widgets.hpp"

namespace vastrel::render {
namespace {

constexpr std::int32_t kAdvance = 8;
constexpr std::int32_t kContentZ = 10;
constexpr std::int32_t kTitleX = 48;
constexpr std::int32_t kTitleY = 16;
constexpr unsigned kValueTextRow = 5;
constexpr std::int32_t kCursorX = 8;
// kCursorY equals kValueTextRow times kAdvance (5 * 8 = 40).
constexpr std::int32_t kCursorY = 40;

}  // namespace

std::vector<travune::Layer> buildPaletteScene(Settings const& settings,
                                              CustomPalettes const& palettes, bool blinkOn,
                                              GameTextures const& textures) {
  // This one index colours everything on the screen, so changing the choice recolours the whole
  // preview at once.
  const std::uint8_t paletteId = effectivePaletteIndex(settings);
  const std::string label = paletteChoiceLabel(currentPaletteChoice(settings, &palettes));
  // The checks take the custom palettes into account, so arrow visibility can depend on them as
  // well as on the settings.
  const bool canLeft = canStepPaletteChoice(settings, &palettes, -1);
  const bool canRight = canStepPaletteChoice(settings, &palettes, +1);

  const std::vector<travune::Sprite> title =
      layoutPlainText("palette", kTitleX, kTitleY, kAdvance, textures, paletteId);
  const std::vector<travune::Sprite> value =
      valueRow("palette", label, kValueTextRow, canLeft, canRight, textures, paletteId);
  std::vector<travune::Sprite> cursor;
  // On blink-off frames the cursor list is left empty, so the cursor flashes.
  if (blinkOn) cursor = layoutPlainText("-", kCursorX, kCursorY, kAdvance, textures, paletteId);
  const std::vector<travune::Sprite> pieces = pieceGallery("palette-piece", textures, paletteId);
  const std::vector<travune::Sprite> arrows =
      scrollArrows("palette", true, true, textures, paletteId);

  std::vector<travune::Layer> layers;
  layers.push_back(
      makeTileLayer("palette-backdrop", 0, makeBlankGrid(textures, paletteId), LayerOptions{}));
  LayerOptions content;
  // The swatch regions are attached to the content layer rather than drawn as sprites.
  content.regions = paletteSwatch(textures, paletteId);
  layers.push_back(makeSpriteLayer("palette-content", kContentZ,
                                   {title, value, cursor, pieces, arrows}, std::move(content)));
  return layers;
}

}  // namespace vastrel::render
