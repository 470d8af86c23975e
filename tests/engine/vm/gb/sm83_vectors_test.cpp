// Runs the public single-step SM83 vectors on a flat 64 KiB memory: every
// case must end with the listed registers and memory, after the listed bus
// accesses, in the listed number of M-cycles.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/vm/gb/flat_bus.hpp"
#include "support/json_value.hpp"
#include "support/test_data.hpp"

namespace travune::vm::gb {
namespace {

using vastrel::test::JsonValue;

// Every vector file is looked up under the test data directory in sm83/v2.
std::filesystem::path vectorDirectory() {
  return vastrel::test::testDataDirectory() / "sm83" / "v2";
}

// Both helpers truncate the JSON integer to the register width, so a value above 0xFF or 0xFFFF
// would wrap instead of failing.
std::uint8_t byteOf(const JsonValue& v) {
  return static_cast<std::uint8_t>(v.integer());
}
std::uint16_t wordOf(const JsonValue& v) {
  return static_cast<std::uint16_t>(v.integer());
}

// The vectors start after the opcode fetch and end after the next prefetch;
// this CPU fetches first, so a case starts one byte earlier and ends one
// byte earlier.
void loadState(const JsonValue& state, CpuState& cpu, FlatBus& bus) {
  // Resetting the whole CPU first keeps anything left from the previous case from leaking in; only
  // the fields below are then set.
  cpu = CpuState{};
  Registers& r = cpu.regs;
  r.a = byteOf(state["a"]);
  r.f = byteOf(state["f"]);
  r.b = byteOf(state["b"]);
  r.c = byteOf(state["c"]);
  r.d = byteOf(state["d"]);
  r.e = byteOf(state["e"]);
  r.h = byteOf(state["h"]);
  r.l = byteOf(state["l"]);
  r.sp = wordOf(state["sp"]);
  // A vector pc of 0x0101 becomes 0x0100, so this CPU fetches the opcode at 0x0100 itself; a pc of
  // 0 wraps to 0xFFFF through the cast.
  r.pc = static_cast<std::uint16_t>(wordOf(state["pc"]) - 1);
  // Each cell is an [address, value] pair; only the listed bytes are written, so every other
  // address keeps the zero runCase filled in.
  for (const JsonValue& cell : state["ram"].array()) {
    bus.memory[wordOf(cell[0])] = byteOf(cell[1]);
  }
}

// Compares one case; returns an empty string when it matches.
std::string runCase(const JsonValue& test, FlatBus& bus) {
  CpuState cpu;
  // The bus is shared by every case, so memory has to be cleared before loading, or the previous
  // case's bytes would still be there.
  bus.memory.fill(0);
  loadState(test["initial"], cpu, bus);
  // The returned count is compared with the vector's cycle list below, and the accesses recorded
  // in bus.cycles are checked cycle by cycle.
  const std::size_t mcycles = bus.executeInstruction(cpu);

  std::ostringstream fault;
  const JsonValue& want = test["final"];
  const Registers& r = cpu.regs;
  // Both values are widened to unsigned so bytes print as numbers rather than characters; the
  // expected pc is shifted down by one, like the initial one.
  const struct {
    const char* name;
    unsigned got;
    unsigned expected;
  } registers[] = {
      {"a", r.a, byteOf(want["a"])},
      {"f", r.f, byteOf(want["f"])},
      {"b", r.b, byteOf(want["b"])},
      {"c", r.c, byteOf(want["c"])},
      {"d", r.d, byteOf(want["d"])},
      {"e", r.e, byteOf(want["e"])},
      {"h", r.h, byteOf(want["h"])},
      {"l", r.l, byteOf(want["l"])},
      {"sp", r.sp, wordOf(want["sp"])},
      {"pc", r.pc, static_cast<std::uint16_t>(wordOf(want["pc"]) - 1)},
  };
  for (const auto& reg : registers) {
    if (reg.got != reg.expected) {
      fault << " " << reg.name << "=" << reg.got << " (want " << reg.expected << ")";
    }
  }
  // Only the addresses the final state lists are compared.
  for (const JsonValue& cell : want["ram"].array()) {
    const std::uint16_t address = wordOf(cell[0]);
    if (bus.memory[address] != byteOf(cell[1])) {
      // unsigned{} makes the stream print the byte as a number.
      fault << " [" << address << "]=" << unsigned{bus.memory[address]} << " (want "
            << cell[1].integer() << ")";
    }
  }
  const JsonValue::Array& cycles = test["cycles"].array();
  // With different counts the cycle indices would not line up, so the per-cycle check is skipped.
  if (mcycles != cycles.size()) {
    fault << " " << mcycles << " M-cycles (want " << cycles.size() << ")";
  } else {
    // Our first cycle is the opcode fetch; theirs end with the next prefetch.
    for (std::size_t i = 1; i < mcycles; ++i) {
      // For an instruction of n M-cycles, bus.cycles[1..n-1] pair with vector entries 0..n-2; e.g.
      // with n = 2 only bus.cycles[1] against cycles[0], and the vector's last entry, the next
      // prefetch, is never compared.
      const FlatBus::Cycle& got = bus.cycles[i];
      const JsonValue& expected = cycles[i - 1];
      // A null entry means the cycle must not touch the bus.
      if (expected.isNull()) {
        if (got.kind != FlatBus::Kind::Idle)
          fault << " cycle " << i << " accesses the bus (want none)";
        continue;
      }
      // Entries are [address, value, kind]; any kind other than "write" is expected to be a read.
      const bool isWrite = expected[2].string() == "write";
      const bool kindMatches = got.kind == (isWrite ? FlatBus::Kind::Write : FlatBus::Kind::Read);
      if (!kindMatches || got.address != wordOf(expected[0]) || got.value != byteOf(expected[1])) {
        fault << " cycle " << i << " differs";
      }
    }
  }
  // An empty result means the case passed.
  return fault.str();
}

TEST(Sm83Vectors, EveryCaseOfEveryOpcodeMatches) {
  const std::filesystem::path folder = vectorDirectory();
  // Without the vectors the test is skipped rather than failed.
  if (!std::filesystem::is_directory(folder)) {
    GTEST_SKIP() << "The SM83 single-step vectors are not at " << folder << ".";
  }
  int files = 0;
  FlatBus bus;
  for (int opcode = 0; opcode < 0x100; ++opcode) {
    char name[8];
    // File names are the lower-case hex opcode, e.g. 0xCB gives "cb.json"; opcodes with no file
    // are passed over.
    std::snprintf(name, sizeof name, "%02x.json", opcode);
    const std::filesystem::path path = folder / name;
    if (!std::filesystem::exists(path)) continue;
    ++files;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const JsonValue cases = vastrel::test::parseJson(text.str());
    int failures = 0;
    for (const JsonValue& test : cases.array()) {
      const std::string fault = runCase(test, bus);
      // Every failure is counted, but only the first three of each opcode are reported, to keep
      // the output readable.
      if (!fault.empty() && ++failures <= 3) {
        ADD_FAILURE() << "case \"" << test["name"].string() << "\":" << fault;
      }
    }
    EXPECT_EQ(failures, 0) << "opcode " << name << " fails " << failures << " of "
                           << cases.array().size() << " cases";
  }
  // Exactly 240 files must have been found, so a missing file is caught instead of being silently
  // skipped.
  EXPECT_EQ(files, 240) << "every documented opcode has a vector file";
}

}  // namespace
}  // namespace travune::vm::gb
