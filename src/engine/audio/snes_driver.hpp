#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "engine/audio/driver_registration.hpp"

namespace travune {

namespace audio::snesdriver {

// The slots of the built-in SNES sound driver.
struct Slots {
  std::optional<unsigned char> ended;  // the channels' end flags, as last reported
  std::optional<unsigned char> ticks;  // +1 every tick
};

}  // namespace audio::snesdriver

// The built-in SNES driver's three 65816 code images: the uploader (107
// bytes at 0x8000), the tick routine (302 bytes at 0x8400) and the sound
// program for sound RAM 0x0200 (256 bytes, carried at 0xA000).
struct SnesDriverImages {
  std::span<const std::uint8_t> uploader;
  std::span<const std::uint8_t> tickRoutine;
  std::span<const std::uint8_t> soundProgram;
};

// The images this program carries. It carries none: they would have to be
// written and checked on a machine that runs 65816 and SPC700 code, and no
// such machine exists here. So every span is empty and registering the
// built-in driver is refused.
SnesDriverImages builtInSnesDriverImages();

// Registers the built-in driver with `images` through uploadDriver and
// returns its AudioId. Throws what uploadDriver throws, registering nothing.
AudioId makeSnesDriverRegistration(const SnesDriverImages& images);

// The AudioId of the built-in driver, registered with the program's own
// images on the first call of either overload and kept for the process.
// A failed registration is tried again on the next call.
AudioId snesDriverRegistration();
// The same, registering with `images` when nothing is registered yet (the
// seam through which the engine's tests give the driver code of their own).
AudioId snesDriverRegistration(const SnesDriverImages& images);

// The built-in driver's AudioId once it is registered.
std::optional<AudioId> registeredSnesDriver();

}  // namespace travune
