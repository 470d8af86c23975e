/*
 * Builds the callbacks and wiring bundles the game systems are given. Each lambda holds pointers
 * to objects owned elsewhere, which must outlive it, and forwards to the save store, platform,
 * display sync or clock. Saving pairs each record with its heart counterpart where one is written.
 * The gameplay bundle gathers the piece generator, demo hooks, garbage hook, soft reset, clock and
 * after-game hook.
 */
#include "app/wiring.hpp"

#include <utility>

#include "engine/save_store.hpp"
#include "game/achievement_records.hpp"
#include "game/controls_model.hpp"
#include "game/demo_playback.hpp"
#include "game/rising_floor.hpp"
#include "game/score_records.hpp"
#include "game/stats_model.hpp"
#include "game/stats_records.hpp"

namespace vastrel {

systems::ByteGenerator routineByteGenerator(travune::Routine<unsigned char()> routine) {
  // The routine is captured by value, so the generator does not depend on the argument's lifetime.
  return [routine] { return routine(); };
}

std::function<unsigned long()> clockCallback(travune::Clock& clock) {
  // The clock's reading is narrowed to unsigned long, the type the gameplay wiring's clock
  // answers.
  return [clock = &clock]() -> unsigned long { return static_cast<unsigned long>(clock->now()); };
}

std::function<bool()> settingsFlag(Settings const& settings, std::uint8_t Settings::*byte) {
  // A pointer to member picks which settings byte is read, so one helper serves any flag; any
  // nonzero byte counts as on.
  return [settings = &settings, byte] { return settings->*byte != 0; };
}

std::function<bool()> soundStatusPredicate(systems::SoundSystem const& sound) {
  // True while the sound system's status slot holds a value.
  return [sound = &sound] { return sound->readStatusSlot().has_value(); };
}

std::function<GameState(systems::GameContext&, GameState)> makeAfterGameHook(
    systems::PackedDate date) {
  // Achievements are evaluated before the diversion is chosen, and the state it returns replaces
  // `next`.
  return [date = std::move(date)](systems::GameContext& ctx, GameState next) {
    systems::evaluateAchievements(ctx, date);
    return systems::divertToAchievementNotice(ctx, next);
  };
}

std::function<void(HighScoreState const&)> makeNameEntrySaver(systems::GameContext& ctx,
                                                              travune::Clock& clock,
                                                              travune::SaveStore& store) {
  return [ctx = &ctx, clock = &clock, store = &store](HighScoreState const& scores) {
    saveTopScores(scores, *store);
    saveHeartTopScores(scores, *store);
    // Play time is added before the statistics are saved, so the saved record includes this game.
    systems::addPlayTime(*ctx, static_cast<std::uint64_t>(clock->now()));
    saveStats(ctx->stats, *store);
    saveHeartStats(ctx->stats, *store);
    saveAchievements(ctx->achievements, *store);
  };
}

std::function<void()> makeApplyAndSave(Settings const& settings, PlatformSettingSync& display,
                                       travune::SaveStore& store) {
  return [settings = &settings, display = &display, store = &store] {
    // The display goes through the sync, which skips unchanged values, before the settings are
    // saved.
    applyDisplaySettings(*display, *settings);
    saveSettings(*settings, *store);
  };
}

systems::SettingsWiring makeSettingsWiring(Settings& settings, PlatformSettingSync& display,
                                           travune::SaveStore& store, travune::StepClock& hostLoop,
                                           std::function<void()> softReset) {
  systems::SettingsWiring wiring;
  wiring.settings = &settings;
  // Unlike makeApplyAndSave, applying and saving are separate callbacks here. Each acts on the
  // settings passed at call time, not on the captured ones.
  wiring.applyDisplay = [display = &display](Settings const& s) {
    applyDisplaySettings(*display, s);
  };
  wiring.saveSettings = [store = &store](Settings const& s) { saveSettings(s, *store); };
  wiring.saveHighScores = [store = &store](HighScoreState const& scores) {
    saveTopScores(scores, *store);
    saveHeartTopScores(scores, *store);
  };
  wiring.saveStats = [store = &store](StatsState const& stats) {
    saveStats(stats, *store);
    saveHeartStats(stats, *store);
  };
  wiring.saveAchievements = [store = &store](AchievementState const& achievements) {
    saveAchievements(achievements, *store);
  };
  // Quit is requested only while the loop is running; a stopped loop is left alone.
  wiring.quit = [hostLoop = &hostLoop] {
    if (!hostLoop->stopped()) hostLoop->requestQuit();
  };
  wiring.softReset = std::move(softReset);
  return wiring;
}

systems::CustomPaletteWiring makeCustomPaletteWiring(CustomPalettes& palettes,
                                                     render::TextureUploads& uploads,
                                                     render::GameTextures& textures,
                                                     travune::SaveStore& store) {
  systems::CustomPaletteWiring wiring;
  wiring.palettes = &palettes;
  // A new ramp goes to the texture uploads and the game textures together.
  wiring.applyRamp = [uploads = &uploads, textures = &textures](render::ShadeRamp const& ramp) {
    render::applyCustomRamp(*uploads, *textures, ramp);
  };
  wiring.savePalettes = [store = &store](CustomPalettes const& p) { savePalettes(p, *store); };
  return wiring;
}

systems::RotationWiring makeRotationWiring(CustomRotations& rotations, travune::SaveStore& store) {
  systems::RotationWiring wiring;
  wiring.rotations = &rotations;
  wiring.saveRotations = [store = &store](CustomRotations const& r) { saveRotations(r, *store); };
  return wiring;
}

systems::ControlsWiring makeControlsWiring(Controls& controls, travune::SdlPlatform& platform,
                                           travune::SaveStore& store) {
  systems::ControlsWiring wiring;
  wiring.controls = &controls;
  // Capture is begun and read back with the same argument, 0.
  wiring.beginCapture = [platform = &platform] { platform->beginBindingCapture(0); };
  wiring.captureResult = [platform = &platform] { return platform->bindingCaptureResult(0); };
  wiring.applyControls = [platform = &platform](Controls const& c) {
    // The platform's bindings are replaced as a whole by ones built from the controls.
    platform->bindings() = makeControlBindings(c);
  };
  wiring.saveControls = [store = &store](Controls const& c) { saveControls(c, *store); };
  return wiring;
}

systems::GameplayWiring makeGameplayWiring(
    systems::ByteGenerator randomByte, systems::ByteGenerator garbageByte,
    std::function<bool()> demoMusic, std::function<void()> softReset,
    std::function<unsigned long()> clock,
    std::function<GameState(systems::GameContext&, GameState)> afterGame) {
  // The demo hooks are built from the music predicate, and their four callbacks are moved into the
  // bundle.
  systems::DemoHooks demo = systems::demoHooks(std::move(demoMusic));
  systems::GameplayWiring wiring;
  wiring.nextPieceByte = std::move(randomByte);
  wiring.demoEnd = std::move(demo.end);
  wiring.demoReplay = std::move(demo.replay);
  wiring.demoRecord = std::move(demo.record);
  wiring.demoRestore = std::move(demo.restore);
  // The garbage generator feeds only the garbage hook, apart from the piece generator.
  wiring.initGarbage = vm::makeInitGarbageHook(std::move(garbageByte));
  wiring.softReset = std::move(softReset);
  wiring.now = std::move(clock);
  wiring.afterGame = std::move(afterGame);
  return wiring;
}

}  // namespace vastrel
