/*
 * Tests the ten-byte settings record. Encoding writes the fields in order and decoding round-trips
 * them. Decoding refuses empty or overlong payloads without touching the record, fills only the
 * leading fields from a short payload, and brings stored values into range. Separate checks cover
 * the effective palette index, window-scale clamping and appending a zero byte.
 */
#include "game/settings_record.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace vastrel {
namespace {

TEST(SettingsRecord, EncodesTheTenBytesInFieldOrder) {
  Settings settings{1, 3, 12, 1, 0, 1, 0, 1, 4, 1};
  auto bytes = encodeSettings(settings);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()),
            (std::vector<std::uint8_t>{1, 3, 12, 1, 0, 1, 0, 1, 4, 1}));
  Settings decoded;
  ASSERT_TRUE(decodeSettings(bytes, decoded));
  EXPECT_EQ(decoded, settings);
}

TEST(SettingsRecord, RefusesEmptyAndOverlongPayloadsLeavingTheRecord) {
  Settings settings;
  settings.ghost = 1;
  Settings const before = settings;
  EXPECT_FALSE(decodeSettings(std::vector<std::uint8_t>{}, settings));
  // Eleven bytes is one past the record length; both refusals must leave the record equal to its
  // earlier copy.
  EXPECT_FALSE(decodeSettings(std::vector<std::uint8_t>(11, 0), settings));
  EXPECT_EQ(settings, before);
}

TEST(SettingsRecord, AShortPayloadSetsOnlyItsLeadingFields) {
  Settings settings;
  settings.windowScale = 6;
  settings.nameDigits = 1;
  // A one-byte payload sets only field 0 (fullscreen), so fields set beforehand keep their values.
  ASSERT_TRUE(decodeSettings(std::vector<std::uint8_t>{1}, settings));
  EXPECT_EQ(settings.fullscreen, 1);
  EXPECT_EQ(settings.windowScale, 6);
  EXPECT_EQ(settings.nameDigits, 1);
}

struct ClampCase {
  std::size_t field;
  std::uint8_t stored;
  std::uint8_t decoded;
};

class SettingsClamp : public testing::TestWithParam<ClampCase> {};

TEST_P(SettingsClamp, StoredValuesAreBroughtIntoRange) {
  auto [field, stored, expected] = GetParam();
  std::vector<std::uint8_t> payload(10, 0);
  // Byte 1 starts at 4, inside its 1 to 8 range; a case for field 1 overwrites it on the next
  // line.
  payload[1] = 4;
  payload[field] = stored;
  Settings settings;
  ASSERT_TRUE(decodeSettings(payload, settings));
  EXPECT_EQ(encodeSettings(settings)[field], expected);
}

// Field 1 clamps to 1..8 (0 gives 1, 200 gives 8). Field 2 caps at 79 (80 gives 79). Field 8 drops
// to 0 above 4 rather than to 4. The single-value fields turn any nonzero value into 1.
INSTANTIATE_TEST_SUITE_P(Fields, SettingsClamp,
                         testing::Values(ClampCase{1, 0, 1}, ClampCase{1, 8, 8}, ClampCase{1, 9, 8},
                                         ClampCase{1, 200, 8}, ClampCase{2, 79, 79},
                                         ClampCase{2, 80, 79}, ClampCase{2, 255, 79},
                                         ClampCase{8, 4, 4}, ClampCase{8, 5, 0}, ClampCase{0, 7, 1},
                                         ClampCase{3, 7, 1}, ClampCase{4, 2, 1},
                                         ClampCase{5, 255, 1}, ClampCase{6, 7, 1},
                                         ClampCase{7, 7, 1}, ClampCase{9, 7, 1}));

// Without the custom flag, the index is capped at 79 (120 gives 79). With the flag set, 80 is
// returned whatever index is stored.
TEST(SettingsRecord, EffectivePaletteIndexPrefersTheCustomPalette) {
  Settings settings;
  settings.paletteIndex = 120;
  EXPECT_EQ(effectivePaletteIndex(settings), 79);
  settings.paletteIndex = 5;
  EXPECT_EQ(effectivePaletteIndex(settings), 5);
  settings.customPalette = 1;
  EXPECT_EQ(effectivePaletteIndex(settings), 80);
  settings.paletteIndex = 200;
  EXPECT_EQ(effectivePaletteIndex(settings), 80);
}

// Signed input, including negatives, is held to 1..8.
TEST(SettingsRecord, ClampWindowScale) {
  EXPECT_EQ(clampWindowScale(-3), 1);
  EXPECT_EQ(clampWindowScale(0), 1);
  EXPECT_EQ(clampWindowScale(1), 1);
  EXPECT_EQ(clampWindowScale(8), 8);
  EXPECT_EQ(clampWindowScale(9), 8);
}

TEST(SettingsRecord, AppendZeroByteAddsOneEmptyField) {
  EXPECT_EQ(appendZeroByte({1, 2, 3}), (std::vector<std::uint8_t>{1, 2, 3, 0}));
}

}  // namespace
}  // namespace vastrel
