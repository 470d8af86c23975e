#pragma once

#include <bit>
#include <cstdint>

#include "engine/vm/gb/state_io.hpp"

namespace travune::vm::gb {

static_assert(std::endian::native == std::endian::little,
              "The register block is laid out for a little-endian host.");

// The SM83 register file. Its memory image is the register block the host
// reads and writes in place: AF, BC, DE, HL, SP, PC as six little-endian
// 16-bit words (so F sits before A, C before B, and so on).
struct Registers {
  std::uint8_t f = 0, a = 0, c = 0, b = 0, e = 0, d = 0, l = 0, h = 0;
  std::uint16_t sp = 0, pc = 0;

  std::uint16_t af() const { return static_cast<std::uint16_t>(a << 8 | f); }
  std::uint16_t bc() const { return static_cast<std::uint16_t>(b << 8 | c); }
  std::uint16_t de() const { return static_cast<std::uint16_t>(d << 8 | e); }
  std::uint16_t hl() const { return static_cast<std::uint16_t>(h << 8 | l); }
  void setAf(std::uint16_t v) {
    a = static_cast<std::uint8_t>(v >> 8);
    f = static_cast<std::uint8_t>(v & 0xF0);
  }
  void setBc(std::uint16_t v) {
    b = static_cast<std::uint8_t>(v >> 8);
    c = static_cast<std::uint8_t>(v);
  }
  void setDe(std::uint16_t v) {
    d = static_cast<std::uint8_t>(v >> 8);
    e = static_cast<std::uint8_t>(v);
  }
  void setHl(std::uint16_t v) {
    h = static_cast<std::uint8_t>(v >> 8);
    l = static_cast<std::uint8_t>(v);
  }
};
static_assert(sizeof(Registers) == 12, "The register block is 12 bytes.");

// What the CPU is doing between steps.
enum class CpuMode : std::uint8_t {
  Running = 0,
  Halted = 1,   // HALT: waits for an enabled interrupt request
  Stopped = 2,  // STOP: waits for a joypad line to go low; the clock is stopped
  Locked = 3,   // an unused opcode hangs the CPU until reset
};

// Everything the CPU keeps between instructions.
struct CpuState {
  Registers regs;
  bool ime = false;
  bool eiPending = false;  // EI enables interrupts after the next instruction
  // Set by the machine for the one instruction right after EI; false between
  // steps, so it is no part of a saved state.
  bool eiJustTookEffect = false;
  bool haltBug = false;  // the next opcode fetch does not advance PC
  CpuMode mode = CpuMode::Running;
  // PC when the CPU entered HALT, STOP or the locked state; a host that loads
  // another PC takes the CPU out of that state.
  std::uint16_t waitPc = 0;

  void save(StateWriter& out) const;
  void load(StateReader& in);
};

// Flag bits of F.
inline constexpr std::uint8_t kFlagZ = 0x80;
inline constexpr std::uint8_t kFlagN = 0x40;
inline constexpr std::uint8_t kFlagH = 0x20;
inline constexpr std::uint8_t kFlagC = 0x10;

// The instruction engine, written against a bus with one call per M-cycle:
//   std::uint8_t read(std::uint16_t address);          // one read M-cycle
//   void write(std::uint16_t address, std::uint8_t v);  // one write M-cycle
//   void idle();                                        // one M-cycle without a bus access
//   void incDec(std::uint16_t value);    // one M-cycle without a bus access in which the
//                                        // increment/decrement unit steps `value`
//   std::uint8_t readIncDec(std::uint16_t address);  // a read M-cycle in which that unit
//                                                    // also steps `address`
//   std::uint8_t pendingInterrupts();                   // IF & IE & 0x1F as of now
//   void acknowledgeInterrupt(std::uint8_t bit);        // clears the IF bit
//   void stop();                                        // STOP's effect on the rest of the machine
// The machine's bus and the flat test bus both meet it; the definitions live
// in cpu_execute.hpp and are instantiated beside each bus so that the bus
// calls inline.
template <class Bus>
struct Sm83 {
  // Executes the instruction at PC, fetch included (the HALT bug's fetch
  // leaves PC where it was).
  static void executeInstruction(CpuState& cpu, Bus& bus);
  // The five M-cycles of an interrupt dispatch; the vector is chosen after
  // the high byte of PC is pushed, so a push that overwrites IE can cancel it.
  static void dispatchInterrupt(CpuState& cpu, Bus& bus);
};

}  // namespace travune::vm::gb
