/*
 * Tests the stored form of a controls set. encodeControls writes 24 bytes, three per action: a
 * little-endian 16-bit scancode, then the pad code. decodeControls reads them back. It refuses a
 * payload of the wrong length, a scancode of 0, Escape or above 511, a pad code above 29, or a
 * code shared by two actions, and when it refuses it leaves its output untouched.
 */
#include "game/controls_record.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace vastrel {
namespace {

Controls sampleControls() {
  Controls controls;
  controls.bindings = {
      {{82, 8}, {81, 9}, {80, 10}, {79, 11}, {27, 4}, {29, 5}, {40, 18}, {42, 19}}};
  return controls;
}

std::vector<std::uint8_t> payloadOf(Controls const& controls) {
  auto bytes = encodeControls(controls);
  return {bytes.begin(), bytes.end()};
}

// Entry i starts at byte 3·i: up is 82 with high byte 0 and then pad 8, and select's entry starts
// at byte 21.
TEST(ControlsRecord, StoresEachEntryAsScancodeThenPadCode) {
  auto payload = payloadOf(sampleControls());
  ASSERT_EQ(payload.size(), 24u);
  EXPECT_EQ(payload[0], 82);
  EXPECT_EQ(payload[1], 0);
  EXPECT_EQ(payload[2], 8);
  EXPECT_EQ(payload[21], 42);
  EXPECT_EQ(payload[23], 19);
  Controls decoded;
  ASSERT_TRUE(decodeControls(payload, decoded));
  EXPECT_EQ(decoded, sampleControls());
}

TEST(ControlsRecord, Scancode511SurvivesTheSixteenBitField) {
  Controls controls = sampleControls();
  controls.bindings[7].scancode = 511;
  auto payload = payloadOf(controls);
  EXPECT_EQ(payload[21], 0xFF);
  // 511 is 0x01FF, stored low byte first: 0xFF at byte 21 and 0x01 at byte 22.
  EXPECT_EQ(payload[22], 0x01);
  Controls decoded;
  ASSERT_TRUE(decodeControls(payload, decoded));
  EXPECT_EQ(decoded.bindings[7].scancode, 511);
}

TEST(ControlsRecord, RefusesEveryUnusableSetAndKeepsTheRecord) {
  auto const good = payloadOf(sampleControls());
  auto withScancode = [&](std::size_t entry, std::uint16_t scancode) {
    auto payload = good;
    payload[3 * entry] = static_cast<std::uint8_t>(scancode);
    payload[3 * entry + 1] = static_cast<std::uint8_t>(scancode >> 8);
    return payload;
  };
  auto withPad = [&](std::size_t entry, std::uint8_t pad) {
    auto payload = good;
    payload[3 * entry + 2] = pad;
    return payload;
  };
  // One refused case each: 23 bytes, 25 bytes, Escape, zero, 512, 0xFFFF, pad code 30, and a key
  // or a pad code shared with up.
  std::vector<std::vector<std::uint8_t>> refused{
      std::vector<std::uint8_t>(good.begin(), good.end() - 1),
      [&] {
        auto p = good;
        p.push_back(0);
        return p;
      }(),
      withScancode(3, 41),
      withScancode(0, 0),
      withScancode(5, 512),
      withScancode(2, 0xFFFF),
      withPad(6, 30),
      withScancode(7, 82),  // shares up's key
      withPad(1, 8),        // shares up's pad code
  };
  for (std::size_t i = 0; i < refused.size(); ++i) {
    Controls controls = sampleControls();
    // Changing entry 0 first makes the target differ from every payload, so a refused decode that
    // wrote anything would be caught by the check below.
    controls.bindings[0].scancode = 4;
    Controls const before = controls;
    EXPECT_FALSE(decodeControls(refused[i], controls)) << "case " << i;
    EXPECT_EQ(controls, before) << "case " << i;
  }
}

}  // namespace
}  // namespace vastrel
