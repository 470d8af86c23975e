/*
 * Implements every SM83 opcode as a sequence of bus calls, one call per M-cycle, so the number and
 * order of calls in each path is that instruction's timing. Helpers in the sm83 namespace compute
 * ALU and shift results with their flags, and perform stack pushes and pops, jumps, calls and
 * returns, on a shared CpuState. executeInstruction fetches the opcode, applies the HALT-bug
 * fetch, and dispatches through a switch. CB-prefixed opcodes go to executeCb after a second
 * fetch. dispatchInterrupt pushes PC and picks a vector. Register operands use the opcode's 3-bit
 * field: 0 B, 1 C, 2 D, 3 E, 4 H, 5 L, 6 the byte at HL, 7 A.
 */
#pragma once

// The SM83 instruction set, timed per M-cycle: every bus access and internal
// cycle of an instruction is one call on the bus, in the order the hardware
// makes them. Include only where Sm83<Bus> is instantiated.

#include "engine/vm/gb/cpu.hpp"

namespace travune::vm::gb::sm83 {

// The operations are listed in the order bits 5-3 of opcodes 0x80-0xBF select them. Cp computes
// exactly as Sub does but does not store A.
enum class Alu { Add, Adc, Sub, Sbc, And, Xor, Or, Cp };
// The kinds are listed in the order bits 5-3 of CB opcodes 0x00-0x3F select them.
enum class Shift { Rlc, Rrc, Rl, Rr, Sla, Sra, Swap, Srl };

// This maps an opcode register field to its register. Index 6 is rejected at compile time because
// it names memory; callers branch on 6 to use the bus instead.
template <int I>
inline std::uint8_t& r8(Registers& r) {
  static_assert(I != 6, "(HL) is memory, not a register.");
  if constexpr (I == 0) return r.b;
  if constexpr (I == 1) return r.c;
  if constexpr (I == 2) return r.d;
  if constexpr (I == 3) return r.e;
  if constexpr (I == 4) return r.h;
  if constexpr (I == 5) return r.l;
  if constexpr (I == 7) return r.a;
}

inline std::uint8_t lo(std::uint16_t v) {
  return static_cast<std::uint8_t>(v);
}
inline std::uint8_t hi(std::uint16_t v) {
  return static_cast<std::uint8_t>(v >> 8);
}
// This combines two bytes, high byte on top; for example, word(0x34, 0x12) is 0x1234.
inline std::uint16_t word(std::uint8_t low, std::uint8_t high) {
  return static_cast<std::uint16_t>(high << 8 | low);
}

// Source operand: a register, or the byte at HL (one read M-cycle).
template <int S, class Bus>
inline std::uint8_t fetchOperand(CpuState& cpu, Bus& bus) {
  // The memory operand costs one read M-cycle at HL; a register operand costs no bus call.
  if constexpr (S == 6) {
    return bus.read(cpu.regs.hl());
  } else {
    return r8<S>(cpu.regs);
  }
}

// Only one side can be memory. load<6,6> is never instantiated, because 0x76 is HALT and r8<6>
// would fail its static_assert.
template <int D, int S, class Bus>
inline void load(CpuState& cpu, Bus& bus) {
  if constexpr (D == 6) {
    bus.write(cpu.regs.hl(), r8<S>(cpu.regs));
  } else if constexpr (S == 6) {
    r8<D>(cpu.regs) = bus.read(cpu.regs.hl());
  } else {
    r8<D>(cpu.regs) = r8<S>(cpu.regs);
  }
}

// The result is computed in unsigned so that carries and borrows show beyond 8 bits, and F is
// rebuilt from zero, which keeps its low nibble clear. For example, A=0x3A with ADD 0xC6 gives
// 0x100. Its low byte 0 sets Z, 0xA+0x6 > 0xF sets H, and the sum over 0xFF sets C, so A=0x00 and
// F=0xB0.
template <Alu K>
inline void alu(CpuState& cpu, std::uint8_t v) {
  Registers& r = cpu.regs;
  const unsigned a = r.a;
  const unsigned carry = (r.f & kFlagC) ? 1u : 0u;
  unsigned result = 0;
  std::uint8_t f = 0;
  if constexpr (K == Alu::Add || K == Alu::Adc) {
    const unsigned c = K == Alu::Adc ? carry : 0u;
    result = a + v + c;
    if (((a & 0xF) + (v & 0xF) + c) > 0xF) f |= kFlagH;
    if (result > 0xFF) f |= kFlagC;
  } else if constexpr (K == Alu::Sub || K == Alu::Sbc || K == Alu::Cp) {
    const unsigned c = K == Alu::Sbc ? carry : 0u;
    result = a - v - c;
    f |= kFlagN;
    // For Sbc the incoming carry is added to the subtrahend in both borrow tests. For example,
    // A=0x10 with SBC 0x0F and C set needs 0x10 < 0x10, so C stays clear.
    if ((a & 0xF) < (v & 0xFu) + c) f |= kFlagH;
    if (a < v + c) f |= kFlagC;
  } else if constexpr (K == Alu::And) {
    result = a & v;
    f |= kFlagH;
  } else if constexpr (K == Alu::Xor) {
    result = a ^ v;
  } else {
    result = a | v;
  }
  // Z looks only at the low 8 bits, because the unsigned result may exceed 0xFF or wrap below 0.
  if ((result & 0xFF) == 0) f |= kFlagZ;
  r.f = f;
  if constexpr (K != Alu::Cp) r.a = static_cast<std::uint8_t>(result);
}

// C is carried over unchanged and N is cleared. H marks a carry out of bit 3. For example, 0xFF
// becomes 0x00 with Z and H set, and C keeps its old value.
inline std::uint8_t incrementFlags(CpuState& cpu, std::uint8_t v) {
  const auto result = static_cast<std::uint8_t>(v + 1);
  std::uint8_t f = cpu.regs.f & kFlagC;
  if (result == 0) f |= kFlagZ;
  if ((v & 0xF) == 0xF) f |= kFlagH;
  cpu.regs.f = f;
  return result;
}

// N is set and C is carried over. H marks a borrow from bit 4, meaning the old low nibble was 0.
// For example, 0x10 becomes 0x0F with H set; 0x01 becomes 0x00 with Z set and H clear.
inline std::uint8_t decrementFlags(CpuState& cpu, std::uint8_t v) {
  const auto result = static_cast<std::uint8_t>(v - 1);
  std::uint8_t f = static_cast<std::uint8_t>((cpu.regs.f & kFlagC) | kFlagN);
  if (result == 0) f |= kFlagZ;
  if ((v & 0xF) == 0) f |= kFlagH;
  cpu.regs.f = f;
  return result;
}

// The memory form is a read M-cycle then a write M-cycle to the same HL, with the flags settled
// between them.
template <int R, class Bus>
inline void incrementR8(CpuState& cpu, Bus& bus) {
  if constexpr (R == 6) {
    const std::uint16_t address = cpu.regs.hl();
    bus.write(address, incrementFlags(cpu, bus.read(address)));
  } else {
    r8<R>(cpu.regs) = incrementFlags(cpu, r8<R>(cpu.regs));
  }
}

// This mirrors incrementR8: the memory form reads, computes the flags, then writes back to HL.
template <int R, class Bus>
inline void decrementR8(CpuState& cpu, Bus& bus) {
  if constexpr (R == 6) {
    const std::uint16_t address = cpu.regs.hl();
    bus.write(address, decrementFlags(cpu, bus.read(address)));
  } else {
    r8<R>(cpu.regs) = decrementFlags(cpu, r8<R>(cpu.regs));
  }
}

// N and H are always cleared; only Z and C come from the result. For example, RL on 0x80 with C
// clear gives 0x00 with a carry out, so F is 0x90. Swap never sets C.
template <Shift K>
inline std::uint8_t shift(CpuState& cpu, std::uint8_t v) {
  const unsigned carryIn = (cpu.regs.f & kFlagC) ? 1u : 0u;
  unsigned result = 0;
  bool carryOut = false;
  if constexpr (K == Shift::Rlc) {
    result = (v << 1 | v >> 7) & 0xFF;
    carryOut = v & 0x80;
  } else if constexpr (K == Shift::Rrc) {
    result = (v >> 1 | v << 7) & 0xFF;
    carryOut = v & 0x01;
  } else if constexpr (K == Shift::Rl) {
    result = (v << 1 | carryIn) & 0xFF;
    carryOut = v & 0x80;
  } else if constexpr (K == Shift::Rr) {
    // The old carry enters at bit 7; for example, RR on 0x01 with C set gives 0x80 with C set.
    result = v >> 1 | carryIn << 7;
    carryOut = v & 0x01;
  } else if constexpr (K == Shift::Sla) {
    result = (v << 1) & 0xFF;
    carryOut = v & 0x80;
  } else if constexpr (K == Shift::Sra) {
    // Bit 7 is kept, so the sign survives; for example, 0x81 becomes 0xC0 with C set.
    result = (v >> 1) | (v & 0x80);
    carryOut = v & 0x01;
  } else if constexpr (K == Shift::Swap) {
    result = ((v << 4) | (v >> 4)) & 0xFF;
  } else {
    result = v >> 1;
    carryOut = v & 0x01;
  }
  std::uint8_t f = 0;
  if (result == 0) f |= kFlagZ;
  if (carryOut) f |= kFlagC;
  cpu.regs.f = f;
  return static_cast<std::uint8_t>(result);
}

// As with the increment helpers, the memory form is a read then a write at HL, two M-cycles beyond
// the fetches.
template <Shift K, int R, class Bus>
inline void shiftOp(CpuState& cpu, Bus& bus) {
  if constexpr (R == 6) {
    const std::uint16_t address = cpu.regs.hl();
    bus.write(address, shift<K>(cpu, bus.read(address)));
  } else {
    r8<R>(cpu.regs) = shift<K>(cpu, r8<R>(cpu.regs));
  }
}

// Z is set when the tested bit is clear, H is always set, N is cleared and C is kept. The memory
// form only reads; nothing is written back.
template <int B, int R, class Bus>
inline void testBit(CpuState& cpu, Bus& bus) {
  const std::uint8_t v = fetchOperand<R>(cpu, bus);
  std::uint8_t f = static_cast<std::uint8_t>((cpu.regs.f & kFlagC) | kFlagH);
  if ((v & (1u << B)) == 0) f |= kFlagZ;
  cpu.regs.f = f;
}

// F is left untouched. The memory form reads and then writes the changed byte back at HL.
template <int B, int R, bool Set, class Bus>
inline void changeBit(CpuState& cpu, Bus& bus) {
  constexpr auto mask = static_cast<std::uint8_t>(1u << B);
  if constexpr (R == 6) {
    const std::uint16_t address = cpu.regs.hl();
    const std::uint8_t v = bus.read(address);
    bus.write(address,
              Set ? static_cast<std::uint8_t>(v | mask) : static_cast<std::uint8_t>(v & ~mask));
  } else {
    std::uint8_t& v = r8<R>(cpu.regs);
    v = Set ? static_cast<std::uint8_t>(v | mask) : static_cast<std::uint8_t>(v & ~mask);
  }
}

// The low byte comes first and PC moves past both bytes, costing two read M-cycles.
template <class Bus>
inline std::uint16_t fetchWord(CpuState& cpu, Bus& bus) {
  const std::uint8_t low = bus.read(cpu.regs.pc++);
  const std::uint8_t high = bus.read(cpu.regs.pc++);
  return word(low, high);
}

// The first M-cycle is internal, with SP stepped by the increment/decrement unit; the high byte
// goes out before the low. For example, SP=0xFFFE pushing 0x1234 puts 0x12 at 0xFFFD and 0x34 at
// 0xFFFC, leaving SP=0xFFFC.
template <class Bus>
inline void push(CpuState& cpu, Bus& bus, std::uint16_t value) {
  bus.incDec(cpu.regs.sp);
  bus.write(--cpu.regs.sp, hi(value));
  bus.write(--cpu.regs.sp, lo(value));
}

// This is the reverse of push: the low byte is read first at SP, and SP ends 2 higher. Each read
// also steps SP through the increment/decrement unit.
template <class Bus>
inline std::uint16_t pop(CpuState& cpu, Bus& bus) {
  const std::uint8_t low = bus.readIncDec(cpu.regs.sp++);
  const std::uint8_t high = bus.readIncDec(cpu.regs.sp++);
  return word(low, high);
}

// PC already points past the call's operand bytes, so the pushed address is the instruction after
// the call.
template <class Bus>
inline void call(CpuState& cpu, Bus& bus, std::uint16_t target) {
  push(cpu, bus, cpu.regs.pc);
  cpu.regs.pc = target;
}

// The codes are 0 NZ, 1 Z, 2 NC and 3 C, in the order bits 4-3 of the conditional opcodes encode
// them. Any other value tests C.
inline bool condition(const CpuState& cpu, int cc) {
  switch (cc) {
    case 0:
      return !(cpu.regs.f & kFlagZ);
    case 1:
      return cpu.regs.f & kFlagZ;
    case 2:
      return !(cpu.regs.f & kFlagC);
    default:
      return cpu.regs.f & kFlagC;
  }
}

// The offset byte is always read; a taken jump adds one idle M-cycle. The offset is signed and
// counts from the PC after that byte. For example, JR at 0x0150 with offset 0xFE lands back on
// 0x0150.
template <class Bus>
inline void jumpRelative(CpuState& cpu, Bus& bus, bool taken) {
  const auto offset = static_cast<std::int8_t>(bus.read(cpu.regs.pc++));
  if (taken) {
    bus.idle();
    cpu.regs.pc = static_cast<std::uint16_t>(cpu.regs.pc + offset);
  }
}

// Both address bytes are read even when the jump is not taken; a taken jump costs one more idle
// M-cycle.
template <class Bus>
inline void jumpAbsolute(CpuState& cpu, Bus& bus, bool taken) {
  const std::uint16_t target = fetchWord(cpu, bus);
  if (taken) {
    bus.idle();
    cpu.regs.pc = target;
  }
}

// The target is fetched either way; only a taken call pushes PC.
template <class Bus>
inline void callAbsolute(CpuState& cpu, Bus& bus, bool taken) {
  const std::uint16_t target = fetchWord(cpu, bus);
  if (taken) call(cpu, bus, target);
}

// The idle M-cycle comes after the two stack reads.
template <class Bus>
inline void ret(CpuState& cpu, Bus& bus) {
  cpu.regs.pc = pop(cpu, bus);
  bus.idle();
}

// The idle M-cycle before the test comes whether or not the return is taken, so a taken
// conditional return costs one M-cycle more than RET.
template <class Bus>
inline void retConditional(CpuState& cpu, Bus& bus, bool taken) {
  bus.idle();
  if (taken) ret(cpu, bus);
}

// Z is kept and N is cleared. H marks a carry out of bit 11 and C a carry out of bit 15. For
// example, HL=0x0FFF plus 0x0001 sets H, leaves C clear and gives 0x1000. Adding HL to itself uses
// HL's value from before the write.
template <class Bus>
inline void addHl(CpuState& cpu, Bus& bus, std::uint16_t v) {
  const unsigned hl = cpu.regs.hl();
  const unsigned result = hl + v;
  std::uint8_t f = cpu.regs.f & kFlagZ;
  if (((hl & 0xFFF) + (v & 0xFFF)) > 0xFFF) f |= kFlagH;
  if (result > 0xFFFF) f |= kFlagC;
  cpu.regs.f = f;
  cpu.regs.setHl(static_cast<std::uint16_t>(result));
  bus.idle();
}

// SP plus a signed byte, with the flags of an 8-bit add on SP's low byte.
inline std::uint16_t spPlusOffset(CpuState& cpu, std::uint8_t offset) {
  const unsigned sp = cpu.regs.sp;
  std::uint8_t f = 0;
  if (((sp & 0xF) + (offset & 0xF)) > 0xF) f |= kFlagH;
  if (((sp & 0xFF) + offset) > 0xFF) f |= kFlagC;
  cpu.regs.f = f;
  return static_cast<std::uint16_t>(sp + static_cast<std::int8_t>(offset));
}

// The correction is chosen from H, C and N, and, after an addition only, from A itself. For
// example, after 0x15+0x27 leaves A=0x3C with no flags, the low nibble C exceeds 9, so 0x06 is
// added and A becomes 0x42. After a subtraction only H and C pick the correction. H is always
// cleared and N kept.
inline void decimalAdjust(CpuState& cpu) {
  Registers& r = cpu.regs;
  std::uint8_t correction = 0;
  bool carry = r.f & kFlagC;
  const bool subtract = r.f & kFlagN;
  if ((r.f & kFlagH) || (!subtract && (r.a & 0xF) > 9)) correction |= 0x06;
  // C stays set if it was set on entry, and is set whenever 0x60 is applied, so an adjustment
  // never clears it.
  if (carry || (!subtract && r.a > 0x99)) {
    correction |= 0x60;
    carry = true;
  }
  r.a = static_cast<std::uint8_t>(subtract ? r.a - correction : r.a + correction);
  std::uint8_t f = r.f & kFlagN;
  if (r.a == 0) f |= kFlagZ;
  if (carry) f |= kFlagC;
  r.f = f;
}

// The second opcode byte is fetched here, costing one more read M-cycle. Bits 7-6 pick the group,
// bits 5-3 the operation or bit number, and bits 2-0 the register field.
template <class Bus>
inline void executeCb(CpuState& cpu, Bus& bus) {
  const std::uint8_t op = bus.read(cpu.regs.pc++);
  switch (op) {
    // For 0x00-0x3F, op >> 3 selects the Shift kind and op & 7 the operand. For example, 0x11 is
    // RL C and 0x36 is SWAP (HL).
    case 0x00:
      shiftOp<Shift::Rlc, 0>(cpu, bus);
      break;
    case 0x01:
      shiftOp<Shift::Rlc, 1>(cpu, bus);
      break;
    case 0x02:
      shiftOp<Shift::Rlc, 2>(cpu, bus);
      break;
    case 0x03:
      shiftOp<Shift::Rlc, 3>(cpu, bus);
      break;
    case 0x04:
      shiftOp<Shift::Rlc, 4>(cpu, bus);
      break;
    case 0x05:
      shiftOp<Shift::Rlc, 5>(cpu, bus);
      break;
    case 0x06:
      shiftOp<Shift::Rlc, 6>(cpu, bus);
      break;
    case 0x07:
      shiftOp<Shift::Rlc, 7>(cpu, bus);
      break;
    case 0x08:
      shiftOp<Shift::Rrc, 0>(cpu, bus);
      break;
    case 0x09:
      shiftOp<Shift::Rrc, 1>(cpu, bus);
      break;
    case 0x0A:
      shiftOp<Shift::Rrc, 2>(cpu, bus);
      break;
    case 0x0B:
      shiftOp<Shift::Rrc, 3>(cpu, bus);
      break;
    case 0x0C:
      shiftOp<Shift::Rrc, 4>(cpu, bus);
      break;
    case 0x0D:
      shiftOp<Shift::Rrc, 5>(cpu, bus);
      break;
    case 0x0E:
      shiftOp<Shift::Rrc, 6>(cpu, bus);
      break;
    case 0x0F:
      shiftOp<Shift::Rrc, 7>(cpu, bus);
      break;
    case 0x10:
      shiftOp<Shift::Rl, 0>(cpu, bus);
      break;
    case 0x11:
      shiftOp<Shift::Rl, 1>(cpu, bus);
      break;
    case 0x12:
      shiftOp<Shift::Rl, 2>(cpu, bus);
      break;
    case 0x13:
      shiftOp<Shift::Rl, 3>(cpu, bus);
      break;
    case 0x14:
      shiftOp<Shift::Rl, 4>(cpu, bus);
      break;
    case 0x15:
      shiftOp<Shift::Rl, 5>(cpu, bus);
      break;
    case 0x16:
      shiftOp<Shift::Rl, 6>(cpu, bus);
      break;
    case 0x17:
      shiftOp<Shift::Rl, 7>(cpu, bus);
      break;
    case 0x18:
      shiftOp<Shift::Rr, 0>(cpu, bus);
      break;
    case 0x19:
      shiftOp<Shift::Rr, 1>(cpu, bus);
      break;
    case 0x1A:
      shiftOp<Shift::Rr, 2>(cpu, bus);
      break;
    case 0x1B:
      shiftOp<Shift::Rr, 3>(cpu, bus);
      break;
    case 0x1C:
      shiftOp<Shift::Rr, 4>(cpu, bus);
      break;
    case 0x1D:
      shiftOp<Shift::Rr, 5>(cpu, bus);
      break;
    case 0x1E:
      shiftOp<Shift::Rr, 6>(cpu, bus);
      break;
    case 0x1F:
      shiftOp<Shift::Rr, 7>(cpu, bus);
      break;
    case 0x20:
      shiftOp<Shift::Sla, 0>(cpu, bus);
      break;
    case 0x21:
      shiftOp<Shift::Sla, 1>(cpu, bus);
      break;
    case 0x22:
      shiftOp<Shift::Sla, 2>(cpu, bus);
      break;
    case 0x23:
      shiftOp<Shift::Sla, 3>(cpu, bus);
      break;
    case 0x24:
      shiftOp<Shift::Sla, 4>(cpu, bus);
      break;
    case 0x25:
      shiftOp<Shift::Sla, 5>(cpu, bus);
      break;
    case 0x26:
      shiftOp<Shift::Sla, 6>(cpu, bus);
      break;
    case 0x27:
      shiftOp<Shift::Sla, 7>(cpu, bus);
      break;
    case 0x28:
      shiftOp<Shift::Sra, 0>(cpu, bus);
      break;
    case 0x29:
      shiftOp<Shift::Sra, 1>(cpu, bus);
      break;
    case 0x2A:
      shiftOp<Shift::Sra, 2>(cpu, bus);
      break;
    case 0x2B:
      shiftOp<Shift::Sra, 3>(cpu, bus);
      break;
    case 0x2C:
      shiftOp<Shift::Sra, 4>(cpu, bus);
      break;
    case 0x2D:
      shiftOp<Shift::Sra, 5>(cpu, bus);
      break;
    case 0x2E:
      shiftOp<Shift::Sra, 6>(cpu, bus);
      break;
    case 0x2F:
      shiftOp<Shift::Sra, 7>(cpu, bus);
      break;
    case 0x30:
      shiftOp<Shift::Swap, 0>(cpu, bus);
      break;
    case 0x31:
      shiftOp<Shift::Swap, 1>(cpu, bus);
      break;
    case 0x32:
      shiftOp<Shift::Swap, 2>(cpu, bus);
      break;
    case 0x33:
      shiftOp<Shift::Swap, 3>(cpu, bus);
      break;
    case 0x34:
      shiftOp<Shift::Swap, 4>(cpu, bus);
      break;
    case 0x35:
      shiftOp<Shift::Swap, 5>(cpu, bus);
      break;
    case 0x36:
      shiftOp<Shift::Swap, 6>(cpu, bus);
      break;
    case 0x37:
      shiftOp<Shift::Swap, 7>(cpu, bus);
      break;
    case 0x38:
      shiftOp<Shift::Srl, 0>(cpu, bus);
      break;
    case 0x39:
      shiftOp<Shift::Srl, 1>(cpu, bus);
      break;
    case 0x3A:
      shiftOp<Shift::Srl, 2>(cpu, bus);
      break;
    case 0x3B:
      shiftOp<Shift::Srl, 3>(cpu, bus);
      break;
    case 0x3C:
      shiftOp<Shift::Srl, 4>(cpu, bus);
      break;
    case 0x3D:
      shiftOp<Shift::Srl, 5>(cpu, bus);
      break;
    case 0x3E:
      shiftOp<Shift::Srl, 6>(cpu, bus);
      break;
    case 0x3F:
      shiftOp<Shift::Srl, 7>(cpu, bus);
      break;
    // For 0x40-0x7F, bits 5-3 are the bit tested and bits 2-0 the operand. For example, 0x7C tests
    // bit 7 of H.
    case 0x40:
      testBit<0, 0>(cpu, bus);
      break;
    case 0x41:
      testBit<0, 1>(cpu, bus);
      break;
    case 0x42:
      testBit<0, 2>(cpu, bus);
      break;
    case 0x43:
      testBit<0, 3>(cpu, bus);
      break;
    case 0x44:
      testBit<0, 4>(cpu, bus);
      break;
    case 0x45:
      testBit<0, 5>(cpu, bus);
      break;
    case 0x46:
      testBit<0, 6>(cpu, bus);
      break;
    case 0x47:
      testBit<0, 7>(cpu, bus);
      break;
    case 0x48:
      testBit<1, 0>(cpu, bus);
      break;
    case 0x49:
      testBit<1, 1>(cpu, bus);
      break;
    case 0x4A:
      testBit<1, 2>(cpu, bus);
      break;
    case 0x4B:
      testBit<1, 3>(cpu, bus);
      break;
    case 0x4C:
      testBit<1, 4>(cpu, bus);
      break;
    case 0x4D:
      testBit<1, 5>(cpu, bus);
      break;
    case 0x4E:
      testBit<1, 6>(cpu, bus);
      break;
    case 0x4F:
      testBit<1, 7>(cpu, bus);
      break;
    case 0x50:
      testBit<2, 0>(cpu, bus);
      break;
    case 0x51:
      testBit<2, 1>(cpu, bus);
      break;
    case 0x52:
      testBit<2, 2>(cpu, bus);
      break;
    case 0x53:
      testBit<2, 3>(cpu, bus);
      break;
    case 0x54:
      testBit<2, 4>(cpu, bus);
      break;
    case 0x55:
      testBit<2, 5>(cpu, bus);
      break;
    case 0x56:
      testBit<2, 6>(cpu, bus);
      break;
    case 0x57:
      testBit<2, 7>(cpu, bus);
      break;
    case 0x58:
      testBit<3, 0>(cpu, bus);
      break;
    case 0x59:
      testBit<3, 1>(cpu, bus);
      break;
    case 0x5A:
      testBit<3, 2>(cpu, bus);
      break;
    case 0x5B:
      testBit<3, 3>(cpu, bus);
      break;
    case 0x5C:
      testBit<3, 4>(cpu, bus);
      break;
    case 0x5D:
      testBit<3, 5>(cpu, bus);
      break;
    case 0x5E:
      testBit<3, 6>(cpu, bus);
      break;
    case 0x5F:
      testBit<3, 7>(cpu, bus);
      break;
    case 0x60:
      testBit<4, 0>(cpu, bus);
      break;
    case 0x61:
      testBit<4, 1>(cpu, bus);
      break;
    case 0x62:
      testBit<4, 2>(cpu, bus);
      break;
    case 0x63:
      testBit<4, 3>(cpu, bus);
      break;
    case 0x64:
      testBit<4, 4>(cpu, bus);
      break;
    case 0x65:
      testBit<4, 5>(cpu, bus);
      break;
    case 0x66:
      testBit<4, 6>(cpu, bus);
      break;
    case 0x67:
      testBit<4, 7>(cpu, bus);
      break;
    case 0x68:
      testBit<5, 0>(cpu, bus);
      break;
    case 0x69:
      testBit<5, 1>(cpu, bus);
      break;
    case 0x6A:
      testBit<5, 2>(cpu, bus);
      break;
    case 0x6B:
      testBit<5, 3>(cpu, bus);
      break;
    case 0x6C:
      testBit<5, 4>(cpu, bus);
      break;
    case 0x6D:
      testBit<5, 5>(cpu, bus);
      break;
    case 0x6E:
      testBit<5, 6>(cpu, bus);
      break;
    case 0x6F:
      testBit<5, 7>(cpu, bus);
      break;
    case 0x70:
      testBit<6, 0>(cpu, bus);
      break;
    case 0x71:
      testBit<6, 1>(cpu, bus);
      break;
    case 0x72:
      testBit<6, 2>(cpu, bus);
      break;
    case 0x73:
      testBit<6, 3>(cpu, bus);
      break;
    case 0x74:
      testBit<6, 4>(cpu, bus);
      break;
    case 0x75:
      testBit<6, 5>(cpu, bus);
      break;
    case 0x76:
      testBit<6, 6>(cpu, bus);
      break;
    case 0x77:
      testBit<6, 7>(cpu, bus);
      break;
    case 0x78:
      testBit<7, 0>(cpu, bus);
      break;
    case 0x79:
      testBit<7, 1>(cpu, bus);
      break;
    case 0x7A:
      testBit<7, 2>(cpu, bus);
      break;
    case 0x7B:
      testBit<7, 3>(cpu, bus);
      break;
    case 0x7C:
      testBit<7, 4>(cpu, bus);
      break;
    case 0x7D:
      testBit<7, 5>(cpu, bus);
      break;
    case 0x7E:
      testBit<7, 6>(cpu, bus);
      break;
    case 0x7F:
      testBit<7, 7>(cpu, bus);
      break;
    // 0x80-0xBF clear a bit, with the same field layout as BIT. For example, 0x87 clears bit 0 of
    // A.
    case 0x80:
      changeBit<0, 0, false>(cpu, bus);
      break;
    case 0x81:
      changeBit<0, 1, false>(cpu, bus);
      break;
    case 0x82:
      changeBit<0, 2, false>(cpu, bus);
      break;
    case 0x83:
      changeBit<0, 3, false>(cpu, bus);
      break;
    case 0x84:
      changeBit<0, 4, false>(cpu, bus);
      break;
    case 0x85:
      changeBit<0, 5, false>(cpu, bus);
      break;
    case 0x86:
      changeBit<0, 6, false>(cpu, bus);
      break;
    case 0x87:
      changeBit<0, 7, false>(cpu, bus);
      break;
    case 0x88:
      changeBit<1, 0, false>(cpu, bus);
      break;
    case 0x89:
      changeBit<1, 1, false>(cpu, bus);
      break;
    case 0x8A:
      changeBit<1, 2, false>(cpu, bus);
      break;
    case 0x8B:
      changeBit<1, 3, false>(cpu, bus);
      break;
    case 0x8C:
      changeBit<1, 4, false>(cpu, bus);
      break;
    case 0x8D:
      changeBit<1, 5, false>(cpu, bus);
      break;
    case 0x8E:
      changeBit<1, 6, false>(cpu, bus);
      break;
    case 0x8F:
      changeBit<1, 7, false>(cpu, bus);
      break;
    case 0x90:
      changeBit<2, 0, false>(cpu, bus);
      break;
    case 0x91:
      changeBit<2, 1, false>(cpu, bus);
      break;
    case 0x92:
      changeBit<2, 2, false>(cpu, bus);
      break;
    case 0x93:
      changeBit<2, 3, false>(cpu, bus);
      break;
    case 0x94:
      changeBit<2, 4, false>(cpu, bus);
      break;
    case 0x95:
      changeBit<2, 5, false>(cpu, bus);
      break;
    case 0x96:
      changeBit<2, 6, false>(cpu, bus);
      break;
    case 0x97:
      changeBit<2, 7, false>(cpu, bus);
      break;
    case 0x98:
      changeBit<3, 0, false>(cpu, bus);
      break;
    case 0x99:
      changeBit<3, 1, false>(cpu, bus);
      break;
    case 0x9A:
      changeBit<3, 2, false>(cpu, bus);
      break;
    case 0x9B:
      changeBit<3, 3, false>(cpu, bus);
      break;
    case 0x9C:
      changeBit<3, 4, false>(cpu, bus);
      break;
    case 0x9D:
      changeBit<3, 5, false>(cpu, bus);
      break;
    case 0x9E:
      changeBit<3, 6, false>(cpu, bus);
      break;
    case 0x9F:
      changeBit<3, 7, false>(cpu, bus);
      break;
    case 0xA0:
      changeBit<4, 0, false>(cpu, bus);
      break;
    case 0xA1:
      changeBit<4, 1, false>(cpu, bus);
      break;
    case 0xA2:
      changeBit<4, 2, false>(cpu, bus);
      break;
    case 0xA3:
      changeBit<4, 3, false>(cpu, bus);
      break;
    case 0xA4:
      changeBit<4, 4, false>(cpu, bus);
      break;
    case 0xA5:
      changeBit<4, 5, false>(cpu, bus);
      break;
    case 0xA6:
      changeBit<4, 6, false>(cpu, bus);
      break;
    case 0xA7:
      changeBit<4, 7, false>(cpu, bus);
      break;
    case 0xA8:
      changeBit<5, 0, false>(cpu, bus);
      break;
    case 0xA9:
      changeBit<5, 1, false>(cpu, bus);
      break;
    case 0xAA:
      changeBit<5, 2, false>(cpu, bus);
      break;
    case 0xAB:
      changeBit<5, 3, false>(cpu, bus);
      break;
    case 0xAC:
      changeBit<5, 4, false>(cpu, bus);
      break;
    case 0xAD:
      changeBit<5, 5, false>(cpu, bus);
      break;
    case 0xAE:
      changeBit<5, 6, false>(cpu, bus);
      break;
    case 0xAF:
      changeBit<5, 7, false>(cpu, bus);
      break;
    case 0xB0:
      changeBit<6, 0, false>(cpu, bus);
      break;
    case 0xB1:
      changeBit<6, 1, false>(cpu, bus);
      break;
    case 0xB2:
      changeBit<6, 2, false>(cpu, bus);
      break;
    case 0xB3:
      changeBit<6, 3, false>(cpu, bus);
      break;
    case 0xB4:
      changeBit<6, 4, false>(cpu, bus);
      break;
    case 0xB5:
      changeBit<6, 5, false>(cpu, bus);
      break;
    case 0xB6:
      changeBit<6, 6, false>(cpu, bus);
      break;
    case 0xB7:
      changeBit<6, 7, false>(cpu, bus);
      break;
    case 0xB8:
      changeBit<7, 0, false>(cpu, bus);
      break;
    case 0xB9:
      changeBit<7, 1, false>(cpu, bus);
      break;
    case 0xBA:
      changeBit<7, 2, false>(cpu, bus);
      break;
    case 0xBB:
      changeBit<7, 3, false>(cpu, bus);
      break;
    case 0xBC:
      changeBit<7, 4, false>(cpu, bus);
      break;
    case 0xBD:
      changeBit<7, 5, false>(cpu, bus);
      break;
    case 0xBE:
      changeBit<7, 6, false>(cpu, bus);
      break;
    case 0xBF:
      changeBit<7, 7, false>(cpu, bus);
      break;
    // 0xC0-0xFF set a bit; for example, 0xC6 sets bit 0 of the byte at HL, reading and then
    // writing it.
    case 0xC0:
      changeBit<0, 0, true>(cpu, bus);
      break;
    case 0xC1:
      changeBit<0, 1, true>(cpu, bus);
      break;
    case 0xC2:
      changeBit<0, 2, true>(cpu, bus);
      break;
    case 0xC3:
      changeBit<0, 3, true>(cpu, bus);
      break;
    case 0xC4:
      changeBit<0, 4, true>(cpu, bus);
      break;
    case 0xC5:
      changeBit<0, 5, true>(cpu, bus);
      break;
    case 0xC6:
      changeBit<0, 6, true>(cpu, bus);
      break;
    case 0xC7:
      changeBit<0, 7, true>(cpu, bus);
      break;
    case 0xC8:
      changeBit<1, 0, true>(cpu, bus);
      break;
    case 0xC9:
      changeBit<1, 1, true>(cpu, bus);
      break;
    case 0xCA:
      changeBit<1, 2, true>(cpu, bus);
      break;
    case 0xCB:
      changeBit<1, 3, true>(cpu, bus);
      break;
    case 0xCC:
      changeBit<1, 4, true>(cpu, bus);
      break;
    case 0xCD:
      changeBit<1, 5, true>(cpu, bus);
      break;
    case 0xCE:
      changeBit<1, 6, true>(cpu, bus);
      break;
    case 0xCF:
      changeBit<1, 7, true>(cpu, bus);
      break;
    case 0xD0:
      changeBit<2, 0, true>(cpu, bus);
      break;
    case 0xD1:
      changeBit<2, 1, true>(cpu, bus);
      break;
    case 0xD2:
      changeBit<2, 2, true>(cpu, bus);
      break;
    case 0xD3:
      changeBit<2, 3, true>(cpu, bus);
      break;
    case 0xD4:
      changeBit<2, 4, true>(cpu, bus);
      break;
    case 0xD5:
      changeBit<2, 5, true>(cpu, bus);
      break;
    case 0xD6:
      changeBit<2, 6, true>(cpu, bus);
      break;
    case 0xD7:
      changeBit<2, 7, true>(cpu, bus);
      break;
    case 0xD8:
      changeBit<3, 0, true>(cpu, bus);
      break;
    case 0xD9:
      changeBit<3, 1, true>(cpu, bus);
      break;
    case 0xDA:
      changeBit<3, 2, true>(cpu, bus);
      break;
    case 0xDB:
      changeBit<3, 3, true>(cpu, bus);
      break;
    case 0xDC:
      changeBit<3, 4, true>(cpu, bus);
      break;
    case 0xDD:
      changeBit<3, 5, true>(cpu, bus);
      break;
    case 0xDE:
      changeBit<3, 6, true>(cpu, bus);
      break;
    case 0xDF:
      changeBit<3, 7, true>(cpu, bus);
      break;
    case 0xE0:
      changeBit<4, 0, true>(cpu, bus);
      break;
    case 0xE1:
      changeBit<4, 1, true>(cpu, bus);
      break;
    case 0xE2:
      changeBit<4, 2, true>(cpu, bus);
      break;
    case 0xE3:
      changeBit<4, 3, true>(cpu, bus);
      break;
    case 0xE4:
      changeBit<4, 4, true>(cpu, bus);
      break;
    case 0xE5:
      changeBit<4, 5, true>(cpu, bus);
      break;
    case 0xE6:
      changeBit<4, 6, true>(cpu, bus);
      break;
    case 0xE7:
      changeBit<4, 7, true>(cpu, bus);
      break;
    case 0xE8:
      changeBit<5, 0, true>(cpu, bus);
      break;
    case 0xE9:
      changeBit<5, 1, true>(cpu, bus);
      break;
    case 0xEA:
      changeBit<5, 2, true>(cpu, bus);
      break;
    case 0xEB:
      changeBit<5, 3, true>(cpu, bus);
      break;
    case 0xEC:
      changeBit<5, 4, true>(cpu, bus);
      break;
    case 0xED:
      changeBit<5, 5, true>(cpu, bus);
      break;
    case 0xEE:
      changeBit<5, 6, true>(cpu, bus);
      break;
    case 0xEF:
      changeBit<5, 7, true>(cpu, bus);
      break;
    case 0xF0:
      changeBit<6, 0, true>(cpu, bus);
      break;
    case 0xF1:
      changeBit<6, 1, true>(cpu, bus);
      break;
    case 0xF2:
      changeBit<6, 2, true>(cpu, bus);
      break;
    case 0xF3:
      changeBit<6, 3, true>(cpu, bus);
      break;
    case 0xF4:
      changeBit<6, 4, true>(cpu, bus);
      break;
    case 0xF5:
      changeBit<6, 5, true>(cpu, bus);
      break;
    case 0xF6:
      changeBit<6, 6, true>(cpu, bus);
      break;
    case 0xF7:
      changeBit<6, 7, true>(cpu, bus);
      break;
    case 0xF8:
      changeBit<7, 0, true>(cpu, bus);
      break;
    case 0xF9:
      changeBit<7, 1, true>(cpu, bus);
      break;
    case 0xFA:
      changeBit<7, 2, true>(cpu, bus);
      break;
    case 0xFB:
      changeBit<7, 3, true>(cpu, bus);
      break;
    case 0xFC:
      changeBit<7, 4, true>(cpu, bus);
      break;
    case 0xFD:
      changeBit<7, 5, true>(cpu, bus);
      break;
    case 0xFE:
      changeBit<7, 6, true>(cpu, bus);
      break;
    case 0xFF:
      changeBit<7, 7, true>(cpu, bus);
      break;
  }
}

}  // namespace travune::vm::gb::sm83

namespace travune::vm::gb {

// The opcode fetch is the first M-cycle of every instruction. Each case then makes exactly the bus
// calls its instruction takes, so adding a call changes that instruction's timing.
template <class Bus>
void Sm83<Bus>::executeInstruction(CpuState& cpu, Bus& bus) {
  using namespace sm83;
  Registers& r = cpu.regs;
  const std::uint8_t op = bus.read(r.pc);
  // haltBug lasts for this one fetch. For example, HALT at 0x0200 records waitPc 0x0201, and this
  // fetch reads 0x0201 without advancing PC, so that byte runs twice.
  if (cpu.haltBug) [[unlikely]] {
    // The byte after HALT is read twice; a host that moved PC meanwhile
    // (a call run in between) has no part in it.
    cpu.haltBug = false;
    if (r.pc != cpu.waitPc) ++r.pc;
  } else {
    ++r.pc;
  }
  switch (op) {
    case 0x00:
      break;
    case 0x01:
      r.setBc(fetchWord(cpu, bus));
      break;
    case 0x11:
      r.setDe(fetchWord(cpu, bus));
      break;
    case 0x21:
      r.setHl(fetchWord(cpu, bus));
      break;
    case 0x31:
      r.sp = fetchWord(cpu, bus);
      break;
    case 0x02:
      bus.write(r.bc(), r.a);
      break;
    case 0x12:
      bus.write(r.de(), r.a);
      break;
    // The write uses the HL read before the step, and HL changes only after the write. 0x32 does
    // the same with a decrement.
    case 0x22: {
      const std::uint16_t hl = r.hl();
      bus.write(hl, r.a);
      r.setHl(static_cast<std::uint16_t>(hl + 1));
      break;
    }
    case 0x32: {
      const std::uint16_t hl = r.hl();
      bus.write(hl, r.a);
      r.setHl(static_cast<std::uint16_t>(hl - 1));
      break;
    }
    case 0x0A:
      r.a = bus.read(r.bc());
      break;
    case 0x1A:
      r.a = bus.read(r.de());
      break;
    // The read and the HL step share one M-cycle, reported through readIncDec.
    case 0x2A: {
      const std::uint16_t hl = r.hl();
      r.a = bus.readIncDec(hl);
      r.setHl(static_cast<std::uint16_t>(hl + 1));
      break;
    }
    case 0x3A: {
      const std::uint16_t hl = r.hl();
      r.a = bus.readIncDec(hl);
      r.setHl(static_cast<std::uint16_t>(hl - 1));
      break;
    }
    // 16-bit increments and decrements cost one internal M-cycle and leave F alone; the bus sees
    // the value before the step.
    case 0x03:
      bus.incDec(r.bc());
      r.setBc(static_cast<std::uint16_t>(r.bc() + 1));
      break;
    case 0x13:
      bus.incDec(r.de());
      r.setDe(static_cast<std::uint16_t>(r.de() + 1));
      break;
    case 0x23:
      bus.incDec(r.hl());
      r.setHl(static_cast<std::uint16_t>(r.hl() + 1));
      break;
    case 0x33:
      bus.incDec(r.sp);
      ++r.sp;
      break;
    case 0x0B:
      bus.incDec(r.bc());
      r.setBc(static_cast<std::uint16_t>(r.bc() - 1));
      break;
    case 0x1B:
      bus.incDec(r.de());
      r.setDe(static_cast<std::uint16_t>(r.de() - 1));
      break;
    case 0x2B:
      bus.incDec(r.hl());
      r.setHl(static_cast<std::uint16_t>(r.hl() - 1));
      break;
    case 0x3B:
      bus.incDec(r.sp);
      --r.sp;
      break;
    case 0x09:
      addHl(cpu, bus, r.bc());
      break;
    case 0x19:
      addHl(cpu, bus, r.de());
      break;
    case 0x29:
      addHl(cpu, bus, r.hl());
      break;
    case 0x39:
      addHl(cpu, bus, r.sp);
      break;
    // The accumulator rotates reuse shift and then keep only C, so Z is always clear, unlike the
    // CB forms. For example, RLA with A=0x80 and C clear gives A=0x00 and F=0x10.
    case 0x07:
      r.a = shift<Shift::Rlc>(cpu, r.a);
      r.f &= kFlagC;
      break;
    case 0x0F:
      r.a = shift<Shift::Rrc>(cpu, r.a);
      r.f &= kFlagC;
      break;
    case 0x17:
      r.a = shift<Shift::Rl>(cpu, r.a);
      r.f &= kFlagC;
      break;
    case 0x1F:
      r.a = shift<Shift::Rr>(cpu, r.a);
      r.f &= kFlagC;
      break;
    // The low byte of SP goes to the address and the high byte to the next, which wraps from
    // 0xFFFF to 0x0000.
    case 0x08: {
      const std::uint16_t address = fetchWord(cpu, bus);
      bus.write(address, lo(r.sp));
      bus.write(static_cast<std::uint16_t>(address + 1), hi(r.sp));
      break;
    }
    case 0x10:
      // STOP: the byte after it is skipped; the divider is reset.
      ++r.pc;
      // The bus's stop runs before the mode changes. waitPc is the PC after the skipped byte, so a
      // host that moves PC ends the wait.
      bus.stop();
      cpu.mode = CpuMode::Stopped;
      cpu.waitPc = r.pc;
      break;
    case 0x18:
      jumpRelative(cpu, bus, true);
      break;
    case 0x20:
      jumpRelative(cpu, bus, condition(cpu, 0));
      break;
    case 0x28:
      jumpRelative(cpu, bus, condition(cpu, 1));
      break;
    case 0x30:
      jumpRelative(cpu, bus, condition(cpu, 2));
      break;
    case 0x38:
      jumpRelative(cpu, bus, condition(cpu, 3));
      break;
    case 0x27:
      decimalAdjust(cpu);
      break;
    case 0x2F:
      // Z and C are kept; N and H are set.
      r.a = static_cast<std::uint8_t>(~r.a);
      r.f |= kFlagN | kFlagH;
      break;
    case 0x37:
      // Z is kept, N and H cleared, and C set.
      r.f = static_cast<std::uint8_t>((r.f & kFlagZ) | kFlagC);
      break;
    case 0x3F:
      // Z is kept, N and H cleared, and C flipped.
      r.f = static_cast<std::uint8_t>((r.f & kFlagZ) | ((r.f & kFlagC) ^ kFlagC));
      break;
    case 0x76:
      // HALT: with an interrupt already requested and IME clear the CPU does
      // not halt and fails to advance PC on the next fetch (the HALT bug).
      // Right after EI, IME is still clear as HALT runs: the bug happens and
      // the interrupt taken next returns to the HALT itself.
      if (bus.pendingInterrupts() != 0) {
        // waitPc is the PC after HALT. The bugged fetch compares against it, so a host that moved
        // PC in between gets a normal fetch.
        if (!cpu.ime) {
          cpu.haltBug = true;
          cpu.waitPc = r.pc;
        } else if (cpu.eiJustTookEffect) {
          // PC is stepped back onto the HALT, so the interrupt's pushed return address is the HALT
          // itself.
          --r.pc;
        }
      } else {
        // No enabled request is pending, so the CPU waits, recording the PC after HALT.
        cpu.mode = CpuMode::Halted;
        cpu.waitPc = r.pc;
      }
      break;
    case 0xC0:
      retConditional(cpu, bus, condition(cpu, 0));
      break;
    case 0xC8:
      retConditional(cpu, bus, condition(cpu, 1));
      break;
    case 0xD0:
      retConditional(cpu, bus, condition(cpu, 2));
      break;
    case 0xD8:
      retConditional(cpu, bus, condition(cpu, 3));
      break;
    case 0xC9:
      ret(cpu, bus);
      break;
    // RETI sets IME at once, with none of EI's one-instruction delay.
    case 0xD9:
      ret(cpu, bus);
      cpu.ime = true;
      break;
    case 0xC2:
      jumpAbsolute(cpu, bus, condition(cpu, 0));
      break;
    case 0xCA:
      jumpAbsolute(cpu, bus, condition(cpu, 1));
      break;
    case 0xD2:
      jumpAbsolute(cpu, bus, condition(cpu, 2));
      break;
    case 0xDA:
      jumpAbsolute(cpu, bus, condition(cpu, 3));
      break;
    case 0xC3:
      jumpAbsolute(cpu, bus, true);
      break;
    // JP HL takes no M-cycle beyond the fetch.
    case 0xE9:
      r.pc = r.hl();
      break;
    case 0xC4:
      callAbsolute(cpu, bus, condition(cpu, 0));
      break;
    case 0xCC:
      callAbsolute(cpu, bus, condition(cpu, 1));
      break;
    case 0xD4:
      callAbsolute(cpu, bus, condition(cpu, 2));
      break;
    case 0xDC:
      callAbsolute(cpu, bus, condition(cpu, 3));
      break;
    case 0xCD:
      callAbsolute(cpu, bus, true);
      break;
    case 0xC1:
      r.setBc(pop(cpu, bus));
      break;
    case 0xD1:
      r.setDe(pop(cpu, bus));
      break;
    case 0xE1:
      r.setHl(pop(cpu, bus));
      break;
    case 0xF1:
      // setAf clears the low nibble of F; for example, popping 0x12FF gives A=0x12 and F=0xF0.
      r.setAf(pop(cpu, bus));
      break;
    case 0xC5:
      push(cpu, bus, r.bc());
      break;
    case 0xD5:
      push(cpu, bus, r.de());
      break;
    case 0xE5:
      push(cpu, bus, r.hl());
      break;
    case 0xF5:
      push(cpu, bus, r.af());
      break;
    case 0xCB:
      executeCb(cpu, bus);
      break;
    // The byte after the opcode selects an address in page 0xFF; for example, 0x44 addresses
    // 0xFF44.
    case 0xE0:
      bus.write(word(bus.read(r.pc++), 0xFF), r.a);
      break;
    case 0xF0:
      r.a = bus.read(word(bus.read(r.pc++), 0xFF));
      break;
    case 0xE2:
      // C selects the address in page 0xFF, with no operand fetch.
      bus.write(word(r.c, 0xFF), r.a);
      break;
    case 0xF2:
      r.a = bus.read(word(r.c, 0xFF));
      break;
    case 0xEA:
      bus.write(fetchWord(cpu, bus), r.a);
      break;
    case 0xFA:
      r.a = bus.read(fetchWord(cpu, bus));
      break;
    // ADD SP,e costs two internal M-cycles after the offset read; LD HL,SP+e below costs one. Both
    // set their flags through spPlusOffset.
    case 0xE8: {
      const std::uint8_t offset = bus.read(r.pc++);
      r.sp = spPlusOffset(cpu, offset);
      bus.idle();
      bus.idle();
      break;
    }
    case 0xF8: {
      const std::uint8_t offset = bus.read(r.pc++);
      r.setHl(spPlusOffset(cpu, offset));
      bus.idle();
      break;
    }
    // LD SP,HL copies and then spends one internal M-cycle.
    case 0xF9:
      r.sp = r.hl();
      bus.idle();
      break;
    // The immediate is read before the write to HL, so the fetch and the store come in that order.
    case 0x36:
      bus.write(r.hl(), bus.read(r.pc++));
      break;
    // DI also cancels an EI still pending, so EI followed by DI never enables interrupts.
    case 0xF3:
      cpu.ime = false;
      cpu.eiPending = false;
      break;
    // Only eiPending is set here; nothing in this function turns it into IME.
    case 0xFB:
      cpu.eiPending = true;
      break;
    // For 0x40-0x7F, bits 5-3 are the destination and bits 2-0 the source. 0x76 is absent here
    // because it is HALT.
    case 0x40:
      load<0, 0>(cpu, bus);
      break;
    case 0x41:
      load<0, 1>(cpu, bus);
      break;
    case 0x42:
      load<0, 2>(cpu, bus);
      break;
    case 0x43:
      load<0, 3>(cpu, bus);
      break;
    case 0x44:
      load<0, 4>(cpu, bus);
      break;
    case 0x45:
      load<0, 5>(cpu, bus);
      break;
    case 0x46:
      load<0, 6>(cpu, bus);
      break;
    case 0x47:
      load<0, 7>(cpu, bus);
      break;
    case 0x48:
      load<1, 0>(cpu, bus);
      break;
    case 0x49:
      load<1, 1>(cpu, bus);
      break;
    case 0x4A:
      load<1, 2>(cpu, bus);
      break;
    case 0x4B:
      load<1, 3>(cpu, bus);
      break;
    case 0x4C:
      load<1, 4>(cpu, bus);
      break;
    case 0x4D:
      load<1, 5>(cpu, bus);
      break;
    case 0x4E:
      load<1, 6>(cpu, bus);
      break;
    case 0x4F:
      load<1, 7>(cpu, bus);
      break;
    case 0x50:
      load<2, 0>(cpu, bus);
      break;
    case 0x51:
      load<2, 1>(cpu, bus);
      break;
    case 0x52:
      load<2, 2>(cpu, bus);
      break;
    case 0x53:
      load<2, 3>(cpu, bus);
      break;
    case 0x54:
      load<2, 4>(cpu, bus);
      break;
    case 0x55:
      load<2, 5>(cpu, bus);
      break;
    case 0x56:
      load<2, 6>(cpu, bus);
      break;
    case 0x57:
      load<2, 7>(cpu, bus);
      break;
    case 0x58:
      load<3, 0>(cpu, bus);
      break;
    case 0x59:
      load<3, 1>(cpu, bus);
      break;
    case 0x5A:
      load<3, 2>(cpu, bus);
      break;
    case 0x5B:
      load<3, 3>(cpu, bus);
      break;
    case 0x5C:
      load<3, 4>(cpu, bus);
      break;
    case 0x5D:
      load<3, 5>(cpu, bus);
      break;
    case 0x5E:
      load<3, 6>(cpu, bus);
      break;
    case 0x5F:
      load<3, 7>(cpu, bus);
      break;
    case 0x60:
      load<4, 0>(cpu, bus);
      break;
    case 0x61:
      load<4, 1>(cpu, bus);
      break;
    case 0x62:
      load<4, 2>(cpu, bus);
      break;
    case 0x63:
      load<4, 3>(cpu, bus);
      break;
    case 0x64:
      load<4, 4>(cpu, bus);
      break;
    case 0x65:
      load<4, 5>(cpu, bus);
      break;
    case 0x66:
      load<4, 6>(cpu, bus);
      break;
    case 0x67:
      load<4, 7>(cpu, bus);
      break;
    case 0x68:
      load<5, 0>(cpu, bus);
      break;
    case 0x69:
      load<5, 1>(cpu, bus);
      break;
    case 0x6A:
      load<5, 2>(cpu, bus);
      break;
    case 0x6B:
      load<5, 3>(cpu, bus);
      break;
    case 0x6C:
      load<5, 4>(cpu, bus);
      break;
    case 0x6D:
      load<5, 5>(cpu, bus);
      break;
    case 0x6E:
      load<5, 6>(cpu, bus);
      break;
    case 0x6F:
      load<5, 7>(cpu, bus);
      break;
    case 0x70:
      load<6, 0>(cpu, bus);
      break;
    case 0x71:
      load<6, 1>(cpu, bus);
      break;
    case 0x72:
      load<6, 2>(cpu, bus);
      break;
    case 0x73:
      load<6, 3>(cpu, bus);
      break;
    case 0x74:
      load<6, 4>(cpu, bus);
      break;
    case 0x75:
      load<6, 5>(cpu, bus);
      break;
    case 0x77:
      load<6, 7>(cpu, bus);
      break;
    case 0x78:
      load<7, 0>(cpu, bus);
      break;
    case 0x79:
      load<7, 1>(cpu, bus);
      break;
    case 0x7A:
      load<7, 2>(cpu, bus);
      break;
    case 0x7B:
      load<7, 3>(cpu, bus);
      break;
    case 0x7C:
      load<7, 4>(cpu, bus);
      break;
    case 0x7D:
      load<7, 5>(cpu, bus);
      break;
    case 0x7E:
      load<7, 6>(cpu, bus);
      break;
    case 0x7F:
      load<7, 7>(cpu, bus);
      break;
    // For 0x80-0xBF, bits 5-3 pick the Alu operation and bits 2-0 the source. The memory source
    // adds one read M-cycle.
    case 0x80:
      alu<Alu::Add>(cpu, fetchOperand<0>(cpu, bus));
      break;
    case 0x81:
      alu<Alu::Add>(cpu, fetchOperand<1>(cpu, bus));
      break;
    case 0x82:
      alu<Alu::Add>(cpu, fetchOperand<2>(cpu, bus));
      break;
    case 0x83:
      alu<Alu::Add>(cpu, fetchOperand<3>(cpu, bus));
      break;
    case 0x84:
      alu<Alu::Add>(cpu, fetchOperand<4>(cpu, bus));
      break;
    case 0x85:
      alu<Alu::Add>(cpu, fetchOperand<5>(cpu, bus));
      break;
    case 0x86:
      alu<Alu::Add>(cpu, fetchOperand<6>(cpu, bus));
      break;
    case 0x87:
      alu<Alu::Add>(cpu, fetchOperand<7>(cpu, bus));
      break;
    case 0x88:
      alu<Alu::Adc>(cpu, fetchOperand<0>(cpu, bus));
      break;
    case 0x89:
      alu<Alu::Adc>(cpu, fetchOperand<1>(cpu, bus));
      break;
    case 0x8A:
      alu<Alu::Adc>(cpu, fetchOperand<2>(cpu, bus));
      break;
    case 0x8B:
      alu<Alu::Adc>(cpu, fetchOperand<3>(cpu, bus));
      break;
    case 0x8C:
      alu<Alu::Adc>(cpu, fetchOperand<4>(cpu, bus));
      break;
    case 0x8D:
      alu<Alu::Adc>(cpu, fetchOperand<5>(cpu, bus));
      break;
    case 0x8E:
      alu<Alu::Adc>(cpu, fetchOperand<6>(cpu, bus));
      break;
    case 0x8F:
      alu<Alu::Adc>(cpu, fetchOperand<7>(cpu, bus));
      break;
    case 0x90:
      alu<Alu::Sub>(cpu, fetchOperand<0>(cpu, bus));
      break;
    case 0x91:
      alu<Alu::Sub>(cpu, fetchOperand<1>(cpu, bus));
      break;
    case 0x92:
      alu<Alu::Sub>(cpu, fetchOperand<2>(cpu, bus));
      break;
    case 0x93:
      alu<Alu::Sub>(cpu, fetchOperand<3>(cpu, bus));
      break;
    case 0x94:
      alu<Alu::Sub>(cpu, fetchOperand<4>(cpu, bus));
      break;
    case 0x95:
      alu<Alu::Sub>(cpu, fetchOperand<5>(cpu, bus));
      break;
    case 0x96:
      alu<Alu::Sub>(cpu, fetchOperand<6>(cpu, bus));
      break;
    case 0x97:
      alu<Alu::Sub>(cpu, fetchOperand<7>(cpu, bus));
      break;
    case 0x98:
      alu<Alu::Sbc>(cpu, fetchOperand<0>(cpu, bus));
      break;
    case 0x99:
      alu<Alu::Sbc>(cpu, fetchOperand<1>(cpu, bus));
      break;
    case 0x9A:
      alu<Alu::Sbc>(cpu, fetchOperand<2>(cpu, bus));
      break;
    case 0x9B:
      alu<Alu::Sbc>(cpu, fetchOperand<3>(cpu, bus));
      break;
    case 0x9C:
      alu<Alu::Sbc>(cpu, fetchOperand<4>(cpu, bus));
      break;
    case 0x9D:
      alu<Alu::Sbc>(cpu, fetchOperand<5>(cpu, bus));
      break;
    case 0x9E:
      alu<Alu::Sbc>(cpu, fetchOperand<6>(cpu, bus));
      break;
    case 0x9F:
      alu<Alu::Sbc>(cpu, fetchOperand<7>(cpu, bus));
      break;
    case 0xA0:
      alu<Alu::And>(cpu, fetchOperand<0>(cpu, bus));
      break;
    case 0xA1:
      alu<Alu::And>(cpu, fetchOperand<1>(cpu, bus));
      break;
    case 0xA2:
      alu<Alu::And>(cpu, fetchOperand<2>(cpu, bus));
      break;
    case 0xA3:
      alu<Alu::And>(cpu, fetchOperand<3>(cpu, bus));
      break;
    case 0xA4:
      alu<Alu::And>(cpu, fetchOperand<4>(cpu, bus));
      break;
    case 0xA5:
      alu<Alu::And>(cpu, fetchOperand<5>(cpu, bus));
      break;
    case 0xA6:
      alu<Alu::And>(cpu, fetchOperand<6>(cpu, bus));
      break;
    case 0xA7:
      alu<Alu::And>(cpu, fetchOperand<7>(cpu, bus));
      break;
    case 0xA8:
      alu<Alu::Xor>(cpu, fetchOperand<0>(cpu, bus));
      break;
    case 0xA9:
      alu<Alu::Xor>(cpu, fetchOperand<1>(cpu, bus));
      break;
    case 0xAA:
      alu<Alu::Xor>(cpu, fetchOperand<2>(cpu, bus));
      break;
    case 0xAB:
      alu<Alu::Xor>(cpu, fetchOperand<3>(cpu, bus));
      break;
    case 0xAC:
      alu<Alu::Xor>(cpu, fetchOperand<4>(cpu, bus));
      break;
    case 0xAD:
      alu<Alu::Xor>(cpu, fetchOperand<5>(cpu, bus));
      break;
    case 0xAE:
      alu<Alu::Xor>(cpu, fetchOperand<6>(cpu, bus));
      break;
    case 0xAF:
      alu<Alu::Xor>(cpu, fetchOperand<7>(cpu, bus));
      break;
    case 0xB0:
      alu<Alu::Or>(cpu, fetchOperand<0>(cpu, bus));
      break;
    case 0xB1:
      alu<Alu::Or>(cpu, fetchOperand<1>(cpu, bus));
      break;
    case 0xB2:
      alu<Alu::Or>(cpu, fetchOperand<2>(cpu, bus));
      break;
    case 0xB3:
      alu<Alu::Or>(cpu, fetchOperand<3>(cpu, bus));
      break;
    case 0xB4:
      alu<Alu::Or>(cpu, fetchOperand<4>(cpu, bus));
      break;
    case 0xB5:
      alu<Alu::Or>(cpu, fetchOperand<5>(cpu, bus));
      break;
    case 0xB6:
      alu<Alu::Or>(cpu, fetchOperand<6>(cpu, bus));
      break;
    case 0xB7:
      alu<Alu::Or>(cpu, fetchOperand<7>(cpu, bus));
      break;
    case 0xB8:
      alu<Alu::Cp>(cpu, fetchOperand<0>(cpu, bus));
      break;
    case 0xB9:
      alu<Alu::Cp>(cpu, fetchOperand<1>(cpu, bus));
      break;
    case 0xBA:
      alu<Alu::Cp>(cpu, fetchOperand<2>(cpu, bus));
      break;
    case 0xBB:
      alu<Alu::Cp>(cpu, fetchOperand<3>(cpu, bus));
      break;
    case 0xBC:
      alu<Alu::Cp>(cpu, fetchOperand<4>(cpu, bus));
      break;
    case 0xBD:
      alu<Alu::Cp>(cpu, fetchOperand<5>(cpu, bus));
      break;
    case 0xBE:
      alu<Alu::Cp>(cpu, fetchOperand<6>(cpu, bus));
      break;
    case 0xBF:
      alu<Alu::Cp>(cpu, fetchOperand<7>(cpu, bus));
      break;
    // In this column the low three bits of the opcode pick the operation: 4 is INC, 5 DEC and 6
    // load immediate. Bits 5-3 pick the register.
    case 0x04:
      incrementR8<0>(cpu, bus);
      break;
    case 0x05:
      decrementR8<0>(cpu, bus);
      break;
    case 0x06:
      r8<0>(cpu.regs) = bus.read(cpu.regs.pc++);
      break;
    case 0x0C:
      incrementR8<1>(cpu, bus);
      break;
    case 0x0D:
      decrementR8<1>(cpu, bus);
      break;
    case 0x0E:
      r8<1>(cpu.regs) = bus.read(cpu.regs.pc++);
      break;
    case 0x14:
      incrementR8<2>(cpu, bus);
      break;
    case 0x15:
      decrementR8<2>(cpu, bus);
      break;
    case 0x16:
      r8<2>(cpu.regs) = bus.read(cpu.regs.pc++);
      break;
    case 0x1C:
      incrementR8<3>(cpu, bus);
      break;
    case 0x1D:
      decrementR8<3>(cpu, bus);
      break;
    case 0x1E:
      r8<3>(cpu.regs) = bus.read(cpu.regs.pc++);
      break;
    case 0x24:
      incrementR8<4>(cpu, bus);
      break;
    case 0x25:
      decrementR8<4>(cpu, bus);
      break;
    case 0x26:
      r8<4>(cpu.regs) = bus.read(cpu.regs.pc++);
      break;
    case 0x2C:
      incrementR8<5>(cpu, bus);
      break;
    case 0x2D:
      decrementR8<5>(cpu, bus);
      break;
    case 0x2E:
      r8<5>(cpu.regs) = bus.read(cpu.regs.pc++);
      break;
    case 0x34:
      incrementR8<6>(cpu, bus);
      break;
    case 0x35:
      decrementR8<6>(cpu, bus);
      break;
    case 0x3C:
      incrementR8<7>(cpu, bus);
      break;
    case 0x3D:
      decrementR8<7>(cpu, bus);
      break;
    case 0x3E:
      r8<7>(cpu.regs) = bus.read(cpu.regs.pc++);
      break;
    // These use the same operations as 0x80-0xBF, with the operand read from the byte after the
    // opcode.
    case 0xC6:
      alu<Alu::Add>(cpu, bus.read(cpu.regs.pc++));
      break;
    case 0xCE:
      alu<Alu::Adc>(cpu, bus.read(cpu.regs.pc++));
      break;
    case 0xD6:
      alu<Alu::Sub>(cpu, bus.read(cpu.regs.pc++));
      break;
    case 0xDE:
      alu<Alu::Sbc>(cpu, bus.read(cpu.regs.pc++));
      break;
    case 0xE6:
      alu<Alu::And>(cpu, bus.read(cpu.regs.pc++));
      break;
    case 0xEE:
      alu<Alu::Xor>(cpu, bus.read(cpu.regs.pc++));
      break;
    case 0xF6:
      alu<Alu::Or>(cpu, bus.read(cpu.regs.pc++));
      break;
    case 0xFE:
      alu<Alu::Cp>(cpu, bus.read(cpu.regs.pc++));
      break;
    // RST calls the vector given by op & 0x38; for example, 0xEF goes to 0x28.
    case 0xC7:
      call(cpu, bus, 0x00);
      break;
    case 0xCF:
      call(cpu, bus, 0x08);
      break;
    case 0xD7:
      call(cpu, bus, 0x10);
      break;
    case 0xDF:
      call(cpu, bus, 0x18);
      break;
    case 0xE7:
      call(cpu, bus, 0x20);
      break;
    case 0xEF:
      call(cpu, bus, 0x28);
      break;
    case 0xF7:
      call(cpu, bus, 0x30);
      break;
    case 0xFF:
      call(cpu, bus, 0x38);
      break;
    default:
      // The unused opcodes (0xD3, 0xDB, 0xDD, 0xE3, 0xE4, 0xEB, 0xEC, 0xED,
      // 0xF4, 0xFC, 0xFD) hang the CPU until reset.
      cpu.mode = CpuMode::Locked;
      // waitPc is the PC after the unused opcode, so only a host that loads another PC, or a
      // reset, ends the lock.
      cpu.waitPc = r.pc;
      break;
  }
}

// This takes five M-cycles: idle, an internal SP step, the high-byte push, the low-byte push, then
// idle. IME and any pending EI are cleared before the first of them.
template <class Bus>
void Sm83<Bus>::dispatchInterrupt(CpuState& cpu, Bus& bus) {
  Registers& r = cpu.regs;
  cpu.ime = false;
  cpu.eiPending = false;
  bus.idle();
  bus.incDec(r.sp);
  bus.write(--r.sp, sm83::hi(r.pc));
  // Requests are sampled between the two pushes. For example, with SP=0x0000 the high byte lands
  // on 0xFFFF, IE, and that write can change or clear the set of enabled requests.
  const std::uint8_t pending = bus.pendingInterrupts();
  bus.write(--r.sp, sm83::lo(r.pc));
  if (pending == 0) {
    // The push overwrote IE and no enabled request is left: the CPU jumps to 0.
    r.pc = 0;
  } else {
    // The lowest set bit wins and is acknowledged. For example, pending 0x06 gives index 1, which
    // clears IF bit 0x02 and jumps to 0x48.
    const int index = std::countr_zero(pending);
    bus.acknowledgeInterrupt(static_cast<std::uint8_t>(1u << index));
    r.pc = static_cast<std::uint16_t>(0x40 + 8 * index);
  }
  // The final idle M-cycle comes after the new PC is set, completing the five.
  bus.idle();
}

}  // namespace travune::vm::gb
