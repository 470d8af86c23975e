#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/vm/gb/cpu.hpp"

namespace travune::vm::gb {

// A flat 64 KiB memory with no I/O, on which the CPU runs alone: the bus of
// the single-step test vectors. It records each M-cycle of an instruction.
class FlatBus {
 public:
  enum class Kind : std::uint8_t { Read, Write, Idle };
  struct Cycle {
    std::uint16_t address;
    std::uint8_t value;
    Kind kind;
  };

  std::array<std::uint8_t, 0x10000> memory{};
  std::uint8_t interruptFlags = 0;
  std::uint8_t interruptEnable = 0;
  std::vector<Cycle> cycles;

  // Executes the instruction at PC and returns the M-cycles it took.
  std::size_t executeInstruction(CpuState& cpu);

  std::uint8_t read(std::uint16_t address) {
    cycles.push_back({address, memory[address], Kind::Read});
    return memory[address];
  }
  void write(std::uint16_t address, std::uint8_t value) {
    cycles.push_back({address, value, Kind::Write});
    memory[address] = value;
  }
  void idle() { cycles.push_back({0, 0, Kind::Idle}); }
  void incDec(std::uint16_t) { idle(); }
  std::uint8_t readIncDec(std::uint16_t address) { return read(address); }
  std::uint8_t pendingInterrupts() const { return interruptFlags & interruptEnable & 0x1F; }
  void acknowledgeInterrupt(std::uint8_t bit) { interruptFlags &= static_cast<std::uint8_t>(~bit); }
  void stop() {}
};

}  // namespace travune::vm::gb
