/*
 * Tests the eight-action controls model: the default key and pad codes, the check for whether a
 * set is the defaults, the map from each action to the game's input bits, the expansion into
 * travune bindings, and the two rebind calls. rebindKey and rebindPadButton keep each code on one
 * action by swapping with whichever action held it. rebindPadButton first turns face-button labels
 * into positions for the given pad family. Every accepted rebind, single or chained, must leave a
 * set that encodeControls and decodeControls carry through unchanged.
 */
#include "game/controls_model.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace vastrel {
namespace {

using travune::PadFamily;

// Scancode and pad code of each action, up to select.
Controls controlsOf(std::array<ControlBinding, kControlActionCount> bindings) {
  return Controls{bindings};
}

// A stored set must come back from the store unchanged.
bool survivesTheStore(Controls const& controls) {
  // Round-trips through the stored byte form. decodeControls refuses unusable sets, so a false
  // here can mean the set could not be stored at all, not only that it changed.
  auto const payload = encodeControls(controls);
  Controls decoded;
  return decodeControls(payload, decoded) && decoded == controls;
}

// Sets bit n for each listed n, so bits({3, 11}) is 8 | 2048 = 0x808.
std::uint64_t bits(std::initializer_list<int> numbers) {
  std::uint64_t mask = 0;
  for (int n : numbers) mask |= std::uint64_t{1} << n;
  return mask;
}

TEST(ControlsModel, DefaultsAreTheArrowsXZReturnBackspaceAndThePad) {
  EXPECT_EQ(
      defaultControls,
      controlsOf({{{82, 8}, {81, 9}, {80, 10}, {79, 11}, {27, 4}, {29, 5}, {40, 18}, {42, 19}}}));
  // The store rejects shared codes, so passing here also shows that no two defaults share a key or
  // a pad code.
  EXPECT_TRUE(survivesTheStore(defaultControls));
}

TEST(ControlsModel, OnlyTheDefaultsAreTheDefaults) {
  EXPECT_TRUE(controlsAreDefault(defaultControls));
  EXPECT_FALSE(controlsAreDefault(Controls{}));
  // Any one of the sixteen codes changed is enough.
  for (std::size_t action = 0; action < kControlActionCount; ++action) {
    Controls key = defaultControls;
    key.bindings[action].scancode = 100;
    EXPECT_FALSE(controlsAreDefault(key)) << "key of action " << action;
    Controls pad = defaultControls;
    pad.bindings[action].padCode = 29;
    EXPECT_FALSE(controlsAreDefault(pad)) << "pad code of action " << action;
  }
  // Two actions swapped hold the same codes, but not where the defaults put them.
  Controls swapped = defaultControls;
  // Action 5 holds Z (29), so giving it to action 4 swaps them and action 5 takes X (27);
  // rebinding action 4 to 27 swaps them back.
  ASSERT_TRUE(rebindKey(swapped, 4, 29));
  EXPECT_FALSE(controlsAreDefault(swapped));
  ASSERT_TRUE(rebindKey(swapped, 4, 27));
  EXPECT_TRUE(controlsAreDefault(swapped));
}

TEST(ControlsModel, ActionBits) {
  // Actions 0, 6 and 7 drive one bit each and actions 1 to 5 drive two; for example, action 1 sets
  // bits 2 and 8.
  std::vector<std::vector<std::uint8_t>> const expected{{7},     {2, 8},  {0, 9}, {1, 10},
                                                        {3, 11}, {4, 12}, {5},    {6}};
  for (std::uint8_t action = 0; action < 8; ++action) {
    auto const actual = controlActionBits(action);
    EXPECT_EQ(std::vector<std::uint8_t>(actual.begin(), actual.end()), expected[action])
        << int(action);
  }
  // An action id past the last gives an empty list rather than failing.
  EXPECT_TRUE(controlActionBits(8).empty());
  EXPECT_TRUE(controlActionBits(255).empty());
}

TEST(ControlsModel, DefaultBindingsAreTwentySixKeyThenPadPairs) {
  struct Pair {
    std::uint8_t bit;
    std::int32_t scancode;
    std::uint8_t padCode;
  };
  // Each of the 13 bits the actions drive gets a key binding followed by a pad binding, in the
  // order controlActionBits lists them, giving 26 in all. For example, action 1 yields bit 2 and
  // then bit 8, both with key 81 and pad 9.
  std::array<Pair, 13> const pairs{{{7, 82, 8},
                                    {2, 81, 9},
                                    {8, 81, 9},
                                    {0, 80, 10},
                                    {9, 80, 10},
                                    {1, 79, 11},
                                    {10, 79, 11},
                                    {3, 27, 4},
                                    {11, 27, 4},
                                    {4, 29, 5},
                                    {12, 29, 5},
                                    {5, 40, 18},
                                    {6, 42, 19}}};
  std::vector<travune::Binding> expected;
  for (Pair const& p : pairs) {
    // Value-initialised, so every field not set below compares as zero.
    travune::Binding key{};
    key.action = p.bit;
    key.source = travune::BindingSource::key;
    key.scancode = p.scancode;
    travune::Binding pad{};
    pad.action = p.bit;
    pad.source = travune::BindingSource::padCode;
    pad.padCode = static_cast<travune::PadCode>(p.padCode);
    expected.push_back(key);
    expected.push_back(pad);
  }
  auto const bindings = makeControlBindings(defaultControls);
  ASSERT_EQ(bindings.size(), 26u);
  EXPECT_EQ(bindings, expected);
  for (travune::Binding const& b : bindings) {
    // Every field the game does not set is zero.
    EXPECT_EQ(b.mouseButton, 0);
    EXPECT_EQ(b.stick, 0);
    EXPECT_EQ(b.padFamily, PadFamily::other);
    EXPECT_FALSE(b.familySpecific);
    EXPECT_EQ(b.threshold, 0.0f);
    EXPECT_EQ(b.direction, 0);
  }
}

TEST(ControlsModel, BindingsFollowTheRecord) {
  Controls controls = defaultControls;
  // Select drives only bit 6 and comes last, so its pair is bindings 24 (key) and 25 (pad); pad
  // code 29 must come through as rightStickRight.
  controls.bindings[7] = {225, 29};
  auto const bindings = makeControlBindings(controls);
  ASSERT_EQ(bindings.size(), 26u);
  EXPECT_EQ(bindings[24].action, 6);
  EXPECT_EQ(bindings[24].scancode, 225);
  EXPECT_EQ(bindings[25].padCode, travune::PadCode::rightStickRight);
}

TEST(ControlsModel, InputBitsForKey) {
  Controls sharing = defaultControls;
  sharing.bindings[6].scancode = 27;  // start on X beside a, as no stored set can be
  struct Case {
    Controls const& controls;
    std::int32_t scancode;
    std::uint64_t expected;
  };
  // Each case expects the bits of every action bound to the scancode. Key 27 belongs to action 4,
  // giving bits 3 and 11, and in the sharing set start adds bit 5. Key 4 (unbound) and key 0 give
  // no bits.
  for (Case c : {
           Case{defaultControls, 40, bits({5})},
           Case{defaultControls, 27, bits({3, 11})},
           Case{defaultControls, 82, bits({7})},
           Case{defaultControls, 81, bits({2, 8})},
           Case{defaultControls, 42, bits({6})},
           Case{defaultControls, 4, 0},
           Case{defaultControls, 0, 0},
           Case{sharing, 27, bits({3, 11, 5})},
       }) {
    EXPECT_EQ(inputBitsForKey(c.controls, c.scancode), c.expected) << c.scancode;
  }
}

TEST(ControlsModel, RebindKeySwapsWithTheHolder) {
  struct Case {
    std::uint8_t action;
    std::int32_t scancode;
    bool bound;
    Controls expected;
  };
  Controls const d = defaultControls;
  auto with = [&d](std::initializer_list<std::pair<int, std::int32_t>> keys) {
    Controls c = d;
    for (auto [action, key] : keys) c.bindings[action].scancode = key;
    return c;
  };
  for (Case c : {
           // A key already held by another action moves that action to the rebound action's old
           // key. For action 0 to 42, action 7 held 42 and so takes 82. Escape and action ids past
           // 7 are refused and leave the set as it was.
           Case{4, 29, true, with({{4, 29}, {5, 27}})},  // a to Z: b takes X
           Case{1, 81, true, d},                         // its own key
           Case{0, 42, true, with({{0, 42}, {7, 82}})},
           Case{7, 4, true, with({{7, 4}})},  // a free key
           Case{3, 41, false, d},             // Escape
           Case{8, 29, false, d},             // no such action
           Case{255, 4, false, d},
       }) {
    Controls controls = defaultControls;
    EXPECT_EQ(rebindKey(controls, c.action, c.scancode), c.bound)
        << int(c.action) << " to " << c.scancode;
    EXPECT_EQ(controls, c.expected) << int(c.action) << " to " << c.scancode;
  }
}

// Pad codes 4 to 7 are the labels A, B, X and Y (going by the case names), and 0 and 1 are the
// south and east positions. On a rebind every label in the set first becomes a position for the
// family, then the usual swap runs. Start to south on a standard pad: a's A becomes 0, clashes
// with start's new 0 and takes start's old 18, while b's B becomes 1. On Nintendo, b's B becomes 0
// and takes 18 instead. An unknown family maps like standard, and a label as the target is refused
// and changes nothing.
TEST(ControlsModel, RebindPadButtonTurnsLabelsIntoPositionsThenSwaps) {
  // The defaults with select on the X label and start on the Y label.
  Controls xy = defaultControls;
  xy.bindings[7].padCode = 6;
  xy.bindings[6].padCode = 7;
  struct Case {
    char const* what;
    Controls from;
    std::uint8_t action;
    std::uint8_t padCode;
    PadFamily family;
    bool bound;
    std::array<std::uint8_t, 8> expected;
  };
  for (Case c : {
           Case{"start to south, standard",
                defaultControls,
                6,
                0,
                PadFamily::standard,
                true,
                {8, 9, 10, 11, 18, 1, 0, 19}},
           Case{"start to south, Nintendo",
                defaultControls,
                6,
                0,
                PadFamily::nintendo,
                true,
                {8, 9, 10, 11, 1, 18, 0, 19}},
           Case{"start to south, family unknown",
                defaultControls,
                6,
                0,
                PadFamily::other,
                true,
                {8, 9, 10, 11, 18, 1, 0, 19}},
           Case{"select to east, Xbox",
                defaultControls,
                7,
                1,
                PadFamily::xbox,
                true,
                {8, 9, 10, 11, 0, 19, 18, 1}},
           Case{"up to d-pad down",
                defaultControls,
                0,
                9,
                PadFamily::playStation,
                true,
                {9, 8, 10, 11, 0, 1, 18, 19}},
           Case{"a to a shoulder",
                defaultControls,
                4,
                12,
                PadFamily::standard,
                true,
                {8, 9, 10, 11, 12, 1, 18, 19}},
           Case{"X and Y, standard",
                xy,
                0,
                13,
                PadFamily::standard,
                true,
                {13, 9, 10, 11, 0, 1, 3, 2}},
           Case{"X and Y, Nintendo",
                xy,
                0,
                13,
                PadFamily::nintendo,
                true,
                {13, 9, 10, 11, 1, 0, 2, 3}},
           Case{"label A",
                defaultControls,
                6,
                4,
                PadFamily::standard,
                false,
                {8, 9, 10, 11, 4, 5, 18, 19}},
           Case{"label B",
                defaultControls,
                6,
                5,
                PadFamily::nintendo,
                false,
                {8, 9, 10, 11, 4, 5, 18, 19}},
           Case{"label X", xy, 0, 6, PadFamily::standard, false, {8, 9, 10, 11, 4, 5, 7, 6}},
           Case{"label Y", xy, 0, 7, PadFamily::standard, false, {8, 9, 10, 11, 4, 5, 7, 6}},
           Case{"no such action",
                defaultControls,
                8,
                0,
                PadFamily::standard,
                false,
                {8, 9, 10, 11, 4, 5, 18, 19}},
       }) {
    Controls controls = c.from;
    EXPECT_EQ(rebindPadButton(controls, c.action, c.padCode, c.family), c.bound) << c.what;
    std::array<std::uint8_t, 8> codes{};
    for (std::size_t i = 0; i < codes.size(); ++i) codes[i] = controls.bindings[i].padCode;
    EXPECT_EQ(codes, c.expected) << c.what;
    // The pad codes read out are copied onto the starting set; equality then proves that no
    // scancode changed.
    Controls keys = c.from;
    for (std::size_t i = 0; i < codes.size(); ++i) keys.bindings[i].padCode = codes[i];
    EXPECT_EQ(controls, keys) << c.what << ": the keys stay";
  }
}

// Across every action, scancodes 1 to 511 and pad codes 0 to 29 on families 0 to 4, the only
// refusals allowed are Escape (41) and the label codes 4 to 7. Each accepted result must still be
// storable.
TEST(ControlsModel, EveryInRangeRebindKeepsAStorableSet) {
  for (std::uint8_t action = 0; action < kControlActionCount; ++action) {
    for (std::int32_t scancode = 1; scancode <= 511; ++scancode) {
      Controls controls = defaultControls;
      if (!rebindKey(controls, action, scancode)) {
        EXPECT_EQ(scancode, 41);
        continue;
      }
      ASSERT_TRUE(survivesTheStore(controls)) << int(action) << " to key " << scancode;
    }
    for (std::uint8_t code = 0; code <= 29; ++code) {
      for (std::uint8_t family = 0; family <= 4; ++family) {
        Controls controls = defaultControls;
        if (!rebindPadButton(controls, action, code, static_cast<PadFamily>(family))) {
          EXPECT_TRUE(code >= 4 && code <= 7);
          continue;
        }
        ASSERT_TRUE(survivesTheStore(controls))
            << int(action) << " to pad code " << int(code) << " on family " << int(family);
      }
    }
  }
}

TEST(ControlsModel, ChainsOfRebindsKeepAStorableSet) {
  Controls controls = defaultControls;
  // A fixed-seed linear congruential generator, so each run replays the same 2000 steps; (seed >>
  // 16) % bound picks an action 0–7, a key 1–511, a pad code 0–29 and a family 0–4.
  std::uint32_t seed = 12345;
  auto next = [&seed](std::uint32_t bound) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % bound;
  };
  for (int i = 0; i < 2000; ++i) {
    auto const action = static_cast<std::uint8_t>(next(8));
    // Return values are ignored: a refused rebind leaves the set as it was, and that set must
    // still be storable.
    if (next(2) == 0) {
      rebindKey(controls, action, static_cast<std::int32_t>(1 + next(511)));
    } else {
      rebindPadButton(controls, action, static_cast<std::uint8_t>(next(30)),
                      static_cast<PadFamily>(next(5)));
    }
    ASSERT_TRUE(survivesTheStore(controls)) << "after step " << i;
  }
}

}  // namespace
}  // namespace vastrel
