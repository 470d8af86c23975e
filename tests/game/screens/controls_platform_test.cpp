// The controls screen on the real platform: a window, SDL's keyboard events
// and a virtual pad, wired as the application wires it. A key and a pad
// button bound on the screen drive their actions from the next input on.

#include <SDL3/SDL_events.h>
#include <SDL3/SDL_gamepad.h>
#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <memory>
#include <string>

#include "engine/host_loop.hpp"
#include "engine/save_store.hpp"
#include "engine/sdl_platform.hpp"
#include "game/controls_model.hpp"
#include "game/controls_table.hpp"
#include "game/controls_wiring.hpp"
#include "game/dispatcher.hpp"
#include "game/screens/controls_screen.hpp"
#include "platform_fixture.hpp"
#include "support/temp_directory.hpp"
#include "support/virtual_pad.hpp"

namespace vastrel::systems {
namespace {

namespace in = input;
using test::VirtualPad;
using test::VirtualPadKind;

constexpr std::uint64_t kActionA = in::kA | in::kConfirm;

class ControlsOnThePlatform : public test::PlatformSuite<ControlsOnThePlatform> {
 public:
  static constexpr int kWindowScale = 2;
  static constexpr char const* kNoPlatform = "no platform for the controls screen: ";

 protected:
  void setUpOnPlatform() override {
    makeDefaultGameContext(*ctx_);
    // The application's key map and controls wiring.
    platform().bindings() = makeControlBindings(controls_);
    ControlsWiring wiring;
    wiring.controls = &controls_;
    wiring.beginCapture = [] { platform().beginBindingCapture(0); };
    wiring.captureResult = [] { return platform().bindingCaptureResult(0); };
    wiring.applyControls = [](Controls const& c) {
      platform().bindings() = makeControlBindings(c);
    };
    wiring.saveControls = [this](Controls const& c) { saveControls(c, store_); };
    installControlsScreen(dispatcher_, SettingsWiring{}, std::move(wiring));
  }

  void tearDownOnPlatform() override {
    pad_.reset();
    platform().pumpEvents();
    platform().bindings().clear();
  }

  // One turn of the platform with the given keys down (the real keyboard
  // is not touched): the game's input word of the step.
  std::uint64_t input(std::initializer_list<SDL_Scancode> keysDown = {}) {
    platform().pumpEvents();
    std::array<bool, SDL_SCANCODE_COUNT> keys{};
    for (SDL_Scancode key : keysDown) keys[key] = true;
    platform().mapInput(keys);
    std::array<std::uint64_t, travune::kPlayerCount> held{};
    for (int p = 0; p < travune::kPlayerCount; ++p) held[p] = platform().input().players[p].held;
    travune::advanceStepInput(state_, platform().input(), held);
    return gameInputBits(state_);
  }

  // One game step with that input.
  void step(std::initializer_list<SDL_Scancode> keysDown = {}) {
    dispatcher_.tick(*ctx_, input(keysDown));
  }
  void press(SDL_Scancode key) {
    step({key});
    step();
  }

  static void pushKeyDown(SDL_Scancode key) {
    SDL_Event event{};
    event.type = SDL_EVENT_KEY_DOWN;
    event.key.scancode = key;
    event.key.down = true;
    ASSERT_TRUE(SDL_PushEvent(&event)) << SDL_GetError();
  }

  test::TempDirectory directory_;
  travune::SaveStore store_ = travune::SaveStore::atPath(directory_.path());
  Controls controls_ = defaultControls;
  GameStateDispatcher dispatcher_;
  std::unique_ptr<GameContext> ctx_ = std::make_unique<GameContext>();
  travune::InputState state_;
  std::unique_ptr<VirtualPad> pad_;
};

TEST_F(ControlsOnThePlatform, AKeyAndAPadButtonBoundOnTheScreenDriveTheirActions) {
  pad_ = std::make_unique<VirtualPad>(VirtualPadKind::xbox);
  step();
  ASSERT_EQ(platform().connectedPads().size(), 1u);
  openControlsScreen(*ctx_);
  step();

  // "a": down four rows with the arrow key, confirm with X, then press K.
  for (int i = 0; i < 4; ++i) press(SDL_SCANCODE_DOWN);
  ASSERT_EQ(ctx_->controlsRow, 4);
  step({SDL_SCANCODE_X});
  ASSERT_EQ(ctx_->controlsCapturing, 1);
  step();
  ASSERT_EQ(ctx_->controlsCapturing, 1) << "nothing pressed yet";
  pushKeyDown(SDL_SCANCODE_K);
  step({SDL_SCANCODE_K});
  ASSERT_EQ(ctx_->controlsCapturing, 0);
  EXPECT_EQ(controls_.bindings[4].scancode, SDL_SCANCODE_K);
  step({SDL_SCANCODE_K});
  EXPECT_EQ(ctx_->controlsAwaitRelease, 1) << "K is still down";
  step();
  EXPECT_EQ(ctx_->controlsAwaitRelease, 0);

  // "start": two rows further down, the pad column, confirm with K (now
  // the key of "a"), then the pad's west face button.
  press(SDL_SCANCODE_DOWN);
  press(SDL_SCANCODE_DOWN);
  press(SDL_SCANCODE_RIGHT);
  ASSERT_EQ(ctx_->controlsRow, 6);
  ASSERT_EQ(ctx_->controlsColumn, 1);
  press(SDL_SCANCODE_K);
  ASSERT_EQ(ctx_->controlsCapturing, 1);
  pad_->setButton(SDL_GAMEPAD_BUTTON_WEST, true);
  step();
  ASSERT_EQ(ctx_->controlsCapturing, 0);
  EXPECT_EQ(controls_.bindings[6].padCode, 2) << "the west face button by position";
  pad_->setButton(SDL_GAMEPAD_BUTTON_WEST, false);
  step();
  EXPECT_EQ(ctx_->controlsAwaitRelease, 0);

  // The next input: K gives a's bits, X nothing, the west button Start's.
  EXPECT_EQ(input({SDL_SCANCODE_K}), kActionA);
  EXPECT_EQ(input({SDL_SCANCODE_X}), 0u);
  EXPECT_EQ(input(), 0u);
  pad_->setButton(SDL_GAMEPAD_BUTTON_WEST, true);
  EXPECT_EQ(input(), in::kStart);
  pad_->setButton(SDL_GAMEPAD_BUTTON_WEST, false);
  pad_->setButton(SDL_GAMEPAD_BUTTON_SOUTH, true);
  EXPECT_EQ(input(), kActionA) << "a kept its button, now named by position";
  pad_->setButton(SDL_GAMEPAD_BUTTON_SOUTH, false);
  EXPECT_EQ(input(), 0u);

  Controls reloaded;
  ASSERT_TRUE(loadControls(store_, reloaded));
  EXPECT_EQ(reloaded, controls_);
}

TEST_F(ControlsOnThePlatform, EscapeCancelsTheCaptureOnThePlatformToo) {
  openControlsScreen(*ctx_);
  step();
  press(SDL_SCANCODE_RETURN);  // Start starts the capture too
  ASSERT_EQ(ctx_->controlsCapturing, 1);
  pushKeyDown(SDL_SCANCODE_ESCAPE);
  step({SDL_SCANCODE_ESCAPE});
  EXPECT_EQ(ctx_->controlsCapturing, 0);
  EXPECT_EQ(controls_, defaultControls);
  step();
  press(SDL_SCANCODE_DOWN);
  EXPECT_EQ(ctx_->controlsRow, 1) << "the screen takes input again";
}

}  // namespace
}  // namespace vastrel::systems
