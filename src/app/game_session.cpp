/*
 * Owns one running game. The constructor builds the platform, display, renderer, host loop,
 * machine and game context, then installs screen handlers and the per-step callbacks, and run
 * hands control to the host loop. Members are built in declaration order, and several take earlier
 * ones in the initialiser list (display_ and renderer_ take platform_, uploads_ takes renderer_,
 * textures_ takes uploads_), so that order must hold. State is shared through records_, context_
 * and dispatcher_, which the screens, the wirings and the step all reach.
 */
#include "app/game_session.hpp"

#include <spdlog/spdlog.h>

#include <cstdint>
#include <vector>

#include "app/date_provider.hpp"
#include "app/quit_handler.hpp"
#include "app/soft_reset.hpp"
#include "app/wiring.hpp"
#include "engine/engine_config.hpp"
#include "engine/vm/game_boy_backend.hpp"
#include "game/achievements_screen.hpp"
#include "game/controls_model.hpp"
#include "game/demo_playback.hpp"
#include "game/launch_scenes.hpp"
#include "game/menu_screens.hpp"
#include "game/play_states.hpp"
#include "game/routine_loaders.hpp"
#include "game/screens/controls_screen.hpp"
#include "game/screens/display_settings_screen.hpp"
#include "game/screens/option_screens.hpp"
#include "game/screens/palette_editor.hpp"
#include "game/screens/palette_settings_screen.hpp"
#include "game/screens/rotation_editor_keys.hpp"
#include "game/screens/rotation_screen.hpp"
#include "game/screens/settings_menu.hpp"
#include "game/screens/stats_screens.hpp"
#include "game/stats_model.hpp"
#include "game/title_screens.hpp"
#include "game/top_scores.hpp"
#include "game/type_b_ending.hpp"

namespace vastrel {

namespace {

// The constructor reads this for the platform, the picture size, the host loop's frame period, the
// machine's timing and the step's timing.
const travune::EngineConfig& config() {
  return travune::activeEngineConfig();
}

}  // namespace

GameSession::GameSession(PlayerRecords& records, travune::SaveStore& store)
    : records_(records),
      store_(store),
      date_(todaysDate),
      platform_(config()),
      display_(platform_),
      renderer_(platform_.gpuDevice(), platform_.window(),
                {config().logicalWidth, config().logicalHeight}),
      hostLoop_(clock_, config().timing.framePeriodNs),
      machine_(travune::VMPlatform::GameBoy, travune::vm::makeGameBoyBackend, travune::VmOptions{},
               config().timing),
      randomByte_(routineByteGenerator(vm::loadRandomRoutine(machine_))),
      garbageByte_(routineByteGenerator(vm::loadGarbageRoutine(machine_))),
      riseHook_(systems::makeRiseFloorHook(garbageByte_)),
      uploads_(renderer_),
      textures_(render::loadGameTextures(uploads_)),
      context_(std::make_unique<systems::GameContext>()) {
  // Palette id 80 shows the player's custom palette from the first frame.
  render::applyCustomRamp(uploads_, textures_, records_.palettes.working);

  // The soft reset has to exist before installScreens, which passes softReset_ into the settings
  // and gameplay wirings.
  softReset_ = makeSoftReset(*context_, dispatcher_, clock_, date_);
  dispatcher_.softReset = softReset_;
  installScreens();

  // The play clock starts at the clock's current reading, converted to an unsigned 64-bit count.
  systems::initGameContext(*context_, store_);
  systems::startPlayClock(*context_, static_cast<std::uint64_t>(clock_.now()));

  hostLoop_.setQuitHandler(makeQuitHandler(*context_, clock_, date_, store_));
  platform_.bindings() = makeControlBindings(records_.controls);
  // The pair starts at the saved fullscreen setting with no change pending, and it is set before
  // the watch goes in.
  fullscreenEvents_ = {records_.settings.fullscreen, 0};
  // Installing the watch throws when SDL refuses it, and that exception leaves the constructor.
  fullscreenWatch_.emplace(fullscreenEvents_);
  // The callbacks come last because the step takes settingsWiring_.saveSettings, which
  // installScreens has just set.
  installHostLoopCallbacks();
}

GameSession::~GameSession() = default;

void GameSession::run() {
  travune::runHostLoop(hostLoop_, platform_);
}

void GameSession::installScreens() {
  Settings& settings = records_.settings;
  // This one clock callback serves both the type-B ending handlers and the gameplay wiring.
  const std::function<unsigned long()> now = clockCallback(clock_);

  systems::installTitleScreenHandlers(dispatcher_, systems::prepareDemo,
                                      settingsFlag(settings, &Settings::titleStats));
  systems::installMenuScreenHandlers(
      dispatcher_, systems::insertScoreTypeA, systems::insertScoreTypeB, {},
      settingsFlag(settings, &Settings::newModes), systems::insertScoreTypeC);
  systems::installHighScoreHandlers(dispatcher_, makeNameEntrySaver(*context_, clock_, store_),
                                    &settings);

  // Kept as a member rather than a local because several screens share it and
  // installHostLoopCallbacks later copies its saveSettings.
  settingsWiring_ = makeSettingsWiring(settings, display_, store_, hostLoop_, softReset_);
  paletteWiring_ = makeCustomPaletteWiring(records_.palettes, uploads_, textures_, store_);
  rotationWiring_ = makeRotationWiring(records_.rotations, store_);
  const std::function<void()> applyAndSave = makeApplyAndSave(settings, display_, store_);
  systems::installSettingsHandlers(dispatcher_, settingsWiring_);
  systems::installDisplaySettingsScreen(dispatcher_, settingsWiring_);
  systems::installPaletteSettingsScreen(dispatcher_, settingsWiring_, paletteWiring_);
  systems::installPaletteEditor(dispatcher_, settingsWiring_, paletteWiring_);
  systems::installRotationScreen(dispatcher_, settingsWiring_, rotationWiring_);
  systems::installRotationEditor(dispatcher_, settingsWiring_, rotationWiring_, &records_.palettes);
  systems::installControlsScreen(dispatcher_, settingsWiring_,
                                 makeControlsWiring(records_.controls, platform_, store_));
  systems::installOptionCarousels(dispatcher_, settings, applyAndSave);
  systems::installStatsScreens(dispatcher_, settings, applyAndSave, settingsWiring_);
  systems::installAchievementsScreen(dispatcher_);
  systems::installAchievementNotice(dispatcher_);

  // The sound object is created before the sound tick and the type-B ending's status predicate,
  // which both take it.
  sound_.emplace();
  systems::installSoundTick(dispatcher_, *sound_, *context_);

  systems::installTypeBEndingHandlers(dispatcher_, soundStatusPredicate(*sound_), now);
  // makeAfterGameHook is called twice, so the launch scenes and the gameplay wiring each get their
  // own hook over the same date provider.
  systems::installLaunchSceneHandlers(dispatcher_, makeAfterGameHook(date_));
  systems::installGameplayHandlers(
      dispatcher_,
      makeGameplayWiring(randomByte_, garbageByte_, settingsFlag(settings, &Settings::demoMusic),
                         softReset_, now, makeAfterGameHook(date_)));
}

void GameSession::installHostLoopCallbacks() {
  StepWiring wiring;
  wiring.settings = &records_.settings;
  wiring.controls = &records_.controls;
  wiring.rotations = &records_.rotations;
  wiring.context = context_.get();
  wiring.dispatcher = &dispatcher_;
  wiring.fullscreenEvents = &fullscreenEvents_;
  wiring.display = &display_;
  wiring.saveSettings = settingsWiring_.saveSettings;
  wiring.readChordKeys = readSdlChordKeys;
  // The lambda captures this, so the step must not outlive the session; both are released together
  // when the session is destroyed.
  wiring.advanceMachineClock = [this](std::uint64_t cycles) { machine_.advanceClock(cycles); };
  wiring.timing = config().timing;
  wiring.randomByte = randomByte_;
  wiring.riseHook = riseHook_;
  wiring.shownRotationRamp = &textures_.rotationRamp;
  wiring.applyRotationRamp = [this](render::ShadeRamp const& ramp) {
    render::applyRotationRamp(uploads_, textures_, ramp);
  };
  // step_ is optional so it can be built only once its wiring is complete, and the input handler
  // below relies on it being set.
  step_.emplace(std::move(wiring));

  // Both handlers capture this, so the host loop may call them only while this session lives.
  hostLoop_.setInputHandler([this](travune::InputState const& input) { (*step_)(input); });
  hostLoop_.setRenderHandler([this] { presentFrame(); });
}

void GameSession::presentFrame() {
  // Pads are read on every frame, so the controls screen shows the family of the pads connected at
  // that moment.
  const std::vector<travune::ConnectedPad> pads = platform_.connectedPads();
  const render::FrameSources sources{records_.settings,
                                     records_.rotations,
                                     records_.palettes,
                                     records_.controls,
                                     *context_,
                                     textures_,
                                     render::controlsPadFamily(pads),
                                     step_->stepCounter()};
  render::presentGameFrame(renderer_, composer_, sources);
  // The flag makes the startup message appear once, on the first presented frame only.
  if (!firstFramePresented_) {
    firstFramePresented_ = true;
    spdlog::info("The game is running: its first frame went to the renderer.");
  }
}

}  // namespace vastrel
