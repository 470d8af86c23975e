/*
 * Tests how a rotation choice is read from the settings and stepped left or right.
 * currentRotationChoice turns the rotation byte into a choice: bytes 0 to 3 become built-ins, and
 * byte 4 becomes the lowest used custom slot whose ramps equal the working rotation.
 * stepRotationChoice walks built-ins 0 to 3 and then the used slots in ascending order. From no
 * choice, a step goes to the built-in or slot nearest that side. canStepRotationChoice tells
 * whether a step from the current choice would land on a choice. The helpers build ramps that
 * differ in a single colour byte, so equal arguments give equal ramps.
 */
#include "game/rotation_choice.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vastrel {
namespace {

using Choice = std::optional<RotationChoice>;

// Writes n into one colour byte of level n % kRotationLevels of the grey rotation, so each n gives
// its own ramps.
RotationRamps rotationFor(std::uint8_t n) {
  RotationRamps ramps = kGreyRotation;
  ramps[n % kRotationLevels].colours[2][1] = n;
  return ramps;
}

// Built-in rotations are the mode with slot 0; custom slots are mode 4 with a slot numbered from
// 1.
Choice builtIn(std::uint8_t mode) {
  return RotationChoice{mode, 0};
}
Choice slot(std::uint8_t s) {
  return RotationChoice{4, s};
}

std::string describe(Choice const& c) {
  if (!c) return "nothing";
  return "(" + std::to_string(c->mode) + ", " + std::to_string(c->slot) + ")";
}

// Two empty choices are equal, and an empty choice never equals a filled one; otherwise mode and
// slot must both match.
bool same(Choice const& a, Choice const& b) {
  if (!a || !b) return a.has_value() == b.has_value();
  return a->mode == b->mode && a->slot == b->slot;
}

// Custom rotations with slots 4 and 9 used, each with rotations of their
// own, and slot 6 holding one but unused.
std::unique_ptr<CustomRotations> rotationsWithSlots() {
  auto rotations = std::make_unique<CustomRotations>();
  // The first field is the used flag. Slot numbers start at 1, hence the index s - 1.
  for (std::uint8_t s : {4, 9}) rotations->slots[s - 1] = {1, kBlankRotationName, rotationFor(s)};
  rotations->slots[6 - 1] = {0, kBlankRotationName, rotationFor(6)};
  return rotations;
}

// The tests call this rotation byte "byte 8".
Settings rotationSetting(std::uint8_t byte8) {
  Settings settings;
  settings.rotation = byte8;
  return settings;
}

TEST(RotationChoice, TheCurrentChoiceFollowsTheSettings) {
  auto rotations = rotationsWithSlots();
  rotations->working = rotationFor(9);
  auto unmatched = rotationsWithSlots();
  unmatched->working = rotationFor(6);  // only in an unused slot
  struct Case {
    std::uint8_t byte8;
    CustomRotations const* rotations;
    Choice expected;
  };
  for (Case const& c : {
           Case{0, nullptr, builtIn(0)},
           Case{2, rotations.get(), builtIn(2)},
           Case{3, nullptr, builtIn(3)},
           Case{4, rotations.get(), slot(9)},
           Case{4, unmatched.get(), std::nullopt},
           Case{4, nullptr, std::nullopt},
       }) {
    Choice const got = currentRotationChoice(rotationSetting(c.byte8), c.rotations);
    EXPECT_TRUE(same(got, c.expected))
        << "byte 8 = " << int{c.byte8} << ": " << describe(got) << ", not " << describe(c.expected);
  }
}

TEST(RotationChoice, StepsThroughOffTheBuiltInsThenTheUsedSlots) {
  auto withSlots = rotationsWithSlots();
  auto empty = std::make_unique<CustomRotations>();
  struct Case {
    Choice from;
    CustomRotations const* rotations;
    int direction;
    Choice expected;
  };
  for (Case const& c : {
           // From no choice, a step right goes to the first used slot and a step left goes to
           // built-in 3.
           Case{std::nullopt, withSlots.get(), +1, slot(4)},
           Case{std::nullopt, empty.get(), +1, std::nullopt},
           Case{std::nullopt, nullptr, +1, std::nullopt},
           Case{std::nullopt, withSlots.get(), -1, builtIn(3)},
           Case{builtIn(0), withSlots.get(), +1, builtIn(1)},
           Case{builtIn(0), withSlots.get(), -1, std::nullopt},
           Case{builtIn(1), nullptr, +1, builtIn(2)},
           Case{builtIn(1), nullptr, -1, builtIn(0)},
           Case{builtIn(2), nullptr, +1, builtIn(3)},
           Case{builtIn(2), nullptr, -1, builtIn(1)},
           Case{builtIn(3), withSlots.get(), +1, slot(4)},
           Case{builtIn(3), empty.get(), +1, std::nullopt},
           Case{builtIn(3), nullptr, +1, std::nullopt},
           Case{builtIn(3), withSlots.get(), -1, builtIn(2)},
           Case{slot(4), withSlots.get(), +1, slot(9)},
           Case{slot(9), withSlots.get(), +1, std::nullopt},
           Case{slot(9), withSlots.get(), -1, slot(4)},
           Case{slot(4), withSlots.get(), -1, builtIn(3)},
           Case{slot(4), nullptr, +1, std::nullopt},
           Case{slot(4), nullptr, -1, builtIn(3)},
           // A byte that names no rotation steps as from nothing.
           Case{builtIn(7), withSlots.get(), +1, slot(4)},
           Case{builtIn(7), withSlots.get(), -1, builtIn(3)},
       }) {
    Choice const got = stepRotationChoice(c.from, c.rotations, c.direction);
    EXPECT_TRUE(same(got, c.expected))
        << describe(c.from) << " by " << c.direction << (c.rotations ? "" : " without rotations")
        << ": " << describe(got) << ", not " << describe(c.expected);
  }
}

// Two used slots with the same ramps: the choice names the lower one, so a
// step onto the higher one would name the lower one again and the player
// could never get past. Steps pass such a slot over.
TEST(RotationChoice, StepsPassOverASlotThatALowerUsedSlotHolds) {
  auto rotations = std::make_unique<CustomRotations>();
  RotationRamps flagged = rotationFor(3);
  flagged[5].flag = 1;  // the same colours, but not the same ramps
  rotations->slots[3 - 1] = {1, kBlankRotationName, rotationFor(3)};
  rotations->slots[5 - 1] = {1, kBlankRotationName, rotationFor(5)};
  // The name differs from slot 3's, but the ramps are the same, so slot 8 is passed over; names
  // play no part in matching.
  rotations->slots[8 - 1] = {1, {'t', 'w', 'i', 'n', ' ', ' ', ' '}, rotationFor(3)};
  rotations->slots[9 - 1] = {1, kBlankRotationName, flagged};
  // Slot 12 repeats slot 5's ramps, so slot 9 is the last slot a step can reach.
  rotations->slots[12 - 1] = {1, kBlankRotationName, rotationFor(5)};
  struct Case {
    Choice from;
    int direction;
    Choice expected;
  };
  for (Case const& c : {
           Case{builtIn(3), +1, slot(3)},
           Case{std::nullopt, +1, slot(3)},
           Case{slot(3), +1, slot(5)},
           Case{slot(5), +1, slot(9)},
           Case{slot(9), +1, std::nullopt},
           Case{slot(9), -1, slot(5)},
           Case{slot(5), -1, slot(3)},
           Case{slot(3), -1, builtIn(3)},
       }) {
    Choice const got = stepRotationChoice(c.from, rotations.get(), c.direction);
    EXPECT_TRUE(same(got, c.expected)) << describe(c.from) << " by " << c.direction << ": "
                                       << describe(got) << ", not " << describe(c.expected);
  }

  // Stepping right as the rotation screen does, copying each slot's ramps
  // into the working rotation, reaches every slot with ramps of its own.
  Settings settings = rotationSetting(3);
  std::vector<std::uint8_t> reached;
  // Six rounds are more than the three reachable slots, so the loop ends on the empty step.
  for (int i = 0; i < 6; ++i) {
    Choice const next =
        stepRotationChoice(currentRotationChoice(settings, rotations.get()), rotations.get(), +1);
    if (!next) break;
    settings.rotation = next->mode;
    // Setting mode 4 and loading the slot's ramps as the working rotation lets
    // currentRotationChoice find that slot again, and the assertion checks this.
    rotations->working = rotations->slots[next->slot - 1].ramps;
    ASSERT_TRUE(same(currentRotationChoice(settings, rotations.get()), next));
    reached.push_back(next->slot);
  }
  EXPECT_EQ(reached, (std::vector<std::uint8_t>{3, 5, 9}));
  // At slot 9 only duplicate slots lie further right, so no right step is possible.
  EXPECT_FALSE(canStepRotationChoice(settings, rotations.get(), +1));
  EXPECT_TRUE(canStepRotationChoice(settings, rotations.get(), -1));
}

TEST(RotationChoice, CanStepWhereAStepFromTheCurrentChoiceReachesOne) {
  auto withSlots = rotationsWithSlots();
  auto at4 = rotationsWithSlots();
  at4->working = rotationFor(4);
  auto at9 = rotationsWithSlots();
  at9->working = rotationFor(9);
  auto unmatched = rotationsWithSlots();
  unmatched->working = rotationFor(1);
  auto empty = std::make_unique<CustomRotations>();
  struct Case {
    std::uint8_t byte8;
    CustomRotations const* rotations;
    bool left;
    bool right;
  };
  for (Case const& c : {
           // Byte 0 cannot step left, since no choice precedes built-in 0.
           Case{0, withSlots.get(), false, true},
           Case{2, nullptr, true, true},
           Case{3, withSlots.get(), true, true},
           Case{3, empty.get(), true, false},
           Case{3, nullptr, true, false},
           Case{4, at4.get(), true, true},
           Case{4, at9.get(), true, false},
           Case{4, unmatched.get(), true, true},
           Case{4, empty.get(), true, false},
           Case{4, nullptr, true, false},
       }) {
    EXPECT_EQ(canStepRotationChoice(rotationSetting(c.byte8), c.rotations, -1), c.left)
        << "byte 8 = " << int{c.byte8};
    EXPECT_EQ(canStepRotationChoice(rotationSetting(c.byte8), c.rotations, +1), c.right)
        << "byte 8 = " << int{c.byte8};
  }
}

}  // namespace
}  // namespace vastrel
