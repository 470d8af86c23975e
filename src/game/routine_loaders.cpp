/*
 * Loads the random-piece and garbage-cell routines onto a machine. Both are bound the same way:
 * they take no arguments, and their result is read back from register A.
 */
#include "game/routine_loaders.hpp"

namespace vastrel::vm {
namespace {

travune::RoutineBinding resultInRegisterA() {
  travune::RoutineBinding binding;
  binding.output = travune::BindingLocation{false, travune::vm::kRegA};
  return binding;
}

}  // namespace

travune::Routine<unsigned char()> loadRandomRoutine(travune::Vm& machine) {
  return travune::Routine<unsigned char()>::load(machine, "src/vm/random.asm", resultInRegisterA());
}

travune::Routine<unsigned char()> loadGarbageRoutine(travune::Vm& machine) {
  return travune::Routine<unsigned char()>::load(machine, "src/vm/garbage.asm",
                                                 resultInRegisterA());
}

}  // namespace vastrel::vm
