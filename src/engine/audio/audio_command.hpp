#pragma once

#include <cstdint>

#include "engine/audio/driver_registration.hpp"

namespace travune {

// One entry of the audio system's command ring, a plain record copied by
// value. Every poster writes the whole entry, so no entry carries data from
// an earlier command.
struct AudioCommand {
  enum Kind : std::uint32_t {
    Play = 0,           // play a registration as a cue
    StopAll = 1,        // fade out every cue
    PlayVerb = 2,       // perform a hosted driver's play verb
    StopDriver = 3,     // perform a hosted driver's stop verb
    WriteSlot = 4,      // write one declared slot
    RestartDriver = 5,  // perform the init gesture again
    FinishDriver = 6,   // fade out a hosted driver's voice
  };

  std::uint32_t kind = PlayVerb;
  AudioId id = 0;
  std::uint32_t cueMode = 0;
  // 0 music, 1 class1, 2 class2.
  std::uint32_t verbClass = 0;
  // The verb's argument or the slot's value.
  std::uint64_t value = 0;
  std::uint32_t slotIndex = 0;
};

}  // namespace travune
