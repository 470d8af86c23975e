// The game's two generators called the way the game calls them, through
// Vm::loadRoutine and a Routine<unsigned char ()> handle on a Game Boy
// machine whose clock was advanced from reset, over every divider value.
//
// The divider value a routine reads is learnt from a twin machine: built and
// advanced the same way, it runs a probe routine placed at the same address
// whose instructions up to the read are the same, so it reads the divider at
// the same cycle.

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string_view>
#include <vector>

#include "engine/vm/game_boy_backend.hpp"
#include "engine/vm/sm83_assembler.hpp"
#include "engine/vm/vm.hpp"

namespace travune {
namespace {

// Steps of 21 parking jumps (252 cycles) move the divider (one count per 256
// cycles) by at most one, so consecutive steps visit every value.
constexpr std::uint64_t kStepCycles = 252;
constexpr int kSteps = 300;

// garbage.asm up to its second divider read, then that value in A.
constexpr std::string_view kGarbageProbe = R"(
        ldh a,[rDIV]
        ld b,a
filled: ld a,$80
count:  dec b
        jr z,chosen
        cp $80
        jr nz,filled
        ld a,$2f
        jr count
chosen: cp $2f
        jr z,done
        ldh a,[rDIV]
done:   ret
)";

constexpr std::string_view kDividerProbe = "ldh a,[rDIV]\n ret";

RoutineBinding resultInA() {
  RoutineBinding binding;
  binding.output = BindingLocation{false, vm::kRegA};
  return binding;
}

Vm advancedMachine(std::uint64_t cycles) {
  Vm machine(VMPlatform::GameBoy, vm::makeGameBoyBackend, VmOptions{}, EngineTiming{});
  machine.advanceClock(cycles);
  return machine;
}

// What the probe returns on a twin machine advanced by `cycles`.
std::uint8_t probe(std::string_view source, std::uint64_t cycles) {
  Vm twin(VMPlatform::GameBoy, vm::makeGameBoyBackend, VmOptions{}, EngineTiming{});
  const std::vector<std::uint8_t> bytes = twin.assemble(source);
  const std::uint64_t index = twin.installRoutine(bytes, resultInA(), {}, 1, 1, std::nullopt);
  twin.advanceClock(cycles);
  return Routine<unsigned char()>(twin, index)();
}

TEST(RoutineDivider, RandomIsFourTimesTheDividerLessOneModSeven) {
  std::set<int> dividers;
  for (int step = 0; step < kSteps; ++step) {
    const std::uint64_t cycles = step * kStepCycles;
    const int d = probe(kDividerProbe, cycles);
    dividers.insert(d);
    Vm machine = advancedMachine(0);
    const auto random = Routine<unsigned char()>::load(machine, "src/vm/random.asm", resultInA());
    machine.advanceClock(cycles);
    EXPECT_EQ(random(), 4 * (((d + 255) % 256) % 7)) << "divider " << d;
  }
  EXPECT_EQ(dividers.size(), 256u);
}

TEST(RoutineDivider, GarbageIsEmptyForAnEvenDividerElseTheSecondReadsLowBits) {
  std::set<int> dividers;
  std::set<int> cells;
  for (int step = 0; step < kSteps; ++step) {
    const std::uint64_t cycles = step * kStepCycles;
    const int d = probe(kDividerProbe, cycles);
    dividers.insert(d);
    Vm machine = advancedMachine(0);
    const auto garbage = Routine<unsigned char()>::load(machine, "src/vm/garbage.asm", resultInA());
    machine.advanceClock(cycles);
    const int cell = garbage();
    cells.insert(cell);
    if (d % 2 == 0) {
      EXPECT_EQ(cell, 0x2F) << "divider " << d;
    } else {
      const int second = probe(kGarbageProbe, cycles);
      EXPECT_EQ(cell, 0x80 | (second & 0x07)) << "divider " << d;
    }
  }
  EXPECT_EQ(dividers.size(), 256u);
  // The empty cell and all eight filled ones turn up.
  EXPECT_EQ(cells.size(), 9u);
}

}  // namespace
}  // namespace travune
