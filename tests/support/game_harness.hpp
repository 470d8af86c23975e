#pragma once

// A headless game: a game context and a dispatcher with the play states
// installed, stepped frame by frame in the order the application's step
// callback uses, with scripted input, scripted piece and garbage bytes, a
// fake clock and recording stand-ins for the sound driver and the save
// callbacks. Header-only, so that the test-support library itself stays
// free of the game; any test program that links the game can use it.
// The rotation palette's apply callback is recorded too.
//
// Beside the play states it installs the type-B ending, the launch scenes,
// the achievement notice and the achievements screen, with the after-game
// callback, the soft reset and the tune as the application wires them; each
// of these can be switched (see below).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "game/achievements.hpp"
#include "game/achievements_screen.hpp"
#include "game/digits.hpp"
#include "game/dispatcher.hpp"
#include "game/game_context.hpp"
#include "game/gameplay_wiring.hpp"
#include "game/launch_scenes.hpp"
#include "game/line_clears.hpp"
#include "game/palette_model.hpp"
#include "game/play_states.hpp"
#include "game/rising_floor.hpp"
#include "game/rotation_records.hpp"
#include "game/settings_wiring.hpp"
#include "game/stats_model.hpp"
#include "game/top_scores.hpp"
#include "game/type_b_ending.hpp"
#include "support/fake_clock.hpp"

namespace vastrel::test {

// Bytes handed out in order, starting again from the first after the last.
// Copies of its generator share one position, so the harness can count the
// calls however many hooks hold it.
class ScriptedBytes {
 public:
  explicit ScriptedBytes(std::vector<std::uint8_t> bytes = {0})
      : state_(std::make_shared<State>(State{std::move(bytes), 0})) {
    if (state_->bytes.empty()) {
      throw std::invalid_argument("ScriptedBytes: the script needs at least one byte");
    }
  }

  // Starts the script again with these bytes.
  void reset(std::vector<std::uint8_t> bytes) {
    if (bytes.empty())
      throw std::invalid_argument("ScriptedBytes: the script needs at least one byte");
    state_->bytes = std::move(bytes);
    state_->calls = 0;
  }

  std::function<unsigned char()> generator() const {
    return [state = state_]() -> unsigned char {
      return state->bytes[state->calls++ % state->bytes.size()];
    };
  }

  std::size_t calls() const { return state_->calls; }

 private:
  struct State {
    std::vector<std::uint8_t> bytes;
    std::size_t calls;
  };
  std::shared_ptr<State> state_;
};

// One run of scripted input in the form of the demo tables: the word is held
// for frames + 1 frames.
struct InputRun {
  std::uint64_t word = 0;
  std::uint32_t frames = 0;
};

// The sound requests one frame's sound tick found, in the context's order.
struct SoundFrame {
  std::uint64_t frame = 0;
  std::uint8_t music = 0;
  std::uint8_t effect = 0;
  std::uint8_t noise = 0;
  std::uint8_t topOut = 0;
  std::uint8_t stop = 0;
  std::uint8_t restart = 0;
  std::uint8_t pause = 0;
};

// A ramp the rotation palette was given, and the frame it was given in.
struct AppliedRamp {
  std::uint64_t frame = 0;
  render::ShadeRamp ramp;
};

class GameHarness {
 public:
  // One frame of the fixed game step, in nanoseconds of the fake clock.
  static constexpr std::int64_t kFrameNs = 16'742'706;

  GameHarness() {
    systems::makeDefaultGameContext(*ctx_);
    dispatcher_.frameHook = [this] { recordSound(); };
    dispatcher_.softReset = [this] { softReset(); };
    systems::installGameplayHandlers(dispatcher_, makeWiring());
    systems::installTypeBEndingHandlers(dispatcher_, tunePredicate(), clockSource());
    systems::installLaunchSceneHandlers(dispatcher_, afterGameCallback());
    systems::installAchievementNotice(dispatcher_);
    systems::installAchievementsScreen(dispatcher_);
    riseHook = systems::makeRiseFloorHook(garbageSource());
  }
  GameHarness(GameHarness const&) = delete;
  GameHarness& operator=(GameHarness const&) = delete;

  systems::GameContext& ctx() { return *ctx_; }
  systems::GameStateDispatcher& dispatcher() { return dispatcher_; }

  // The wiring the play states were installed with, made again (for a test
  // that installs the handlers on another dispatcher, or changes a member
  // and installs them again).
  systems::GameplayWiring makeWiring() {
    systems::GameplayWiring wiring;
    wiring.nextPieceByte = pieceSource();
    wiring.initGarbage = vm::makeInitGarbageHook(garbageSource());
    wiring.softReset = [this] { softReset(); };
    wiring.now = clockSource();
    wiring.afterGame = afterGameCallback();
    return wiring;
  }

  // The application's after-game callback: records the proposed state, then
  // (unless switched off) evaluates the achievements with the scripted date
  // and diverts to their notices.
  std::function<GameState(systems::GameContext&, GameState)> afterGameCallback() {
    return [this](systems::GameContext& c, GameState next) {
      afterGameCalls.push_back(next);
      if (!evaluateAfterGame) return next;
      systems::evaluateAchievements(c, date);
      return systems::divertToAchievementNotice(c, next);
    };
  }

  // The tune-playing predicate given to the type-B ending: the scripted
  // tune, false while it is empty.
  std::function<bool()> tunePredicate() {
    return [this] { return tunePlaying && tunePlaying(); };
  }

  std::function<unsigned long()> clockSource() {
    return [this]() -> unsigned long { return now(); };
  }

  // The settings wiring with every callback recording its call.
  systems::SettingsWiring settingsWiring() {
    systems::SettingsWiring wiring;
    wiring.settings = &settings;
    wiring.applyDisplay = [this](Settings const& s) { appliedSettings.push_back(s); };
    wiring.saveSettings = [this](Settings const& s) { savedSettings.push_back(s); };
    wiring.saveHighScores = [this](HighScoreState const&) { ++highScoreSaves; };
    wiring.saveStats = [this](StatsState const&) { ++statsSaves; };
    wiring.saveAchievements = [this](AchievementState const&) { ++achievementSaves; };
    wiring.quit = [this] { ++quits; };
    return wiring;
  }

  // Starts a game of the context's mode and choices as the menus do, and
  // runs the game-start frame.
  void startGame(std::uint64_t word = 0) {
    ctx().state = states::kGameStart;
    step(word);
  }

  // One game step, in the order of the application's step callback.
  void step(std::uint64_t word = 0) {
    clock.advance(kFrameNs);
    if (beforeTick) beforeTick();
    dispatcher_.tick(ctx(), word & systems::input::kAllBits);
    auto generator = pieceSource();
    systems::animateLineClear(ctx(), generator, riseHook);
    systems::redrawBoardStep(ctx(), generator, riseHook);
    systems::tallyTypeBScore(ctx());
    systems::updateScoreDigits(ctx());
    systems::copyPendingScoreRows(ctx());
    levelShadeRamp(settings, &customRotation, ctx(), liveRamp,
                   [this](render::ShadeRamp const& ramp) {
                     appliedRamps.push_back({frame, ramp});
                     liveRamp = ramp;
                   });
    if (afterFrameSteps) afterFrameSteps(ctx());
    ++frame;
  }

  void hold(std::uint64_t word, std::size_t frames) {
    for (std::size_t i = 0; i < frames; ++i) step(word);
  }

  void play(std::span<InputRun const> runs) {
    for (InputRun const& run : runs) hold(run.word, run.frames + std::size_t{1});
  }

  // Steps with the word until the predicate holds after a frame; returns the
  // frames run. Throws when it does not hold within the limit.
  template <typename Predicate>
  std::size_t runUntil(Predicate done, std::size_t limit = 100000, std::uint64_t word = 0) {
    for (std::size_t n = 1; n <= limit; ++n) {
      step(word);
      if (done(ctx())) return n;
    }
    throw std::runtime_error("GameHarness::runUntil: the condition did not hold within " +
                             std::to_string(limit) + " frames");
  }

  // Scripted sources and recording stand-ins, open for tests to set and read.
  ScriptedBytes pieces{{0}};
  ScriptedBytes garbage{{0x2F}};
  // Other sources in their place (a machine's routines); empty means the
  // scripted bytes.
  systems::ByteGenerator pieceGenerator;
  systems::ByteGenerator garbageGenerator;
  // Runs first in every step, where the application advances its machine.
  std::function<void()> beforeTick;
  systems::RiseHook riseHook;
  FakeClock clock{1'000'000'000};  // steady-clock nanoseconds, a frame per step
  std::uint64_t frame = 0;
  std::vector<SoundFrame> sounds;  // frames with at least one request
  std::vector<GameState> afterGameCalls;
  // What the application wires around a finished game, each switchable:
  // the after-game callback's evaluation and notices, the soft reset's
  // evaluation, the date both use (7 March 2025; empty gives date 0) and
  // whether the ending tune still plays (empty: it has ended).
  static constexpr unsigned kScriptedDate = 7u << 24 | 3u << 16 | 2025u;
  bool evaluateAfterGame = true;
  bool evaluateOnSoftReset = true;
  systems::PackedDate date = [] { return kScriptedDate; };
  std::function<bool()> tunePlaying;
  std::size_t softResets = 0;
  Settings settings{};
  std::vector<Settings> appliedSettings;
  std::vector<Settings> savedSettings;
  std::size_t highScoreSaves = 0;
  std::size_t statsSaves = 0;
  std::size_t achievementSaves = 0;
  std::size_t quits = 0;
  // The working custom rotation, the ramp the rotation palette shows (grey
  // at start-up, as the application's) and every ramp applied to it.
  RotationRamps customRotation = kGreyRotation;
  render::ShadeRamp liveRamp = render::kGreyShadeRamp;
  std::vector<AppliedRamp> appliedRamps;
  // Steps of later issues run after the palette ramp, last in the step.
  std::function<void(systems::GameContext&)> afterFrameSteps;

  // The effect requests in the order the driver got them.
  std::uint64_t now() { return static_cast<std::uint64_t>(clock.now()); }

  // The generators the hooks draw from: through this harness, so that a
  // source set later is the one used.
  systems::ByteGenerator pieceSource() {
    return [this]() -> unsigned char {
      return pieceGenerator ? pieceGenerator() : pieces.generator()();
    };
  }
  systems::ByteGenerator garbageSource() {
    return [this]() -> unsigned char {
      return garbageGenerator ? garbageGenerator() : garbage.generator()();
    };
  }

  std::vector<std::uint8_t> effects() const {
    std::vector<std::uint8_t> result;
    for (SoundFrame const& s : sounds) {
      if (s.effect != 0) result.push_back(s.effect);
    }
    return result;
  }

 private:
  // The sound tick's part that matters here: hand every request over (here:
  // record it) and clear all seven.
  void recordSound() {
    systems::GameContext& c = ctx();
    SoundFrame s{frame,           c.musicRequest, c.effectRequest,  c.noiseRequest,
                 c.topOutRequest, c.stopRequest,  c.restartRequest, c.pauseRequest};
    if (s.music | s.effect | s.noise | s.topOut | s.stop | s.restart | s.pause) {
      sounds.push_back(s);
    }
    c.musicRequest = c.effectRequest = c.noiseRequest = c.topOutRequest = 0;
    c.stopRequest = c.restartRequest = c.pauseRequest = 0;
  }

  // The application's soft-reset handler: a game that has ended still has
  // its achievements recorded, without a notice.
  void softReset() {
    ++softResets;
    systems::stampGameStats(ctx(), now());
    if (evaluateOnSoftReset) systems::evaluateAchievements(ctx(), date);
    systems::resetGameContext(ctx());
    dispatcher_.clearPreviousInput();
  }

  std::unique_ptr<systems::GameContext> ctx_ = std::make_unique<systems::GameContext>();
  systems::GameStateDispatcher dispatcher_;
};

}  // namespace vastrel::test
