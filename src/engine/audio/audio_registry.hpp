#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/driver_registration.hpp"

namespace travune {

// What a registry entry declares.
enum class AudioKind : std::uint32_t {
  Chiptune = 0,      // a routine for the sound machine
  AudioFile = 1,     // a sample file played as a decoded clip
  HostedDriver = 2,  // a resident sound driver
};

// Level category of resident driver voices.
inline constexpr std::uint32_t kHostedDriverCategory = 3;

struct AudioRegistration {
  AudioKind kind = AudioKind::HostedDriver;
  // Index into the level table.
  std::uint32_t category = kHostedDriverCategory;
  // The entry's code is for the Snes platform rather than the SM83.
  bool snes = false;
  // The next three are empty for hosted drivers.
  std::optional<ImageStorage> storage;
  std::vector<std::uint8_t> bytes;
  std::string name;
  // Present for hosted drivers.
  std::optional<DriverRegistration> driver;
};

// Everything an audio system can play, declared once per process and named
// by its index, the AudioId. Entries are only ever added. Adding is not
// synchronised: register at start-up on one thread, before anything is
// hosted; afterwards any thread may read.
class AudioRegistry {
 public:
  // The entries in registration order; created on first use.
  static std::vector<AudioRegistration>& instance();

  // Appends a hosted-driver entry and returns its id. An allocation failure
  // leaves the registry as it was. References from `at` do not survive an add.
  static AudioId add(DriverRegistration registration, bool snes);

  // The entry of `id`, which must be below the registry's length.
  static AudioRegistration& at(AudioId id);
};

// The process-wide level of each category, 16.16 fixed point; a sample is
// scaled as (sample * level) >> 16. Every level is 1.0 and never changes.
class AudioLevels {
 public:
  static constexpr std::uint32_t kUnity = 0x10000;

  static const AudioLevels& instance();

  // The category's level; 1.0 for a category outside 0 to 3.
  std::uint32_t levelFor(std::uint32_t category) const;

 private:
  AudioLevels() = default;

  std::array<std::uint32_t, 4> levels_{kUnity, kUnity, kUnity, kUnity};
};

// A registration with these four fields and nothing else.
DriverRegistration makeDriverRegistration(std::uint16_t mapper, std::uint32_t tickEntry,
                                          std::optional<std::uint32_t> stackTop,
                                          std::optional<Gesture> init);

}  // namespace travune
