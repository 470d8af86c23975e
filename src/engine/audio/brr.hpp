#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/audio_sink.hpp"

namespace travune {

namespace brr {

// Decodes BRR blocks (a header byte and eight bytes of 4-bit samples each)
// into 16 samples a block, in order; the end and loop flags are not acted
// on. Throws std::invalid_argument unless `length` is a nonzero multiple of
// nine.
std::vector<std::int16_t> decode(const std::uint8_t* data, std::size_t length);

}  // namespace brr

// A BRR sample (32000 Hz) decoded and resampled by straight-line
// interpolation to `rate`, the sample in both channels of every frame.
// Throws what brr::decode throws.
std::vector<AudioFrame> convertBrrClip(const std::uint8_t* data, std::size_t length,
                                       std::uint32_t rate);

}  // namespace travune
