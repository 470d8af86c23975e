/*
 * Tests BindingCapture, which waits per player (0 to 3) for the next key, mouse button, pad button
 * or stick/trigger movement and records it as a binding. Helpers build zeroed SDL events that set
 * only the fields the capture reads. Axis events carry no values of their own; the GamepadSnapshot
 * passed alongside supplies the axes, the player and the pad family. `start` arms a player and
 * records baselines for the pads given, `feed` delivers events, and `result`/`waiting` report the
 * outcome.
 */
#include "engine/binding_capture.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace travune {
namespace {

SDL_Event keyDown(SDL_Scancode scancode, bool repeat = false) {
  SDL_Event event{};
  event.type = SDL_EVENT_KEY_DOWN;
  event.key.scancode = scancode;
  event.key.repeat = repeat;
  event.key.down = true;
  return event;
}

SDL_Event mouseDown(Uint8 button) {
  SDL_Event event{};
  event.type = SDL_EVENT_MOUSE_BUTTON_DOWN;
  event.button.button = button;
  event.button.down = true;
  return event;
}

SDL_Event padButtonDown(SDL_GamepadButton button) {
  SDL_Event event{};
  event.type = SDL_EVENT_GAMEPAD_BUTTON_DOWN;
  event.gbutton.button = static_cast<Uint8>(button);
  event.gbutton.down = true;
  return event;
}

// Only the type is set, because axis positions come from the snapshot passed to feed.
SDL_Event axisMotion() {
  SDL_Event event{};
  event.type = SDL_EVENT_GAMEPAD_AXIS_MOTION;
  return event;
}

GamepadSnapshot pad(std::int32_t id, std::int32_t player = 0,
                    PadFamily family = PadFamily::playStation) {
  GamepadSnapshot snapshot;
  snapshot.joystickId = id;
  snapshot.player = player;
  snapshot.family = family;
  return snapshot;
}

// The binding expected when a pad captures a code. The family comes from the pad's snapshot.
CapturedBinding padCapture(PadCode code, PadFamily family) {
  CapturedBinding captured;
  captured.binding.source = BindingSource::padCode;
  captured.binding.padCode = code;
  captured.device = InputDevice::gamepad;
  captured.deviceFamily = family;
  return captured;
}

class BindingCaptureTest : public testing::Test {
 protected:
  void feed(const SDL_Event& event, std::optional<GamepadSnapshot> from = std::nullopt) {
    capture_.feed(event, 0, from, deadZones_);
  }

  BindingCapture capture_;
  DeadZoneSettings deadZones_;
};

TEST_F(BindingCaptureTest, KeyDownCapturesItsScancode) {
  capture_.start(0, {}, deadZones_);
  EXPECT_TRUE(capture_.anyWaiting());
  // A key repeat and an unknown scancode are both ignored, so the player is still waiting
  // afterwards.
  feed(keyDown(SDL_SCANCODE_A, /*repeat=*/true));
  feed(keyDown(SDL_SCANCODE_UNKNOWN));
  EXPECT_TRUE(capture_.waiting(0));
  EXPECT_EQ(capture_.result(0), std::nullopt);
  feed(keyDown(SDL_SCANCODE_Z));
  CapturedBinding expected;
  expected.binding.source = BindingSource::key;
  expected.binding.scancode = SDL_SCANCODE_Z;
  expected.device = InputDevice::keyboardMouse;
  ASSERT_EQ(capture_.result(0), expected);
  EXPECT_FALSE(capture_.anyWaiting());
  // Nothing more is captured until the next start, which forgets the result.
  feed(keyDown(SDL_SCANCODE_X));
  EXPECT_EQ(capture_.result(0)->binding.scancode, SDL_SCANCODE_Z);
  capture_.start(0, {}, deadZones_);
  EXPECT_EQ(capture_.result(0), std::nullopt);
}

TEST_F(BindingCaptureTest, MouseButtonsMapToTheirBits) {
  struct Case {
    Uint8 button;
    std::optional<std::uint8_t> bit;
  };
  // Only left, right and middle have bits (0, 1, 2). X1 and X2 capture nothing and leave the
  // player waiting.
  const Case cases[] = {{SDL_BUTTON_LEFT, 0},
                        {SDL_BUTTON_RIGHT, 1},
                        {SDL_BUTTON_MIDDLE, 2},
                        {SDL_BUTTON_X1, std::nullopt},
                        {SDL_BUTTON_X2, std::nullopt}};
  for (const Case& c : cases) {
    capture_.start(0, {}, deadZones_);
    feed(mouseDown(c.button));
    const auto result = capture_.result(0);
    if (c.bit) {
      ASSERT_TRUE(result.has_value()) << int{c.button};
      EXPECT_EQ(result->binding.source, BindingSource::mouseButton);
      EXPECT_EQ(result->binding.mouseButton, *c.bit);
      EXPECT_EQ(result->device, InputDevice::keyboardMouse);
    } else {
      EXPECT_FALSE(result.has_value()) << int{c.button};
      EXPECT_TRUE(capture_.waiting(0));
    }
  }
}

TEST_F(BindingCaptureTest, KeyboardAndMouseFeedOnlyTheirPlayer) {
  capture_.start(1, {}, deadZones_);
  // Keyboard and mouse capture only for player 0, so player 1 still waits after these events.
  feed(keyDown(SDL_SCANCODE_Z));
  feed(mouseDown(SDL_BUTTON_LEFT));
  EXPECT_TRUE(capture_.waiting(1));
  // A pad of player 1 does capture for player 1.
  feed(padButtonDown(SDL_GAMEPAD_BUTTON_START), pad(7, 1, PadFamily::xbox));
  EXPECT_EQ(capture_.result(1), padCapture(PadCode::start, PadFamily::xbox));
}

TEST_F(BindingCaptureTest, PadButtonsWithoutACodeAreIgnored) {
  capture_.start(0, {}, deadZones_);
  // A paddle has no PadCode, so it is skipped and the next button with a code is captured.
  feed(padButtonDown(SDL_GAMEPAD_BUTTON_LEFT_PADDLE1), pad(3));
  EXPECT_TRUE(capture_.waiting(0));
  feed(padButtonDown(SDL_GAMEPAD_BUTTON_EAST), pad(3, 0, PadFamily::nintendo));
  EXPECT_EQ(capture_.result(0), padCapture(PadCode::faceRight, PadFamily::nintendo));
}

TEST_F(BindingCaptureTest, RestingStickDoesNotCaptureOnlyNewCrossings) {
  GamepadSnapshot resting = pad(4);
  resting.leftX = 0.8f;  // left stick right already past 0.5 after the dead zone
  const std::vector<GamepadSnapshot> pads{resting};
  // Baselines come from the pads passed to start: here one pad, already pushed past the threshold.
  capture_.start(0, pads, deadZones_);
  ASSERT_EQ(capture_.baselines().size(), 1u);

  GamepadSnapshot moved = resting;
  // Pushing further right is not a new crossing, and -0.2 up stays below the threshold.
  moved.leftX = 0.9f;
  moved.leftY = -0.2f;
  feed(axisMotion(), moved);
  EXPECT_TRUE(capture_.waiting(0));

  moved.leftX = 0.2f;
  moved.leftY = -0.9f;  // up crosses; right falls back
  // Only up crosses from below to above. Right dropping back does not count, and capturing clears
  // the baselines.
  feed(axisMotion(), moved);
  EXPECT_EQ(capture_.result(0), padCapture(PadCode::leftStickUp, PadFamily::playStation));
  EXPECT_TRUE(capture_.baselines().empty());
}

TEST_F(BindingCaptureTest, UnknownPadFirstRecordsItsBaseline) {
  capture_.start(0, {}, deadZones_);
  GamepadSnapshot late = pad(9);
  late.rightTrigger = 1.0f;  // already held when first seen
  // A pad first seen during capture has its current state taken as a baseline, so the trigger it
  // is already holding never counts.
  feed(axisMotion(), late);
  EXPECT_TRUE(capture_.waiting(0));
  feed(axisMotion(), late);
  EXPECT_TRUE(capture_.waiting(0));
  late.leftTrigger = 0.5f;
  feed(axisMotion(), late);
  // A change on an axis the baseline held at rest is a new crossing and is captured.
  EXPECT_EQ(capture_.result(0), padCapture(PadCode::leftTrigger, PadFamily::playStation));
}

TEST_F(BindingCaptureTest, LargestNewCrossingWinsEarlierCodeOnTies) {
  capture_.start(0, std::vector<GamepadSnapshot>{pad(1)}, deadZones_);
  GamepadSnapshot both = pad(1);
  both.rightX = -1.0f;       // right stick left: 1.0
  both.rightTrigger = 0.7f;  // (0.7 - 0.06) / 0.94 = 0.68
  feed(axisMotion(), both);
  // The stick's full 1.0 deflection beats the trigger's dead-zone-scaled 0.68.
  EXPECT_EQ(capture_.result(0)->binding.padCode, PadCode::rightStickLeft);

  capture_.start(0, std::vector<GamepadSnapshot>{pad(1)}, deadZones_);
  GamepadSnapshot tie = pad(1);
  tie.leftTrigger = 1.0f;
  tie.rightTrigger = 1.0f;
  feed(axisMotion(), tie);
  // With equal magnitudes, the code that comes earlier wins.
  EXPECT_EQ(capture_.result(0)->binding.padCode, PadCode::leftTrigger);
}

TEST_F(BindingCaptureTest, WaitingPlayersAreIndependent) {
  capture_.start(0, {}, deadZones_);
  // The pad belongs to player 2, so its button captures for player 2 and player 0 keeps waiting.
  capture_.start(2, std::vector<GamepadSnapshot>{pad(5, 2)}, deadZones_);
  feed(padButtonDown(SDL_GAMEPAD_BUTTON_SOUTH), pad(5, 2));
  EXPECT_TRUE(capture_.waiting(0));
  EXPECT_FALSE(capture_.waiting(2));
  EXPECT_EQ(capture_.result(2)->binding.padCode, PadCode::faceBottom);
  // Players outside 0-3 are clamped.
  capture_.start(9, {}, deadZones_);
  EXPECT_TRUE(capture_.waiting(3));
  // -4 clamps to player 0, which is still waiting and so has no result.
  EXPECT_EQ(capture_.result(-4), std::nullopt);
}

TEST_F(BindingCaptureTest, PadEventsWithoutAPadAreIgnored) {
  capture_.start(0, {}, deadZones_);
  // With no snapshot there is no pad to attribute the event to, so pad events capture nothing.
  feed(padButtonDown(SDL_GAMEPAD_BUTTON_SOUTH));
  feed(axisMotion());
  EXPECT_TRUE(capture_.waiting(0));
}

}  // namespace
}  // namespace travune
