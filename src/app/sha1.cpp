/*
 * Computes a SHA-1 digest in one pass: whole 64-byte blocks are compressed straight from the span,
 * then the leftover bytes are copied into a padded buffer of one or two blocks, and the five-word
 * state is printed as hex.
 */
#include "app/sha1.hpp"

#include <array>
#include <bit>
#include <cstddef>

namespace vastrel {

namespace {

using State = std::array<std::uint32_t, 5>;

void compress(State& state, const std::uint8_t* block) {
  std::array<std::uint32_t, 80> words{};
  // The sixteen message words are read big-endian, four bytes each.
  for (std::size_t t = 0; t < 16; ++t) {
    words[t] = static_cast<std::uint32_t>(block[t * 4]) << 24 |
               static_cast<std::uint32_t>(block[t * 4 + 1]) << 16 |
               static_cast<std::uint32_t>(block[t * 4 + 2]) << 8 |
               static_cast<std::uint32_t>(block[t * 4 + 3]);
  }
  // The schedule widens them to 80 words, each the XOR of four earlier words rotated left by one
  // bit.
  for (std::size_t t = 16; t < 80; ++t) {
    words[t] = std::rotl(words[t - 3] ^ words[t - 8] ^ words[t - 14] ^ words[t - 16], 1);
  }

  std::uint32_t a = state[0];
  std::uint32_t b = state[1];
  std::uint32_t c = state[2];
  std::uint32_t d = state[3];
  std::uint32_t e = state[4];
  for (std::size_t t = 0; t < 80; ++t) {
    std::uint32_t f = 0;
    std::uint32_t k = 0;
    // Each run of 20 steps has its own mixing function and constant.
    if (t < 20) {
      f = (b & c) | (~b & d);
      k = 0x5A827999;
    } else if (t < 40) {
      f = b ^ c ^ d;
      k = 0x6ED9EBA1;
    } else if (t < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8F1BBCDC;
    } else {
      f = b ^ c ^ d;
      k = 0xCA62C1D6;
    }
    const std::uint32_t next = std::rotl(a, 5) + f + e + k + words[t];
    e = d;
    d = c;
    c = std::rotl(b, 30);
    b = a;
    a = next;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
}

}  // namespace

std::string sha1Hex(std::span<const std::uint8_t> bytes) {
  State state{0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};

  const std::size_t whole = bytes.size() / 64 * 64;
  for (std::size_t at = 0; at < whole; at += 64) {
    compress(state, bytes.data() + at);
  }

  // The tail, the 0x80 marker and the message length in bits fill one or
  // two final blocks.
  std::array<std::uint8_t, 128> tail{};
  const std::size_t rest = bytes.size() - whole;
  for (std::size_t i = 0; i < rest; ++i) {
    tail[i] = bytes[whole + i];
  }
  tail[rest] = 0x80;
  // The marker and eight length bytes must follow the tail. A 55-byte tail puts the marker at 55
  // and the length at 56 to 63, filling one block. From 56 to 63 bytes the length would overlap,
  // so a second block makes 128.
  const std::size_t tailSize = rest < 56 ? 64 : 128;
  const std::uint64_t bitLength = static_cast<std::uint64_t>(bytes.size()) * 8;
  for (std::size_t i = 0; i < 8; ++i) {
    // The bit length goes big-endian into the last eight bytes. A 32768-byte ROM gives 262144
    // bits, 0x40000.
    tail[tailSize - 1 - i] = static_cast<std::uint8_t>(bitLength >> (8 * i));
  }
  for (std::size_t at = 0; at < tailSize; at += 64) {
    compress(state, tail.data() + at);
  }

  constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(40);
  // Each state word yields eight digits, most significant nibble first, 40 in all.
  for (const std::uint32_t word : state) {
    for (int shift = 28; shift >= 0; shift -= 4) {
      hex.push_back(kDigits[(word >> shift) & 0xF]);
    }
  }
  return hex;
}

}  // namespace vastrel
