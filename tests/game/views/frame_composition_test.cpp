/*
 * Checks FrameComposer, which turns one FrameSources bundle into a frame: settings, custom
 * rotations and palettes, controls, the game context, textures, pad family and step counter. For
 * the hosted game's states it draws a background tile layer and a sprites layer. Optional overlay
 * builders then append sprites in a fixed order, and a ghost builder adds regions to the
 * background. For the added screens it hands the whole frame to that screen's scene builder.
 * Recording builders log each call, so the tests can check which builders ran, in what order, and
 * with what palette id and pad family.
 */
#include "game/views/frame_composition.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/render/frame_hash.hpp"
#include "game/views/hosted_screen_scene.hpp"
#include "support/frame_warnings.hpp"
#include "views_fixtures.hpp"

namespace vastrel::render {
namespace {

using test::validationWarnings;

// The records a frame is built from, with a hosted screen worth drawing:
// tiles everywhere and sprites both traced from objects and not.
class FrameComposition : public testing::Test {
 protected:
  // Fills tile map 0 with codes cycling from 40 to 239. It places eight object entries in two
  // groups of four, 8 apart in both position fields, each with an origin record, and gives entry
  // 20 no origin. Counting entry 20, the hosted screen has nine sprites, the base that the tests
  // add overlay counts to.
  FrameComposition() {
    for (std::size_t i = 0; i < ctx->tileMaps[0].size(); ++i) {
      ctx->tileMaps[0][i] = static_cast<std::uint8_t>(i % 200 + 40);
    }
    ctx->tileSet = 1;
    for (std::size_t i = 0; i < 8; ++i) {
      ctx->oamEntries[i] = {static_cast<std::uint8_t>(40 + 8 * (i / 4)),
                            static_cast<std::uint8_t>(48 + 8 * (i % 4)), 0x84};
      ctx->oamOrigins[i] = {1, static_cast<std::uint8_t>(i / 4), 4,
                            static_cast<std::uint8_t>(i % 4)};
    }
    ctx->oamEntries[20] = {120, 100, 88};
  }

  // Made afresh on each call, so a test can change settings or the context between builds. The pad
  // family is standard unless a test overrides it.
  FrameSources sources(std::uint16_t step = 7) const {
    return {settings, rotations, palettes, controls, *ctx, textures, travune::PadFamily::standard,
            step};
  }

  // An overlay that appends one sprite keyed by its name and records the call.
  OverlayBuilder overlay(std::string name) {
    // Records the name before appending, so call order and sprite order can be compared.
    return [this, name](FrameSources const&, std::uint8_t paletteId,
                        std::vector<travune::Sprite>& sprites) {
      calls.push_back(name);
      travune::Sprite sprite;
      sprite.key = name;
      sprite.width = 8;
      sprite.height = 8;
      sprite.palette = paletteId;
      sprites.push_back(sprite);
    };
  }

  // An added screen's builder: a backdrop and one content layer.
  SceneBuilder scene(std::string name) {
    // Keeps the palette id and pad family it was handed, so tests can check what the composer
    // passes on.
    return [this, name](FrameSources const& from, std::uint8_t paletteId) {
      calls.push_back(name);
      seenPaletteId = paletteId;
      seenPadFamily = from.padFamily;
      std::vector<travune::Layer> layers(2);
      layers[0].key = name + "-backdrop";
      layers[0].z = 0;
      layers[1].key = name;
      layers[1].z = 10;
      return layers;
    };
  }

  // Every place filled with a recording builder.
  SceneBuilders everyBuilder() {
    SceneBuilders b;
    b.achievements = scene("achievements");
    b.achievementNotice = scene("notice");
    b.displaySettings = scene("display");
    b.paletteSettings = scene("palette");
    b.controls = scene("controls");
    b.paletteEditor = scene("palette-editor");
    b.rotationScreen = scene("rotation");
    b.rotationEditor = scene("rotation-editor");
    b.settingsPageArrows = overlay("settings-page");
    b.rotatingNote = overlay("note");
    b.heartModeMarker = overlay("heart-mode");
    // Draws the selector on states 0x47, 0x48 and 0x4D, and on 0x15 only with mode 0xC7.
    b.showsRiseSelector = [](GameState state, std::uint8_t mode) {
      return state == 0x47 || state == 0x48 || state == 0x4D || (state == 0x15 && mode == 0xC7);
    };
    // Records whether the composer asked for the cursor, as rise-cursor or rise.
    b.riseSelector = [this](FrameSources const&, std::uint8_t, bool cursorShown,
                            std::vector<travune::Sprite>& sprites) {
      calls.push_back(cursorShown ? "rise-cursor" : "rise");
      travune::Sprite sprite;
      sprite.key = "rise";
      sprites.push_back(sprite);
    };
    b.carouselArrows = overlay("carousel");
    b.listArrows = overlay("list");
    b.statsPageArrows = overlay("stats-page");
    // Pieces are drawn only on page 1 of state 0x53.
    b.showsStatisticsPieces = [](GameState state, systems::GameContext const& c) {
      return state == 0x53 && c.pageIndex == 1;
    };
    b.statisticsPieces = overlay("pieces");
    // The region name carries the step counter, so a test can tell which build produced it.
    b.ghostRegions = [this](FrameSources const& from, std::uint8_t) {
      calls.push_back("ghost");
      std::vector<travune::Region> regions(1);
      regions[0].name = "ghost-" + std::to_string(from.stepCounter);
      return regions;
    };
    return b;
  }

  // std::get throws if the second layer is not a sprite span, and at(1) throws if there is no
  // second layer.
  std::vector<std::string> spriteKeys(travune::Frame const& frame) const {
    std::vector<std::string> keys;
    for (travune::Sprite const& s :
         std::get<travune::SpriteSpan>(frame.layers.at(1).content).sprites) {
      keys.push_back(s.key);
    }
    return keys;
  }

  Settings settings;
  CustomRotations rotations;
  CustomPalettes palettes;
  Controls controls;
  std::unique_ptr<systems::GameContext> ctx = std::make_unique<systems::GameContext>();
  GameTextures textures = test::labelledTextures();
  std::vector<std::string> calls;
  std::uint8_t seenPaletteId = 0xFF;
  travune::PadFamily seenPadFamily = travune::PadFamily::other;
};

std::vector<std::string> layerKeys(travune::Frame const& frame) {
  std::vector<std::string> keys;
  for (travune::Layer const& layer : frame.layers) keys.push_back(layer.key);
  return keys;
}

// States 0x57 to 0x5E are the added screens, which builders draw in place of the hosted screen.
bool isAddedScreen(int state) {
  return state == 0x57 || (state >= 0x58 && state <= 0x5E);
}

// The added screens whose scenes the composition has from the start, by
// the name their layer keys begin with.
std::string defaultSceneName(int state) {
  // Maps each default scene to its layer-key prefix. The palette editor's prefix is editor, not
  // the palette-editor name of the recording builder. 0x57 and 0x58 are checked on their own
  // because their keys start with ach.
  switch (state) {
    case 0x59:
      return "display";
    case 0x5A:
      return "palette";
    case 0x5B:
      return "controls";
    case 0x5C:
      return "editor";
    case 0x5D:
      return "rotation";
    case 0x5E:
      return "rotation-editor";
    default:
      return {};
  }
}

TEST_F(FrameComposition, EveryStateShowsTheHostedScreenUntilItsSceneExists) {
  // A composer given no builders still has scenes for the added screens.
  FrameComposer composer;
  for (int state = 0; state <= 0x60; ++state) {
    ctx->state = static_cast<GameState>(state);
    const travune::Frame frame = composer.build(sources());
    EXPECT_EQ(validationWarnings(frame), std::vector<std::string>{}) << "state " << state;
    // The achievement and settings screens' scenes are in place from the start.
    if (state == states::kAchievementsScreen) {
      EXPECT_EQ(layerKeys(frame), (std::vector<std::string>{"ach-backdrop", "ach-content"}));
      continue;
    }
    if (state == states::kAchievementNotice) {
      EXPECT_EQ(layerKeys(frame), (std::vector<std::string>{"ach-notice-backdrop", "ach-notice"}));
      continue;
    }
    if (const std::string name = defaultSceneName(state); !name.empty()) {
      EXPECT_EQ(layerKeys(frame), (std::vector<std::string>{name + "-backdrop", name + "-content"}))
          << "state " << state;
      continue;
    }
    ASSERT_EQ(layerKeys(frame), (std::vector<std::string>{"background", "sprites"}))
        << "state " << state;
    EXPECT_EQ(frame.layers[0].z, 0);
    EXPECT_EQ(frame.layers[1].z, 1);
    EXPECT_TRUE(frame.layers[0].regions.empty());
    EXPECT_EQ(frame.blendMode, 0);
    EXPECT_TRUE(frame.effects.empty());
    EXPECT_TRUE(frame.regions.empty());
    EXPECT_EQ(frame.interpolationSteps, 1);
    // The hosted screen's sprites, then the rise selector's six speeds and
    // its cursor on the C-type menus, or the down arrow of the first
    // settings page.
    std::size_t overlays = showsRiseSelector(ctx->state, ctx->mode) ? 12 : 0;
    // Nine hosted sprites plus the overlays. There are twelve more where the composer's own
    // showsRiseSelector holds for the state and the context's mode, and one on the settings pages.
    if (state == states::kSettingsPages) overlays = 1;
    EXPECT_EQ(spriteKeys(frame).size(), 9u + overlays) << "state " << state;
  }
}

TEST_F(FrameComposition, EveryStateValidatesWithEveryBuilderInPlace) {
  // Ghost, heart mode and page 1 are switched on so that each optional builder gets the chance to
  // run.
  FrameComposer composer(everyBuilder());
  settings.ghost = 1;
  ctx->heartMode = 1;
  ctx->pageIndex = 1;
  for (int state = 0; state <= 0x60; ++state) {
    ctx->state = static_cast<GameState>(state);
    const travune::Frame frame = composer.build(sources());
    EXPECT_EQ(validationWarnings(frame), std::vector<std::string>{}) << "state " << state;
    if (isAddedScreen(state)) {
      // Only the builder's layers: no hosted screen under them.
      ASSERT_EQ(frame.layers.size(), 2u) << "state " << state;
      // Matches the recording scene builder's pair: name-backdrop under name.
      EXPECT_EQ(frame.layers[0].key, frame.layers[1].key + "-backdrop");
    } else {
      EXPECT_EQ(layerKeys(frame), (std::vector<std::string>{"background", "sprites"}))
          << "state " << state;
    }
  }
}

TEST_F(FrameComposition, EachAddedScreenIsDrawnByItsOwnBuilderOnly) {
  FrameComposer composer(everyBuilder());
  struct Case {
    GameState state;
    const char* builder;
  };
  const Case cases[] = {{0x57, "achievements"}, {0x58, "notice"},         {0x59, "display"},
                        {0x5A, "palette"},      {0x5B, "controls"},       {0x5C, "palette-editor"},
                        {0x5D, "rotation"},     {0x5E, "rotation-editor"}};
  settings.ghost = 1;
  for (Case const& c : cases) {
    ctx->state = c.state;
    calls.clear();
    const travune::Frame frame = composer.build(sources());
    // Ghost is on, yet only the screen's builder runs: added screens get no overlays and no ghost.
    EXPECT_EQ(calls, std::vector<std::string>{c.builder}) << "state " << int(c.state);
    EXPECT_EQ(layerKeys(frame),
              (std::vector<std::string>{std::string(c.builder) + "-backdrop", c.builder}));
  }
}

TEST_F(FrameComposition, BuildersGetThePaletteIdOfTheStateAndThePadFamily) {
  FrameComposer composer(everyBuilder());
  ctx->state = 0x5B;
  settings.paletteIndex = 12;
  FrameSources from = sources();
  from.padFamily = travune::PadFamily::nintendo;
  composer.build(from);
  // The controls builder gets palette index 12 as its id, and the family from the sources rather
  // than the fixture's standard one.
  EXPECT_EQ(seenPaletteId, 12);
  EXPECT_EQ(seenPadFamily, travune::PadFamily::nintendo);

  settings.customPalette = 1;
  ctx->state = states::kTitleMenu;
  const travune::Frame frame = composer.build(sources());
  const auto& grid = std::get<travune::TileGrid>(frame.layers[0].content);
  // With the custom palette on, the hosted background's cells take the custom set's cell entry.
  EXPECT_EQ(grid.cells[0].palette, textures.customSet[shade_entry::kCell]);
}

TEST_F(FrameComposition, ThePaletteEditorAndRotationScreenAreDrawnFromTheirOwnBlocks) {
  FrameComposer composer;
  ctx->state = states::kPaletteEditor;
  EXPECT_EQ(layerKeys(composer.build(sources())),
            (std::vector<std::string>{"editor-backdrop", "editor-content"}));
  ctx->paletteEditor.question = 3;
  // A nonzero question swaps the content layer for the question layer.
  EXPECT_EQ(layerKeys(composer.build(sources())),
            (std::vector<std::string>{"editor-backdrop", "editor-question"}));
  ctx->paletteEditor.preview = 1;
  // Preview wins over the question that is still open.
  EXPECT_EQ(layerKeys(composer.build(sources())),
            (std::vector<std::string>{"editor-backdrop", "editor-preview"}));

  ctx->state = states::kRotationScreen;
  EXPECT_EQ(layerKeys(composer.build(sources())),
            (std::vector<std::string>{"rotation-backdrop", "rotation-content"}));
  ctx->rotationScreen.preview = 1;
  EXPECT_EQ(layerKeys(composer.build(sources())),
            (std::vector<std::string>{"rotation-backdrop", "rotation-preview"}));

  // The cursor follows the game context's blink bit.
  ctx->rotationScreen.preview = 0;
  ctx->cursorBlink = 1;
  // The cursor is one sprite, so turning blink off drops exactly one.
  const std::size_t shown =
      std::get<travune::SpriteSpan>(composer.build(sources()).layers[1].content).sprites.size();
  ctx->cursorBlink = 0;
  EXPECT_EQ(
      std::get<travune::SpriteSpan>(composer.build(sources()).layers[1].content).sprites.size(),
      shown - 1);
}

TEST_F(FrameComposition, WithNoPadConnectedTheControlsAreDrawnForTheStandardFamily) {
  EXPECT_EQ(controlsPadFamily({}), travune::PadFamily::standard);
  const std::vector<travune::ConnectedPad> pads{{3, travune::PadFamily::playStation, 0},
                                                {5, travune::PadFamily::xbox, 1}};
  // With pads connected, the expected family is the one of the entry listed first here.
  EXPECT_EQ(controlsPadFamily(pads), travune::PadFamily::playStation);
}

TEST_F(FrameComposition, SettingsPagesGetTheirArrowsThenTheNoteAfterTheHostedSprites) {
  FrameComposer composer(everyBuilder());
  ctx->state = states::kSettingsPages;
  const std::vector<std::string> keys = spriteKeys(composer.build(sources()));
  // Nine hosted sprites come first, then the three overlays in the order they were called.
  ASSERT_EQ(keys.size(), 12u);
  EXPECT_EQ(keys[9], "settings-page");
  EXPECT_EQ(keys[10], "note");
  EXPECT_EQ(keys[11], "heart-mode");
  EXPECT_EQ(calls, (std::vector<std::string>{"settings-page", "note", "heart-mode"}));
}

TEST_F(FrameComposition, OverlaysFollowEachOtherInTheirFixedOrder) {
  FrameComposer composer(everyBuilder());
  struct Case {
    GameState state;
    std::uint8_t pageIndex;
    std::vector<std::string> overlays;
  };
  // Heart-mode runs first in every listed state, although this test leaves the context's heart
  // mode as constructed. State-specific overlays follow it, and pieces come only with page 1 of
  // 0x53.
  const Case cases[] = {
      {0x00, 0, {"heart-mode"}},
      {0x47, 0, {"heart-mode", "rise-cursor"}},
      {0x4A, 0, {"heart-mode", "carousel"}},
      {0x4C, 0, {"heart-mode", "carousel"}},
      {0x4F, 0, {"heart-mode", "carousel"}},
      {0x60, 0, {"heart-mode", "carousel"}},
      {0x51, 0, {"heart-mode", "list"}},
      {0x53, 0, {"heart-mode", "stats-page"}},
      {0x53, 1, {"heart-mode", "stats-page", "pieces"}},
      {0x52, 1, {"heart-mode"}},
  };
  for (Case const& c : cases) {
    ctx->state = c.state;
    ctx->pageIndex = c.pageIndex;
    calls.clear();
    composer.build(sources());
    EXPECT_EQ(calls, c.overlays) << "state " << int(c.state) << ", page " << int(c.pageIndex);
  }
}

TEST_F(FrameComposition, TheRiseSelectorsCursorBlinksOnlyOnItsOwnMenu) {
  FrameComposer composer(everyBuilder());
  struct Case {
    GameState state;
    std::uint8_t mode;
    std::uint8_t blink;
    const char* selector;  // nullptr: no selector
  };
  // On 0x4D the cursor follows the blink bit. On 0x47, 0x48, and 0x15 with mode 0xC7, it shows
  // even with blink 0. 0x15 with another mode, and 0x0E, draw no selector.
  const Case cases[] = {
      {0x4D, 0xC7, 1, "rise-cursor"}, {0x4D, 0xC7, 0, "rise"},
      {0x47, 0xC7, 0, "rise-cursor"}, {0x48, 0x37, 0, "rise-cursor"},
      {0x15, 0xC7, 0, "rise-cursor"}, {0x15, 0x37, 1, nullptr},
      {0x0E, 0xC7, 1, nullptr},
  };
  for (Case const& c : cases) {
    ctx->state = c.state;
    ctx->mode = c.mode;
    ctx->cursorBlink = c.blink;
    calls.clear();
    composer.build(sources());
    std::vector<std::string> expected{"heart-mode"};
    if (c.selector != nullptr) expected.emplace_back(c.selector);
    EXPECT_EQ(calls, expected) << "state " << int(c.state) << ", blink " << int(c.blink);
  }
}

TEST_F(FrameComposition, TheGhostIsDrawnAsRegionsOfTheBackgroundWhileItsSettingIsOn) {
  FrameComposer composer(everyBuilder());
  ctx->state = states::kPlay;
  travune::Frame frame = composer.build(sources(41));
  // With ghost off there are no regions and the ghost builder is never called.
  EXPECT_TRUE(frame.layers[0].regions.empty());
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "ghost"), 0);

  settings.ghost = 1;
  frame = composer.build(sources(41));
  ASSERT_EQ(frame.layers[0].regions.size(), 1u);
  // The regions go on the background layer, built for step 41.
  EXPECT_EQ(frame.layers[0].regions[0].name, "ghost-41");
  EXPECT_TRUE(frame.layers[1].regions.empty());
}

TEST_F(FrameComposition, TwoBuildsWithoutAStepBetweenThemAreIdentical) {
  FrameComposer composer(everyBuilder());
  settings.ghost = 1;
  for (GameState state : {states::kPlay, states::kSettingsPages, states::kDisplaySettings}) {
    ctx->state = state;
    const travune::Frame first = composer.build(sources(300));
    // The same sources and step must give the same frame hash and layer keys.
    const std::uint64_t firstHash = travune::frameHash(first);
    const std::vector<std::string> firstKeys = layerKeys(first);
    const travune::Frame second = composer.build(sources(300));
    EXPECT_EQ(travune::frameHash(second), firstHash) << "state " << int(state);
    EXPECT_EQ(layerKeys(second), firstKeys);
  }
  // A step renames the hosted screen's sprites.
  ctx->state = states::kPlay;
  // Hosted sprite keys end in # and the step counter, so the same sprite gets a new key at each
  // step.
  EXPECT_EQ(spriteKeys(composer.build(sources(300)))[0], "s0.4.0#300");
  EXPECT_EQ(spriteKeys(composer.build(sources(301)))[0], "s0.4.0#301");
}

}  // namespace
}  // namespace vastrel::render
