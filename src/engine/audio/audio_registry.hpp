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
// Level category of cues that retire after a run of silence.
inline constexpr std::uint32_t kCueCategory = 1;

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

// A chiptune routine or an audio file to register: its bytes, or the name
// of its routine source or file under the asset root.
struct CueSource {
  std::string name;
  std::vector<std::uint8_t> bytes;
  // For a name. A routine without one is looked for among the baked
  // routines first (Embed); an audio file without one is read from disk.
  std::optional<ImageStorage> storage;
  // The level category of its voices; category 1 retires after silence.
  std::uint32_t category = kCueCategory;
  // A chiptune's code is for the Snes platform rather than the SM83.
  bool snes = false;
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

  // Appends a chiptune (kind Chiptune) or audio-file (kind AudioFile) entry
  // and returns its id. Throws std::invalid_argument, registering nothing,
  // for another kind and for a source with neither bytes nor a name.
  static AudioId addCue(AudioKind kind, CueSource source);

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

// A routine for the sound machine, played as a cue (AudioSystem::play).
AudioId registerChiptune(CueSource source);
// A sample file played as a decoded clip on a PCM system (".brr" files are
// decoded by the engine, others by the PCM decoder hook) or as a chip sample
// on a SNES system.
AudioId registerAudioFile(CueSource source);

// A registration with these four fields and nothing else.
DriverRegistration makeDriverRegistration(std::uint16_t mapper, std::uint32_t tickEntry,
                                          std::optional<std::uint32_t> stackTop,
                                          std::optional<Gesture> init);

}  // namespace travune
