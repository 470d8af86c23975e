/*
 * Checks the mapping between pad codes and SDL gamepad buttons, the dead-zone shaping of sticks
 * and triggers, and binding thresholds and family filtering. Positional face codes map to the same
 * button on every family. The labelA to labelY codes land on other buttons on Nintendo pads, and
 * buttons map back only to positional codes. Raw stick and trigger values go through
 * applyStickDeadZone and applyTriggerDeadZone, and padDirectionValues gathers the results into ten
 * values in the order of the analog codes.
 */
#include "engine/input_mapping.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace travune {
namespace {

TEST(PadButtonForCode, LabelledButtonsMoveOnNintendoPadsOnly) {
  struct Case {
    PadCode code;
    SDL_GamepadButton nintendo;
    SDL_GamepadButton others;
  };
  // Triggers and stick directions have no button and map to SDL_GAMEPAD_BUTTON_INVALID, as does a
  // cast value with no named code.
  const Case cases[] = {
      {PadCode::faceBottom, SDL_GAMEPAD_BUTTON_SOUTH, SDL_GAMEPAD_BUTTON_SOUTH},
      {PadCode::faceRight, SDL_GAMEPAD_BUTTON_EAST, SDL_GAMEPAD_BUTTON_EAST},
      {PadCode::faceLeft, SDL_GAMEPAD_BUTTON_WEST, SDL_GAMEPAD_BUTTON_WEST},
      {PadCode::faceTop, SDL_GAMEPAD_BUTTON_NORTH, SDL_GAMEPAD_BUTTON_NORTH},
      {PadCode::labelA, SDL_GAMEPAD_BUTTON_EAST, SDL_GAMEPAD_BUTTON_SOUTH},
      {PadCode::labelB, SDL_GAMEPAD_BUTTON_SOUTH, SDL_GAMEPAD_BUTTON_EAST},
      {PadCode::labelX, SDL_GAMEPAD_BUTTON_NORTH, SDL_GAMEPAD_BUTTON_WEST},
      {PadCode::labelY, SDL_GAMEPAD_BUTTON_WEST, SDL_GAMEPAD_BUTTON_NORTH},
      {PadCode::dpadUp, SDL_GAMEPAD_BUTTON_DPAD_UP, SDL_GAMEPAD_BUTTON_DPAD_UP},
      {PadCode::rightShoulder, SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER,
       SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER},
      {PadCode::leftTrigger, SDL_GAMEPAD_BUTTON_INVALID, SDL_GAMEPAD_BUTTON_INVALID},
      {PadCode::rightTrigger, SDL_GAMEPAD_BUTTON_INVALID, SDL_GAMEPAD_BUTTON_INVALID},
      {PadCode::rightStickClick, SDL_GAMEPAD_BUTTON_RIGHT_STICK, SDL_GAMEPAD_BUTTON_RIGHT_STICK},
      {PadCode::misc, SDL_GAMEPAD_BUTTON_MISC1, SDL_GAMEPAD_BUTTON_MISC1},
      {PadCode::leftStickUp, SDL_GAMEPAD_BUTTON_INVALID, SDL_GAMEPAD_BUTTON_INVALID},
      {static_cast<PadCode>(30), SDL_GAMEPAD_BUTTON_INVALID, SDL_GAMEPAD_BUTTON_INVALID},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.code));
    EXPECT_EQ(padButtonForCode(c.code, PadFamily::nintendo), c.nintendo);
    // Every non-Nintendo family, including other and standard, shares the same layout.
    for (PadFamily family :
         {PadFamily::other, PadFamily::xbox, PadFamily::playStation, PadFamily::standard}) {
      EXPECT_EQ(padButtonForCode(c.code, family), c.others);
    }
  }
}

TEST(PadCodeForButton, GivesPositionalCodesNeverLabels) {
  EXPECT_EQ(padCodeForButton(SDL_GAMEPAD_BUTTON_SOUTH), PadCode::faceBottom);
  EXPECT_EQ(padCodeForButton(SDL_GAMEPAD_BUTTON_NORTH), PadCode::faceTop);
  EXPECT_EQ(padCodeForButton(SDL_GAMEPAD_BUTTON_DPAD_RIGHT), PadCode::dpadRight);
  EXPECT_EQ(padCodeForButton(SDL_GAMEPAD_BUTTON_START), PadCode::start);
  EXPECT_EQ(padCodeForButton(SDL_GAMEPAD_BUTTON_MISC1), PadCode::misc);
  EXPECT_EQ(padCodeForButton(SDL_GAMEPAD_BUTTON_INVALID), std::nullopt);
  EXPECT_EQ(padCodeForButton(SDL_GAMEPAD_BUTTON_LEFT_PADDLE1), std::nullopt);
  EXPECT_EQ(padCodeForButton(SDL_GAMEPAD_BUTTON_TOUCHPAD), std::nullopt);
  // Every button with a code comes back to that button.
  for (int b = 0; b < SDL_GAMEPAD_BUTTON_COUNT; ++b) {
    const auto button = static_cast<SDL_GamepadButton>(b);
    if (const auto code = padCodeForButton(button)) {
      EXPECT_EQ(padButtonForCode(*code, PadFamily::xbox), button);
      EXPECT_FALSE(*code >= PadCode::labelA && *code <= PadCode::labelY);
    }
  }
}

TEST(IsAnalogPadCode, TriggersAndStickDirections) {
  for (int c = 0; c < kPadCodeCount; ++c) {
    // Ten codes count as analog, which matches the ten values returned by padDirectionValues.
    const bool analog = c == 14 || c == 15 || (c >= 22 && c <= 29);
    EXPECT_EQ(isAnalogPadCode(static_cast<PadCode>(c)), analog) << c;
  }
}

TEST(BindingThreshold, OwnThresholdElseTriggerOrDefault) {
  Binding trigger{.source = BindingSource::padCode, .padCode = PadCode::rightTrigger};
  // A trigger bound as a pad code defaults to 0.3. A threshold set on the binding wins, but a
  // negative one falls back to the default.
  EXPECT_FLOAT_EQ(bindingThreshold(trigger), 0.3f);
  trigger.threshold = 0.8f;
  EXPECT_FLOAT_EQ(bindingThreshold(trigger), 0.8f);
  trigger.threshold = -1.0f;
  EXPECT_FLOAT_EQ(bindingThreshold(trigger), 0.3f);
  // A stick-source binding uses 0.5 whatever its padCode holds, and so does a stick direction
  // bound as a pad code.
  Binding stick{.source = BindingSource::stick, .padCode = PadCode::leftTrigger};
  EXPECT_FLOAT_EQ(bindingThreshold(stick), 0.5f);
  Binding direction{.source = BindingSource::padCode, .padCode = PadCode::leftStickUp};
  EXPECT_FLOAT_EQ(bindingThreshold(direction), 0.5f);
}

TEST(PadFamilyMatches, SpecificBindingsTakeTheirFamilyAwayFromGenericOnes) {
  const Binding generic{.source = BindingSource::padCode};
  const Binding playStationOnly{.source = BindingSource::padCode,
                                .padFamily = PadFamily::playStation,
                                .familySpecific = true};
  // Setting bit 2 marks playStation as a family that has its own specific bindings.
  const std::uint8_t maskWithPlayStation = 1u << 2;
  // A generic binding matches a family unless that family's bit is set in the mask. A specific
  // binding matches only its own family, whatever the mask holds.
  EXPECT_TRUE(padFamilyMatches(generic, PadFamily::playStation, 0));
  EXPECT_FALSE(padFamilyMatches(generic, PadFamily::playStation, maskWithPlayStation));
  EXPECT_TRUE(padFamilyMatches(generic, PadFamily::xbox, maskWithPlayStation));
  EXPECT_TRUE(padFamilyMatches(playStationOnly, PadFamily::playStation, maskWithPlayStation));
  EXPECT_FALSE(padFamilyMatches(playStationOnly, PadFamily::nintendo, maskWithPlayStation));
}

TEST(PadFamilyOf, GroupsSdlTypes) {
  EXPECT_EQ(padFamilyOf(SDL_GAMEPAD_TYPE_UNKNOWN), PadFamily::other);
  EXPECT_EQ(padFamilyOf(SDL_GAMEPAD_TYPE_STANDARD), PadFamily::standard);
  EXPECT_EQ(padFamilyOf(SDL_GAMEPAD_TYPE_XBOX360), PadFamily::xbox);
  EXPECT_EQ(padFamilyOf(SDL_GAMEPAD_TYPE_XBOXONE), PadFamily::xbox);
  EXPECT_EQ(padFamilyOf(SDL_GAMEPAD_TYPE_PS3), PadFamily::playStation);
  EXPECT_EQ(padFamilyOf(SDL_GAMEPAD_TYPE_PS5), PadFamily::playStation);
  EXPECT_EQ(padFamilyOf(SDL_GAMEPAD_TYPE_NINTENDO_SWITCH_PRO), PadFamily::nintendo);
  EXPECT_EQ(padFamilyOf(SDL_GAMEPAD_TYPE_NINTENDO_SWITCH_JOYCON_PAIR), PadFamily::nintendo);
  // A raw type value with no case of its own falls back to other.
  EXPECT_EQ(padFamilyOf(static_cast<SDL_GamepadType>(11)), PadFamily::other);
}

TEST(StickDeadZone, RadialDefaults) {
  const StickDeadZone zone;
  struct Case {
    float x, y, expectX, expectY;
  };
  // In the default radial zone, (0.3, 0.3) has length 0.4243. That is rescaled to (0.4243 - 0.15)
  // / 0.85 ≈ 0.3227 and spread back along the same direction, so each component is about 0.2282.
  const float diagonal = (std::hypot(0.3f, 0.3f) - 0.15f) / 0.85f / std::hypot(0.3f, 0.3f) * 0.3f;
  const Case cases[] = {
      {0.0f, 0.0f, 0.0f, 0.0f},
      {0.1f, 0.1f, 0.0f, 0.0f},  // length 0.141, inside the dead
                                 // zone
      {0.15f, 0.0f, 0.0f, 0.0f},
      {1.0f, 0.0f, 1.0f, 0.0f},
      {0.0f, -1.0f, 0.0f, -1.0f},
      {2.0f, 0.0f, 1.0f, 0.0f},  // clamped before the dead zone
      {0.3f, 0.3f, diagonal, diagonal},
  };
  for (const Case& c : cases) {
    const AxisPair out = applyStickDeadZone(zone, c.x, c.y);
    EXPECT_NEAR(out.x, c.expectX, 1e-6) << c.x << "," << c.y;
    EXPECT_NEAR(out.y, c.expectY, 1e-6) << c.x << "," << c.y;
  }
  // The pushed length of (0.3, 0.3) is 0.322, below a stick binding's 0.5.
  const AxisPair pushed = applyStickDeadZone(zone, 0.3f, 0.3f);
  EXPECT_NEAR(std::hypot(pushed.x, pushed.y), 0.3220f, 1e-3);
}

TEST(StickDeadZone, AxialAndDiagonalCorrection) {
  StickDeadZone axial{.inner = 0.2f, .axial = true};
  // Axial mode treats each axis on its own. x = 0.1 is under 0.2 and becomes 0, and y = -0.6
  // becomes -(0.6 - 0.2) / 0.8 = -0.5.
  const AxisPair a = applyStickDeadZone(axial, 0.1f, -0.6f);
  EXPECT_FLOAT_EQ(a.x, 0.0f);
  EXPECT_NEAR(a.y, -0.5f, 1e-6);

  // diagonalMode 1 stretches a unit-length diagonal out to the corner (1, 1) but leaves an on-axis
  // push as it was.
  StickDeadZone full{.inner = 0.0f, .diagonalMode = 1};
  const float d = std::sqrt(0.5f);
  const AxisPair corner = applyStickDeadZone(full, d, d);
  EXPECT_NEAR(corner.x, 1.0f, 1e-5);
  EXPECT_NEAR(corner.y, 1.0f, 1e-5);
  const AxisPair onAxis = applyStickDeadZone(full, 0.5f, 0.0f);
  EXPECT_NEAR(onAxis.x, 0.5f, 1e-6);

  // diagonalMode 2 with diagonalReach 1.0 leaves the unit diagonal unchanged.
  StickDeadZone partial{.inner = 0.0f, .diagonalMode = 2, .diagonalReach = 1.0f};
  const AxisPair untouched = applyStickDeadZone(partial, d, d);
  EXPECT_NEAR(untouched.x, d, 1e-6);

  // An inner zone of 1.0 leaves no range to rescale into, and the output is (0, 0) rather than
  // anything divided by zero.
  StickDeadZone broken{.inner = 1.0f};
  const AxisPair none = applyStickDeadZone(broken, 1.0f, 1.0f);
  EXPECT_EQ(none, (AxisPair{}));
}

TEST(TriggerDeadZone, RescalesPastTheInnerZone) {
  const TriggerDeadZone zone;
  EXPECT_FLOAT_EQ(applyTriggerDeadZone(zone, 0.05f), 0.0f);
  EXPECT_FLOAT_EQ(applyTriggerDeadZone(zone, 0.06f), 0.0f);
  // 0.2 comes out at about 0.149, which is (0.2 - 0.06) / (1 - 0.06). Inputs outside 0 to 1 end at
  // the nearer end.
  EXPECT_NEAR(applyTriggerDeadZone(zone, 0.2f), 0.149f, 1e-3);
  EXPECT_FLOAT_EQ(applyTriggerDeadZone(zone, 1.0f), 1.0f);
  EXPECT_FLOAT_EQ(applyTriggerDeadZone(zone, 1.5f), 1.0f);
  EXPECT_FLOAT_EQ(applyTriggerDeadZone(zone, -1.0f), 0.0f);
}

TEST(PadDirectionValues, InAnalogCodeOrder) {
  GamepadSnapshot pad;
  pad.leftX = 1.0f;
  pad.leftY = -1.0f;
  pad.rightX = -1.0f;
  pad.rightY = 1.0f;
  pad.leftTrigger = 1.0f;
  pad.rightTrigger = 0.0f;
  // The first two values match the trigger inputs 1 and 0, and the other eight come from the two
  // sticks pushed into opposite corners.
  const std::array<float, 10> v = padDirectionValues(pad, DeadZoneSettings{});
  // Pushed into a corner, the radial rescale overshoots and each component clamps to 1.
  const std::array<float, 10> expected{1.0f, 0.0f,  1.0f, -1.0f, -1.0f,
                                       1.0f, -1.0f, 1.0f, 1.0f,  -1.0f};
  for (std::size_t i = 0; i < v.size(); ++i) {
    EXPECT_NEAR(v[i], expected[i], 1e-5) << i;
  }
}

}  // namespace
}  // namespace travune
