// The engine's three SM83 routines, assembled ahead of time from the sources
// in src/vm so that no source is read or assembled at run time. Their sources
// have no ORG and jump only with jr, so these bytes run at whatever address
// the machine places them.

#include <array>
#include <cstdint>

#include "engine/baked_registry.hpp"

namespace travune::vm {

namespace {

// src/vm/audio_boot.asm: switches the sound hardware on with both outputs at
// full routing and volume, clears $DF00-$DFFF and calls the sound driver's
// initialisation at $7FF3.
constexpr std::array<std::uint8_t, 26> kAudioBoot{
    0x3E, 0x80, 0xE0, 0x26, 0x3E, 0xFF, 0xE0, 0x25, 0x3E, 0x77, 0xE0, 0x24, 0xAF,
    0x21, 0xFF, 0xDF, 0x06, 0x00, 0x32, 0x05, 0x20, 0xFC, 0xCD, 0xF3, 0x7F, 0xC9,
};

// src/vm/random.asm: the next piece, 4 x (((DIV + 255) mod 256) mod 7) in A.
constexpr std::array<std::uint8_t, 18> kRandom{
    0xF0, 0x04, 0x47, 0xAF, 0x05, 0x28, 0x0A, 0x3C, 0x3C,
    0x3C, 0x3C, 0xFE, 0x1C, 0x28, 0xF4, 0x18, 0xF3, 0xC9,
};

// src/vm/garbage.asm: one garbage cell in A, $2F (empty) for an even DIV,
// else $80 plus the low three bits of DIV read a second time.
constexpr std::array<std::uint8_t, 27> kGarbage{
    0xF0, 0x04, 0x47, 0x3E, 0x80, 0x05, 0x28, 0x08, 0xFE, 0x80, 0x20, 0xF7, 0x3E, 0x2F,
    0x18, 0xF5, 0xFE, 0x2F, 0x28, 0x06, 0xF0, 0x04, 0xE6, 0x07, 0xF6, 0x80, 0xC9,
};

void registerBakedRoutines() {
  registerBakedRoutine("src/vm/audio_boot.asm", kAudioBoot.data(), kAudioBoot.size());
  registerBakedRoutine("src/vm/random.asm", kRandom.data(), kRandom.size());
  registerBakedRoutine("src/vm/garbage.asm", kGarbage.data(), kGarbage.size());
}

// Registration runs during static initialisation, before anything can load
// a routine. Nothing names this object, so the engine's libraries are linked
// whole to keep it.
[[maybe_unused]] const bool kRegistered = (registerBakedRoutines(), true);

}  // namespace

}  // namespace travune::vm
