#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "engine/audio_sink.hpp"

namespace travune {

// Turns an audio file's bytes into stereo frames at a sample rate. May
// throw; the play that needed it is then dropped and logged.
using PcmDecoder =
    std::function<std::vector<AudioFrame>(std::span<const std::uint8_t> bytes, std::uint32_t rate)>;

// The process-wide decoder of the audio files a PCM system plays that are
// not ".brr" files; empty (none) until a caller installs one. Install it
// before the plays that need it; an empty function removes it.
void setPcmDecoder(PcmDecoder decoder);
PcmDecoder pcmDecoder();

}  // namespace travune
