/*
 * Loads the random-piece and garbage-cell routines into a Game Boy machine and checks each result
 * against a closed form of the divider byte at 0xFF04, read on either side of the call. Between
 * calls the clock moves on by about one frame. The board hook and a type C game are then driven by
 * those routines, with one frame of clock before each game tick.
 */
#include "game/routine_loaders.hpp"

#include <gtest/gtest.h>

#include <bitset>
#include <functional>
#include <stdexcept>

#include "engine/vm/game_boy_backend.hpp"
#include "engine/vm/place.hpp"
#include "game/rising_floor.hpp"
#include "play_fixtures.hpp"
#include "support/game_harness.hpp"

namespace vastrel::vm {
namespace {

// Machine cycles in one Game Boy frame.
constexpr std::uint64_t kFrameCycles = 70224;

std::uint8_t closedFormPiece(std::uint8_t divider) {
  // (divider + 255) % 256 is the divider minus one, wrapping: divider 0 gives 255 % 7 = 3, piece
  // 12; divider 1 gives piece 0. Results are multiples of 4 from 0 to 24.
  return static_cast<std::uint8_t>(4 * ((divider + 255) % 256 % 7));
}

// The second read of the divider comes at the end of the counting loop.
std::uint8_t closedFormCell(std::uint8_t divider, std::uint8_t secondDivider) {
  // An even first read gives a hole, 0x2F; an odd one gives 0x80 plus the low three bits of the
  // second read, so 3 then 13 gives 0x85.
  return divider % 2 == 0 ? 0x2F : static_cast<std::uint8_t>(0x80 | (secondDivider & 7));
}

// The divider read just before a call can step once more while the call is
// set up, and the one read just after once more while it returns: the
// routine saw one of the two values at each end.
bool pieceFits(unsigned char piece, std::uint8_t before) {
  return piece == closedFormPiece(before) ||
         piece == closedFormPiece(static_cast<std::uint8_t>(before + 1));
}

bool cellFits(unsigned char cell, std::uint8_t before, std::uint8_t after) {
  // The int sums wrap on the casts: before 255 also tries 0, and after 0 also tries 255.
  for (int first : {int{before}, before + 1}) {
    for (int second : {after - 1, int{after}}) {
      if (cell ==
          closedFormCell(static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(second))) {
        return true;
      }
    }
  }
  return false;
}

class GameMachine : public testing::Test {
 protected:
  travune::Vm machine{travune::VMPlatform::GameBoy, travune::vm::makeGameBoyBackend,
                      travune::VmOptions{}, travune::EngineTiming{}};

  std::uint8_t divider() { return machine.read(travune::vm::Place{0xFF04, 1, 1}, 0)[0]; }
};

TEST_F(GameMachine, RandomRoutineGivesTheClosedFormOfTheDivider) {
  auto random = loadRandomRoutine(machine);
  std::bitset<256> seen;
  std::bitset<7> types;
  for (int frame = 0; frame < 1500; ++frame) {
    // Uneven steps, so the divider takes every value.
    machine.advanceClock(kFrameCycles + static_cast<std::uint64_t>(frame % 5) * 64);
    std::uint8_t before = divider();
    unsigned char piece = random();
    ASSERT_TRUE(pieceFits(piece, before)) << "piece " << int(piece) << ", divider " << int(before);
    seen.set(before);
    // Pieces are multiples of 4, so piece / 4 picks one of the seven types.
    types.set(piece / 4);
  }
  EXPECT_GT(seen.count(), 200u) << "most divider values are met";
  EXPECT_TRUE(types.all());
}

TEST_F(GameMachine, GarbageRoutineGivesTheClosedFormOfTheDivider) {
  auto garbage = loadGarbageRoutine(machine);
  int holes = 0;
  for (int frame = 0; frame < 1500; ++frame) {
    machine.advanceClock(kFrameCycles + static_cast<std::uint64_t>(frame % 5) * 64);
    std::uint8_t before = divider();
    unsigned char cell = garbage();
    std::uint8_t after = divider();
    ASSERT_TRUE(cellFits(cell, before, after))
        << "cell " << int(cell) << ", dividers " << int(before) << " and " << int(after);
    holes += cell == 0x2F ? 1 : 0;
  }
  // Holes come from even first reads, so about half of the 1500 calls should give one.
  EXPECT_GT(holes, 500);
  EXPECT_LT(holes, 1000);
}

TEST_F(GameMachine, TheHooksOverTheGarbageRoutineLeaveAHoleInEveryRow) {
  auto garbage = loadGarbageRoutine(machine);
  systems::ByteGenerator cells = [&garbage] { return garbage(); };
  auto ctx = test::boardWithPiece(test::kSquarePiece, modes::kTypeB);
  // The hook fills the board from the routine's cells; every tile must be blank or 0x80 to 0x87,
  // and every row keeps at least one blank.
  makeInitGarbageHook(cells)(*ctx, 9, false);
  for (std::size_t row = 0; row < kBoardRows; ++row) {
    std::uint8_t const* line = boardRow(ctx->boardMap, row);
    int holes = 0;
    for (std::size_t column = 0; column < kBoardColumns; ++column) {
      std::uint8_t tile = line[column];
      EXPECT_TRUE(tile == kBlankTile || (tile >= 0x80 && tile <= 0x87)) << int(tile);
      holes += tile == kBlankTile ? 1 : 0;
    }
    EXPECT_GE(holes, 1) << "row " << row;
  }
}

TEST_F(GameMachine, EachLoadInstallsItsOwnRoutine) {
  std::uint64_t before = machine.routineCount();
  auto random = loadRandomRoutine(machine);
  auto garbage = loadGarbageRoutine(machine);
  EXPECT_EQ(machine.routineCount(), before + 2);
  EXPECT_NE(random.index(), garbage.index());
  EXPECT_EQ(random.machine(), &machine);
}

TEST_F(GameMachine, ACTypeGameOnTheMachineRunsToItsEnd) {
  auto random = loadRandomRoutine(machine);
  auto garbage = loadGarbageRoutine(machine);
  test::GameHarness game;
  game.pieceGenerator = [&random] { return random(); };
  game.garbageGenerator = [&garbage] { return garbage(); };
  // The clock moves one frame before each tick, so the divider, and with it the routines' results,
  // change between pieces.
  game.beforeTick = [this] { machine.advanceClock(kFrameCycles); };
  std::bitset<28> spawned;
  game.afterFrameSteps = [&spawned](systems::GameContext& ctx) {
    if (ctx.spriteObjects[0].hidden == 0) spawned.set(ctx.spriteObjects[0].layout % 28);
  };
  game.ctx().mode = modes::kTypeC;
  game.ctx().levelC = 9;
  game.ctx().riseSpeedC = 5;
  game.startGame();
  game.runUntil([](systems::GameContext const& c) { return c.state == states::kGameOverBoard; },
                20000);

  // 0x1111111 keeps bits 0, 4, ..., 24: layouts that are multiples of four.
  EXPECT_EQ(spawned.to_ulong() & ~0x1111111ul, 0u) << "only rotation-0 layouts are drawn";
  EXPECT_GE(spawned.count(), 3u);
  int rises = 0;
  // Sound effect 5 is counted as a floor rise.
  for (auto const& frame : game.sounds) rises += frame.effect == 5 ? 1 : 0;
  EXPECT_GE(rises, 1) << "the floor rose from the garbage routine";
}

}  // namespace
}  // namespace vastrel::vm
