/*
 * Checks the display settings screen built by buildDisplayScene. From the selected row, the
 * settings and whether the cursor shows, it returns a backdrop layer and a content layer, whose
 * glyphs are read back as text. The fullscreen and size lines show a left or right arrow only
 * where the value can still move that way. Arrows are sprites keyed by text row and side, and the
 * whole scene uses the palette the settings select.
 */
#include "game/views/display_scene.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/frame_validation.hpp"
#include "game/views/frame_primitives.hpp"
#include "scene_screen.hpp"
#include "support/sdl_log_capture.hpp"
#include "views_fixtures.hpp"

namespace vastrel::render {
namespace {

using test::cells;
using test::overlay;

class DisplayScene : public testing::Test {
 protected:
  // Reads the content layer back as text in the given palette, which has to be the one the scene
  // was drawn with.
  std::vector<std::string> shown(std::vector<travune::Layer> const& layers,
                                 std::uint8_t paletteId) {
    EXPECT_EQ(layers.size(), 2u);
    return test::sceneText(test::layerSprites(layers.at(1)), textures, paletteId);
  }

  GameTextures textures = test::labelledTextures();
};

TEST_F(DisplayScene, TwoLayersWithTheRowsTheirArrowsAndTheCursor) {
  struct Case {
    std::uint8_t fullscreen;
    std::uint8_t scale;
    std::uint8_t row;
    bool cursor;
    std::string fullscreenRow;  // text row 5
    std::string sizeRow;        // text row 8
  };
  // Off can only move right and on only left, so each value shows a single arrow.
  const std::string fullscreenOff = overlay(cells(3, "fullscreen"), cells(15, "off >"));
  const std::string fullscreenOn = overlay(cells(3, "fullscreen"), cells(13, "< on"));
  // Row 0 is the fullscreen line on text row 5 and row 1 the size line on text row 8, with the
  // cursor at column 1. Size 1 drops the left arrow, 8 drops the right, and 2 or 4 keep both.
  const Case cases[] = {
      {0, 4, 0, true, overlay(cells(1, "-"), fullscreenOff),
       overlay(cells(3, "size"), cells(13, "< 4x  >"))},
      {1, 1, 1, true, fullscreenOn, overlay(cells(1, "- size"), cells(15, "1x  >"))},
      {1, 8, 0, false, fullscreenOn, overlay(cells(3, "size"), cells(13, "< 8x"))},
      {0, 2, 1, false, fullscreenOff, overlay(cells(3, "size"), cells(13, "< 2x  >"))},
  };
  for (Case const& c : cases) {
    Settings settings;
    settings.fullscreen = c.fullscreen;
    settings.windowScale = c.scale;
    // Index 33 is below the clamp seen later, so the text is read back in palette 33.
    settings.paletteIndex = 33;
    const std::vector<travune::Layer> layers =
        buildDisplayScene(c.row, settings, c.cursor, textures);
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[0].key, "display-backdrop");
    EXPECT_EQ(layers[0].z, 0);
    EXPECT_EQ(layers[1].key, "display-content");
    EXPECT_EQ(layers[1].z, 10);
    for (travune::Layer const& layer : layers) {
      EXPECT_EQ(layer.x, 0);
      EXPECT_EQ(layer.y, 0);
      EXPECT_EQ(layer.alpha, 1.0f);
      EXPECT_TRUE(layer.effects.empty());
      EXPECT_TRUE(layer.regions.empty());
    }
    EXPECT_EQ(shown(layers, 33),
              test::sceneScreen({{2, cells(6, "display")}, {5, c.fullscreenRow}, {8, c.sizeRow}}))
        << "fullscreen " << int{c.fullscreen} << ", scale " << int{c.scale} << ", row "
        << int{c.row};
  }
}

TEST_F(DisplayScene, TheArrowsAreKeyedByTheirRow) {
  Settings settings;
  const std::vector<travune::Layer> layers = buildDisplayScene(0, settings, false, textures);
  std::vector<std::string> arrows;
  for (travune::Sprite const& s : test::layerSprites(layers[1])) {
    // Keeps only keys that do not begin with glyph-, which leaves the arrow sprites.
    if (s.key.rfind("glyph-", 0) != 0) arrows.push_back(s.key);
  }
  // Default settings have fullscreen off and a size that can move both ways, so three arrows
  // appear.
  EXPECT_EQ(arrows,
            (std::vector<std::string>{"scroller-5-right", "scroller-8-left", "scroller-8-right"}));
}

TEST_F(DisplayScene, TheSceneIsDrawnInTheSettingsPalette) {
  struct Case {
    std::uint8_t paletteIndex;
    std::uint8_t custom;
    std::uint8_t drawnWith;
  };
  // Indexes past 79 are drawn as 79, and the custom flag overrides the index with 80.
  const Case cases[] = {{0, 0, 0}, {45, 0, 45}, {120, 0, 79}, {12, 1, 80}};
  for (Case const& c : cases) {
    Settings settings;
    settings.paletteIndex = c.paletteIndex;
    settings.customPalette = c.custom;
    const std::vector<travune::Layer> layers = buildDisplayScene(1, settings, true, textures);
    const auto& grid = std::get<travune::TileGrid>(layers[0].content);
    const std::vector<travune::TileCell> blank = makeBlankGrid(textures, c.drawnWith);
    ASSERT_EQ(grid.cells.size(), blank.size());
    EXPECT_EQ(grid.cells[0].palette, blank[0].palette) << int{c.paletteIndex};
    const std::vector<std::string> text = shown(layers, c.drawnWith);
    EXPECT_EQ(text[2], cells(6, "display")) << "palette " << int{c.paletteIndex};
    // Default settings show size 4 with both arrows, and row 1 puts the cursor on the size line.
    EXPECT_EQ(text[8], overlay(cells(1, "- size"), cells(13, "< 4x  >")));
  }
}

TEST_F(DisplayScene, EveryFramePassesTheFrameChecks) {
  for (std::uint8_t scale = 1; scale <= 8; ++scale) {
    for (std::uint8_t row : {0, 1}) {
      Settings settings;
      settings.windowScale = scale;
      // Fullscreen follows the row, so both values meet both cursor rows at every size from 1 to
      // 8.
      settings.fullscreen = row;
      test::SdlLogCapture log;
      travune::Frame frame;
      frame.layers = buildDisplayScene(row, settings, true, textures);
      travune::layerDrawOrder(frame.layers);
      travune::validateSpriteKeys(frame.layers);
      EXPECT_TRUE(log.entries().empty()) << "scale " << int{scale};
    }
  }
}

}  // namespace
}  // namespace vastrel::render
