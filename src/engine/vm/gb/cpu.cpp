/*
 * Serializes the CPU's registers and flags, and parses them back with range checks. Registers are
 * written in F, A, C, B, E, D, L, H order, then SP, PC, the three flags as single bytes, the mode
 * and waitPc. load reads the same order and throws std::invalid_argument on a flag above 1 or a
 * mode past Locked. eiJustTookEffect is not part of the layout.
 */
#include "engine/vm/gb/cpu.hpp"

#include <stdexcept>

namespace travune::vm::gb {

void CpuState::save(StateWriter& out) const {
  for (std::uint8_t reg : {regs.f, regs.a, regs.c, regs.b, regs.e, regs.d, regs.l, regs.h}) {
    out.value(reg);
  }
  out.value(regs.sp);
  out.value(regs.pc);
  out.value(static_cast<std::uint8_t>(ime));
  out.value(static_cast<std::uint8_t>(eiPending));
  out.value(static_cast<std::uint8_t>(haltBug));
  out.value(static_cast<std::uint8_t>(mode));
  out.value(waitPc);
}

void CpuState::load(StateReader& in) {
  for (std::uint8_t* reg :
       {&regs.f, &regs.a, &regs.c, &regs.b, &regs.e, &regs.d, &regs.l, &regs.h}) {
    *reg = in.value<std::uint8_t>();
  }
  regs.sp = in.value<std::uint16_t>();
  regs.pc = in.value<std::uint16_t>();
  // Each flag byte must be exactly 0 or 1. For example, a saved 2 throws instead of being read as
  // true.
  const auto flag = [&in](const char* what) {
    const auto v = in.value<std::uint8_t>();
    if (v > 1) {
      throw std::invalid_argument(std::string("loadState: the CPU's ") + what +
                                  " flag in the machine state is neither 0 nor 1.");
    }
    return v == 1;
  };
  ime = flag("IME");
  eiPending = flag("pending-EI");
  haltBug = flag("HALT-bug");
  const auto m = in.value<std::uint8_t>();
  // Any mode byte above Locked (3) is rejected before it is cast to CpuMode.
  if (m > static_cast<std::uint8_t>(CpuMode::Locked)) {
    throw std::invalid_argument(
        "loadState: the CPU mode in the machine state is not one the CPU has.");
  }
  mode = static_cast<CpuMode>(m);
  waitPc = in.value<std::uint16_t>();
}

}  // namespace travune::vm::gb
