#pragma once

#include <cstdint>

#include "engine/audio/chip_cue.hpp"
#include "engine/audio/driver_registration.hpp"

namespace travune {

// How a cue starts.
enum class CueMode : std::uint32_t {
  // Beside whatever plays already.
  Layer = 0,
  // The voices already playing the same cue fade out as it starts.
  Replace = 1,
};

// One entry of the audio system's command ring, a plain record copied by
// value. Every poster writes the whole entry, so no entry carries data from
// an earlier command.
struct AudioCommand {
  enum Kind : std::uint32_t {
    Play = 0,           // play a registration as a cue
    StopAll = 1,        // fade out every cue and silence the sound chip
    PlayVerb = 2,       // perform a hosted driver's play verb
    StopDriver = 3,     // perform a hosted driver's stop verb
    WriteSlot = 4,      // write one declared slot
    RestartDriver = 5,  // perform the init gesture again
    FinishDriver = 6,   // fade out a hosted driver's voice
    ChipSample = 7,     // play a sample on a sound-chip channel
    ChipUpdate = 8,     // change a sound-chip channel's pitch and volume
    ChipStop = 9,       // stop a sound-chip channel
    ChipEcho = 10,      // set the sound chip's echo
  };

  std::uint32_t kind = PlayVerb;
  AudioId id = 0;
  CueMode cueMode = CueMode::Layer;
  // 0 music, 1 class1, 2 class2.
  std::uint32_t verbClass = 0;
  // The verb's argument, the slot's value, or (kind 9) the channel in the
  // low byte.
  std::uint64_t value = 0;
  std::uint32_t slotIndex = 0;
  ChipCue cue;
  EchoSetting echo;
};

}  // namespace travune
