#pragma once

// Header-only: it assembles with the engine's assembler, and the test-support
// library is built without the engine. The benchmarks use it too; whatever
// includes it defines VASTREL_SOURCE_DIR.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/vm/sm83_assembler.hpp"

namespace vastrel::test {

// Where the game's driver image goes and how long it is.
inline constexpr std::uint32_t kSoundDriverBase = 0x6480;
inline constexpr std::size_t kSoundDriverSize = 7040;
inline constexpr std::uint32_t kSoundDriverTick = 0x7FF0;
inline constexpr std::uint32_t kSoundDriverInit = 0x7FF3;
inline constexpr std::uint32_t kMusicByte = 0xDFE8;
inline constexpr std::uint32_t kStatusByte = 0xDFE9;
inline constexpr std::uint32_t kEffectByte = 0xDFE0;
// The asset that holds the driver image, under the asset root.
inline constexpr const char* kSoundDriverAsset = "assets/audio/default/sound_driver.bin";
// The tune's pitch and length, as the fixture's source sets them.
inline constexpr double kTuneHz = 512.0;
inline constexpr int kTuneTicks = 30;

// The fixture driver's sources live with the audio tests that first used it.
// Found from the source tree's root, as the build names it: a path taken
// from __FILE__ may be relative to the build directory (ccache makes it so).
inline std::string readFixtureText(const std::string& name) {
  const std::filesystem::path path =
      std::filesystem::path(VASTREL_SOURCE_DIR) / "tests" / "engine" / "audio" / "fixtures" / name;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw std::runtime_error("readFixtureText: cannot open " + path.string());
  }
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The fixture driver as a 7,040-byte image for 0x6480-0x7FFF, what a
// "sound_driver.bin" holds: its code at the start, zeros, and the two entry
// stubs at 0x7FF0 and 0x7FF3.
inline std::vector<std::uint8_t> soundDriverImage() {
  namespace as = travune::vm::Sm83Assembler;
  const travune::vm::AssembledRoutine body =
      as::assemble(readFixtureText("sound_driver.asm"), as::predefinedSymbols());
  const travune::vm::AssembledRoutine stubs =
      as::assemble(readFixtureText("sound_driver_stubs.asm"), as::predefinedSymbols());
  if (body.origin != kSoundDriverBase || stubs.origin != kSoundDriverTick ||
      body.bytes.size() > kSoundDriverTick - kSoundDriverBase) {
    throw std::logic_error(
        "soundDriverImage: the fixture's sources do not fit the driver's layout");
  }
  std::vector<std::uint8_t> image(kSoundDriverSize, 0);
  std::copy(body.bytes.begin(), body.bytes.end(), image.begin());
  std::copy(stubs.bytes.begin(), stubs.bytes.end(),
            image.begin() + (kSoundDriverTick - kSoundDriverBase));
  return image;
}

}  // namespace vastrel::test
