/*
 * Decides how the current game state is drawn and builds that frame. FrameComposer::build first
 * asks addedSceneBuilder whether the state has its own scene builder; if it does, those layers are
 * the whole frame. Otherwise it draws the hosted screen: background cells and OAM sprites go into
 * buffers the composer keeps, then come the overlays that appendHostedOverlays picks by state,
 * then ghost regions on the background while the ghost setting is on. The free *SceneOf and
 * append* functions turn FrameSources and context fields into each builder's arguments and are the
 * defaults of SceneBuilders.
 */
#include "game/views/frame_composition.hpp"

#include <optional>
#include <utility>

#include "game/achievements.hpp"
#include "game/palette_model.hpp"
#include "game/views/achievement_scenes.hpp"
#include "game/views/controls_scene.hpp"
#include "game/views/display_scene.hpp"
#include "game/views/frame_primitives.hpp"
#include "game/views/hosted_screen_scene.hpp"
#include "game/views/palette_editor_scene.hpp"
#include "game/views/palette_scene.hpp"
#include "game/views/rotation_editor_scene.hpp"
#include "game/views/rotation_scene.hpp"
#include "game/views/settings_menu_overlays.hpp"

namespace vastrel::render {
namespace {

// Both hosted layers are made at this size.
constexpr travune::IntSize kScreenSize{kScreenWidth, kScreenHeight};

void appendOverlay(OverlayBuilder const& overlay, FrameSources const& sources,
                   std::uint8_t paletteId, std::vector<travune::Sprite>& sprites) {
  // An empty std::function is skipped, so clearing an overlay builder turns that overlay off.
  if (overlay) overlay(sources, paletteId, sprites);
}

// The four carousel states share one arrows overlay.
bool isCarouselRunState(GameState state) {
  return state == states::kAudioCarousel || state == states::kGhostCarousel ||
         state == states::kStatsCarousel || state == states::kNameDigitsCarousel;
}

// The overlays the added features lay over a hosted screen, in the order
// they are drawn in when sprites share a z.
void appendHostedOverlays(SceneBuilders const& builders, FrameSources const& sources,
                          std::uint8_t paletteId, std::vector<travune::Sprite>& sprites) {
  // The order of the appends below is the order in which sprites sharing a z are drawn.
  systems::GameContext const& ctx = sources.context;
  const GameState state = ctx.state;
  // The page arrows and the rotating note appear only in the settings pages state, with the arrows
  // first.
  if (state == states::kSettingsPages) {
    appendOverlay(builders.settingsPageArrows, sources, paletteId, sprites);
    appendOverlay(builders.rotatingNote, sources, paletteId, sprites);
  }
  // The marker is tried on every hosted frame; heartModeMarker decides by state whether anything
  // is added.
  appendOverlay(builders.heartModeMarker, sources, paletteId, sprites);
  // Both the predicate and the builder must be set, and the predicate decides by state and mode.
  if (builders.showsRiseSelector && builders.riseSelector &&
      builders.showsRiseSelector(state, ctx.mode)) {
    // The selector's own menu blinks its cursor; elsewhere it stays steady.
    const bool cursorShown = state == states::kRiseSpeedMenuC ? ctx.cursorBlink != 0 : true;
    builders.riseSelector(sources, paletteId, cursorShown, sprites);
  }
  if (isCarouselRunState(state))
    appendOverlay(builders.carouselArrows, sources, paletteId, sprites);
  if (state == states::kStatsChooserRun) {
    appendOverlay(builders.listArrows, sources, paletteId, sprites);
  }
  if (state == states::kStatsPagesRun) {
    appendOverlay(builders.statsPageArrows, sources, paletteId, sprites);
  }
  // The predicate is checked before the overlay, and an unset predicate means no piece counts.
  if (builders.showsStatisticsPieces && builders.showsStatisticsPieces(state, ctx)) {
    appendOverlay(builders.statisticsPieces, sources, paletteId, sprites);
  }
}

}  // namespace

void appendHeartModeMarker(FrameSources const& sources, std::uint8_t paletteId,
                           std::vector<travune::Sprite>& sprites) {
  systems::GameContext const& ctx = sources.context;
  // When the state has no marker, the optional is empty and nothing is appended.
  if (std::optional<travune::Sprite> marker =
          heartModeMarker(ctx.state, ctx.heartMode, sources.textures, paletteId)) {
    sprites.push_back(std::move(*marker));
  }
}

void appendRiseSelector(FrameSources const& sources, std::uint8_t paletteId, bool cursorShown,
                        std::vector<travune::Sprite>& sprites) {
  // cursorShown travels as a byte, 1 or 0, beside the chosen C-type rise speed.
  const std::vector<travune::Sprite> selector = buildRiseSelector(
      {sources.context.riseSpeedC, static_cast<std::uint8_t>(cursorShown ? 1 : 0)},
      sources.textures, paletteId);
  sprites.insert(sprites.end(), selector.begin(), selector.end());
}

GhostRegionsBuilder ghostRegionsTracedBy(SilhouetteTracer tracer) {
  // The tracer is moved into the lambda, so the returned builder owns it; each call passes the
  // sources' step counter.
  return [tracer = std::move(tracer)](FrameSources const& sources, std::uint8_t paletteId) {
    return buildGhostRegions(sources.context, sources.textures, sources.stepCounter, paletteId,
                             tracer);
  };
}

std::vector<travune::Layer> achievementsSceneOf(FrameSources const& sources,
                                                std::uint8_t paletteId) {
  systems::GameContext const& ctx = sources.context;
  // Passes the four achievement fields in the order page, cursor, detail, detail id.
  return buildAchievementsScene({ctx.achievementsPage, ctx.achievementsCursor,
                                 ctx.achievementsDetail, ctx.achievementsDetailId},
                                ctx.achievements, ctx.cursorBlink != 0, sources.textures,
                                paletteId);
}

std::vector<travune::Layer> achievementNoticeSceneOf(FrameSources const& sources,
                                                     std::uint8_t paletteId) {
  return buildAchievementNoticeScene(systems::currentAchievementNotice(sources.context),
                                     sources.textures, paletteId);
}

// The unnamed palette parameter is unused; buildDisplayScene picks its palette from the settings.
std::vector<travune::Layer> displaySettingsSceneOf(FrameSources const& sources, std::uint8_t) {
  systems::GameContext const& ctx = sources.context;
  return buildDisplayScene(ctx.displayRow, sources.settings, ctx.cursorBlink != 0,
                           sources.textures);
}

std::vector<travune::Layer> paletteSettingsSceneOf(FrameSources const& sources, std::uint8_t) {
  return buildPaletteScene(sources.settings, sources.palettes, sources.context.cursorBlink != 0,
                           sources.textures);
}

std::vector<travune::Layer> controlsSceneOf(FrameSources const& sources, std::uint8_t paletteId) {
  systems::GameContext const& ctx = sources.context;
  // Copies the five controls bytes into ControlsScreenBytes in its field order.
  const ControlsScreenBytes screen{ctx.controlsRow, ctx.controlsColumn, ctx.controlsCapturing,
                                   ctx.controlsQuestion, ctx.controlsAnswer};
  return buildControlsScene(screen, sources.controls, sources.padFamily, ctx.cursorBlink != 0,
                            sources.textures, paletteId);
}

std::vector<travune::Layer> paletteEditorSceneOf(FrameSources const& sources, std::uint8_t) {
  systems::GameContext const& ctx = sources.context;
  return buildPaletteEditorScene(ctx.paletteEditor, sources.settings, sources.palettes,
                                 ctx.cursorBlink != 0, sources.textures);
}

std::vector<travune::Layer> rotationSceneOf(FrameSources const& sources, std::uint8_t) {
  systems::GameContext const& ctx = sources.context;
  return buildRotationScene(ctx.rotationScreen, sources.settings, sources.rotations,
                            ctx.cursorBlink != 0, sources.textures);
}

std::vector<travune::Layer> rotationEditorSceneOf(FrameSources const& sources, std::uint8_t) {
  systems::GameContext const& ctx = sources.context;
  // The palettes are passed by address, not by reference.
  return buildRotationEditorScene(ctx.rotationEditor, sources.settings, sources.rotations,
                                  &sources.palettes, ctx.cursorBlink != 0, sources.textures);
}

namespace {

void appendAll(std::vector<travune::Sprite>& sprites, std::vector<travune::Sprite> const& more) {
  sprites.insert(sprites.end(), more.begin(), more.end());
}

}  // namespace

void appendSettingsPageArrows(FrameSources const& sources, std::uint8_t paletteId,
                              std::vector<travune::Sprite>& sprites) {
  appendAll(sprites, settingsPageArrows(sources.context.settingsItem, sources.textures, paletteId));
}

void appendRotatingNote(FrameSources const& sources, std::uint8_t paletteId,
                        std::vector<travune::Sprite>& sprites) {
  appendAll(sprites, rotatingNote(sources.context.settingsItem, sources.settings, sources.textures,
                                  paletteId));
}

void appendCarouselArrows(FrameSources const& sources, std::uint8_t paletteId,
                          std::vector<travune::Sprite>& sprites) {
  appendAll(sprites, carouselArrows(sources.context, paletteId, sources.textures, 1));
}

void appendListArrows(FrameSources const& sources, std::uint8_t paletteId,
                      std::vector<travune::Sprite>& sprites) {
  appendAll(sprites, listArrows(sources.context, paletteId, sources.textures));
}

void appendStatsPageArrows(FrameSources const& sources, std::uint8_t paletteId,
                           std::vector<travune::Sprite>& sprites) {
  appendAll(sprites, statsPageArrows(sources.context, paletteId, sources.textures));
}

void appendStatisticsPieces(FrameSources const& sources, std::uint8_t paletteId,
                            std::vector<travune::Sprite>& sprites) {
  appendAll(sprites, buildStatisticsPieces(sources.context, sources.textures, paletteId));
}

// Eight states map to their builders; every other state leaves the pointer null.
SceneBuilder const* addedSceneBuilder(SceneBuilders const& builders, GameState state) {
  SceneBuilder const* builder = nullptr;
  switch (state) {
    case states::kAchievementsScreen:
      builder = &builders.achievements;
      break;
    case states::kAchievementNotice:
      builder = &builders.achievementNotice;
      break;
    case states::kDisplaySettings:
      builder = &builders.displaySettings;
      break;
    case states::kPaletteSettings:
      builder = &builders.paletteSettings;
      break;
    case states::kControlsScreen:
      builder = &builders.controls;
      break;
    case states::kPaletteEditor:
      builder = &builders.paletteEditor;
      break;
    case states::kRotationScreen:
      builder = &builders.rotationScreen;
      break;
    case states::kRotationEditor:
      builder = &builders.rotationEditor;
      break;
    default:
      break;
  }
  // A builder that is present but empty also returns null, so that state shows the hosted screen.
  return builder != nullptr && *builder ? builder : nullptr;
}

FrameComposer::FrameComposer(SceneBuilders builders) : builders_(std::move(builders)) {}

travune::Frame FrameComposer::build(FrameSources const& sources) {
  systems::GameContext const& ctx = sources.context;
  // The palette id is computed once per frame and handed to every builder, though some added
  // scenes ignore it.
  const std::uint8_t paletteId = paletteIdForState(sources.settings, ctx);
  travune::Frame frame;

  // An added scene returns early, so cells_ and sprites_ are not touched on that frame.
  if (SceneBuilder const* scene = addedSceneBuilder(builders_, ctx.state)) {
    frame.layers = (*scene)(sources, paletteId);
    return frame;
  }

  // The hosted path writes into the member buffers that are reused from frame to frame.
  buildBackgroundCells(ctx, sources.textures, cells_, paletteId);
  buildOamSprites(ctx.oamEntries, ctx.oamOrigins, ctx.tileSet, sources.stepCounter,
                  sources.textures, sprites_, paletteId);
  // Overlays are appended after the OAM sprites, so on equal z they come later.
  appendHostedOverlays(builders_, sources, paletteId, sprites_);

  travune::Layer background = makeBackgroundLayer(cells_, kScreenSize);
  // Regions are set only when the ghost setting is nonzero and a ghost builder is present.
  if (sources.settings.ghost != 0 && builders_.ghostRegions) {
    background.regions = builders_.ghostRegions(sources, paletteId);
  }
  frame.layers.push_back(std::move(background));
  // The background goes first and the sprites layer second.
  frame.layers.push_back(makeSpritesLayer(sprites_, kScreenSize));
  return frame;
}

travune::PadFamily controlsPadFamily(std::span<const travune::ConnectedPad> pads) {
  // With no pads the result is the standard family; with several, the first pad's family wins.
  return pads.empty() ? travune::PadFamily::standard : pads.front().family;
}

void presentGameFrame(travune::Renderer& renderer, FrameComposer& composer,
                      FrameSources const& sources) {
  // Building and presenting in one call makes sure the frame is presented before the next build,
  // as FrameComposer::build requires.
  renderer.present(composer.build(sources));
}

}  // namespace vastrel::render
