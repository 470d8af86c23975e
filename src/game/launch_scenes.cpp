/*
 * Runs the two launch scenes as chains of dispatcher states, one handler call per frame. Each
 * handler waits on ctx.delayTimer or ctx.auxTimer and moves on once a wait it set has reached
 * zero. The rocket goes through wait, setup, ignition, engines, lift-off, climb and leave. The
 * buran goes through setup, ignition, engines, arm release, lift-off, climb, message and leave.
 * Both draw in tile map 1, move sprite objects 0 to 2 (the craft and two flames), and blank the
 * playfield during the engines so the board redraw runs under the scene.
 */
#include "game/launch_scenes.hpp"

#include <algorithm>
#include <utility>

#include "game/board_map.hpp"
#include "game/effect_sounds.hpp"
#include "game/game_state.hpp"
#include "game/launch_scene_tables.hpp"
#include "game/line_clears.hpp"
#include "game/menu_screens.hpp"
#include "game/sprite_objects.hpp"
#include "game/text_tiles.hpp"

namespace vastrel::systems {
namespace {

// Objects 0 to 2 are composed; loadSpriteObjects hides object 3, just past the three it loads.
constexpr std::size_t kSceneObjects = 3;
constexpr std::uint8_t kGameplayTileSet = 1;
constexpr std::uint8_t kLaunchTileSet = 2;
constexpr std::uint8_t kLaunchMusic = 0x10;
constexpr std::uint8_t kIgnitionNoise = 3;
constexpr std::uint8_t kLiftOffNoise = 4;
constexpr std::uint8_t kMessageSound = effect_sounds::kConfirm;
constexpr std::uint8_t kBiggestRocket = 88;
constexpr std::uint8_t kFlickerFrames = 10;
constexpr std::uint8_t kFlameFrames = 6;
constexpr std::uint8_t kRiseFrames = 10;
constexpr std::uint8_t kMessageFrames = 6;
constexpr std::uint8_t kSceneWait = 187;
constexpr std::uint8_t kRocketEnginesWait = 160;
constexpr std::uint8_t kRocketLiftOffWait = 128;
constexpr std::uint8_t kBuranWait = 255;
constexpr std::uint8_t kBuranFullThrust = 0x35;
constexpr std::uint8_t kFirstMessageColumn = 2;
// 2 + 16 = 18, one past the last message column; launchStep counts from 2 up to this value.
constexpr std::uint8_t kMessageEnd = kFirstMessageColumn + buranMessageTiles.size();

// Where the craft clears the tower, and the big flame it then rides on.
struct LiftOff {
  std::uint8_t clearY;
  std::uint8_t flameY;
  std::uint8_t flameX;
  std::uint8_t flameLayout;
};
constexpr LiftOff kRocketLiftOff{106, 122, 84, 0x5C};
constexpr LiftOff kBuranLiftOff{88, 120, 76, 0x40};
// The craft's y once it has wrapped past the top of the screen.
constexpr std::uint8_t kRocketGoneY = 224;
constexpr std::uint8_t kBuranGoneY = 208;

// Each run writes its Width tiles from tileIndex(row, column) onwards, and the runs are written in
// array order.
template <std::size_t Width, std::size_t Count>
void writeRuns(TileMap& map, std::array<TileRun<Width>, Count> const& runs) {
  for (TileRun<Width> const& run : runs) {
    std::copy(run.tiles.begin(), run.tiles.end(), map.begin() + tileIndex(run.row, run.column));
  }
}

void clearPlayfield(GameContext& ctx) {
  for (std::size_t row = 0; row < kBoardRows; ++row) fillBoardRow(ctx.boardMap, row, kBlankTile);
  // Stage 2 starts redrawBoardStep copying the blanked board into tile map 0 one row a frame.
  // Since the state is not kPlay, finishRedraw ends that redraw without a next piece.
  ctx.redrawStage = 2;
}

void showFlames(GameContext& ctx) {
  ctx.spriteObjects[1].hidden = 0;
  ctx.spriteObjects[2].hidden = 0;
}

// The exhaust flickering on the pad.
void flicker(GameContext& ctx) {
  // The two flames toggle together only because showFlames unhid both first. Every 10 frames each
  // one flips and the ignition noise is asked for again.
  if (ctx.auxTimer != 0) return;
  ctx.spriteObjects[1].hidden ^= 1;
  ctx.spriteObjects[2].hidden ^= 1;
  ctx.auxTimer = kFlickerFrames;
  ctx.noiseRequest = kIgnitionNoise;
  composeSprites(ctx, kSceneObjects);
}

// The big flame's two pictures in turn while the craft climbs.
void climbStep(GameContext& ctx) {
  // layout ^= 1 swaps between the flame layout and its neighbour every 6 frames, e.g. 0x5C and
  // 0x5D for the rocket.
  if (ctx.auxTimer == 0) {
    ctx.spriteObjects[1].layout ^= 1;
    ctx.auxTimer = kFlameFrames;
  }
  composeSprites(ctx, kSceneObjects);
}

// One pixel up every 10 frames until the craft clears the tower; then one
// flame, bigger.
void liftOff(GameContext& ctx, LiftOff const& scene, GameState next) {
  // The rise waits for delayTimer, but the flicker call below runs every frame, so the flames keep
  // flickering while the craft creeps up. For example, a craft 2 above clearY reaches it on its
  // second rise, 10 frames after the first.
  if (ctx.delayTimer == 0) {
    ctx.delayTimer = kRiseFrames;
    SpriteObject& craft = ctx.spriteObjects[0];
    --craft.y;
    // On reaching clearY the return skips flicker, so flame 1 stays shown as the big flame and
    // flame 2 stays hidden.
    if (craft.y == scene.clearY) {
      ctx.spriteObjects[2].hidden = 1;
      SpriteObject& flame = ctx.spriteObjects[1];
      flame.hidden = 0;
      flame.y = scene.flameY;
      flame.x = scene.flameX;
      flame.layout = scene.flameLayout;
      composeSprites(ctx, kSceneObjects);
      ctx.noiseRequest = kLiftOffNoise;
      ctx.state = next;
      return;
    }
  }
  flicker(ctx);
}

// Craft and flame up together until the craft has left the screen. Returns
// true on the frame it has.
bool climb(GameContext& ctx, std::uint8_t goneY) {
  // The equality test holds because y drops by exactly one per rise and wraps from 0 to 255, so it
  // passes through every value down to goneY.
  if (ctx.delayTimer == 0) {
    ctx.delayTimer = kRiseFrames;
    --ctx.spriteObjects[1].y;
    --ctx.spriteObjects[0].y;
    if (ctx.spriteObjects[0].y == goneY) return true;
  }
  climbStep(ctx);
  return false;
}

// Back to the gameplay sheet and map 0, before the scene hands over.
void leaveScene(GameContext& ctx) {
  // Also empties the cleared-row record and its count.
  selectTileSet(ctx, kGameplayTileSet);
  clearClearedRows(ctx);
  ctx.shownMap = 0;
}

// Rocket launch.

void waitForRocket(GameContext& ctx) {
  // Holds kRocketLaunch until delayTimer reaches zero, then hands over to the setup state.
  if (ctx.delayTimer == 0) ctx.state = states::kRocketSetup;
}

void setUpRocket(GameContext& ctx) {
  setupLaunchScene(ctx);
  loadSpriteObjects(ctx.spriteObjects, rocketRecords, kSceneObjects);
  ctx.achievementTracking.rocketLaunched = 1;
  // launchKind is read for the achievement and for the layout before it is zeroed below, so both
  // reads must stay above that line.
  if (ctx.launchKind == kBiggestRocket) ctx.achievementTracking.biggestRocket = 1;
  ctx.spriteObjects[0].layout = ctx.launchKind;
  composeSprites(ctx, kSceneObjects);
  ctx.launchKind = 0;
  ctx.shownMap = 1;
  // 187 frames on the pad before igniteRocket shows the flames.
  ctx.delayTimer = kSceneWait;
  ctx.musicRequest = kLaunchMusic;
  ctx.state = states::kRocketIgnition;
}

void igniteRocket(GameContext& ctx) {
  if (ctx.delayTimer != 0) return;
  showFlames(ctx);
  ctx.delayTimer = kRocketEnginesWait;
  ctx.state = states::kRocketEngines;
}

void runRocketEngines(GameContext& ctx) {
  // 160 frames of flicker here, then 128 more, still flickering inside liftOff, before the first
  // rise.
  if (ctx.delayTimer != 0) {
    flicker(ctx);
    return;
  }
  ctx.state = states::kRocketLiftOff;
  ctx.delayTimer = kRocketLiftOffWait;
  clearPlayfield(ctx);
}

void liftRocket(GameContext& ctx) {
  liftOff(ctx, kRocketLiftOff, states::kRocketClimb);
}

void climbRocket(GameContext& ctx) {
  if (climb(ctx, kRocketGoneY)) ctx.state = states::kRocketLeave;
}

void leaveRocket(GameContext& ctx,
                 std::function<GameState(GameContext&, GameState)> const& afterGame) {
  ctx.stopRequest = 1;
  // Any mode but C-type goes to the A-type level menu; a non-empty afterGame may replace that
  // state.
  GameState next = ctx.mode == modes::kTypeC ? states::kLevelMenuSetupC : states::kLevelMenuSetupA;
  ctx.state = afterGame ? afterGame(ctx, next) : next;
  leaveScene(ctx);
}

// Buran launch.

void setUpBuran(GameContext& ctx) {
  ctx.achievementTracking.buran = 1;
  setupLaunchScene(ctx);
  // The gantry and arm are drawn over the base scene in map 1; the arm's cells are blanked again
  // at arm release.
  writeRuns(ctx.tileMaps[1], buranGantryRuns);
  writeRuns(ctx.tileMaps[1], buranArmRuns);
  loadSpriteObjects(ctx.spriteObjects, buranRecords, kSceneObjects);
  composeSprites(ctx, kSceneObjects);
  ctx.shownMap = 1;
  ctx.delayTimer = kSceneWait;
  ctx.state = states::kBuranIgnition;
  ctx.musicRequest = kLaunchMusic;
}

void igniteBuran(GameContext& ctx) {
  if (ctx.delayTimer != 0) return;
  showFlames(ctx);
  ctx.delayTimer = kBuranWait;
  ctx.state = states::kBuranEngines;
}

void runBuranEngines(GameContext& ctx) {
  if (ctx.delayTimer != 0) {
    flicker(ctx);
    return;
  }
  ctx.state = states::kBuranArmRelease;
  // Both flames switch to the full-thrust layout 0x35 for the 255 frames before the arm swings
  // away.
  ctx.spriteObjects[1].layout = kBuranFullThrust;
  ctx.spriteObjects[2].layout = kBuranFullThrust;
  ctx.delayTimer = kBuranWait;
  clearPlayfield(ctx);
}

void releaseBuranArm(GameContext& ctx) {
  if (ctx.delayTimer != 0) {
    flicker(ctx);
    return;
  }
  // delayTimer is zero here, so liftBuran's first frame already raises the craft, where the rocket
  // waits 128 frames.
  ctx.state = states::kBuranLiftOff;
  // The arm's cells are blanked from the same runs that drew them, so drawing and erasing stay in
  // step.
  for (TileRun<2> const& run : buranArmRuns) {
    std::fill_n(ctx.tileMaps[1].begin() + tileIndex(run.row, run.column), run.tiles.size(),
                kBlankTile);
  }
}

void liftBuran(GameContext& ctx) {
  liftOff(ctx, kBuranLiftOff, states::kBuranClimb);
}

void climbBuran(GameContext& ctx) {
  if (!climb(ctx, kBuranGoneY)) return;
  ctx.launchStep = kFirstMessageColumn;
  ctx.state = states::kBuranMessage;
}

void writeBuranMessage(GameContext& ctx) {
  if (ctx.delayTimer != 0) return;
  ctx.delayTimer = kMessageFrames;
  std::uint8_t column = ctx.launchStep;
  // Writes only for columns 2 to 17, one every 6 frames. For example, launchStep 2 puts
  // buranMessageTiles[0] at row 4 column 2 and the underline at row 5, with the confirm sound.
  if (column >= kFirstMessageColumn && column < kMessageEnd) {
    TileMap& map = ctx.tileMaps[1];
    map[tileIndex(kBuranMessageRow, column)] = buranMessageTiles[column - kFirstMessageColumn];
    map[tileIndex(kBuranMessageRow + 1u, column)] = kBuranMessageUnderline;
    ctx.effectRequest = kMessageSound;
    ++ctx.launchStep;
  }
  // After the sixteenth tile launchStep is 18; the scene then holds 255 frames before leaving.
  if (ctx.launchStep == kMessageEnd) {
    ctx.delayTimer = kBuranWait;
    ctx.state = states::kBuranLeave;
  }
}

void leaveBuran(GameContext& ctx) {
  // Unlike the rocket, there is no stop request and no afterGame: the buran always goes on to
  // kTypeBEnding.
  if (ctx.delayTimer != 0) return;
  leaveScene(ctx);
  ctx.state = states::kTypeBEnding;
}

}  // namespace

void setupLaunchScene(GameContext& ctx) {
  selectTileSet(ctx, kLaunchTileSet);
  TileMap& map = ctx.tileMaps[1];
  // The whole map is blanked first so nothing from its earlier use shows around the pad and tower.
  map.fill(kBlankTile);
  writeRuns(map, launchPadRuns);
  writeRuns(map, launchTowerRuns);
}

void installLaunchSceneHandlers(GameStateDispatcher& dispatcher,
                                std::function<GameState(GameContext&, GameState)> afterGame) {
  dispatcher.on(states::kRocketLaunch, waitForRocket);
  dispatcher.on(states::kRocketSetup, setUpRocket);
  dispatcher.on(states::kRocketIgnition, igniteRocket);
  dispatcher.on(states::kRocketEngines, runRocketEngines);
  dispatcher.on(states::kRocketLiftOff, liftRocket);
  dispatcher.on(states::kRocketClimb, climbRocket);
  // afterGame is moved into the one handler that uses it; the buran handlers never call it.
  dispatcher.on(states::kRocketLeave, [afterGame = std::move(afterGame)](GameContext& ctx) {
    leaveRocket(ctx, afterGame);
  });

  dispatcher.on(states::kBuranLaunch, setUpBuran);
  dispatcher.on(states::kBuranIgnition, igniteBuran);
  dispatcher.on(states::kBuranEngines, runBuranEngines);
  dispatcher.on(states::kBuranArmRelease, releaseBuranArm);
  dispatcher.on(states::kBuranLiftOff, liftBuran);
  dispatcher.on(states::kBuranClimb, climbBuran);
  dispatcher.on(states::kBuranMessage, writeBuranMessage);
  dispatcher.on(states::kBuranLeave, leaveBuran);
}

}  // namespace vastrel::systems
