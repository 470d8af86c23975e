// gbrun: runs a Game Boy test ROM on the core and reports its verdict.
//
//   gbrun [--seconds N] rom.gb
//
// The ROM runs on the DMG model from the state the boot ROM leaves, for at
// most N emulated seconds (default 120). Test ROMs report over the serial
// port ("Passed" / "Failed") or in cartridge RAM (0xA001-0xA003 hold
// 0xDE 0xB0 0x61 once running, 0xA000 holds 0x80 while running and then the
// result code, 0xA004 starts a zero-terminated text), or send the bytes
// 3, 5, 8, 13, 21, 34 (passed) or six 0x42 (failed) over the serial port.
// Both texts are printed.
// Exit status: 0 passed, 1 failed, 2 no verdict in time, 3 bad usage or an
// unreadable ROM.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/vm/gb/core.hpp"

namespace {

using travune::vm::gb::Core;
using travune::vm::gb::DirectAccess;
using travune::vm::gb::MemoryRegion;
using travune::vm::gb::Model;

constexpr std::uint64_t kClock = 4194304;
constexpr std::uint64_t kFrameTicks = 2 * 70224;
constexpr std::string_view kFibonacci = "\x03\x05\x08\x0D\x15\x22";
constexpr std::string_view kSixFailureBytes = "BBBBBB";

int usage(const char* message) {
  std::fprintf(stderr, "gbrun: %s\nusage: gbrun [--seconds N] rom.gb\n", message);
  return 3;
}

// The post-boot state a boot ROM leaves on the DMG.
void bootDmg(Core& core) {
  core.reset();
  const std::pair<std::uint16_t, std::uint8_t> io[] = {
      {0xFF50, 0x01}, {0xFF40, 0x91}, {0xFF47, 0xFC}, {0xFF26, 0x80}, {0xFF11, 0x80},
      {0xFF12, 0xF3}, {0xFF25, 0xF3}, {0xFF24, 0x77}, {0xFF0F, 0xE1},
  };
  for (const auto& [address, value] : io) core.busWrite(address, value);
  auto& r = core.registers();
  r.a = 0x01, r.f = 0xB0, r.b = 0x00, r.c = 0x13, r.d = 0x00, r.e = 0xD8, r.h = 0x01, r.l = 0x4D;
  r.sp = 0xFFFE;
  r.pc = 0x0100;
}

struct CartridgeReport {
  bool signed_ = false;  // the signature is present
  std::optional<std::uint8_t> result;
  std::string text;
};

CartridgeReport readCartridgeReport(Core& core) {
  CartridgeReport report;
  const DirectAccess ram = core.directAccess(MemoryRegion::CartridgeRam);
  if (ram.data == nullptr || ram.size < 5) return report;
  const std::uint8_t* p = ram.data;
  report.signed_ = p[1] == 0xDE && p[2] == 0xB0 && p[3] == 0x61;
  if (!report.signed_) return report;
  if (p[0] != 0x80) report.result = p[0];
  for (std::size_t i = 4; i < ram.size && p[i] != 0; ++i)
    report.text.push_back(static_cast<char>(p[i]));
  return report;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 120;
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--seconds" || arg == "-s") {
      if (++i >= argc) return usage("--seconds needs a number of emulated seconds.");
      char* end = nullptr;
      seconds = std::strtod(argv[i], &end);
      if (end == argv[i] || *end != '\0' || !(seconds > 0) || seconds > 1e6) {
        return usage("--seconds needs a positive number of emulated seconds.");
      }
    } else if (arg == "--help" || arg == "-h") {
      return usage("runs a test ROM and reports its verdict.");
    } else if (path == nullptr) {
      path = argv[i];
    } else {
      return usage("give exactly one ROM.");
    }
  }
  if (path == nullptr) return usage("give the ROM to run.");

  std::ifstream file(path, std::ios::binary);
  if (!file) return usage((std::string("cannot read ") + path + ".").c_str());
  const std::vector<std::uint8_t> rom((std::istreambuf_iterator<char>(file)),
                                      std::istreambuf_iterator<char>());
  if (rom.empty()) return usage((std::string(path) + " is empty.").c_str());

  Core core(Model::Dmg);
  core.loadRom(rom);
  core.setRenderingDisabled(true);
  std::string serial;
  core.setSerialCallback(
      [&serial](std::uint8_t byte) { serial.push_back(static_cast<char>(byte)); });
  bootDmg(core);

  const auto budget = static_cast<std::uint64_t>(seconds * static_cast<double>(kClock) * 2);
  std::uint64_t ticks = 0;
  int verdict = 2;
  CartridgeReport report;
  while (ticks < budget) {
    const std::uint64_t frameEnd = ticks + kFrameTicks;
    while (ticks < frameEnd) ticks += core.step();
    // Besides the texts, some test ROMs send the bytes 3, 5, 8, 13, 21, 34
    // when they pass and six 0x42 bytes when they fail.
    if (serial.find("Passed") != std::string::npos ||
        serial.find(kFibonacci) != std::string::npos) {
      verdict = 0;
      break;
    }
    if (serial.find("Failed") != std::string::npos ||
        serial.find(kSixFailureBytes) != std::string::npos) {
      verdict = 1;
      break;
    }
    report = readCartridgeReport(core);
    if (report.result) {
      verdict = *report.result == 0 ? 0 : 1;
      break;
    }
  }
  report = readCartridgeReport(core);

  std::string printable;
  for (const char c : serial) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\n' || (byte >= 0x20 && byte < 0x7F)) {
      printable.push_back(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      printable += escaped;
    }
  }
  std::printf("serial: %s\n", printable.c_str());
  if (report.signed_) std::printf("cartridge RAM: %s\n", report.text.c_str());
  if (report.result) std::printf("result code: %u\n", unsigned{*report.result});
  std::printf("emulated seconds: %.2f\n",
              static_cast<double>(ticks) / 2 / static_cast<double>(kClock));
  std::printf("%s\n", verdict == 0 ? "passed" : verdict == 1 ? "failed" : "no verdict in time");
  return verdict;
}
