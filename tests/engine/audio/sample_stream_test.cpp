/*
 * Tests SampleStream, which feeds a sample through one channel's 4095-byte stream area in 9-byte
 * blocks: a 176-block head, then a ring of 279 slots. initialFill writes the head and as much of
 * the ring as the sample provides. refill takes the address the DSP is reading, counts the ring
 * blocks consumed since it last saw the ring, and writes new blocks to stay 277 ahead. A one-pass
 * sample's last block keeps only the end bit; a repeating sample's ring ends in a block with end
 * and loop set.
 */
#include "engine/audio/sample_stream.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace travune {
namespace {

// Channel n's area starts at 0x0700 + 4095 × n.
constexpr std::uint16_t kBase = 0x0700 + 4095 * 2;  // channel 2's stream area
// 176 head blocks × 9 = 1584; the 279 ring slots then take 2511 bytes, exactly the rest of the
// 4095.
constexpr std::uint16_t kRing = kBase + 1584;

// A sample of `blocks` blocks whose block k has data bytes k and a header
// 0xB3 (shift 11, filter 0, both end and loop bits set, which the stream
// clears).
std::shared_ptr<const std::vector<std::uint8_t>> sample(std::size_t blocks) {
  auto bytes = std::make_shared<std::vector<std::uint8_t>>();
  for (std::size_t k = 0; k < blocks; ++k) {
    bytes->push_back(0xB3);
    bytes->insert(bytes->end(), 8, static_cast<std::uint8_t>(k));
  }
  return bytes;
}

// BlockWrite keeps the header apart, so the first data byte, set to k by sample(), names the
// source block; it wraps at 256.
std::uint8_t sourceBlock(const BlockWrite& write) {
  return write.data[0];
}

TEST(SampleStream, AOnePassSampleShorterThanTheHeadEndsInTheHead) {
  SampleStream stream(sample(10), kBase, true);
  const std::vector<BlockWrite> writes = stream.initialFill();
  ASSERT_EQ(writes.size(), 10U);
  for (std::size_t i = 0; i < writes.size(); ++i) {
    EXPECT_EQ(writes[i].address, kBase + 9 * i);
    EXPECT_EQ(sourceBlock(writes[i]), i);
    // Only the last of the ten blocks keeps the end bit; the loop bit is cleared from every one.
    EXPECT_EQ(writes[i].header, i == 9 ? 0xB1 : 0xB0) << i;
  }
  EXPECT_TRUE(stream.finished());
}

TEST(SampleStream, ARepeatingSampleFillsTheHeadAndTheRingAndLoopsTheRing) {
  SampleStream stream(sample(10), kBase, false);
  const std::vector<BlockWrite> writes = stream.initialFill();
  // 455 = 176 head blocks + 279 ring slots, the ten source blocks cycling throughout.
  ASSERT_EQ(writes.size(), 455U);
  for (std::size_t i = 0; i < 176; ++i) {
    ASSERT_EQ(writes[i].address, kBase + 9 * i);
    ASSERT_EQ(sourceBlock(writes[i]), i % 10);
    ASSERT_EQ(writes[i].header, 0xB0);
  }
  for (std::size_t slot = 0; slot < 279; ++slot) {
    const BlockWrite& write = writes[176 + slot];
    ASSERT_EQ(write.address, kRing + 9 * slot);
    ASSERT_EQ(sourceBlock(write), (176 + slot) % 10);
    // Only the ring's last slot gets end and loop, so the loop goes back into the ring, not into
    // the head.
    ASSERT_EQ(write.header, slot == 278 ? 0xB3 : 0xB0) << slot;
  }
  EXPECT_EQ(stream.written(), 279U);
  EXPECT_FALSE(stream.finished());
}

TEST(SampleStream, RefillsKeepTheRing277BlocksAheadOfTheDsp) {
  SampleStream stream(sample(1000), kBase, false);
  stream.initialFill();  // blocks 0-454
  EXPECT_TRUE(stream.refill(kBase + 100).empty()) << "in the head, the ring not yet seen";

  // First seen in slot 5: 5 consumed, so three more blocks go into slots 0-2.
  std::vector<BlockWrite> writes = stream.refill(kRing + 9 * 5 + 4);
  EXPECT_EQ(stream.consumed(), 5U);
  ASSERT_EQ(writes.size(), 3U);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(writes[i].address, kRing + 9 * i);
    EXPECT_EQ(sourceBlock(writes[i]), static_cast<std::uint8_t>(455 + i));
  }

  // Seen next in slot 2: the read position went round the ring once more.
  writes = stream.refill(kRing + 9 * 2);
  EXPECT_EQ(stream.consumed(), 5U + 276U);
  ASSERT_EQ(writes.size(), 276U);
  EXPECT_EQ(writes.front().address, kRing + 9 * 3);
  EXPECT_EQ(stream.written(), stream.consumed() + 277);
}

TEST(SampleStream, AReadBackInTheHeadRewritesTheWholeRingFromBlock176) {
  SampleStream stream(sample(1000), kBase, false);
  stream.initialFill();
  stream.refill(kRing + 9 * 40);
  // After the ring was seen, a read address in the head resets consumed to 0 and rewrites all 279
  // slots with blocks 176 to 454 again.
  const std::vector<BlockWrite> writes = stream.refill(kBase);
  ASSERT_EQ(writes.size(), 279U);
  EXPECT_EQ(writes.front().address, kRing);
  EXPECT_EQ(sourceBlock(writes.front()), 176);
  EXPECT_EQ(writes.back().address, kRing + 9 * 278);
  EXPECT_EQ(writes.back().header, 0xB3);
  EXPECT_EQ(stream.consumed(), 0U);
}

TEST(SampleStream, AOnePassSampleEndsInTheRingAndThenWritesNothing) {
  SampleStream stream(sample(300), kBase, true);
  const std::vector<BlockWrite> writes = stream.initialFill();
  // 176 blocks in the head plus 124 in the ring, and the stream is done.
  ASSERT_EQ(writes.size(), 300U);
  EXPECT_EQ(writes.back().header, 0xB1) << "the end bit alone: no loop";
  EXPECT_TRUE(stream.finished());
  EXPECT_TRUE(stream.refill(kRing + 9 * 100).empty());
}

TEST(SampleStream, AnAddressOutsideTheStreamAreaWritesNothing) {
  SampleStream stream(sample(1000), kBase, false);
  stream.initialFill();
  EXPECT_TRUE(stream.refill(kBase - 1).empty());
  // kBase + 4095 is one past the area's last byte.
  EXPECT_TRUE(stream.refill(kBase + 4095).empty());
  EXPECT_EQ(stream.consumed(), 0U);
}

}  // namespace
}  // namespace travune
