#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/baked_registry.hpp"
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

}  // namespace
}  // namespace travune::vm
