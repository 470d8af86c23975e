/*
 * Decodes BRR sample data into signed 16-bit samples and turns them into frames with the same
 * sample in both channels, at any output rate. brr::decode reads the shift and filter from each
 * block's header, then feeds every nibble, high one first, through decodeNibble with the last two
 * outputs carried across blocks. convertBrrClip then copies those samples or resamples them by
 * linear interpolation.
 */
#include "engine/audio/brr.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace travune {

namespace {

constexpr std::size_t kBlockBytes = 9;
constexpr std::size_t kSamplesPerBlock = 16;
constexpr std::uint32_t kBrrRate = 32000;

std::int32_t clamp16(std::int32_t value) {
  return std::clamp<std::int32_t>(value, -32768, 32767);
}

// One 4-bit sample through the block's shift and filter; p1 and p2 are the
// last two outputs halved.
std::int32_t decodeNibble(int nibble, int shift, int filter, std::int32_t p1, std::int32_t p2) {
  // Sign-extends the nibble: 8 to 15 become -8 to -1.
  const std::int32_t n = nibble >= 8 ? nibble - 16 : nibble;
  // Shifts 13 to 15 keep only the sign, as the hardware does.
  std::int32_t s = shift <= 12 ? (n * (1 << shift)) >> 1 : (n < 0 ? -2048 : 0);
  // Filter 0 returns without clamping, since the shifted value alone stays between -16384 and
  // 14336.
  switch (filter) {
    case 1:
      s += p1 + ((-p1) >> 4);
      break;
    case 2:
      s += 2 * p1 + ((-3 * p1) >> 5) - p2 + (p2 >> 4);
      break;
    case 3:
      s += 2 * p1 + ((-13 * p1) >> 6) - p2 + ((3 * p2) >> 4);
      break;
    default:
      return s;
  }
  return clamp16(s);
}

}  // namespace

std::vector<std::int16_t> brr::decode(const std::uint8_t* data, std::size_t length) {
  if (length == 0 || length % kBlockBytes != 0) {
    throw std::invalid_argument("brr::decode: a BRR sample is a nonzero multiple of nine bytes");
  }
  std::vector<std::int16_t> samples;
  samples.reserve(length / kBlockBytes * kSamplesPerBlock);
  std::int32_t p1 = 0;
  std::int32_t p2 = 0;
  for (std::size_t block = 0; block < length; block += kBlockBytes) {
    const std::uint8_t header = data[block];
    const int shift = header >> 4;
    const int filter = (header >> 2) & 3;
    for (std::size_t i = 1; i < kBlockBytes; ++i) {
      for (const int nibble : {data[block + i] >> 4, data[block + i] & 0xF}) {
        const std::int32_t s = decodeNibble(nibble, shift, filter, p1, p2);
        // Twice the value, wrapped to 16 bits.
        const auto output = static_cast<std::int16_t>(static_cast<std::uint16_t>(s * 2));
        samples.push_back(output);
        // The prediction uses the wrapped output halved, not s: a clamped 20000 doubles to 40000,
        // wraps to -25536 and predicts from -12768.
        p2 = p1;
        p1 = output >> 1;
      }
    }
  }
  return samples;
}

std::vector<AudioFrame> convertBrrClip(const std::uint8_t* data, std::size_t length,
                                       std::uint32_t rate) {
  const std::vector<std::int16_t> samples = brr::decode(data, length);
  const std::uint64_t n = samples.size();
  std::vector<AudioFrame> frames;
  if (rate == kBrrRate || n <= 1) {
    frames.reserve(n);
    for (const std::int16_t sample : samples) frames.push_back({sample, sample});
    return frames;
  }
  // When the samples are too few to make even one frame at this rate, the clip is empty.
  if (std::uint64_t{rate} * n < kBrrRate) {
    return frames;
  }
  // At 48000 Hz a 16-sample block gives m = 24 frames; frame 1 lies at x = 0.667, two thirds of
  // the way from sample 0 to sample 1.
  const std::uint64_t m = std::uint64_t{rate} * n / kBrrRate;
  frames.reserve(m);
  for (std::uint64_t i = 0; i < m; ++i) {
    const double x = static_cast<double>(i) * kBrrRate / rate;
    // Holding k and its neighbour to the last sample keeps the final frames from reading past the
    // end.
    const std::uint64_t k = std::min(static_cast<std::uint64_t>(x), n - 1);
    const double a = samples[k];
    const double b = samples[std::min(k + 1, n - 1)];
    const auto value = static_cast<std::int16_t>(
        std::clamp<long>(std::lround(a + (b - a) * (x - static_cast<double>(k))), -32768, 32767));
    frames.push_back({value, value});
  }
  return frames;
}

}  // namespace travune
