/*
 * Tests the gameplay overlays: the ghost that shows where the falling piece would land, the heart
 * marker, and the rise-speed selector. Helpers put a piece at the spawn on an empty board with its
 * sprite entries composed, move it down by whole rows, and shift a cell list by a number of rows.
 * The ghost tests check visibility and drop distance over a case table, check the regions built
 * for each sprite entry through a tracer the caller supplies, and, using scripted games in a
 * harness, check that a piece dropped straight down lands on its ghost cells. The fixture runs the
 * full frame composer with the ghost traced as a plain box, so no renderer is needed.
 */
#include "game/views/gameplay_overlays.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "game/board_map.hpp"
#include "game/dispatcher.hpp"
#include "game/play_fixtures.hpp"
#include "game/sprite_objects.hpp"
#include "game/views/frame_composition.hpp"
#include "game/views/tile_refs.hpp"
#include "support/frame_warnings.hpp"
#include "support/game_harness.hpp"
#include "views_fixtures.hpp"

namespace vastrel::render {
namespace {

using test::validationWarnings;

using systems::BoardCell;
using systems::GameContext;

// A game in play on an empty board, the piece of `layout` at the spawn and
// its sprite entries composed (entries 4 to 7), as the play state leaves
// them.
std::unique_ptr<GameContext> pieceInPlay(std::uint8_t layout) {
  std::unique_ptr<GameContext> ctx = test::boardWithPiece(layout);
  ctx->tileSet = kGameplayTileSet;
  // Composes object 0, the falling piece, into its sprite entries.
  systems::composeOneSprite(*ctx);
  return ctx;
}

// Moves the falling piece by whole rows and composes its entries again.
void lowerPiece(GameContext& ctx, int rows) {
  // One row is 8 pixels; the sum is truncated to uint8_t, so y 250 lowered one row becomes 2.
  ctx.spriteObjects[0].y = static_cast<std::uint8_t>(ctx.spriteObjects[0].y + 8 * rows);
  // Composing again keeps the sprite entries in step with the moved object.
  systems::composeOneSprite(ctx);
}

std::vector<BoardCell> cellsOf(systems::PieceCells const& cells) {
  return {cells.begin(), cells.end()};
}

// Rows wrap modulo 32, so a fall of 32 rows puts each cell back on its own row, and row 30 moved 4
// rows becomes row 2.
std::vector<BoardCell> moved(systems::PieceCells const& cells, int rows) {
  std::vector<BoardCell> result = cellsOf(cells);
  for (BoardCell& cell : result) cell.row = static_cast<std::uint8_t>((cell.row + rows) % 32);
  return result;
}

TEST(Ghost, ShowsOnlyForAPieceInPlayThatCanFallClearOfItself) {
  struct Case {
    const char* what;
    std::uint8_t layout;
    void (*arrange)(GameContext&);
    bool visible;
    int distance;
  };
  // The ghost shows only for a visible piece in play on map 0 whose landing cells do not overlap
  // its current cells; the upright long piece hides at distances 2 and 3 and shows at 4. The
  // distance is still reported where the ghost is hidden, for example 15 for a hidden piece.
  const Case cases[] = {
      {"a square at the spawn over an empty board", test::kSquarePiece, [](GameContext&) {}, true,
       15},
      {"a flat long piece at the spawn", test::kLongPiece, [](GameContext&) {}, true, 16},
      {"a piece high above the stack", test::kSquarePiece,
       [](GameContext& c) { test::fillRowExcept(c, 12, 0x80); }, true, 9},
      {"the stack under one cell only", test::kLongPiece,
       [](GameContext& c) { c.boardMap[tileIndex(10, 6)] = 0x80; }, true, 8},
      {"a piece that rests on the stack", test::kSquarePiece,
       [](GameContext& c) { test::fillRowExcept(c, 3, 0x80); }, false, 0},
      {"a piece that collides", test::kSquarePiece,
       [](GameContext& c) { c.boardMap[tileIndex(2, 6)] = 0x80; }, false, 0},
      {"an upright long piece two rows above the stack", test::kLongUpright,
       [](GameContext& c) { test::fillRowExcept(c, 5, 0x80); }, false, 2},
      {"an upright long piece that would overlap itself in one cell", test::kLongUpright,
       [](GameContext& c) { test::fillRowExcept(c, 6, 0x80); }, false, 3},
      {"an upright long piece clear of itself", test::kLongUpright,
       [](GameContext& c) { test::fillRowExcept(c, 7, 0x80); }, true, 4},
      {"a hidden piece", test::kSquarePiece, [](GameContext& c) { c.spriteObjects[0].hidden = 1; },
       false, 15},
      {"the pause screen shown", test::kSquarePiece, [](GameContext& c) { c.shownMap = 1; }, false,
       15},
      {"map 2 is not map 0 here", test::kSquarePiece, [](GameContext& c) { c.shownMap = 2; }, false,
       15},
      {"top-out", test::kSquarePiece, [](GameContext& c) { c.state = states::kTopOut; }, false, 15},
      {"a menu", test::kSquarePiece, [](GameContext& c) { c.state = states::kGameTypeMenu; }, false,
       15},
      {"no floor at all: the fall wraps onto the piece", test::kSquarePiece,
       [](GameContext& c) { c.boardMap.fill(kBlankTile); }, false, 32},
      {"a picture that is not a piece", 40, [](GameContext&) {}, false, 32},
  };
  for (Case const& c : cases) {
    std::unique_ptr<GameContext> ctx = pieceInPlay(c.layout);
    c.arrange(*ctx);
    EXPECT_EQ(ghostVisible(*ctx), c.visible) << c.what;
    EXPECT_EQ(dropDistance(*ctx), c.distance) << c.what;
    const systems::PieceCells ghost = ghostCells(*ctx);
    if (c.visible) {
      // A visible ghost is exactly the piece's current cells moved down by the drop distance.
      EXPECT_EQ(cellsOf(ghost), moved(systems::pieceCells(*ctx), c.distance)) << c.what;
    } else {
      EXPECT_EQ(ghost.count, 0u) << c.what;
    }
    // Regions are built exactly when the ghost is visible.
    EXPECT_EQ(
        buildGhostRegions(*ctx, test::labelledTextures(), 0, 0, test::fullBoxSilhouette).empty(),
        !c.visible)
        << c.what;
  }
}

TEST(Ghost, ARegionPerEntryOfThePieceOutlinedAndMovedDownToTheLanding) {
  std::unique_ptr<GameContext> ctx = pieceInPlay(test::kSquarePiece);
  test::fillRowExcept(*ctx, 14, 0x80);
  // After three rows lower, the landing is 8 rows away, as asserted below.
  lowerPiece(*ctx, 3);
  // Entries that are not the falling piece's: the preview (object 1), an
  // untraced entry over the landing cells, and a piece entry whose cell is
  // not a landing cell.
  ctx->spriteObjects[1] = {0, 40, 120, 8};
  systems::composePreviewSprite(*ctx);
  ctx->oamEntries[20] = ctx->oamEntries[4];
  // A copy of a piece entry with an empty origin must not be traced.
  ctx->oamOrigins[20] = {};
  ctx->oamEntries[21] = {100, 100, 0x83};
  ctx->oamOrigins[21] = {1, 0, 12, 0};
  ASSERT_EQ(dropDistance(*ctx), 8);

  GameTextures textures = test::labelledTextures();
  // The fill's colour must be this colour, the first of the custom ramp, alpha included.
  textures.customRamp.colours[0] = {0x12, 0x34, 0x56, 0x78};
  std::vector<std::string> traced;
  // Records each traced sprite's key and checks the fixed limits the builder passes to every
  // trace.
  auto tracer = [&](travune::Sprite const& sprite, std::int32_t maxPoints, std::uint8_t place,
                    std::uint8_t mode) {
    traced.push_back(sprite.key);
    EXPECT_EQ(maxPoints, 16);
    EXPECT_EQ(place, 1);
    EXPECT_EQ(mode, 0);
    return test::fullBoxSilhouette(sprite, maxPoints, place, mode);
  };
  const std::vector<travune::Region> regions = buildGhostRegions(*ctx, textures, 77, 80, tracer);
  // Only entries 4 to 7 of the piece are traced, in entry order; each key ends in #77, the third
  // argument.
  EXPECT_EQ(traced,
            (std::vector<std::string>{"s0.12.0#77", "s0.12.1#77", "s0.12.2#77", "s0.12.3#77"}));
  ASSERT_EQ(regions.size(), 4u);
  for (std::size_t k = 0; k < 4; ++k) {
    travune::Region const& r = regions[k];
    OamEntry const& entry = ctx->oamEntries[4 + k];
    EXPECT_EQ(r.name, "ghost-" + std::to_string(4 + k));
    // The outline where the piece's sprite stands now, moved down 8 d.
    const float left = entry.x - 8.0f;
    const float top = entry.y - 16.0f;
    ASSERT_EQ(r.shape.points.size(), 4u);
    EXPECT_EQ(r.shape.points[0].x, left) << r.name;
    EXPECT_EQ(r.shape.points[0].y, top) << r.name;
    EXPECT_EQ(r.shape.points[2].x, left + 8) << r.name;
    EXPECT_EQ(r.shape.points[2].y, top + 8) << r.name;
    // The move down lives in the transform, not in the points: 8 rows times 8 pixels gives a y
    // shift of 64.
    EXPECT_EQ(r.shape.transform, (travune::Mat3{1, 0, 0, 0, 1, 64, 0, 0, 1}));
    EXPECT_TRUE(r.shape.segments.empty());
    EXPECT_EQ(r.shape.grow, 0.0f);
    EXPECT_EQ(r.shape.invert, 0);
    EXPECT_EQ(r.shape.outlineWidth, 0.0f);
    EXPECT_EQ(r.shape.maskHandle, 0u);
    EXPECT_EQ(r.amount, 0.4f);
    EXPECT_EQ(r.blendMode, 0);
    ASSERT_EQ(r.effects.size(), 1u);
    travune::Effect const& fill = r.effects[0];
    EXPECT_EQ(fill.kind, travune::EffectKind::colorFill);
    EXPECT_EQ(fill.color.r, 0x12);
    EXPECT_EQ(fill.color.g, 0x34);
    EXPECT_EQ(fill.color.b, 0x56);
    EXPECT_EQ(fill.color.a, 0x78) << "the darkest colour's own alpha";
    EXPECT_EQ(fill.strength, 1.0f);
    EXPECT_EQ(fill.saturation, 255);
  }
}

TEST(Ghost, AnEntryWithoutAnOutlineIsSkipped) {
  std::unique_ptr<GameContext> ctx = pieceInPlay(test::kSquarePiece);
  auto tracer = [](travune::Sprite const& sprite, std::int32_t maxPoints, std::uint8_t place,
                   std::uint8_t mode) {
    // An empty shape stands for an entry with no outline.
    if (sprite.key.starts_with("s0.12.1#")) return travune::RegionShape{};
    return test::fullBoxSilhouette(sprite, maxPoints, place, mode);
  };
  const std::vector<travune::Region> regions =
      buildGhostRegions(*ctx, test::labelledTextures(), 0, 3, tracer);
  std::vector<std::string> names;
  for (travune::Region const& r : regions) names.push_back(r.name);
  // Names carry the entry number, so the skipped entry 5 leaves a gap instead of renumbering.
  EXPECT_EQ(names, (std::vector<std::string>{"ghost-4", "ghost-6", "ghost-7"}));
}

TEST(Ghost, TheBuiltInPalettesGiveTheirDarkestColour) {
  std::unique_ptr<GameContext> ctx = pieceInPlay(test::kSquarePiece);
  const GameTextures textures = test::labelledTextures();
  // The list includes 81, the rotation set, and 200, past the live ids, so the fill must also
  // follow shadeRampFor's fallback.
  for (std::uint8_t id : {0, 17, 79, 81, 200}) {
    const auto darkest = shadeRampFor(textures, id)[0];
    const std::vector<travune::Region> regions =
        buildGhostRegions(*ctx, textures, 0, id, test::fullBoxSilhouette);
    ASSERT_FALSE(regions.empty());
    travune::Rgba8 const& c = regions[0].effects[0].color;
    EXPECT_EQ((std::array<std::uint8_t, 4>{c.r, c.g, c.b, c.a}), darkest) << "palette " << int(id);
  }
}

// Scripted games: each piece is moved and turned a little, then dropped
// straight down; where it showed a ghost it must land on the ghost's cells.
TEST(Ghost, EveryPieceDroppedStraightDownLandsOnItsGhost) {
  using systems::input::kA;
  using systems::input::kB;
  using systems::input::kDown;
  using systems::input::kLeft;
  using systems::input::kRight;
  // Scripts are used in turn by piece index; the empty one drops the piece where it spawned.
  const std::vector<std::vector<std::uint64_t>> moveScripts{
      {},
      {kLeft, kLeft, kLeft},
      {kRight, kB},
      {kA, kLeft},
      {kRight, kRight, kRight, kRight, kRight},
      {kB, kB, kLeft, kLeft, kLeft, kLeft, kLeft},
      {kA},
      {kRight, kRight},
      {kLeft, kB, kLeft}};
  std::size_t withGhost = 0;
  std::size_t withoutGhost = 0;
  for (std::uint8_t level : {0, 9}) {
    test::GameHarness game;
    // A fixed piece sequence makes each run repeatable.
    game.pieces.reset({0, 4, 8, 12, 16, 20, 24, 8, 12, 4, 24, 0, 16, 20});
    GameContext& ctx = game.ctx();
    ctx.levelA = level;
    game.startGame();
    // At most 60 pieces, stopping as soon as play ends.
    for (std::size_t piece = 0; piece < 60 && ctx.state == states::kPlay; ++piece) {
      game.runUntil(
          [](GameContext const& c) {
            // Waits, for up to 400 steps, until phase 0 with the piece shown, or until play has
            // ended.
            return c.state != states::kPlay || (c.phase == 0 && c.spriteObjects[0].hidden == 0);
          },
          400);
      for (std::uint64_t move : moveScripts[piece % moveScripts.size()]) {
        // Each move is held for one step, then followed by a step with no input.
        game.step(move);
        game.step();
      }
      // A move may end play or leave phase 0; such pieces are neither counted nor checked.
      if (ctx.state != states::kPlay || ctx.phase != 0) continue;

      // Visibility and cells are recorded before the drop, as the player would have seen them.
      const bool visible = ghostVisible(ctx);
      const systems::PieceCells ghost = ghostCells(ctx);
      (visible ? withGhost : withoutGhost)++;
      // Holds down until the phase leaves 0 or play ends, within 400 steps.
      game.runUntil([](GameContext const& c) { return c.state != states::kPlay || c.phase != 0; },
                    400, kDown);
      if (!visible) continue;
      const std::string what = "level " + std::to_string(level) + ", piece " +
                               std::to_string(piece) + ", layout " +
                               std::to_string(ctx.spriteObjects[0].layout);
      EXPECT_EQ(cellsOf(systems::pieceCells(ctx)), cellsOf(ghost)) << what;
      // Where the phase is 2, the board must hold the piece's tiles at the ghost's cells.
      if (ctx.phase == 2) {
        for (BoardCell const& cell : ghost) {
          EXPECT_EQ(ctx.boardMap[tileIndex(cell.row, cell.column)], cell.tile) << what;
        }
      }
    }
    EXPECT_NE(ctx.state, states::kPlay) << "the game should have been played to its end";
  }
  // Both outcomes must occur, so the landing check ran on many ghosts and the hidden case was also
  // reached.
  EXPECT_GT(withGhost, 25u);
  EXPECT_GT(withoutGhost, 0u);
}

// Keeps only heart and rise keys from the sprites of layer 1; at() throws if the frame has fewer
// than two layers.
std::vector<std::string> overlayKeys(travune::Frame const& frame) {
  std::vector<std::string> keys;
  for (travune::Sprite const& s :
       std::get<travune::SpriteSpan>(frame.layers.at(1).content).sprites) {
    if (s.key.starts_with("heart") || s.key.starts_with("rise")) keys.push_back(s.key);
  }
  return keys;
}

// The composition with the gameplay overlays in their default places, the
// ghost traced without a renderer.
class ComposedOverlays : public testing::Test {
 protected:
  // Ghost regions are traced with the box silhouette.
  ComposedOverlays() { builders.ghostRegions = ghostRegionsTracedBy(test::fullBoxSilhouette); }

  FrameSources sources(std::uint16_t step = 5) {
    return {game.settings,
            rotations,
            palettes,
            controls,
            game.ctx(),
            textures,
            travune::PadFamily::standard,
            step};
  }

  test::GameHarness game;
  CustomRotations rotations;
  CustomPalettes palettes;
  Controls controls;
  GameTextures textures = test::labelledTextures();
  SceneBuilders builders;
};

TEST_F(ComposedOverlays, APlayFrameCarriesTheGhostOnItsBackground) {
  game.pieces.reset({12, 8});
  game.settings.ghost = 1;
  game.startGame();
  game.hold(0, 3);
  GameContext& ctx = game.ctx();
  ASSERT_TRUE(ghostVisible(ctx));
  const int distance = dropDistance(ctx);
  FrameComposer composer(builders);
  const travune::Frame frame = composer.build(sources(123));
  EXPECT_EQ(validationWarnings(frame), std::vector<std::string>{});
  ASSERT_EQ(frame.layers.size(), 2u);
  EXPECT_TRUE(frame.layers[1].regions.empty());
  std::vector<std::string> names;
  for (travune::Region const& r : frame.layers[0].regions) {
    names.push_back(r.name);
    // Element 5 of the transform is the y shift, 8 pixels for each row of the drop.
    EXPECT_EQ(r.shape.transform[5], 8.0f * distance);
    EXPECT_EQ(r.amount, 0.4f);
  }
  // One region per entry that draws the piece.
  std::vector<std::string> expected;
  // The expected names come from the origins: every used entry of object 0 draws the piece.
  for (std::size_t i = 0; i < 40; ++i) {
    if (ctx.oamOrigins[i].used != 0 && ctx.oamOrigins[i].object == 0) {
      expected.push_back("ghost-" + std::to_string(i));
    }
  }
  EXPECT_EQ(expected.size(), 4u);
  EXPECT_EQ(names, expected);

  game.settings.ghost = 0;
  // Turning the setting off removes the ghost regions on the same composer.
  EXPECT_TRUE(composer.build(sources(123)).layers[0].regions.empty());
}

TEST_F(ComposedOverlays, PlayAndMenuFramesPassTheFrameChecksInEveryState) {
  game.pieces.reset({4, 20});
  game.settings.ghost = 1;
  game.startGame();
  game.hold(0, 2);
  GameContext& ctx = game.ctx();
  ctx.heartMode = 1;
  FrameComposer composer(builders);
  for (std::uint8_t mode : {modes::kTypeA, modes::kTypeC}) {
    // Every state up to kLastGameState, in both an A-type and a C-type mode.
    for (int state = 0; state <= kLastGameState; ++state) {
      ctx.state = static_cast<GameState>(state);
      ctx.mode = mode;
      const travune::Frame frame = composer.build(sources());
      EXPECT_EQ(validationWarnings(frame), std::vector<std::string>{}) << "state " << state;
      std::set<std::string> names;
      for (travune::Layer const& layer : frame.layers) {
        for (travune::Region const& r : layer.regions) {
          // insert returns false in second for a name already present, so a duplicate region name
          // fails here.
          EXPECT_TRUE(names.insert(r.name).second) << r.name << " twice in state " << state;
        }
      }
      // The ghost in play, the achievements screen's cursor box, the palette
      // screen's swatch, the palette editor's shades, the rotation screen's
      // level strips, the rotation editor's level colours.
      const bool regionsExpected = state == states::kPlay || state == states::kAchievementsScreen ||
                                   state == states::kPaletteSettings ||
                                   state == states::kPaletteEditor ||
                                   state == states::kRotationScreen ||
                                   state == states::kRotationEditor;
      EXPECT_EQ(names.empty(), !regionsExpected) << "state " << state;
    }
  }
}

TEST_F(ComposedOverlays, TheHeartMarkerAndTheRiseSelectorByStateModeAndBlink) {
  // Speeds 0 to 3 have tens and ones digits and speeds 4 and 5 have ones only, which gives ten
  // value sprites.
  const std::vector<std::string> values{
      "rise-value-0-tens", "rise-value-0-ones", "rise-value-1-tens", "rise-value-1-ones",
      "rise-value-2-tens", "rise-value-2-ones", "rise-value-3-tens", "rise-value-3-ones",
      "rise-value-4-ones", "rise-value-5-ones"};
  // Builds the expected order: any heart first, then the ten values, then the cursor digits.
  auto with = [&](std::vector<std::string> before, std::vector<std::string> after) {
    before.insert(before.end(), values.begin(), values.end());
    before.insert(before.end(), after.begin(), after.end());
    return before;
  };
  const std::vector<std::string> heart{"heart-mode"};
  struct Case {
    GameState state;
    std::uint8_t heartMode;
    std::uint8_t mode;
    std::uint8_t blink;
    std::uint8_t rise;
    std::vector<std::string> overlays;
  };
  // A heartMode of 0xFF shows the heart just as 1 does, and 0 hides it.
  const Case cases[] = {
      // The heart on the level, height and rise menus and on name entry.
      {0x10, 1, 0x37, 1, 0, heart},
      {0x11, 1, 0x37, 1, 0, heart},
      {0x12, 1, 0x77, 1, 0, heart},
      {0x13, 1, 0x77, 1, 0, heart},
      {0x14, 1, 0x77, 1, 0, heart},
      {0x15, 1, 0x37, 1, 0, heart},
      {0x0E, 1, 0x37, 1, 0, {}},
      {0x46, 1, 0xC7, 1, 0, {}},
      {0x00, 1, 0xC7, 1, 0, {}},
      {0x16, 1, 0x37, 1, 0, {}},
      {0x11, 0, 0x37, 1, 0, {}},
      {0x11, 0xFF, 0x37, 1, 0, heart},
      // The selector on the C-type menus, its cursor blinking on the rise
      // menu only.
      {0x4D, 1, 0xC7, 1, 2, with(heart, {"rise-cursor-2-tens", "rise-cursor-2-ones"})},
      {0x4D, 0, 0xC7, 1, 2, with({}, {"rise-cursor-2-tens", "rise-cursor-2-ones"})},
      {0x4D, 0, 0xC7, 0, 2, with({}, {})},
      {0x47, 1, 0xC7, 0, 4, with(heart, {"rise-cursor-4-ones"})},
      {0x48, 0, 0xC7, 0, 5, with({}, {"rise-cursor-5-ones"})},
      {0x48, 0, 0x37, 0, 0, with({}, {"rise-cursor-0-tens", "rise-cursor-0-ones"})},
      // Name entry shows it after a C-type game only, steady.
      {0x15, 0, 0xC7, 0, 3, with({}, {"rise-cursor-3-tens", "rise-cursor-3-ones"})},
      {0x15, 1, 0xC7, 0, 3, with(heart, {"rise-cursor-3-tens", "rise-cursor-3-ones"})},
      {0x15, 0, 0x77, 1, 3, {}},
      // No cursor for an index past the six speeds.
      {0x4D, 0, 0xC7, 1, 6, with({}, {})},
      {0x47, 0, 0xC7, 1, 255, with({}, {})},
  };
  FrameComposer composer(builders);
  GameContext& ctx = game.ctx();
  for (Case const& c : cases) {
    ctx.state = c.state;
    ctx.heartMode = c.heartMode;
    ctx.mode = c.mode;
    ctx.cursorBlink = c.blink;
    ctx.riseSpeedC = c.rise;
    const travune::Frame frame = composer.build(sources());
    EXPECT_EQ(overlayKeys(frame), c.overlays)
        << "state " << int(c.state) << ", heart " << int(c.heartMode) << ", mode " << int(c.mode)
        << ", blink " << int(c.blink) << ", rise " << int(c.rise);
  }
}

TEST(HeartModeMarker, IsAHeartAboveTheMenu) {
  const GameTextures textures = test::labelledTextures();
  const std::optional<travune::Sprite> marker =
      heartModeMarker(states::kRiseSpeedMenuC, 1, textures, 7);
  ASSERT_TRUE(marker.has_value());
  EXPECT_EQ(marker->key, "heart-mode");
  EXPECT_EQ(marker->x, 66);
  EXPECT_EQ(marker->y, 8);
  EXPECT_EQ(marker->z, 200);
  EXPECT_EQ(marker->width, 8);
  EXPECT_EQ(marker->height, 8);
  EXPECT_EQ(marker->sheet, 11) << "the title sheet";
  EXPECT_EQ(marker->tile, 0) << "its heart";
  EXPECT_EQ(marker->palette, 1074);
  EXPECT_EQ(marker->alpha, 1.0f);
  EXPECT_EQ(marker->transform, travune::kIdentityMat3);
  EXPECT_TRUE(marker->effects.empty());
  EXPECT_TRUE(marker->regions.empty());
}

TEST(RiseSelector, EachSpeedInValueAndCursorForm) {
  const GameTextures textures = test::labelledTextures();
  struct Digit {
    std::string key;
    std::int32_t x;
    std::int32_t y;
    std::int32_t z;
    std::uint16_t sheet;  // 10 font, 12 gameplay
    std::uint16_t tile;
    travune::PaletteId palette;
  };
  struct Case {
    std::uint8_t index;
    bool cursor;
    std::vector<Digit> digits;
  };
  const Case cases[] = {
      {0,
       false,
       {{"rise-value-0-tens", 101, 48, 200, 12, 97, 1004},
        {"rise-value-0-ones", 108, 48, 200, 12, 102, 1004}}},
      {0,
       true,
       {{"rise-cursor-0-tens", 101, 48, 201, 10, 1, 1003},
        {"rise-cursor-0-ones", 108, 48, 201, 10, 6, 1003}}},
      {1,
       false,
       {{"rise-value-1-tens", 117, 48, 200, 12, 97, 1004},
        {"rise-value-1-ones", 124, 48, 200, 12, 100, 1004}}},
      {2,
       true,
       {{"rise-cursor-2-tens", 133, 48, 201, 10, 1, 1003},
        {"rise-cursor-2-ones", 140, 48, 201, 10, 2, 1003}}},
      {3,
       false,
       {{"rise-value-3-tens", 101, 64, 200, 12, 97, 1004},
        {"rise-value-3-ones", 108, 64, 200, 12, 96, 1004}}},
      {4, false, {{"rise-value-4-ones", 120, 64, 200, 12, 104, 1004}}},
      {4, true, {{"rise-cursor-4-ones", 120, 64, 201, 10, 8, 1003}}},
      {5, false, {{"rise-value-5-ones", 136, 64, 200, 12, 102, 1004}}},
      {6, false, {}},
      {6, true, {}},
  };
  for (Case const& c : cases) {
    // Starting with one kept sprite shows that the entry is appended and nothing before it is
    // replaced.
    std::vector<travune::Sprite> out(1);
    out[0].key = "kept";
    riseSelectorEntry(out, c.index, c.cursor, textures, 0);
    ASSERT_EQ(out.size(), 1 + c.digits.size()) << "index " << int(c.index);
    EXPECT_EQ(out[0].key, "kept");
    for (std::size_t i = 0; i < c.digits.size(); ++i) {
      travune::Sprite const& s = out[1 + i];
      Digit const& d = c.digits[i];
      EXPECT_EQ(s.key, d.key);
      EXPECT_EQ(s.x, d.x) << d.key;
      EXPECT_EQ(s.y, d.y) << d.key;
      EXPECT_EQ(s.z, d.z) << d.key;
      EXPECT_EQ(s.sheet, d.sheet) << d.key;
      EXPECT_EQ(s.tile, d.tile) << d.key;
      EXPECT_EQ(s.palette, d.palette) << d.key;
      EXPECT_EQ(s.width, 8);
      EXPECT_EQ(s.height, 8);
    }
  }
}

TEST(RiseSelector, TheSixSpeedsThenTheChosenOneUnderTheCursor) {
  const GameTextures textures = test::labelledTextures();
  // Ten value sprites plus one cursor digit for speed 4 gives 11.
  const std::vector<travune::Sprite> steady = buildRiseSelector({4, 1}, textures, 0);
  ASSERT_EQ(steady.size(), 11u);
  EXPECT_GE(steady.capacity(), 14u);
  EXPECT_EQ(steady[8].key, "rise-value-4-ones");
  EXPECT_EQ(steady[10].key, "rise-cursor-4-ones");
  // The cursor digit sits exactly over the value digit it selects.
  EXPECT_EQ(steady[8].x, steady[10].x);
  EXPECT_EQ(steady[8].y, steady[10].y);
  EXPECT_EQ(buildRiseSelector({4, 0}, textures, 0).size(), 10u);
  // Speed 0's cursor has two digits, giving 12; speed 6 has no cursor, leaving the ten values.
  EXPECT_EQ(buildRiseSelector({0, 1}, textures, 0).size(), 12u);
  EXPECT_EQ(buildRiseSelector({6, 1}, textures, 0).size(), 10u);
  EXPECT_EQ(riseSelectorSprite("x", 1, 2, 7, false, textures, 0).tile, 103);
}

}  // namespace
}  // namespace vastrel::render
