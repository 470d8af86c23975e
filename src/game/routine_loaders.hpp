#pragma once

#include "engine/vm/vm.hpp"

namespace vastrel::vm {

// The game's two sources of randomness, run on its machine: the next piece
// (a rotation-0 layout id, 4 x ((divider - 1) mod 256 mod 7)) and one garbage
// cell (0x2F for an even divider, else a block tile 0x80-0x87). Each takes
// no arguments and leaves its byte in register A. The baked copies of
// "src/vm/random.asm" and "src/vm/garbage.asm" are used; a name that is
// neither baked nor readable under the asset root throws
// std::runtime_error.
travune::Routine<unsigned char()> loadRandomRoutine(travune::Vm& machine);
travune::Routine<unsigned char()> loadGarbageRoutine(travune::Vm& machine);

}  // namespace vastrel::vm
