/*
 * Runs one Sm83 instruction on the flat bus and returns the M-cycles it recorded.
 */
#include "engine/vm/gb/flat_bus.hpp"

#include "engine/vm/gb/cpu_execute.hpp"

namespace travune::vm::gb {

template struct Sm83<FlatBus>;

std::size_t FlatBus::executeInstruction(CpuState& cpu) {
  cycles.clear();
  Sm83<FlatBus>::executeInstruction(cpu, *this);
  return cycles.size();
}

}  // namespace travune::vm::gb
