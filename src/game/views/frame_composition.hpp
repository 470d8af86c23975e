#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "engine/input_state.hpp"
#include "engine/render/frame.hpp"
#include "engine/render/gpu/renderer.hpp"
#include "game/controls_record.hpp"
#include "game/game_context.hpp"
#include "game/game_state.hpp"
#include "game/palette_records.hpp"
#include "game/rotation_records.hpp"
#include "game/settings_record.hpp"
#include "game/views/game_textures.hpp"
#include "game/views/gameplay_overlays.hpp"
#include "game/views/widget_arrows.hpp"

namespace vastrel::render {

// Everything a frame is built from, read and never changed. The records are
// the ones the application keeps for the life of the program.
struct FrameSources {
  Settings const& settings;
  CustomRotations const& rotations;
  CustomPalettes const& palettes;
  Controls const& controls;
  systems::GameContext const& context;
  GameTextures const& textures;
  // The family of the first connected pad (see controlsPadFamily).
  travune::PadFamily padFamily = travune::PadFamily::standard;
  // Grows by one each game step; it ends the keys of the hosted screen's
  // sprites and of the ghost regions, so they change from step to step.
  std::uint16_t stepCounter = 0;
};

// The layers of an added screen, built from the sources and the frame's
// palette id.
using SceneBuilder =
    std::function<std::vector<travune::Layer>(FrameSources const&, std::uint8_t paletteId)>;

// Sprites laid over a hosted screen, appended to its sprite list.
using OverlayBuilder = std::function<void(FrameSources const&, std::uint8_t paletteId,
                                          std::vector<travune::Sprite>& sprites)>;

// The ghost piece's regions of the background layer.
using GhostRegionsBuilder =
    std::function<std::vector<travune::Region>(FrameSources const&, std::uint8_t paletteId)>;

// The gameplay overlays as the composition calls them: the heart-mode
// marker for the state and the heart-mode flag; the rise selector from the
// chosen C-type rise speed; the ghost piece traced by `tracer` (the
// renderer's own outline of a sprite in the application) and keyed by the
// step counter.
void appendHeartModeMarker(FrameSources const& sources, std::uint8_t paletteId,
                           std::vector<travune::Sprite>& sprites);
void appendRiseSelector(FrameSources const& sources, std::uint8_t paletteId, bool cursorShown,
                        std::vector<travune::Sprite>& sprites);
GhostRegionsBuilder ghostRegionsTracedBy(SilhouetteTracer tracer);

// The achievement scenes as the composition calls them: the screen from the
// game core's fields and blink bit, the notice of currentAchievementNotice.
std::vector<travune::Layer> achievementsSceneOf(FrameSources const& sources,
                                                std::uint8_t paletteId);
std::vector<travune::Layer> achievementNoticeSceneOf(FrameSources const& sources,
                                                     std::uint8_t paletteId);

// The settings screens as the composition calls them: the display and the
// palette screen in the settings' own palette, the controls screen in the
// frame's with the pad labels of the sources' pad family.
std::vector<travune::Layer> displaySettingsSceneOf(FrameSources const& sources,
                                                   std::uint8_t paletteId);
std::vector<travune::Layer> paletteSettingsSceneOf(FrameSources const& sources,
                                                   std::uint8_t paletteId);
std::vector<travune::Layer> controlsSceneOf(FrameSources const& sources, std::uint8_t paletteId);

// The palette editor, the rotation screen and the rotation editor as the
// composition calls them, each choosing its palettes from the settings and
// the rotation editor from its own state.
std::vector<travune::Layer> paletteEditorSceneOf(FrameSources const& sources,
                                                 std::uint8_t paletteId);
std::vector<travune::Layer> rotationSceneOf(FrameSources const& sources, std::uint8_t paletteId);
std::vector<travune::Layer> rotationEditorSceneOf(FrameSources const& sources,
                                                  std::uint8_t paletteId);

// The settings menu's overlays as the composition calls them: the page
// arrows of the chosen item's page, and the rotating note from the settings.
void appendSettingsPageArrows(FrameSources const& sources, std::uint8_t paletteId,
                              std::vector<travune::Sprite>& sprites);
void appendRotatingNote(FrameSources const& sources, std::uint8_t paletteId,
                        std::vector<travune::Sprite>& sprites);

// The widget overlays as the composition calls them; every carousel has one
// option.
void appendCarouselArrows(FrameSources const& sources, std::uint8_t paletteId,
                          std::vector<travune::Sprite>& sprites);
void appendListArrows(FrameSources const& sources, std::uint8_t paletteId,
                      std::vector<travune::Sprite>& sprites);
void appendStatsPageArrows(FrameSources const& sources, std::uint8_t paletteId,
                           std::vector<travune::Sprite>& sprites);
void appendStatisticsPieces(FrameSources const& sources, std::uint8_t paletteId,
                            std::vector<travune::Sprite>& sprites);

// The scene builders of the added screens and the overlays of the hosted
// screens, each in its own place. A state whose scene builder is empty shows
// the hosted screen; an empty overlay adds nothing. The gameplay overlays,
// the scenes of the achievement, settings, palette editor and rotation
// screens, the rotation editor's, the settings menu's and the widget
// overlays are in place from the start.
struct SceneBuilders {
  // The added screens, each drawn entirely by its own builder.
  SceneBuilder achievements = achievementsSceneOf;            // 0x57, the list or the detail page
  SceneBuilder achievementNotice = achievementNoticeSceneOf;  // 0x58
  SceneBuilder displaySettings = displaySettingsSceneOf;      // 0x59
  SceneBuilder paletteSettings = paletteSettingsSceneOf;      // 0x5A
  SceneBuilder controls = controlsSceneOf;                    // 0x5B
  SceneBuilder paletteEditor = paletteEditorSceneOf;          // 0x5C
  SceneBuilder rotationScreen = rotationSceneOf;              // 0x5D
  SceneBuilder rotationEditor = rotationEditorSceneOf;        // 0x5E

  // In state 0x41: the settings page arrows, then the rotating note.
  OverlayBuilder settingsPageArrows = appendSettingsPageArrows;
  OverlayBuilder rotatingNote = appendRotatingNote;
  // The heart-mode marker, in the states that show it.
  OverlayBuilder heartModeMarker = appendHeartModeMarker;
  // The C-type rise-speed selector where showsRiseSelector says so; its
  // cursor is shown or not as the composition decides.
  std::function<bool(GameState state, std::uint8_t mode)> showsRiseSelector =
      render::showsRiseSelector;
  std::function<void(FrameSources const&, std::uint8_t paletteId, bool cursorShown,
                     std::vector<travune::Sprite>& sprites)>
      riseSelector = appendRiseSelector;
  // The widget arrows: carousels in 0x4A, 0x4C, 0x4F and 0x60, the list in
  // 0x51, the statistics pages in 0x53; then the statistics piece counts
  // where showsStatisticsPieces says so.
  OverlayBuilder carouselArrows = appendCarouselArrows;
  OverlayBuilder listArrows = appendListArrows;
  OverlayBuilder statsPageArrows = appendStatsPageArrows;
  std::function<bool(GameState state, systems::GameContext const& context)> showsStatisticsPieces =
      render::showsStatisticsPieces;
  OverlayBuilder statisticsPieces = appendStatisticsPieces;
  // The ghost piece, as regions of the background layer, while the ghost
  // setting is on.
  GhostRegionsBuilder ghostRegions = ghostRegionsTracedBy(travune::spriteSilhouette);
};

// The builder that draws a state entirely, or null when the state shows the
// hosted screen (also when its builder is empty).
SceneBuilder const* addedSceneBuilder(SceneBuilders const& builders, GameState state);

// What the player sees, decided once per host-loop turn from the game state:
// an added screen's own layers, or the hosted screen ("background" and
// "sprites") with the overlays of the added features. Keeps the hosted
// screen's cells and sprites from frame to frame. Main thread only.
class FrameComposer {
 public:
  explicit FrameComposer(SceneBuilders builders = {});

  // Builds the frame of the current state; reading the sources changes
  // nothing in them, so two builds without a game step between them give
  // the same frame. The frame points into storage kept here and by the layer
  // builders: present it before the next build.
  travune::Frame build(FrameSources const& sources);

 private:
  SceneBuilders builders_;
  std::vector<travune::TileCell> cells_;
  std::vector<travune::Sprite> sprites_;
};

// The pad family the controls screen draws its pad labels for: the first
// connected pad's, or the standard family when none is connected.
travune::PadFamily controlsPadFamily(std::span<const travune::ConnectedPad> pads);

// The render handler's work: builds the frame and hands it to the renderer.
// A frame the renderer rejects throws out of here.
void presentGameFrame(travune::Renderer& renderer, FrameComposer& composer,
                      FrameSources const& sources);

}  // namespace vastrel::render
