#pragma once

#include "app/rom_identity.hpp"

namespace vastrel::test {

// The identity of makeSyntheticRom()'s ROM (synthetic_rom.hpp).
inline constexpr RomIdentity kSyntheticRom{"the synthetic test ROM",
                                           "1a00ddc988d55edf43889eaee781c3b983ecf232"};

}  // namespace vastrel::test
