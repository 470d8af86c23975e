// Linked in place of the program's own supported_rom.cpp, this makes a test
// build of the program that accepts the synthetic ROM instead of the real
// one (see vastrel_program).
#include "app/rom_identity.hpp"
#include "synthetic_rom_identity.hpp"

namespace vastrel {

const RomIdentity& supportedRom() {
  return test::kSyntheticRom;
}

}  // namespace vastrel
