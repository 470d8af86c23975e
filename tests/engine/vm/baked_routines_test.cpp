#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/baked_registry.hpp"
#include "engine/vm/gb/flat_bus.hpp"
#include "engine/vm/sm83_assembler.hpp"
#include "support/test_data.hpp"

namespace travune::vm {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct BakedCase {
  std::string name;
  Bytes bytes;
};

// The routines' machine code, written out here independently of the engine's
// baked copies.
const std::vector<BakedCase>& bakedCases() {
  static const std::vector<BakedCase> cases = {
      {"src/vm/audio_boot.asm",
       {0x3E, 0x80, 0xE0, 0x26, 0x3E, 0xFF, 0xE0, 0x25, 0x3E, 0x77, 0xE0, 0x24, 0xAF,
        0x21, 0xFF, 0xDF, 0x06, 0x00, 0x32, 0x05, 0x20, 0xFC, 0xCD, 0xF3, 0x7F, 0xC9}},
      {"src/vm/random.asm",
       {0xF0, 0x04, 0x47, 0xAF, 0x05, 0x28, 0x0A, 0x3C, 0x3C, 0x3C, 0x3C, 0xFE, 0x1C, 0x28, 0xF4,
        0x18, 0xF3, 0xC9}},
      {"src/vm/garbage.asm",
       {0xF0, 0x04, 0x47, 0x3E, 0x80, 0x05, 0x28, 0x08, 0xFE, 0x80, 0x20, 0xF7, 0x3E, 0x2F,
        0x18, 0xF5, 0xFE, 0x2F, 0x28, 0x06, 0xF0, 0x04, 0xE6, 0x07, 0xF6, 0x80, 0xC9}},
  };
  return cases;
}

std::string readSource(const std::string& name) {
  std::ifstream file(vastrel::test::sourceDirectory() / name, std::ios::binary);
  if (!file) return {};
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(BakedRoutinesTest, SourcesAssembleToTheBakedBytesAtAnyAddress) {
  for (const BakedCase& c : bakedCases()) {
    const std::string source = readSource(c.name);
    ASSERT_FALSE(source.empty()) << "cannot read " << c.name;
    for (const std::optional<std::uint32_t> origin :
         {std::optional<std::uint32_t>{}, std::optional<std::uint32_t>{0x0160},
          std::optional<std::uint32_t>{0x01E5}, std::optional<std::uint32_t>{0xC000}}) {
      const AssembledRoutine routine =
          Sm83Assembler::assemble(source, Sm83Assembler::predefinedSymbols(), origin);
      EXPECT_EQ(routine.bytes, c.bytes) << c.name << " at " << origin.value_or(0);
      EXPECT_EQ(routine.origin, origin) << c.name;
    }
  }
}

bool registryHoldsTheBakedRoutines() {
  for (const BakedCase& c : bakedCases()) {
    const std::span<const std::uint8_t> bytes = bakedRoutineBytes(c.name);
    if (!std::equal(bytes.begin(), bytes.end(), c.bytes.begin(), c.bytes.end())) return false;
    if (bakedRoutineOrigin(c.name)) return false;
  }
  return true;
}

// Nothing names the baked routines' object file, so only static
// initialisation can have registered them. A re-executed test process sees
// the registry as the program starts, untouched by other tests.
TEST(BakedRoutinesTest, RegisteredBeforeMainInAFreshProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(registryHoldsTheBakedRoutines() ? 0 : 1), ::testing::ExitedWithCode(0), "");
  EXPECT_TRUE(registryHoldsTheBakedRoutines());
}

// Runs a registered routine on the bare CPU over flat memory, as if called
// from kCaller, until it returns there; the machine shows what it did.
struct RunResult {
  gb::CpuState cpu;
  gb::FlatBus bus;
  bool returned = false;
};

constexpr std::uint16_t kCaller = 0x0100;

std::unique_ptr<RunResult> runBaked(std::string_view name, std::uint16_t at,
                                    const std::function<void(gb::FlatBus&)>& prepare) {
  auto run = std::make_unique<RunResult>();
  const std::span<const std::uint8_t> bytes = bakedRoutineBytes(name);
  prepare(run->bus);
  std::copy(bytes.begin(), bytes.end(), run->bus.memory.begin() + at);
  run->cpu.regs.sp = 0xFFFC;
  run->bus.memory[0xFFFC] = kCaller & 0xFF;
  run->bus.memory[0xFFFD] = kCaller >> 8;
  run->cpu.regs.pc = at;
  for (int step = 0; step < 100000 && !run->returned; ++step) {
    run->bus.executeInstruction(run->cpu);
    run->returned = run->cpu.regs.pc == kCaller && run->cpu.regs.sp == 0xFFFE;
  }
  return run;
}

// A generator run with the divider register reading `divider`: on flat
// memory every read of DIV sees that value.
std::unique_ptr<RunResult> runGenerator(std::string_view name, int divider) {
  return runBaked(name, 0x0160, [divider](gb::FlatBus& bus) {
    bus.memory[0xFF04] = static_cast<std::uint8_t>(divider);
  });
}

TEST(BakedRoutinesTest, RandomGivesFourTimesTheDividerLessOneModSeven) {
  for (int divider = 0; divider < 256; ++divider) {
    const auto run = runGenerator("src/vm/random.asm", divider);
    ASSERT_TRUE(run->returned) << divider;
    EXPECT_EQ(run->cpu.regs.a, 4 * (((divider + 255) % 256) % 7)) << divider;
  }
  EXPECT_EQ(runGenerator("src/vm/random.asm", 1)->cpu.regs.a, 0);
  EXPECT_EQ(runGenerator("src/vm/random.asm", 2)->cpu.regs.a, 4);
  EXPECT_EQ(runGenerator("src/vm/random.asm", 8)->cpu.regs.a, 0);
  EXPECT_EQ(runGenerator("src/vm/random.asm", 0)->cpu.regs.a, 12);
}

TEST(BakedRoutinesTest, GarbageGivesAnEmptyCellForAnEvenDivider) {
  for (int divider = 0; divider < 256; ++divider) {
    const auto run = runGenerator("src/vm/garbage.asm", divider);
    ASSERT_TRUE(run->returned) << divider;
    // On flat memory the second read of DIV sees the same value as the first.
    const int expected = divider % 2 == 0 ? 0x2F : 0x80 | (divider & 7);
    EXPECT_EQ(run->cpu.regs.a, expected) << divider;
  }
}

TEST(BakedRoutinesTest, AudioBootStartsTheSoundHardwareAndTheDriver) {
  ASSERT_EQ(bakedRoutineBytes("src/vm/audio_boot.asm").size(), 26u);
  const auto run = runBaked("src/vm/audio_boot.asm", 0x6000, [](gb::FlatBus& bus) {
    // Work memory full of a pattern, so the clearing shows, and a driver
    // entry that leaves a mark: ld a,$5a / ld [$c000],a / ret.
    std::fill(bus.memory.begin() + 0xDE00, bus.memory.begin() + 0xE000, 0xEE);
    const std::array<std::uint8_t, 6> driverInit{0x3E, 0x5A, 0xEA, 0x00, 0xC0, 0xC9};
    std::copy(driverInit.begin(), driverInit.end(), bus.memory.begin() + 0x7FF3);
  });
  ASSERT_TRUE(run->returned);
  EXPECT_EQ(run->bus.memory[0xFF26], 0x80);
  EXPECT_EQ(run->bus.memory[0xFF25], 0xFF);
  EXPECT_EQ(run->bus.memory[0xFF24], 0x77);
  for (int address = 0xDF00; address <= 0xDFFF; ++address) {
    ASSERT_EQ(run->bus.memory[address], 0) << address;
  }
  EXPECT_EQ(run->bus.memory[0xDEFF], 0xEE);  // one byte below stays
  EXPECT_EQ(run->bus.memory[0xC000], 0x5A);  // the driver's entry ran
}

}  // namespace
}  // namespace travune::vm
