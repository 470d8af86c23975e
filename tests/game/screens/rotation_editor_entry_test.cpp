// Entering the rotation editor: everything reset, the preset row showing
// the slot that holds the working rotation.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "game/screens/rotation_editor.hpp"

namespace vastrel::systems {
namespace {

// Copies the grey rotation and sets one byte of level 3's second colour to the seed. The same seed
// gives the same rotation, and different seeds give different ones.
RotationRamps distinctRotation(std::uint8_t seed) {
  RotationRamps ramps = kGreyRotation;
  ramps[3].colours[1][0] = seed;
  return ramps;
}

// Compares the whole editor state byte by byte, so any field the entry fails to reset makes the
// comparison fail.
bool sameBytes(RotationEditorState const& a, RotationEditorState const& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

class RotationEditorEntry : public testing::Test {
 protected:
  // Fills every editor field and the shared cursor, blink and repeat fields with non-default
  // values. The tests can then tell what opening the editor resets and what it keeps.
  void SetUp() override {
    makeDefaultGameContext(*ctx);
    // Leftovers of an earlier visit, all to be forgotten.
    RotationEditorState& e = ctx->rotationEditor;
    e.row = 4;
    e.level = 7;
    e.preset = {2, 0};
    e.picking = 1;
    e.choice = {1, 12, 1};
    e.savedRamp = render::kGreyShadeRamp;
    e.naming = 1;
    e.nameCursor = 5;
    e.name = {'a', 'b', 'c', 'd', 'e', 'f', 'g'};
    e.question = 3;
    e.answer = 1;
    e.preview = 1;
    ctx->cursorBlink = 0;
    ctx->delayTimer = 3;
    ctx->shiftRepeat = 17;
    ctx->state = states::kRotationScreen;
  }

  // A zeroed state except for the preset, whose first field is 4 and whose second is the slot
  // shown.
  RotationEditorState expected(std::uint8_t slot) {
    RotationEditorState e{};
    e.preset = {4, slot};
    return e;
  }

  std::unique_ptr<GameContext> ctx = std::make_unique<GameContext>();
  CustomRotations rotations;
};

TEST_F(RotationEditorEntry, ShowsTheLowestSlotHoldingTheWorkingRotation) {
  // Slots 5 and 7 both hold the working rotation, and the lowest used one is shown. Slot 2 also
  // matches but is not used, so it is passed over.
  rotations.slots[4] = {1, kBlankRotationName, distinctRotation(9)};  // slot 5
  rotations.slots[6] = {1, kBlankRotationName, distinctRotation(9)};  // slot 7, the same
  rotations.slots[1] = {0, kBlankRotationName, distinctRotation(9)};  // slot 2, not used
  rotations.working = distinctRotation(9);
  openRotationEditor(*ctx, &rotations);
  EXPECT_TRUE(sameBytes(ctx->rotationEditor, expected(5)));
  EXPECT_EQ(ctx->state, states::kRotationEditor);
  EXPECT_EQ(ctx->cursorBlink, 1);
  EXPECT_EQ(ctx->delayTimer, 16);
  EXPECT_EQ(ctx->shiftRepeat, 17) << "the auto-repeat counter is left alone";
  EXPECT_EQ(ctx->effectRequest, 0) << "the caller requests the sound";
}

TEST_F(RotationEditorEntry, ShowsSlotOneWhenNoSlotHoldsItOrThereIsNoRecord) {
  rotations.slots[4] = {1, kBlankRotationName, distinctRotation(9)};
  rotations.working = distinctRotation(10);
  openRotationEditor(*ctx, &rotations);
  EXPECT_TRUE(sameBytes(ctx->rotationEditor, expected(1)));

  // Restores the leftovers before trying entry without a record.
  SetUp();
  openRotationEditor(*ctx, nullptr);
  EXPECT_TRUE(sameBytes(ctx->rotationEditor, expected(1)));
  // Expected(1) equals a default-constructed state, so a default editor already has the preset {4,
  // 1}.
  EXPECT_TRUE(sameBytes(ctx->rotationEditor, RotationEditorState{}))
      << "the default context's picture";
  EXPECT_EQ(ctx->state, states::kRotationEditor);
}

}  // namespace
}  // namespace vastrel::systems
