/*
 * Tests the demo flow. prepareDemo picks which of two recorded demos runs next and resets the game
 * for it. demoHooks returns four hooks that the play state calls around the rules each frame. end
 * checks whether the demo should stop, replay swaps in the table's input, record counts runs of
 * identical input when recording, and restore puts the player's input back. HookRun calls them in
 * that order and captures the input the rules would see.
 */
#include "game/demo_playback.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "game/board_map.hpp"
#include "game/demo_tables.hpp"
#include "game/dispatcher.hpp"
#include "game/menu_images_table.hpp"

namespace vastrel::systems {
namespace {

namespace in = input;

std::unique_ptr<GameContext> context() {
  return std::make_unique<GameContext>();
}

struct Turn {
  std::uint8_t demoKind;
  std::uint8_t lastDemoKind;
  std::uint8_t kindAfter;
  std::uint8_t mode;
  std::uint8_t pieceIndex;
};

class DemoTurns : public testing::TestWithParam<Turn> {};

// A nonzero kind is replaced by the other one; when the kind is 0, the last kind decides the same
// way, and a last kind of 0 gives 2. Kind 2 plays type A from piece 0, and kind 1 plays type B
// from piece 17 at height 2. Leftover demo input, the two-player choice, OAM entry 4 and the shown
// map are all cleared.
TEST_P(DemoTurns, AlternateTheAAndBTypeDemos) {
  auto const& c = GetParam();
  auto ctx = context();
  ctx->demoKind = c.demoKind;
  ctx->lastDemoKind = c.lastDemoKind;
  ctx->twoPlayerSelected = 1;
  ctx->demoBits = 5;
  ctx->demoRunFrames = 3;
  ctx->demoEntryIndex = 40;
  ctx->oamEntries[4].y = 9;
  ctx->shownMap = 1;
  prepareDemo(*ctx);
  EXPECT_EQ(ctx->demoKind, c.kindAfter);
  EXPECT_EQ(ctx->mode, c.mode);
  EXPECT_EQ(ctx->demoPieceIndex, c.pieceIndex);
  EXPECT_EQ(ctx->levelA, 9);
  if (c.mode == modes::kTypeB) {
    EXPECT_EQ(ctx->levelB, 9);
    EXPECT_EQ(ctx->heightB, 2);
  }
  EXPECT_EQ(ctx->state, states::kGameStart);
  EXPECT_EQ(ctx->twoPlayerSelected, 0);
  EXPECT_EQ(ctx->demoBits, 0u);
  EXPECT_EQ(ctx->demoRunFrames, 0);
  EXPECT_EQ(ctx->demoEntryIndex, 0);
  EXPECT_EQ(ctx->tileSet, 1);
  EXPECT_EQ(ctx->shownMap, 0);
  EXPECT_EQ(ctx->oamEntries[4], OamEntry{});
  EXPECT_EQ(ctx->tileMaps[0][tileIndex(3, 5)], gameTypeImage[3][5]);
}

INSTANTIATE_TEST_SUITE_P(Cases, DemoTurns,
                         testing::Values(Turn{0, 0, 2, modes::kTypeA, 0},
                                         Turn{2, 0, 1, modes::kTypeB, 17},
                                         Turn{1, 2, 2, modes::kTypeA, 0},
                                         Turn{0, 2, 1, modes::kTypeB, 17},
                                         Turn{0, 1, 2, modes::kTypeA, 0}));

// Runs the hooks around the rules as the play state does, with the
// player's keys as the dispatcher left them.
struct HookRun {
  explicit HookRun(DemoHooks h) : hooks(std::move(h)) {}

  DemoHooks hooks;
  std::unique_ptr<GameContext> ctx = context();
  std::vector<std::uint64_t> pressed;
  std::vector<std::uint64_t> held;

  // Input is captured after record and before restore, which is what the rules would see;
  // afterwards ctx->held holds the player's keys again.
  void frame(std::uint64_t playerHeld = 0, std::uint64_t playerPressed = 0) {
    ctx->held = playerHeld;
    ctx->pressed = playerPressed;
    hooks.end(*ctx);
    hooks.replay(*ctx);
    hooks.record(*ctx);
    pressed.push_back(ctx->pressed);
    held.push_back(ctx->held);
    hooks.restore(*ctx);
  }
};

TEST(DemoReplay, PressesOnlyOnTheFirstFrameOfAnEntryAndOnlyNewBits) {
  HookRun run{demoHooks({})};
  run.ctx->demoKind = 1;
  run.ctx->demoPieceIndex = 17;
  // Table B begins 0/77, 1/8, 9/6, 1/11.
  for (int f = 0; f < 78 + 9 + 7 + 2; ++f) run.frame(in::kSelect);
  EXPECT_EQ(run.pressed[0], 0u);
  EXPECT_EQ(run.pressed[78], in::kLeft);
  EXPECT_EQ(run.pressed[79], 0u);
  EXPECT_EQ(run.held[79], in::kLeft);
  EXPECT_EQ(run.pressed[87], in::kA);  // 9 after 1
  EXPECT_EQ(run.held[87], in::kLeft | in::kA);
  EXPECT_EQ(run.pressed[94], 0u);  // 1 after 9 presses nothing
  EXPECT_EQ(run.held[94], in::kLeft);
  EXPECT_EQ(run.ctx->held, in::kSelect);  // the player's keys are back after the rules
  // After 96 frames four entries have been loaded, so the index already points at the fifth.
  EXPECT_EQ(run.ctx->demoEntryIndex, 4);
}

TEST(DemoReplay, PastTheEndOfTheTableNothingIsPressed) {
  HookRun run{demoHooks({})};
  run.ctx->demoKind = 2;
  // Index 128 lies past the end of kind 2's table, so the last demo bits stay held, nothing is
  // pressed, and the player's down press is dropped.
  run.ctx->demoEntryIndex = 128;
  run.ctx->demoBits = in::kRight;
  run.frame(0, in::kDown);
  EXPECT_EQ(run.pressed.back(), 0u);
  EXPECT_EQ(run.held.back(), in::kRight);
}

TEST(DemoReplay, TheHooksLeaveAnOrdinaryGameAlone) {
  // With demoKind left at 0, the hooks pass the player's input through and do not end play, even
  // with the predicate true.
  HookRun run{demoHooks([] { return true; })};
  run.ctx->state = states::kPlay;
  run.frame(in::kLeft, in::kStart);
  EXPECT_EQ(run.pressed.back(), in::kStart);
  EXPECT_EQ(run.held.back(), in::kLeft);
  EXPECT_EQ(run.ctx->state, states::kPlay);
  EXPECT_EQ(run.ctx->demoEntryIndex, 0);
}

// state is the state after one frame. 0x00 is play left unchanged; 0x06 means the demo ended,
// which also sets demoKind to 0 and lastDemoKind to the kind that ran.
struct Ending {
  std::uint8_t kind;
  std::uint8_t pieceIndex;
  std::uint64_t pressed;
  bool predicate;
  GameState state;
  std::uint8_t kindAfter;
  std::uint8_t lastAfter;
};

class DemoEnd : public testing::TestWithParam<Ending> {};

TEST_P(DemoEnd, OnStartOrWhenThePiecesAreUsedUp) {
  auto const& c = GetParam();
  HookRun run{demoHooks([&c] { return c.predicate; })};
  run.ctx->state = states::kPlay;
  run.ctx->demoKind = c.kind;
  run.ctx->lastDemoKind = 7;
  run.ctx->demoPieceIndex = c.pieceIndex;
  run.frame(c.pressed, c.pressed);
  EXPECT_EQ(run.ctx->state, c.state);
  EXPECT_EQ(run.ctx->demoKind, c.kindAfter);
  EXPECT_EQ(run.ctx->lastDemoKind, c.lastAfter);
}

INSTANTIATE_TEST_SUITE_P(Cases, DemoEnd,
                         testing::Values(Ending{2, 15, 0, true, 0x00, 2, 7},
                                         Ending{2, 16, 0, true, 0x06, 0, 2},
                                         Ending{2, 16, 0, false, 0x06, 2, 7},
                                         Ending{1, 28, 0, true, 0x00, 1, 7},
                                         Ending{1, 29, 0, true, 0x06, 0, 1},
                                         Ending{1, 20, in::kStart, false, 0x06, 1, 7},
                                         Ending{2, 3, in::kStart, true, 0x06, 0, 2},
                                         Ending{2, 3, in::kA, true, 0x00, 2, 7}));

TEST(DemoRecording, CountsRunsOfIdenticalInputOnlyInRecordingMode) {
  HookRun run{demoHooks({})};
  run.ctx->demoKind = 2;
  run.ctx->demoInputMode = 0xFF;
  // demoInputMode 0xFF selects recording. Runs of 0, 1 and 8 begin at frames 0, 2 and 5, so two
  // finished runs have been written, the current bits are 8 and the new run's count is 0. held
  // shows that nothing was replayed.
  for (std::uint64_t word : {0u, 0u, 1u, 1u, 1u, 8u}) run.frame(word, 0);
  EXPECT_EQ(run.ctx->demoEntryIndex, 2);
  EXPECT_EQ(run.ctx->demoBits, 8u);
  EXPECT_EQ(run.ctx->demoRunFrames, 0);
  EXPECT_EQ(run.held, (std::vector<std::uint64_t>{0, 0, 1, 1, 1, 8}));  // nothing replayed

  // A fresh context is in replay mode, where recordDemoInput leaves the index and the run counter
  // alone.
  auto ctx = context();
  ctx->demoKind = 2;
  ctx->held = 3;
  recordDemoInput(*ctx);  // replay mode
  EXPECT_EQ(ctx->demoEntryIndex, 0);
  EXPECT_EQ(ctx->demoRunFrames, 0);
}

}  // namespace
}  // namespace vastrel::systems
