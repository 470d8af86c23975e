/*
 * Tests the achievements screen in two parts. The first is the lookup helpers that split the 36
 * achievements into nine groups; the second is the screen state, driven frame by frame through
 * GameHarness. The fixture enters the screen once, and each test then places the page and cursor
 * directly and feeds a single key press. It checks the page, cursor, detail flag and last sound
 * effect. Pages are groups and the cursor indexes within a group, and the detail view and back
 * navigation through the return stack come last.
 */
#include "game/achievements_screen.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/achievements.hpp"
#include "support/game_harness.hpp"

namespace vastrel::systems {
namespace {

using test::GameHarness;
using testing::ElementsAre;

TEST(AchievementGroups, NamesSizesAndMembers) {
  std::vector<std::string_view> names;
  std::vector<std::size_t> sizes;
  // Groups 0 to 8 are the valid range. Group 9 is probed below and yields an empty name and a size
  // of zero.
  for (std::uint8_t group = 0; group < 9; ++group) {
    names.push_back(achievementGroupName(group));
    sizes.push_back(achievementGroupSize(group));
  }
  EXPECT_THAT(names, ElementsAre("the ascent", "endurance", "the nemlor", "dig out", "rising floor",
                                 "redline", "have a heart", "liftoff", "the long game"));
  EXPECT_THAT(sizes, ElementsAre(6, 4, 3, 5, 3, 3, 3, 3, 6));
  EXPECT_EQ(achievementGroupName(9), "");
  EXPECT_EQ(achievementGroupSize(9), 0u);
  EXPECT_EQ(clampAchievementGroup(7), 7);
  EXPECT_EQ(clampAchievementGroup(8), 8);
  // Any group past the last is clamped to 8.
  EXPECT_EQ(clampAchievementGroup(200), 8);

  // Group 1 starts at id 6 because group 0 holds six entries. Group 3 starts at 6+4+3 = 13, so its
  // index 4 is id 17.
  EXPECT_EQ(achievementInGroup(1, 0).id, 6);
  EXPECT_EQ(achievementInGroup(3, 4).id, 17);
  EXPECT_EQ(achievementInGroup(3, 40).id, 17) << "past the end: the group's last";
  EXPECT_EQ(achievementInGroup(12, 2).id, 0) << "an empty group: the first entry";
}

TEST(AchievementGroups, EarnedFlagsByIdAndNoRecordForUnknownIds) {
  AchievementState state;
  state.records[29].earned = 1;
  EXPECT_TRUE(isAchievementEarned(state, 29));
  EXPECT_FALSE(isAchievementEarned(state, 28));
  // Ids at or beyond the 36 records report unearned rather than reading past the array.
  EXPECT_FALSE(isAchievementEarned(state, 36));
  EXPECT_FALSE(isAchievementEarned(state, 0xFFFF));
}

// The screen running, on a page and at a cursor, with the blink timer held
// off so that only the keys act.
class AchievementsScreen : public testing::Test {
 protected:
  // Stepping once from the enter state runs the screen's set-up, so every test starts on the
  // screen itself.
  AchievementsScreen() {
    ctx().state = states::kAchievementsEnter;
    game.step();
  }
  GameContext& ctx() { return game.ctx(); }
  void at(std::uint8_t page, std::uint8_t cursor) {
    ctx().achievementsPage = page;
    ctx().achievementsCursor = cursor;
  }
  // A press of the keys on a frame after all keys were up.
  void press(std::uint64_t keys) {
    // A frame with no keys comes first so that the next frame's keys count as a fresh press.
    // Clearing the sounds makes sound() report only what this press played.
    game.step(0);
    game.sounds.clear();
    game.step(keys);
  }
  // Returns 0 when the press played nothing, otherwise the most recent effect.
  std::uint8_t sound() const { return game.sounds.empty() ? 0 : game.sounds.back().effect; }

  GameHarness game;
};

// Dirties every field the set-up resets, including an OAM entry, to show that entering the screen
// clears them all.
TEST_F(AchievementsScreen, SetUpStartsOnTheFirstBadge) {
  GameHarness fresh;
  GameContext& c = fresh.ctx();
  c.achievementsPage = 4;
  c.achievementsCursor = 2;
  c.achievementsDetail = 1;
  c.achievementsDetailId = 17;
  c.cursorBlink = 0;
  c.oamEntries[3].tile = 9;
  c.state = states::kAchievementsEnter;
  fresh.step();
  EXPECT_EQ(c.state, states::kAchievementsScreen);
  EXPECT_EQ(c.achievementsPage, 0);
  EXPECT_EQ(c.achievementsCursor, 0);
  EXPECT_EQ(c.achievementsDetail, 0);
  EXPECT_EQ(c.achievementsDetailId, 0);
  EXPECT_EQ(c.cursorBlink, 1);
  EXPECT_EQ(c.oamEntries[3], OamEntry{});
  EXPECT_EQ(c.delayTimer, 15) << "16, one frame counted";

  // For 15 more keyless frames the blink stays on while the delay counts down. The next frame is
  // the first in which the run state toggles it.
  fresh.hold(0, 15);
  EXPECT_EQ(c.cursorBlink, 1);
  fresh.step();
  EXPECT_EQ(c.cursorBlink, 0) << "the run state blinks the cursor";
}

TEST_F(AchievementsScreen, CursorMovesWithinAndAcrossGroups) {
  struct Case {
    std::uint8_t page, cursor;
    std::uint64_t key;
    std::uint8_t pageAfter, cursorAfter;
    bool moves;
  };
  // The cases show three entries to a row within a group. Down from cursor 1 goes to 4, and a row
  // too short for the column lands on its last entry. Moving past a group's first or last row
  // changes the page, keeping the column where possible. A blocked move plays no sound, and a
  // successful move plays effect 1. With several keys held, only the first key in priority order
  // acts, even if it cannot move.
  Case cases[] = {
      {0, 0, input::kMenuLeft, 0, 0, false},  // first column
      {0, 4, input::kMenuLeft, 0, 3, true},
      {0, 1, input::kMenuRight, 0, 2, true},
      {0, 2, input::kMenuRight, 0, 2, false},  // last column
      {1, 3, input::kMenuRight, 1, 3, false},  // last entry, short last row
      {0, 1, input::kMenuDown, 0, 4, true},
      {3, 2, input::kMenuDown, 3, 4, true},  // to the short last row's last entry
      {0, 5, input::kMenuDown, 1, 2, true},  // "the ascent" to "endurance"
      {1, 3, input::kMenuDown, 2, 0, true},  // "endurance" to "the nemlor"
      {2, 2, input::kMenuDown, 3, 2, true},
      {8, 4, input::kMenuDown, 8, 4, false},  // the last page
      {0, 1, input::kMenuUp, 0, 1, false},    // the first page
      {0, 4, input::kMenuUp, 0, 1, true},
      {1, 1, input::kMenuUp, 0, 4, true},  // same column of the last row
      {2, 2, input::kMenuUp, 1, 3, true},  // that row is short: its last entry
      {4, 0, input::kMenuUp, 3, 3, true},
      {1, 0, input::kMenuLeft | input::kMenuRight, 1, 0, false},  // left acts first
      {1, 0, input::kMenuRight | input::kMenuLeft | input::kMenuDown, 1, 0, false},
      {0, 0, input::kMenuDown | input::kConfirm, 0, 3, true},  // one action a frame
  };
  // Each case reuses the same fixture, with at() overwriting the page and cursor before the press.
  for (Case const& c : cases) {
    at(c.page, c.cursor);
    press(c.key);
    EXPECT_EQ(ctx().achievementsPage, c.pageAfter) << int(c.page) << "/" << int(c.cursor);
    EXPECT_EQ(ctx().achievementsCursor, c.cursorAfter) << int(c.page) << "/" << int(c.cursor);
    EXPECT_EQ(sound(), c.moves ? 1 : 0) << int(c.page) << "/" << int(c.cursor);
    EXPECT_EQ(ctx().achievementsDetail, 0);
  }
}

TEST_F(AchievementsScreen, ConfirmOpensTheDetailEvenOfAnUnearnedSecret) {
  // Page 7 starts at id 6+4+3+5+3+3+3 = 27, and that group holds the secret entries. Opening the
  // detail does not require the entry to be earned.
  at(7, 0);
  press(input::kConfirm);
  EXPECT_EQ(ctx().achievementsDetail, 1);
  EXPECT_EQ(ctx().achievementsDetailId, 27);
  EXPECT_FALSE(isAchievementEarned(ctx().achievements, 27));
  EXPECT_EQ(sound(), 2);

  // In the detail only back acts, and it closes the detail.
  for (std::uint64_t key : {input::kMenuDown, input::kMenuRight, input::kConfirm, input::kStart}) {
    press(key);
    EXPECT_EQ(ctx().achievementsCursor, 0);
    EXPECT_EQ(ctx().achievementsDetail, 1);
    EXPECT_EQ(sound(), 0);
  }
  press(input::kBack);
  EXPECT_EQ(ctx().achievementsDetail, 0);
  EXPECT_EQ(ctx().state, states::kAchievementsScreen) << "back closes the detail only";
  EXPECT_EQ(sound(), 2);

  // Page 8 starts at id 30, so cursor 5 is id 35, the last in the table.
  at(8, 5);
  press(input::kConfirm);
  EXPECT_EQ(ctx().achievementsDetailId, 35);
}

TEST_F(AchievementsScreen, BackReturnsToTheStateOnTopOfTheStack) {
  // With a depth of 2, back takes the entry at index 1 and leaves the depth at 1.
  ctx().returnStack = {states::kTitleMenu, states::kStatsChooser};
  ctx().returnDepth = 2;
  press(input::kBack);
  EXPECT_EQ(ctx().state, states::kStatsChooser);
  EXPECT_EQ(ctx().returnDepth, 1);
  EXPECT_EQ(sound(), 2);
}

TEST_F(AchievementsScreen, BackWithAnEmptyStackGoesToTheTitle) {
  // A depth of zero has nothing to pop, so back falls to the title menu and still plays effect 2.
  ctx().returnDepth = 0;
  press(input::kBack);
  EXPECT_EQ(ctx().state, states::kTitleMenu);
  EXPECT_EQ(sound(), 2);
}

TEST(PopReturnState, ADepthBeyondTheStackPopsItsTop) {
  GameContext ctx;
  // A depth of 200 against six entries pops the last entry, 0x50, and leaves the depth at 5.
  ctx.returnStack = {1, 2, 3, 4, 5, 0x50};
  ctx.returnDepth = 200;
  popReturnState(ctx);
  EXPECT_EQ(ctx.state, 0x50);
  EXPECT_EQ(ctx.returnDepth, 5);
}

}  // namespace
}  // namespace vastrel::systems
