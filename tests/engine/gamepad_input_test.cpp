/*
 * Drives SdlPlatform's input mapping with virtual gamepads. One platform is built for the whole
 * suite; each test sets bindings, attaches VirtualPads, and pumps, which delivers pending events
 * and maps a synthetic key array. It then reads the mapped PlayerInput, the connected pad list,
 * rumble output or binding capture results. The tests cover keys, mouse buttons, pad codes by
 * position and by label, family-specific bindings, trigger and stick dead zones, per-component
 * merging across pads, last-device tracking, pad removal, rumble change detection and capture.
 * Without a display or a platform, every test is skipped or failed through
 * SKIP_OR_FAIL_WITHOUT_HARDWARE.
 */
#include <SDL3/SDL_events.h>
#include <SDL3/SDL_timer.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/input_mapping.hpp"
#include "engine/sdl_platform.hpp"
#include "support/required_hardware.hpp"
#include "support/virtual_pad.hpp"

namespace travune {
namespace {

using vastrel::test::displayAvailable;
using vastrel::test::kNoDisplayMessage;
using vastrel::test::VirtualPad;
using vastrel::test::VirtualPadKind;

// One platform serves the whole suite: opening a window on the GPU device takes most of a
// second on the software driver. Each test leaves no pads and no bindings behind.
class GamepadInputTest : public testing::Test {
 protected:
  // Records why no platform exists instead of failing here, so that SetUp can report that reason
  // in each test; a std::runtime_error from the SdlPlatform constructor is caught for the same
  // purpose.
  static void SetUpTestSuite() {
    if (!displayAvailable()) {
      missing_ = kNoDisplayMessage;
      return;
    }
    EngineConfig config;
    config.identity = {"Vastrel", "VastrelTests"};
    config.windowScale = 2;
    try {
      platform_ = std::make_unique<SdlPlatform>(config);
    } catch (const std::runtime_error& error) {
      missing_ = std::string("no platform to attach pads to: ") + error.what();
    }
  }
  static void TearDownTestSuite() { platform_.reset(); }

  // Clears bindings and restores default dead zones, so that settings from an earlier test cannot
  // leak in, then pumps to drain events left over from before.
  void SetUp() override {
    if (!platform_) {
      SKIP_OR_FAIL_WITHOUT_HARDWARE(missing_);
    }
    platform().bindings().clear();
    platform().deadZones() = DeadZoneSettings{};
    pump();
  }

  // Destroying the virtual pads and then pumping lets the platform see their removal, so the
  // assertion proves the next test starts with no connected pads.
  void TearDown() override {
    if (!platform_) {
      return;
    }
    pads_.clear();
    pump();
    platform().bindings().clear();
    ASSERT_TRUE(platform().connectedPads().empty());
  }

  static SdlPlatform& platform() { return *platform_; }

  // Pumps right after creating the pad so the platform has processed its arrival before the test
  // drives it; the returned reference stays valid while the vector grows because each pad lives in
  // its own unique_ptr.
  VirtualPad& attach(VirtualPadKind kind, bool triggerRumble = true) {
    pads_.push_back(std::make_unique<VirtualPad>(kind, triggerRumble));
    pump();
    return *pads_.back();
  }

  // Pumps the events and maps with the given keys down (the real keyboard stays untouched).
  void pump(std::vector<SDL_Scancode> keysDown = {}) {
    platform().pumpEvents();
    // Only the listed scancodes are true, so mapInput sees exactly these keys regardless of the
    // real keyboard.
    std::array<bool, SDL_SCANCODE_COUNT> keys{};
    for (SDL_Scancode key : keysDown) {
      keys[key] = true;
    }
    platform().mapInput(keys);
  }

  const PlayerInput& player(int p = 0) const { return platform().input().players[p]; }

  static std::unique_ptr<SdlPlatform> platform_;
  static std::string missing_;  // why there is no platform
  std::vector<std::unique_ptr<VirtualPad>> pads_;
};

std::unique_ptr<SdlPlatform> GamepadInputTest::platform_;
std::string GamepadInputTest::missing_;

// Each attached pad is listed once, in attach order, with its family and assigned to player 0.
TEST_F(GamepadInputTest, VirtualPadsArriveWithTheirFamilies) {
  const VirtualPad& xbox = attach(VirtualPadKind::xbox);
  const VirtualPad& playStation = attach(VirtualPadKind::playStation);
  const VirtualPad& nintendo = attach(VirtualPadKind::nintendo);
  const std::vector<ConnectedPad> expected{
      {static_cast<std::int32_t>(xbox.id()), PadFamily::xbox, 0},
      {static_cast<std::int32_t>(playStation.id()), PadFamily::playStation, 0},
      {static_cast<std::int32_t>(nintendo.id()), PadFamily::nintendo, 0},
  };
  EXPECT_EQ(platform().connectedPads(), expected);
}

// A key pushes one unit along the binding's direction, which defaults to right, that is (1, 0).
Binding keyBinding(std::uint8_t action, SDL_Scancode key,
                   std::uint8_t direction = BindingDirection::right) {
  return {.action = action, .source = BindingSource::key, .scancode = key, .direction = direction};
}

Binding padBinding(std::uint8_t action, PadCode code) {
  return {.action = action, .source = BindingSource::padCode, .padCode = code};
}

void pushEvent(SDL_Event event) {
  ASSERT_TRUE(SDL_PushEvent(&event)) << SDL_GetError();
}

SDL_Event mouseButtonEvent(Uint8 button, bool down) {
  SDL_Event event{};
  event.type = down ? SDL_EVENT_MOUSE_BUTTON_DOWN : SDL_EVENT_MOUSE_BUTTON_UP;
  event.button.button = button;
  event.button.down = down;
  return event;
}

SDL_Event keyEvent(SDL_Scancode scancode) {
  SDL_Event event{};
  event.type = SDL_EVENT_KEY_DOWN;
  event.key.scancode = scancode;
  event.key.down = true;
  return event;
}

// Holding is tracked apart from the pushed value. Two keys pushing right are clamped to 1; up
// gives y = -1; direction 7 holds its action without pushing anything; a binding whose scancode
// lies outside the key array is never held; and up with down holds action 7 while its value
// cancels to zero.
TEST_F(GamepadInputTest, KeysDriveTheKeyboardPlayersActions) {
  platform().bindings() = {
      keyBinding(3, SDL_SCANCODE_A),
      keyBinding(3, SDL_SCANCODE_D),
      keyBinding(7, SDL_SCANCODE_W, BindingDirection::up),
      keyBinding(7, SDL_SCANCODE_S, BindingDirection::down),
      keyBinding(8, SDL_SCANCODE_Q, BindingDirection::left),
      keyBinding(9, SDL_SCANCODE_E, 7),  // pushes nothing
      keyBinding(10, static_cast<SDL_Scancode>(100000)),
  };
  pump({SDL_SCANCODE_A});
  EXPECT_EQ(player().held, 1u << 3);
  EXPECT_EQ(player().values[3], (AxisPair{1.0f, 0.0f}));
  for (int p = 1; p < kPlayerCount; ++p) {
    EXPECT_EQ(player(p).held, 0u);
    EXPECT_EQ(player(p).values[3], AxisPair{});
  }
  pump({SDL_SCANCODE_A, SDL_SCANCODE_D, SDL_SCANCODE_W, SDL_SCANCODE_Q, SDL_SCANCODE_E});
  EXPECT_EQ(player().held, (1u << 3) | (1u << 7) | (1u << 8) | (1u << 9));
  EXPECT_EQ(player().values[3], (AxisPair{1.0f, 0.0f}));  // two keys, clamped
  EXPECT_EQ(player().values[7], (AxisPair{0.0f, -1.0f}));
  EXPECT_EQ(player().values[8], (AxisPair{-1.0f, 0.0f}));
  EXPECT_EQ(player().values[9], AxisPair{});
  pump({SDL_SCANCODE_W, SDL_SCANCODE_S});
  EXPECT_EQ(player().held, 1u << 7);
  EXPECT_EQ(player().values[7], AxisPair{});  // up and down cancel
  pump();
  EXPECT_EQ(player().held, 0u);
}

// The binding's mouseButton 1 matches the right button, which sets bit 1 of devices.mouseButtons;
// X1 leaves the mask unchanged here. A button stays held across polls until its up event arrives.
TEST_F(GamepadInputTest, MouseButtonsAreHeldFromTheirEvents) {
  platform().bindings() = {{.action = 1, .source = BindingSource::mouseButton, .mouseButton = 1}};
  pushEvent(mouseButtonEvent(SDL_BUTTON_RIGHT, true));
  pushEvent(mouseButtonEvent(SDL_BUTTON_X1, true));
  pump();
  EXPECT_EQ(player().devices.mouseButtons, 0b010);
  EXPECT_EQ(player().held, 1u << 1);
  EXPECT_EQ(player().lastDevice, InputDevice::keyboardMouse);
  pump();
  EXPECT_EQ(player().held, 1u << 1);  // still down: buttons persist across polls
  pushEvent(mouseButtonEvent(SDL_BUTTON_RIGHT, false));
  pump();
  EXPECT_EQ(player().devices.mouseButtons, 0);
  EXPECT_EQ(player().held, 0u);
}

// faceBottom follows the south position on every pad, while labelA follows the printed label. On a
// Nintendo pad that label is the east button; on an Xbox pad it is south, so one Xbox press holds
// both actions. lastPadFamily follows the pad that was pressed most recently.
TEST_F(GamepadInputTest, LabelledButtonsFollowThePadFamily) {
  platform().bindings() = {padBinding(0, PadCode::labelA), padBinding(1, PadCode::faceBottom)};
  VirtualPad& nintendo = attach(VirtualPadKind::nintendo);
  nintendo.setButton(SDL_GAMEPAD_BUTTON_SOUTH, true);
  pump();
  EXPECT_EQ(player().held, 1u << 1);
  nintendo.setButton(SDL_GAMEPAD_BUTTON_SOUTH, false);
  nintendo.setButton(SDL_GAMEPAD_BUTTON_EAST, true);
  pump();
  EXPECT_EQ(player().held, 1u << 0);
  EXPECT_EQ(player().lastDevice, InputDevice::gamepad);
  EXPECT_EQ(player().lastPadFamily, PadFamily::nintendo);

  VirtualPad& xbox = attach(VirtualPadKind::xbox);
  nintendo.setButton(SDL_GAMEPAD_BUTTON_EAST, false);
  xbox.setButton(SDL_GAMEPAD_BUTTON_SOUTH, true);
  pump();
  EXPECT_EQ(player().held, (1u << 0) | (1u << 1));
  EXPECT_EQ(player().lastPadFamily, PadFamily::xbox);
}

// A binding marked familySpecific replaces the generic bindings of its action for pads of that
// family only. On the PlayStation pad, south does nothing and north holds action 2; on the Xbox
// pad, north does nothing and the generic south binding holds it.
TEST_F(GamepadInputTest, FamilySpecificBindingsOverrideGenericOnesForTheirFamily) {
  Binding playStationOnly = padBinding(2, PadCode::faceTop);
  playStationOnly.padFamily = PadFamily::playStation;
  playStationOnly.familySpecific = true;
  platform().bindings() = {padBinding(2, PadCode::faceBottom), playStationOnly};
  VirtualPad& playStation = attach(VirtualPadKind::playStation);
  VirtualPad& xbox = attach(VirtualPadKind::xbox);

  playStation.setButton(SDL_GAMEPAD_BUTTON_SOUTH, true);
  pump();
  EXPECT_EQ(player().held, 0u);
  playStation.setButton(SDL_GAMEPAD_BUTTON_NORTH, true);
  pump();
  EXPECT_EQ(player().held, 1u << 2);
  playStation.setButton(SDL_GAMEPAD_BUTTON_SOUTH, false);
  playStation.setButton(SDL_GAMEPAD_BUTTON_NORTH, false);
  xbox.setButton(SDL_GAMEPAD_BUTTON_NORTH, true);
  pump();
  EXPECT_EQ(player().held, 0u);
  xbox.setButton(SDL_GAMEPAD_BUTTON_SOUTH, true);
  pump();
  EXPECT_EQ(player().held, 1u << 2);
}

// A trigger value is rescaled past a 0.06 dead zone: (0.2 - 0.06) / 0.94 ≈ 0.149. Values from
// several pads add up, reaching about 0.51 for two pads at 0.3, but the hold is decided per pad,
// so the action stays released until one trigger reaches full pull; the sum is then clamped to 1.
TEST_F(GamepadInputTest, TriggersPushTheirValueAndHoldPastTheThreshold) {
  platform().bindings() = {padBinding(4, PadCode::rightTrigger)};
  VirtualPad& pad = attach(VirtualPadKind::xbox);
  pad.setTrigger(SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, 0.2f);
  pump();
  EXPECT_NEAR(player().values[4].x, (0.2f - 0.06f) / 0.94f, 1e-3);
  EXPECT_EQ(player().held, 0u);
  EXPECT_NEAR(player().devices.rawTriggers.right, 0.2f, 1e-3);
  EXPECT_NEAR(player().devices.rightTrigger, 0.149f, 1e-3);

  // Two pads each below the threshold: the value adds up, the action is not held.
  VirtualPad& second = attach(VirtualPadKind::playStation);
  pad.setTrigger(SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, 0.3f);
  second.setTrigger(SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, 0.3f);
  pump();
  EXPECT_NEAR(player().values[4].x, 2.0f * (0.3f - 0.06f) / 0.94f, 2e-3);
  EXPECT_EQ(player().held, 0u);

  pad.setTrigger(SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, 1.0f);
  pump();
  EXPECT_EQ(player().held, 1u << 4);
  EXPECT_FLOAT_EQ(player().values[4].x, 1.0f);  // clamped
}

// Binding 5 takes the whole left stick, scaled radially: 0.3 × 0.322 / 0.424 ≈ 0.2277 per axis,
// and stick up is negative y. Binding 6 pushes along its binding direction, not the stick's, so a
// full left-stick-up press (default direction right) and a right stick pushed left cancel in x
// while the action is held.
TEST_F(GamepadInputTest, SticksAndStickDirections) {
  platform().bindings() = {
      {.action = 5, .source = BindingSource::stick, .stick = 0},
      padBinding(6, PadCode::leftStickUp),
      {.action = 6,
       .source = BindingSource::padCode,
       .padCode = PadCode::rightStickLeft,
       .direction = BindingDirection::left},
  };
  VirtualPad& pad = attach(VirtualPadKind::playStation);
  pad.setStick(SDL_GAMEPAD_AXIS_LEFTX, 0.3f);
  pad.setStick(SDL_GAMEPAD_AXIS_LEFTY, 0.3f);
  pump();
  // Length 0.424 becomes 0.322 after the dead zone: below 0.5, so only the value moves.
  EXPECT_EQ(player().held, 0u);
  EXPECT_NEAR(player().values[5].x, 0.2277f, 1e-3);
  EXPECT_NEAR(player().values[5].y, 0.2277f, 1e-3);
  EXPECT_NEAR(player().devices.rawLeftStick.x, 0.3f, 1e-3);
  EXPECT_NEAR(player().devices.leftStick.x, 0.2277f, 1e-3);

  pad.setStick(SDL_GAMEPAD_AXIS_LEFTX, 0.0f);
  pad.setStick(SDL_GAMEPAD_AXIS_LEFTY, -1.0f);
  pad.setStick(SDL_GAMEPAD_AXIS_RIGHTX, -0.9f);
  pump();
  EXPECT_EQ(player().held, (1u << 5) | (1u << 6));
  EXPECT_NEAR(player().values[5].y, -1.0f, 1e-3);
  // Up pushes right by one unit (direction 0), right stick left pushes left: they cancel.
  EXPECT_NEAR(player().values[6].x, 0.0f, 1e-6);
}

// Each component keeps the pad value with the largest magnitude: x -0.7 beats 0.5, while y 0.4 and
// trigger 0.9 come from the first pad. The d-pad merges left from one pad and down (+y) from the
// other into (-1, 1).
TEST_F(GamepadInputTest, DevicesKeepTheStrongestPadPerComponent) {
  VirtualPad& first = attach(VirtualPadKind::xbox);
  VirtualPad& second = attach(VirtualPadKind::nintendo);
  first.setStick(SDL_GAMEPAD_AXIS_RIGHTX, 0.5f);
  second.setStick(SDL_GAMEPAD_AXIS_RIGHTX, -0.7f);
  first.setStick(SDL_GAMEPAD_AXIS_RIGHTY, 0.4f);
  first.setTrigger(SDL_GAMEPAD_AXIS_LEFT_TRIGGER, 0.9f);
  second.setTrigger(SDL_GAMEPAD_AXIS_LEFT_TRIGGER, 0.5f);
  first.setButton(SDL_GAMEPAD_BUTTON_DPAD_LEFT, true);
  second.setButton(SDL_GAMEPAD_BUTTON_DPAD_DOWN, true);
  pump();
  const DeviceState& d = player().devices;
  EXPECT_NEAR(d.rawRightStick.x, -0.7f, 1e-3);
  EXPECT_NEAR(d.rawRightStick.y, 0.4f, 1e-3);
  EXPECT_NEAR(d.rawTriggers.left, 0.9f, 1e-3);
  EXPECT_EQ(d.dpad, (AxisPair{-1.0f, 1.0f}));
  EXPECT_EQ(player(1).devices.dpad, AxisPair{});  // every pad belongs to player 0
}

// A raw axis value of magnitude 4915 does not count as pad use, while 4916 does, whatever its
// sign. A poll with no new input keeps the last device.
TEST_F(GamepadInputTest, AxisEventsMarkThePadUsedOnlyPastAFifth) {
  VirtualPad& pad = attach(VirtualPadKind::playStation);
  pushEvent(keyEvent(SDL_SCANCODE_SPACE));
  pump();
  ASSERT_EQ(player().lastDevice, InputDevice::keyboardMouse);
  pad.setAxis(SDL_GAMEPAD_AXIS_LEFTX, 4915);
  pump();
  EXPECT_EQ(player().lastDevice, InputDevice::keyboardMouse);
  pad.setAxis(SDL_GAMEPAD_AXIS_LEFTX, -4916);
  pump();
  EXPECT_EQ(player().lastDevice, InputDevice::gamepad);
  EXPECT_EQ(player().lastPadFamily, PadFamily::playStation);
  pump();  // nothing new: the last device stays
  EXPECT_EQ(player().lastDevice, InputDevice::gamepad);
}

// With a held pad button and a key event in one poll, the keyboard becomes the last device and
// lastPadFamily resets to other.
TEST_F(GamepadInputTest, KeyboardWinsOverAPadInTheSamePoll) {
  VirtualPad& pad = attach(VirtualPadKind::nintendo);
  pad.setButton(SDL_GAMEPAD_BUTTON_START, true);
  pushEvent(keyEvent(SDL_SCANCODE_RETURN));
  pump();
  EXPECT_EQ(player().lastDevice, InputDevice::keyboardMouse);
  EXPECT_EQ(player().lastPadFamily, PadFamily::other);
}

// Calling onGamepadAdded again for an id already listed adds a second entry; disconnecting that
// pad must remove both entries and leave only the other pad.
TEST_F(GamepadInputTest, RemovingAPadDropsEveryEntryOfIt) {
  VirtualPad& kept = attach(VirtualPadKind::xbox);
  attach(VirtualPadKind::playStation);
  platform().onGamepadAdded(pads_.back()->id());  // listed twice
  ASSERT_EQ(platform().connectedPads().size(), 3u);
  pads_.pop_back();
  pump();
  const std::vector<ConnectedPad> expected{
      {static_cast<std::int32_t>(kept.id()), PadFamily::xbox, 0}};
  EXPECT_EQ(platform().connectedPads(), expected);
}

// Rumble strengths 0–255 scale by 257 to 0–65535 (255 × 257 = 65535). Nothing is sent to a player
// with no pads, and a pad created without trigger rumble gets the motor values but no trigger
// calls.
TEST_F(GamepadInputTest, RumbleReachesThePlayersPadsAndStops) {
  VirtualPad& full = attach(VirtualPadKind::xbox);
  VirtualPad& motorsOnly = attach(VirtualPadKind::playStation, /*triggerRumble=*/false);
  platform().setRumble(1, Rumble{255, 255, 255, 255});  // no pads of player 1
  EXPECT_EQ(full.rumble().calls, 0);

  platform().requestRumble(0, Rumble{255, 128, 10, 20});
  platform().pushRumbleRequests();
  EXPECT_EQ(full.rumble().low, 65535);
  EXPECT_EQ(full.rumble().high, 128 * 257);
  EXPECT_EQ(full.rumble().left, 10 * 257);
  EXPECT_EQ(full.rumble().right, 20 * 257);
  EXPECT_EQ(motorsOnly.rumble().low, 65535);
  EXPECT_EQ(motorsOnly.rumble().triggerCalls, 0);

  // The game asks again: nothing new is sent. It stops asking: zeros are sent once.
  platform().requestRumble(0, Rumble{255, 128, 10, 20});
  platform().pushRumbleRequests();
  // The repeated request equals what was last sent, so that push sent nothing; the next push, with
  // no request, sends zeros once, and a third push sends nothing more.
  const int calls = full.rumble().calls;
  platform().pushRumbleRequests();
  EXPECT_EQ(full.rumble().calls, calls + 1);
  EXPECT_EQ(full.rumble().low, 0);
  EXPECT_EQ(full.rumble().high, 0);
  EXPECT_EQ(full.rumble().left, 0);
  EXPECT_EQ(motorsOnly.rumble().low, 0);
  platform().pushRumbleRequests();
  EXPECT_EQ(full.rumble().calls, calls + 1);
}

// A stick already deflected when capture begins is taken as its resting position, so small moves
// from there are not captured; only the later push far up is taken, reported as leftStickUp with
// the pad's device and family.
TEST_F(GamepadInputTest, CaptureIgnoresARestingStickAndTakesTheNewDirection) {
  VirtualPad& pad = attach(VirtualPadKind::playStation);
  pad.setStick(SDL_GAMEPAD_AXIS_LEFTX, 0.6f);
  pump();
  platform().beginBindingCapture(0);
  pad.setStick(SDL_GAMEPAD_AXIS_LEFTX, 0.7f);
  pad.setStick(SDL_GAMEPAD_AXIS_LEFTY, -0.2f);
  pump();
  EXPECT_EQ(platform().bindingCaptureResult(0), std::nullopt);
  pad.setStick(SDL_GAMEPAD_AXIS_LEFTX, 0.1f);
  pad.setStick(SDL_GAMEPAD_AXIS_LEFTY, -0.95f);
  pump();
  const auto result = platform().bindingCaptureResult(0);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->binding.source, BindingSource::padCode);
  EXPECT_EQ(result->binding.padCode, PadCode::leftStickUp);
  EXPECT_EQ(result->device, InputDevice::gamepad);
  EXPECT_EQ(result->deviceFamily, PadFamily::playStation);
}

// A key event completes a capture. For a pad that connects during capture, a trigger already held
// when it is first seen is ignored, and so is a paddle with no pad code. The east press is
// captured as faceRight, a code named by position.
TEST_F(GamepadInputTest, CaptureTakesKeysAndPadButtonsAndPadsConnectedLater) {
  platform().beginBindingCapture(0);
  pushEvent(keyEvent(SDL_SCANCODE_K));
  pump();
  ASSERT_TRUE(platform().bindingCaptureResult(0).has_value());
  EXPECT_EQ(platform().bindingCaptureResult(0)->binding.scancode, SDL_SCANCODE_K);

  platform().beginBindingCapture(0);
  VirtualPad& late = attach(VirtualPadKind::nintendo);
  late.setTrigger(SDL_GAMEPAD_AXIS_LEFT_TRIGGER, 1.0f);  // first seen already held
  pump();
  EXPECT_EQ(platform().bindingCaptureResult(0), std::nullopt);
  late.setButton(SDL_GAMEPAD_BUTTON_LEFT_PADDLE1, true);  // no code: ignored
  pump();
  EXPECT_EQ(platform().bindingCaptureResult(0), std::nullopt);
  late.setButton(SDL_GAMEPAD_BUTTON_EAST, true);
  pump();
  const auto result = platform().bindingCaptureResult(0);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->binding.padCode, PadCode::faceRight);
  EXPECT_EQ(result->deviceFamily, PadFamily::nintendo);
}

}  // namespace
}  // namespace travune
