#include "engine/audio/brr.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace travune {
namespace {

// One block: the header and eight bytes of the same two nibbles.
std::vector<std::uint8_t> block(std::uint8_t header, std::uint8_t bytes) {
  std::vector<std::uint8_t> data(9, bytes);
  data[0] = header;
  return data;
}

TEST(Brr, DecodesSixteenSamplesABlockAndRefusesPartialBlocks) {
  EXPECT_EQ(brr::decode(block(0, 0).data(), 9).size(), 16U);
  std::vector<std::uint8_t> two = block(0, 0);
  const std::vector<std::uint8_t> second = block(0, 0);
  two.insert(two.end(), second.begin(), second.end());
  EXPECT_EQ(brr::decode(two.data(), two.size()).size(), 32U);
  for (std::size_t length : {0U, 10U}) {
    try {
      brr::decode(two.data(), length);
      ADD_FAILURE() << length << " accepted";
    } catch (const std::invalid_argument& error) {
      EXPECT_STREQ(error.what(), "brr::decode: a BRR sample is a nonzero multiple of nine bytes");
    }
  }
}

TEST(Brr, ShiftsAndFiltersFollowTheHardware) {
  const struct {
    std::uint8_t header;
    std::uint8_t bytes;
    std::vector<std::int16_t> first;  // the first samples decoded
  } cases[] = {
      // Shift 12 of nibble 1: (1 << 12) >> 1 = 2048, output twice that.
      {0xC0, 0x11, {4096, 4096}},
      // Nibble -8 at shift 0: -8 >> 1 = -4.
      {0x00, 0x88, {-8, -8}},
      // Shifts 13-15 keep only the sign: -2048 for a negative nibble.
      {0xD0, 0x88, {-4096, -4096}},
      {0xD0, 0x77, {0, 0}},
      // Filter 1 adds p1 - p1/16: 2048, then 2048 + 2048 - 128.
      {0xC4, 0x11, {4096, 7936}},
      // Filter 2: 2048, then 2048 + 4096 + (-6144 >> 5) - 0 + 0.
      {0xC8, 0x11, {4096, 11904}},
      // Filter 3: 2048, then 2048 + 4096 + (-26624 >> 6) - 0 + 0.
      {0xCC, 0x11, {4096, 11456}},
  };
  for (const auto& c : cases) {
    const std::vector<std::uint8_t> data = block(c.header, c.bytes);
    const std::vector<std::int16_t> samples = brr::decode(data.data(), data.size());
    for (std::size_t i = 0; i < c.first.size(); ++i) {
      EXPECT_EQ(samples[i], c.first[i]) << "header " << int{c.header} << " sample " << i;
    }
  }
}

TEST(Brr, FilteredSamplesClampAndTheHistoryCarriesAcrossBlocks) {
  // Filter 2 at shift 12, nibble 7: 14336, then 14336 + 28672 - 1344 =
  // 41664, clamped to 32767, whose doubled value wraps to -2.
  const std::vector<std::uint8_t> loud = block(0xC8, 0x77);
  EXPECT_EQ(brr::decode(loud.data(), loud.size())[1], -2);
  // A block with filter 1 and nothing of its own starts from the previous
  // block's last output (p1 = 2048): 2048 - 128, doubled.
  std::vector<std::uint8_t> data = block(0xC0, 0x11);
  const std::vector<std::uint8_t> quiet = block(0x04, 0x00);
  data.insert(data.end(), quiet.begin(), quiet.end());
  EXPECT_EQ(brr::decode(data.data(), data.size())[16], 3840);
}

TEST(Brr, ClipsAreResampledByStraightLines) {
  const std::vector<std::uint8_t> data = block(0xC0, 0x12);  // 4096, 8192, 4096, 8192, ...
  const struct {
    std::uint32_t rate;
    std::size_t frames;
  } sizes[] = {{32000, 16}, {48000, 24}, {16000, 8}, {1000, 0}};
  for (const auto& size : sizes) {
    ASSERT_EQ(convertBrrClip(data.data(), data.size(), size.rate).size(), size.frames) << size.rate;
  }
  const std::vector<AudioFrame> same = convertBrrClip(data.data(), data.size(), 32000);
  EXPECT_EQ(same[0], (AudioFrame{4096, 4096}));
  EXPECT_EQ(same[1], (AudioFrame{8192, 8192}));
  // At 48000 Hz frame 1 lies 2/3 of the way from sample 0 to sample 1.
  const std::vector<AudioFrame> up = convertBrrClip(data.data(), data.size(), 48000);
  EXPECT_EQ(up[0], (AudioFrame{4096, 4096}));
  EXPECT_EQ(up[1], (AudioFrame{6827, 6827}));
  EXPECT_EQ(up[23].left, 8192) << "the last sample holds past the end";
  EXPECT_THROW(convertBrrClip(data.data(), 8, 48000), std::invalid_argument);
}

}  // namespace
}  // namespace travune
