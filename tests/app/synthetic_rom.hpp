#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "app/rom_layout_table.hpp"
#include "support/sound_driver_fixture.hpp"
#include "synthetic_rom_identity.hpp"

namespace vastrel::test {

// A stand-in for the supported ROM, accepted where kSyntheticRom is the
// expected identity: 32768 bytes of varied data, so every tile of every
// sheet differs from its neighbours, with the audio tests' fixture driver as
// its sound driver, so that a game started from what it yields plays tunes.
// Its digest is kSyntheticRom.sha1.
inline std::vector<std::uint8_t> makeSyntheticRom() {
  std::vector<std::uint8_t> rom(kRomSize);
  for (std::size_t at = 0; at < rom.size(); ++at) {
    rom[at] = static_cast<std::uint8_t>(at * 7 + (at >> 8) * 13 + (at >> 3));
  }
  const std::vector<std::uint8_t> driver = soundDriverImage();
  std::copy(driver.begin(), driver.end(), rom.begin() + kSoundDriverOffset);
  return rom;
}

}  // namespace vastrel::test
