/*
 * Checks sha1Hex against known digests of standard messages, then against runs of 'a' whose
 * lengths straddle where the padding needs an extra block.
 */
#include "app/sha1.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vastrel {
namespace {

std::string digestOf(const std::string& text) {
  // Views the string's characters as the byte span that sha1Hex takes, without copying them.
  return sha1Hex({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

TEST(Sha1, MatchesThePublishedTestVectors) {
  struct Case {
    std::string message;
    const char* digest;
  };
  // Covers the empty message and a million bytes, which spans many blocks.
  const Case cases[] = {
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlm"
       "nopqrsmnopqrstnopqrstu",
       "a49b2446a02c645bf419f995b67091253a04a259"},
      {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
      {"The quick brown fox jumps over the lazy dog", "2fd4e1c67a2d28fced849ee1bb76e7391b93eb12"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(digestOf(c.message), c.digest) << c.message.size() << " bytes";
  }
}

// The padding takes one final block below 56 bytes of tail and two from 56.
TEST(Sha1, PadsEveryTailLengthAroundTheBlockEdges) {
  struct Case {
    std::size_t length;
    const char* digest;
  };
  // A 55-byte tail fits in one block: 55 + 1 padding byte + 8 length bytes = 64. At 56 a second
  // block is needed. Lengths 63 to 65 cross a block edge. Lengths 119 and 120 are the same
  // threshold one block later, since 119 = 64 + 55.
  const Case cases[] = {
      {55, "c1c8bbdc22796e28c0e15163d20899b65621d65a"},
      {56, "c2db330f6083854c99d4b5bfb6e8f29f201be699"},
      {63, "03f09f5b158a7a8cdad920bddc29b81c18a551f5"},
      {64, "0098ba824b5c16427bd7a1122a5a442a25ec644d"},
      {65, "11655326c708d70319be2610e8a57d9a5b959d3b"},
      {119, "ee971065aaa017e0632a8ca6c77bb3bf8b1dfc56"},
      {120, "f34c1488385346a55709ba056ddd08280dd4c6d6"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(digestOf(std::string(c.length, 'a')), c.digest) << c.length << " bytes";
  }
}

}  // namespace
}  // namespace vastrel
