#pragma once

#include "app/rom_identity.hpp"

namespace vastrel::test {

// The identity of makeSyntheticRom()'s ROM (synthetic_rom.hpp).
inline constexpr RomIdentity kSyntheticRom{"the synthetic test ROM",
                                           "e6938b10bfbcd6df9026c2b243b32f81c3c224ef"};

}  // namespace vastrel::test
