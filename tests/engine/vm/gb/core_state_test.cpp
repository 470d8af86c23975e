// Machine states: a round trip resumes exactly, and a load refuses states of
// the wrong size, of another machine, or with impossible values, changing
// nothing.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/vm/gb/core.hpp"

namespace travune::vm::gb {
namespace {

// A busy program: timer interrupts counted in HRAM, a square wave playing,
// a loop writing work RAM and cartridge RAM through calls.
std::vector<std::uint8_t> busyRom(std::uint8_t type = 0x03, std::uint8_t ramCode = 2) {
  // Four 16 KiB banks. The default type 0x03 with RAM code 2 gives 8 KiB of battery RAM, so
  // battery bytes change as the program runs.
  std::vector<std::uint8_t> rom(0x10000, 0x00);
  rom[0x147] = type;
  rom[0x149] = ramCode;
  // Timer handler: INC (0xFF90); RETI
  const std::uint8_t handler[] = {0x21, 0x90, 0xFF, 0x34, 0xD9};
  std::copy(std::begin(handler), std::end(handler), rom.begin() + 0x50);
  // The setup takes 33 bytes, so EI is at 0x0121 and the loop starts at 0x0122. JR 0xFB jumps back
  // 5 bytes from 0x0127 to 0x0122.
  const std::uint8_t code[] = {
      0x3E, 0x0A, 0xEA, 0x00, 0x00,  // enable cartridge RAM
      0x3E, 0x05, 0xE0, 0x07,        // TAC = 16 cycles
      0x3E, 0x04, 0xE0, 0xFF,        // IE = timer
      0x3E, 0x80, 0xE0, 0x26,        // NR52 on
      0x3E, 0xF0, 0xE0, 0x12,        // NR12 volume 15
      0x3E, 0x80, 0xE0, 0x11,        // NR11 duty
      0x3E, 0x00, 0xE0, 0x13,        // NR13
      0x3E, 0x87, 0xE0, 0x14,        // NR14 trigger
      0xFB,                          // EI
      // 0x0122 loop:
      0xCD, 0x00, 0x02,  // CALL 0x0200
      0x18, 0xFB,        // JR loop
  };
  std::copy(std::begin(code), std::end(code), rom.begin() + 0x100);
  // Increments the counter at 0xC000 and copies it to cartridge RAM at 0xA010, so both work RAM
  // and battery data change on every pass.
  const std::uint8_t routine[] = {
      0xFA, 0x00, 0xC0,  // LD A,(0xC000)
      0x3C,              // INC A
      0xEA, 0x00, 0xC0,  // LD (0xC000),A
      0xEA, 0x10, 0xA0,  // LD (0xA010),A
      0xC9,              // RET
  };
  std::copy(std::begin(routine), std::end(routine), rom.begin() + 0x200);
  return rom;
}

// The defaulted == compares every part, samples included.
struct Snapshot {
  std::array<std::uint8_t, 12> registers;
  std::vector<std::uint8_t> wram, hram, io, battery;
  std::vector<std::pair<std::int16_t, std::int16_t>> samples;
  bool operator==(const Snapshot&) const = default;
};

// Names the parts of two snapshots that differ, for a readable failure.
std::string differences(const Snapshot& a, const Snapshot& b) {
  std::string out;
  if (a.registers != b.registers) out += " registers";
  if (a.wram != b.wram) out += " work-RAM";
  if (a.hram != b.hram) out += " high-RAM";
  for (std::size_t i = 0; i < a.io.size() && i < b.io.size(); ++i) {
    if (a.io[i] != b.io[i]) out += " I/O-0xFF" + std::to_string(i);
  }
  if (a.battery != b.battery) out += " battery";
  if (a.samples != b.samples) {
    out += " samples(" + std::to_string(a.samples.size()) + " vs " +
           std::to_string(b.samples.size()) + ")";
  }
  return out;
}

Snapshot snapshot(Core& core, std::vector<std::pair<std::int16_t, std::int16_t>> samples) {
  Snapshot s;
  const auto block = core.registerBlock();
  std::copy(block.begin(), block.end(), s.registers.begin());
  const auto copy = [&core](MemoryRegion region) {
    const DirectAccess a = core.directAccess(region);
    return std::vector<std::uint8_t>(a.data, a.data + a.size);
  };
  s.wram = copy(MemoryRegion::Wram);
  s.hram = copy(MemoryRegion::Hram);
  s.io = copy(MemoryRegion::Io);
  s.battery = core.readBattery();
  s.samples = std::move(samples);
  return s;
}

class StateTest : public ::testing::Test {
 protected:
  // The constructor runs 5000 steps so that every test starts mid-program, with the timer and the
  // square wave already running.
  StateTest() {
    core.loadRom(busyRom());
    core.setSampleRate(48000);
    core.setSampleCallback([this](std::int16_t l, std::int16_t r) { samples.emplace_back(l, r); });
    run(5000);
  }
  void run(int steps) {
    for (int i = 0; i < steps; ++i) core.step();
  }
  // Samples are cleared first, so a snapshot holds only the samples made during these steps.
  Snapshot runAndTake(int steps) {
    samples.clear();
    run(steps);
    return snapshot(core, samples);
  }
  Core core;
  std::vector<std::pair<std::int16_t, std::int16_t>> samples;
};

// The restore order these tests use is loadState, then loadExtraBlock, then postLoadFixup. The
// same 20000 steps must then give identical memory, registers and samples.
TEST_F(StateTest, SaveRunLoadRunGivesTheSameMachine) {
  std::array<std::uint8_t, Core::kExtraBlockSize> extra{};
  core.saveExtraBlock(extra);
  const std::vector<std::uint8_t> state = core.saveState();
  EXPECT_EQ(state.size(), core.stateSize());
  const Snapshot first = runAndTake(20000);
  EXPECT_GT(first.hram[0x10], 0) << "timer interrupts ran";

  core.loadState(state);
  core.loadExtraBlock(extra);
  core.postLoadFixup();
  const Snapshot second = runAndTake(20000);
  EXPECT_TRUE(first == second) << differences(first, second);
  EXPECT_FALSE(first.samples.empty());
}

// Calling postLoadFixup three times must run exactly like calling it once.
TEST_F(StateTest, PostLoadFixupIsIdempotent) {
  std::array<std::uint8_t, Core::kExtraBlockSize> extra{};
  core.saveExtraBlock(extra);
  const std::vector<std::uint8_t> state = core.saveState();
  core.loadState(state);
  core.loadExtraBlock(extra);
  core.postLoadFixup();
  const Snapshot once = runAndTake(3000);
  core.loadState(state);
  core.loadExtraBlock(extra);
  core.postLoadFixup();
  core.postLoadFixup();
  core.postLoadFixup();
  const Snapshot again = runAndTake(3000);
  EXPECT_TRUE(again == once) << differences(again, once);
}

// stateSize stays the same through running and halting. saveState into a buffer needs exactly that
// size, and one extra byte throws.
TEST_F(StateTest, SizeIsFixedForTheCartridge) {
  const std::size_t size = core.stateSize();
  run(10000);
  EXPECT_EQ(core.saveState().size(), size);
  core.setHalted(true);
  EXPECT_EQ(core.saveState().size(), size);
  std::vector<std::uint8_t> buffer(size);
  EXPECT_NO_THROW(core.saveState(buffer));
  EXPECT_EQ(buffer, core.saveState());
  buffer.push_back(0);
  EXPECT_THROW(core.saveState(buffer), std::invalid_argument);
}

// Patching the title and a bank byte in place must leave the first eight bytes of the state
// unchanged, and the old state must still load.
TEST_F(StateTest, HeaderComesFromModelAndCartridgeNotRomBytes) {
  const std::vector<std::uint8_t> before = core.saveState();
  DirectAccess rom = core.directAccess(MemoryRegion::Rom);
  rom.data[0x0134] ^= 0xFF;  // the title, patched in place
  rom.data[0x4000] ^= 0xFF;
  const std::vector<std::uint8_t> after = core.saveState();
  EXPECT_TRUE(std::equal(before.begin(), before.begin() + 8, after.begin()));
  EXPECT_NO_THROW(core.loadState(before));
}

TEST_F(StateTest, RefusesAStateOneByteLongOrShortAndChangesNothing) {
  std::vector<std::uint8_t> state = core.saveState();
  run(1000);
  const Snapshot unchanged = snapshot(core, {});
  std::vector<std::uint8_t> longer = state;
  longer.push_back(0);
  std::vector<std::uint8_t> shorter(state.begin(), state.end() - 1);
  EXPECT_THROW(core.loadState(longer), std::invalid_argument);
  EXPECT_THROW(core.loadState(shorter), std::invalid_argument);
  EXPECT_THROW(core.loadState({}), std::invalid_argument);
  EXPECT_TRUE(snapshot(core, {}) == unchanged) << differences(snapshot(core, {}), unchanged);
}

// Each foreign state has the same size as this core's, asserted first, so the refusal must come
// from the header.
TEST_F(StateTest, RefusesAnotherMachinesState) {
  const struct {
    const char* name;
    Model model;
    std::uint8_t type;
    std::uint8_t ramCode;
  } others[] = {
      {"another model", Model::Colour, 0x03, 2},
      {"another mapper with the same RAM", Model::Dmg, 0x13, 2},
      {"the same mapper without battery", Model::Dmg, 0x02, 2},
  };
  const Snapshot unchanged = snapshot(core, {});
  for (const auto& other : others) {
    Core foreign(other.model);
    foreign.loadRom(busyRom(other.type, other.ramCode));
    const std::vector<std::uint8_t> state = foreign.saveState();
    ASSERT_EQ(state.size(), core.stateSize())
        << other.name << ": the header must be what refuses it";
    EXPECT_THROW(core.loadState(state), std::invalid_argument) << other.name;
  }
  EXPECT_TRUE(snapshot(core, {}) == unchanged) << differences(snapshot(core, {}), unchanged);
}

// Offset 8 + 12 + 3 skips the 8-byte header and the 12-byte register block. The value 9 there must
// be refused, and the machine must stay as it was.
TEST_F(StateTest, RefusesImpossibleValuesAndChangesNothing) {
  std::vector<std::uint8_t> state = core.saveState();
  run(1000);
  const Snapshot unchanged = snapshot(core, {});
  // Byte 8 + 12 + 3 is the CPU's mode.
  state[8 + 12 + 3] = 9;
  EXPECT_THROW(core.loadState(state), std::invalid_argument);
  EXPECT_TRUE(snapshot(core, {}) == unchanged) << differences(snapshot(core, {}), unchanged);
}

TEST(LazyCatchUp, GivesTheSameMachineAsCatchingUpEveryStep) {
  // Exposing the I/O registers catches every unit up; doing it after each
  // step must change nothing the program or the host can see.
  std::vector<Snapshot> runs;
  std::vector<int> frames;
  for (const bool eager : {false, true}) {
    Core core;
    core.loadRom(busyRom());
    std::vector<std::pair<std::int16_t, std::int16_t>> samples;
    core.setSampleRate(44100);
    core.setSampleCallback([&](std::int16_t l, std::int16_t r) { samples.emplace_back(l, r); });
    int vblanks = 0;
    core.setVblankCallback([&](int) { ++vblanks; });
    for (int i = 0; i < 60000; ++i) {
      core.step();
      if (eager) core.directAccess(MemoryRegion::Io);
    }
    runs.push_back(snapshot(core, samples));
    frames.push_back(vblanks);
  }
  // The lazy run may not have handed out its last few samples yet.
  auto& lazy = runs[0].samples;
  auto& eager = runs[1].samples;
  ASSERT_LE(lazy.size(), eager.size());
  // The lazy run may lag by at most 44100 × 1024 / 4194304 + 1 = 10 + 1 = 11 samples, about what
  // 1024 clock ticks make at 44100 Hz.
  EXPECT_LE(eager.size() - lazy.size(), 44100u * 1024 / 4194304 + 1);
  // The eager samples are trimmed to the lazy count so that the full snapshot comparison also
  // covers the samples.
  eager.resize(lazy.size());
  EXPECT_TRUE(runs[0] == runs[1]) << differences(runs[0], runs[1]);
  EXPECT_EQ(frames[0], frames[1]);
}

TEST(State, RestoresHaltImeAndAPendingEi) {
  std::vector<std::uint8_t> rom(0x8000, 0);
  rom[0x100] = 0xFB;  // EI
  rom[0x101] = 0x00;
  Core core;
  core.loadRom(rom);
  core.step();
  const std::vector<std::uint8_t> pendingEi = core.saveState();
  core.busWrite(0xFFFF, 0x01);
  core.busWrite(0xFF0F, 0x01);
  core.step();
  EXPECT_EQ(core.registers().pc, 0x0102) << "the instruction after EI runs";
  core.step();
  EXPECT_EQ(core.registers().pc, 0x0040);
  // Loading restores IE and IF from before the request, so both are written again. The pending EI
  // must still make the NOP run before the dispatch to 0x0040.
  core.loadState(pendingEi);
  core.busWrite(0xFFFF, 0x01);
  core.busWrite(0xFF0F, 0x01);
  core.step();
  core.step();
  EXPECT_EQ(core.registers().pc, 0x0040);

  // pc is assigned before setHalted, since assigning pc ends HALT. The state must then carry the
  // halted flag through the load.
  core.registers().pc = 0x0300;
  core.setHalted(true);
  const std::vector<std::uint8_t> halted = core.saveState();
  core.setHalted(false);
  core.loadState(halted);
  EXPECT_TRUE(core.halted());
}

}  // namespace
}  // namespace travune::vm::gb
