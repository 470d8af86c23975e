#pragma once

#include <cstdint>
#include <vector>

#include "app/rom_layout_table.hpp"
#include "synthetic_rom_identity.hpp"

namespace vastrel::test {

// A stand-in for the supported ROM, accepted where kSyntheticRom is the
// expected identity: 32768 bytes of varied data, so every tile of every
// sheet and the sound driver's bytes differ from their neighbours. Its
// digest is kSyntheticRom.sha1.
inline std::vector<std::uint8_t> makeSyntheticRom() {
  std::vector<std::uint8_t> rom(kRomSize);
  for (std::size_t at = 0; at < rom.size(); ++at) {
    rom[at] = static_cast<std::uint8_t>(at * 7 + (at >> 8) * 13 + (at >> 3));
  }
  return rom;
}

}  // namespace vastrel::test
