#include "app/step_handler.hpp"

#include <SDL3/SDL_scancode.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "app/setting_sync.hpp"
#include "game/controls_table.hpp"
#include "game/game_context.hpp"
#include "support/fake_platform.hpp"

namespace vastrel {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// A state whose handler is the recorder below; a chosen rotation colours it.
constexpr GameState kRecordedState = states::kGameOver;

// One step handler over a fake platform, a dispatcher whose only handler
// records the input word it is given, and recording stand-ins for the
// keyboard, the machine clock, the settings writer and the rotation palette.
class StepHandlerTest : public testing::Test {
 protected:
  StepHandlerTest() {
    systems::makeDefaultGameContext(*ctx);
    ctx->state = kRecordedState;
    dispatcher.on(kRecordedState, [this](systems::GameContext& c) {
      words.push_back(c.held);
      if (onTick) onTick(c);
    });
  }

  StepWiring wiring() {
    StepWiring w;
    w.settings = &settings;
    w.controls = &controls;
    w.rotations = &rotations;
    w.context = ctx.get();
    w.dispatcher = &dispatcher;
    w.fullscreenEvents = &events;
    w.display = &display;
    w.saveSettings = [this](Settings const& s) { saved.push_back(s); };
    w.readChordKeys = [this] { return keys; };
    w.advanceMachineClock = [this](std::uint64_t cycles) { cyclesAdvanced.push_back(cycles); };
    w.timing = timing;
    w.randomByte = [] { return static_cast<unsigned char>(0); };
    w.shownRotationRamp = &shownRamp;
    w.applyRotationRamp = [this](render::ShadeRamp const& ramp) {
      appliedRamps.push_back(ramp);
      shownRamp = ramp;
    };
    return w;
  }

  // One step with `held` as the first player's input word and `down` as the
  // keyboard's state.
  void step(StepHandler& handler, std::uint64_t held, ChordKeys down) {
    keys = down;
    travune::InputState input;
    input.players[0].held = held;
    handler(input);
  }

  Settings settings;
  Controls controls = defaultControls;
  CustomRotations rotations;
  std::unique_ptr<systems::GameContext> ctx = std::make_unique<systems::GameContext>();
  systems::GameStateDispatcher dispatcher;
  FullscreenEventPair events;
  test::FakePlatform platform;
  PlatformSettingSync display{platform};
  travune::EngineTiming timing;
  render::ShadeRamp shownRamp = render::kGreyShadeRamp;

  ChordKeys keys;
  std::function<void(systems::GameContext&)> onTick;
  std::vector<std::uint64_t> words;
  std::vector<Settings> saved;
  std::vector<std::uint64_t> cyclesAdvanced;
  std::vector<render::ShadeRamp> appliedRamps;
};

constexpr ChordKeys kNothing{false, false};
constexpr ChordKeys kAltOnly{true, false};
constexpr ChordKeys kReturnOnly{false, true};
constexpr ChordKeys kAltReturn{true, true};
// Return is bound to Start; the player's Return shows in the input word as it.
constexpr std::uint64_t kReturnWord = systems::input::kStart;

TEST_F(StepHandlerTest, HoldingTheChordTogglesFullscreenOnceAndKeepsReturnFromTheGame) {
  StepHandler handler(wiring());
  for (int i = 0; i < 5; ++i) step(handler, kReturnWord, kAltReturn);

  EXPECT_EQ(settings.fullscreen, 1);
  EXPECT_THAT(platform.fullscreenPushes, ElementsAre(true));
  EXPECT_THAT(platform.windowSizePushes, IsEmpty()) << "going fullscreen asks for no size";
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].fullscreen, 1);
  ASSERT_THAT(words, ElementsAre(0, 0, 0, 0, 0)) << "Start never reaches the game";
  EXPECT_TRUE(handler.chordLatched());

  // Alt goes up first: the chord is over, but Return stays held and stays
  // out of the game until it is released.
  step(handler, kReturnWord, kReturnOnly);
  EXPECT_FALSE(handler.chordLatched());
  EXPECT_TRUE(handler.returnSuppressed());
  EXPECT_EQ(words.back(), 0u);
  step(handler, 0, kNothing);
  EXPECT_FALSE(handler.returnSuppressed());
  step(handler, kReturnWord, kReturnOnly);
  EXPECT_EQ(words.back(), kReturnWord) << "a fresh press of Return is Start again";

  // Releasing Return while Alt stays down also ends the suppression.
  step(handler, kReturnWord, kAltReturn);
  EXPECT_EQ(settings.fullscreen, 0) << "a second chord toggles back";
  step(handler, 0, kAltOnly);
  EXPECT_FALSE(handler.returnSuppressed());
  EXPECT_EQ(saved.size(), 2u);
}

TEST_F(StepHandlerTest, OnlyReturnsBitsAreKeptFromTheGameAndThoseOfWhateverReturnIsBoundTo) {
  // Return bound to A: the chord then hides A (and confirm), not Start.
  controls.bindings[static_cast<std::size_t>(ControlAction::a)].scancode = SDL_SCANCODE_RETURN;
  controls.bindings[static_cast<std::size_t>(ControlAction::start)].scancode = SDL_SCANCODE_X;
  StepHandler handler(wiring());
  const std::uint64_t held = systems::input::kA | systems::input::kConfirm | systems::input::kLeft |
                             systems::input::kMenuLeft;
  step(handler, held, kAltReturn);
  EXPECT_EQ(words.back(), systems::input::kLeft | systems::input::kMenuLeft);
}

TEST_F(StepHandlerTest, TogglingToAWindowAsksForTheWindowOfTheScale) {
  settings.fullscreen = 1;
  settings.windowScale = 3;
  StepHandler handler(wiring());
  step(handler, kReturnWord, kAltReturn);
  EXPECT_EQ(settings.fullscreen, 0);
  EXPECT_THAT(platform.fullscreenPushes, ElementsAre(false));
  EXPECT_THAT(platform.windowSizePushes, ElementsAre(travune::IntSize{480, 432}));
}

TEST_F(StepHandlerTest, AFullscreenChangeFromOutsideIsFollowedAndSavedOnlyWhenItChangesTheSetting) {
  StepHandler handler(wiring());
  events = {1, 1};  // the window manager made the window fullscreen
  step(handler, 0, kNothing);
  EXPECT_EQ(settings.fullscreen, 1);
  EXPECT_EQ(events.changed, 0) << "the step takes the change";
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].fullscreen, 1);
  EXPECT_THAT(platform.fullscreenPushes, ElementsAre(true));

  events = {1, 1};  // the same again: the setting already says so
  step(handler, 0, kNothing);
  EXPECT_EQ(saved.size(), 1u);
  EXPECT_THAT(platform.fullscreenPushes, ElementsAre(true)) << "nothing new for the window";

  step(handler, 0, kNothing);  // no change pending
  EXPECT_EQ(saved.size(), 1u);

  events = {0, 1};
  step(handler, 0, kNothing);
  EXPECT_EQ(settings.fullscreen, 0);
  EXPECT_EQ(saved.size(), 2u);
  EXPECT_THAT(platform.fullscreenPushes, ElementsAre(true, false));
}

TEST_F(StepHandlerTest, TheMachineClockAdvancesAFrameEachStepUnlessTheTimingSaysNot) {
  {
    StepHandler handler(wiring());
    step(handler, 0, kNothing);
    step(handler, 0, kNothing);
    EXPECT_THAT(cyclesAdvanced, ElementsAre(70224, 70224));
  }
  cyclesAdvanced.clear();
  timing.advanceMachineClock = false;
  StepHandler handler(wiring());
  step(handler, 0, kNothing);
  EXPECT_THAT(cyclesAdvanced, ElementsAre(0));
}

TEST_F(StepHandlerTest, ThePaletteRotationFollowsTheLevelThatTheStepsHandlerSet) {
  settings.rotation = 4;  // the custom rotation
  rotations.working[7] = render::opaqueShadeRamp(0x102030, 0x405060, 0x708090, 0xA0B0C0, 0);
  onTick = [](systems::GameContext& c) { c.level = 7; };
  StepHandler handler(wiring());
  step(handler, 0, kNothing);
  EXPECT_THAT(appliedRamps, ElementsAre(rotations.working[7]));
  step(handler, 0, kNothing);
  EXPECT_EQ(appliedRamps.size(), 1u) << "a ramp already shown is not applied again";
}

TEST_F(StepHandlerTest, TheStepCounterCountsEveryStepAndWraps) {
  StepHandler handler(wiring());
  EXPECT_EQ(handler.stepCounter(), 0);
  step(handler, 0, kNothing);
  EXPECT_EQ(handler.stepCounter(), 1);
  for (int i = 1; i < 65535; ++i) step(handler, 0, kNothing);
  EXPECT_EQ(handler.stepCounter(), 65535);
  step(handler, 0, kNothing);
  EXPECT_EQ(handler.stepCounter(), 0);
}

}  // namespace
}  // namespace vastrel
