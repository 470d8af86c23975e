/*
 * Tests storeLittleEndian and loadLittleEndian for integers, signed values, enums and floating
 * point, checking that stored bytes are least significant first on any host and that loading
 * inverts storing. A static_assert also checks that both functions work in constant evaluation.
 */
#include "engine/byte_order.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace travune {
namespace {

// An enum that should be stored through its 16-bit underlying type.
enum class Wide : std::uint16_t { value = 0xA1B2 };

// The stored bytes of a value, least significant first, whatever the host.
template <class T>
std::vector<std::uint8_t> stored(T value) {
  std::array<std::uint8_t, sizeof(T)> bytes{};
  storeLittleEndian<T>(bytes, value);
  return {bytes.begin(), bytes.end()};
}

template <class T>
T loaded(const std::vector<std::uint8_t>& bytes) {
  std::array<std::uint8_t, sizeof(T)> fixed{};
  // The input must hold no more than sizeof(T) bytes. Any shortfall stays zero from the
  // value-initialised array.
  std::copy(bytes.begin(), bytes.end(), fixed.begin());
  return loadLittleEndian<T>(fixed);
}

using Bytes = std::vector<std::uint8_t>;

TEST(ByteOrderTest, ValuesAreStoredLeastSignificantByteFirst) {
  EXPECT_EQ(stored<std::uint8_t>(0xA5), (Bytes{0xA5}));
  EXPECT_EQ(stored<std::uint16_t>(0x1234), (Bytes{0x34, 0x12}));
  EXPECT_EQ(stored<std::uint32_t>(0x01020304), (Bytes{0x04, 0x03, 0x02, 0x01}));
  EXPECT_EQ(stored<std::uint64_t>(0x0102030405060708), (Bytes{8, 7, 6, 5, 4, 3, 2, 1}));
  // Negative integers are stored as their two's-complement bytes.
  EXPECT_EQ(stored<std::int16_t>(-2), (Bytes{0xFE, 0xFF}));
  EXPECT_EQ(stored<std::int64_t>(-1), Bytes(8, 0xFF));
  EXPECT_EQ(stored(Wide::value), (Bytes{0xB2, 0xA1}));
  // Floating-point values are stored as their IEEE bit patterns, so 1.0f becomes 0x3F800000 with
  // its low byte first.
  EXPECT_EQ(stored(1.0f), (Bytes{0x00, 0x00, 0x80, 0x3F}));
  EXPECT_EQ(stored(-2.5), (Bytes{0, 0, 0, 0, 0, 0, 0x04, 0xC0}));
}

TEST(ByteOrderTest, ValuesLoadBackAsTheyWereStored) {
  EXPECT_EQ(loaded<std::uint16_t>({0x34, 0x12}), 0x1234);
  EXPECT_EQ(loaded<std::uint32_t>({0x04, 0x03, 0x02, 0x01}), 0x01020304u);
  EXPECT_EQ(loaded<std::uint64_t>({8, 7, 6, 5, 4, 3, 2, 1}), 0x0102030405060708u);
  EXPECT_EQ(loaded<std::int32_t>({0xFE, 0xFF, 0xFF, 0xFF}), -2);
  EXPECT_EQ(loaded<Wide>({0xB2, 0xA1}), Wide::value);
  EXPECT_EQ(loaded<float>({0x00, 0x00, 0x80, 0x3F}), 1.0f);
  EXPECT_EQ(loaded<double>({0, 0, 0, 0, 0, 0, 0x04, 0xC0}), -2.5);
  EXPECT_EQ(loaded<std::uint64_t>(stored<std::uint64_t>(0xFEDCBA9876543210)), 0xFEDCBA9876543210u);
}

// Usable where a constant is needed, so the encoding can be checked when compiling.
static_assert([] {
  std::array<std::uint8_t, 4> bytes{};
  storeLittleEndian<std::uint32_t>(bytes, 0xCAFEF00D);
  return bytes[0] == 0x0D && bytes[3] == 0xCA &&
         loadLittleEndian<std::uint32_t>(bytes) == 0xCAFEF00D;
}());

}  // namespace
}  // namespace travune
