#pragma once

#include <memory>
#include <optional>

#include "app/fullscreen_watch.hpp"
#include "app/player_records.hpp"
#include "app/setting_sync.hpp"
#include "app/step_handler.hpp"
#include "engine/clock.hpp"
#include "engine/host_loop.hpp"
#include "engine/render/gpu/renderer.hpp"
#include "engine/sdl_platform.hpp"
#include "engine/vm/vm.hpp"
#include "game/achievements.hpp"
#include "game/controls_wiring.hpp"
#include "game/custom_palette_wiring.hpp"
#include "game/dispatcher.hpp"
#include "game/falling_block.hpp"
#include "game/game_context.hpp"
#include "game/rising_floor.hpp"
#include "game/rotation_wiring.hpp"
#include "game/settings_wiring.hpp"
#include "game/sound_system.hpp"
#include "game/views/frame_composition.hpp"
#include "game/views/game_textures.hpp"
#include "game/views/texture_uploads.hpp"

namespace travune {
class SaveStore;
}

namespace vastrel {

// The running game: every long-lived component, built in start-up order
// from the published engine configuration and the player's records, wired
// together, and destroyed in the reverse order. The program's entry keeps
// one as a local once the extracted assets are there; the records and the
// store belong to the entry and must outlive the session.
//
// Construction opens the window and its GPU device, the renderer, the main
// machine with its two routines, the game's textures, the game context with
// the stored scores, statistics and achievements, the dispatcher with every
// screen installed, the sound system on the default playback device, and the
// fullscreen watch. A failure throws out of the constructor with everything
// built so far already released.
class GameSession {
 public:
  GameSession(PlayerRecords& records, travune::SaveStore& store);
  ~GameSession();
  GameSession(const GameSession&) = delete;
  GameSession& operator=(const GameSession&) = delete;

  // Runs the host loop until the quit handler agrees to stop. Once the first
  // frame has gone to the renderer, logs "The game is running: its first
  // frame went to the renderer." at info level.
  void run();

  travune::StepClock& hostLoop() { return hostLoop_; }
  travune::SdlPlatform& platform() { return platform_; }
  systems::GameContext& context() { return *context_; }
  const FullscreenEventPair& fullscreenEvents() const { return fullscreenEvents_; }

 private:
  void installScreens();
  void installHostLoopCallbacks();
  void presentFrame();

  PlayerRecords& records_;
  travune::SaveStore& store_;
  systems::PackedDate date_;

  travune::SdlPlatform platform_;
  PlatformSettingSync display_;
  travune::SteadyClock clock_;
  travune::Renderer renderer_;
  travune::StepClock hostLoop_;
  travune::Vm machine_;
  systems::ByteGenerator randomByte_;
  systems::ByteGenerator garbageByte_;
  systems::RiseHook riseHook_;
  render::RendererTextureUploads uploads_;
  render::GameTextures textures_;
  std::unique_ptr<systems::GameContext> context_;
  systems::GameStateDispatcher dispatcher_;
  std::function<void()> softReset_;
  systems::SettingsWiring settingsWiring_;
  systems::CustomPaletteWiring paletteWiring_;
  systems::RotationWiring rotationWiring_;
  std::optional<systems::SoundSystem> sound_;
  render::FrameComposer composer_;
  FullscreenEventPair fullscreenEvents_;
  std::optional<StepHandler> step_;
  bool firstFramePresented_ = false;
  // Last, so it is removed before anything it could see goes away.
  std::optional<FullscreenWatch> fullscreenWatch_;
};

}  // namespace vastrel
