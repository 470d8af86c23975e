/*
 * Checks the text and screen helpers. encodeText turns a UTF-8 string into tile numbers or fails
 * as a whole, and drawText writes those tiles into one row of a TileMap. The screen copies
 * overwrite only the top-left block of a map. The cursor, blink and settings helpers update sprite
 * entries, a GameContext and the callbacks in a SettingsWiring. Each test builds its own map,
 * table or context, so no state passes between tests.
 */
#include "game/text_tiles.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vastrel::systems {
namespace {

using Tiles = std::vector<std::uint8_t>;

// At each position the encoder takes the longest matching token. A dot followed by the three-byte
// sequence becomes the single tile 157, while a dot on its own stays 36. So in "a.<seq>." the
// middle pair becomes 157 and the trailing dot 36. Spaces encode as 47, and empty input gives an
// empty result rather than a failure.
TEST(EncodeText, TakesTheLongestTokenAtEachPosition) {
  EXPECT_EQ(encodeText("hit a"), (Tiles{17, 18, 29, 47, 10}));
  EXPECT_EQ(encodeText(".\xE2\x80\x9D"), (Tiles{157}));
  EXPECT_EQ(encodeText("."), (Tiles{36}));
  EXPECT_EQ(encodeText("a.\xE2\x80\x9D."), (Tiles{10, 157, 36}));
  // Each multi-byte sequence here maps to exactly one tile, so eleven characters' worth of bytes
  // give eight tiles.
  EXPECT_EQ(encodeText("\xE2\x99\xA5 \xC2\xA9\xE2\x80\xA6,-\xC3\x97\xE2\x8B\xAF"),
            (Tiles{39, 47, 51, 96, 156, 37, 38, 41}));
  EXPECT_EQ(encodeText(""), Tiles{});
}

// One character without a token fails the whole string. That covers an uppercase letter, an
// unlisted mark, a truncated multi-byte sequence and an embedded NUL.
TEST(EncodeText, FailsOnACharacterWithoutAToken) {
  EXPECT_FALSE(encodeText("Hit"));
  EXPECT_FALSE(encodeText("a!"));
  EXPECT_FALSE(encodeText("\xE2\x99"));  // a cut-off heart
  // The explicit length of 3 keeps the NUL inside the view. The one-byte prefix encodes fine, so
  // the failure comes from the NUL and not from 'a'.
  std::string_view withNul("a\0b", 3);
  EXPECT_FALSE(encodeText(withNul));
  EXPECT_EQ(encodeText(withNul.substr(0, 1)), (Tiles{10}));
}

// Starting at column 15, only a to e fit (tiles 10 to 14 in columns 15 to 19). Columns 14 and 20
// stay 0, so text is clipped at column 19 and does not wrap.
TEST(DrawText, WritesRightwardsUpToColumnNineteen) {
  TileMap map{};
  drawText(map, 4, 15, "abcdefgh");
  EXPECT_EQ(Tiles(map.begin() + tileIndex(4, 14), map.begin() + tileIndex(4, 21)),
            (Tiles{0, 10, 11, 12, 13, 14, 0}));
  // Against this snapshot, none of the following may touch the map: unencodable text, empty text,
  // a start column of 20, or rows 32 and 255.
  TileMap const before = map;
  drawText(map, 5, 0, "Upper");
  drawText(map, 5, 0, "");
  drawText(map, 5, 20, "a");
  drawText(map, 32, 0, "a");
  drawText(map, 255, 3, "a");
  EXPECT_EQ(map, before);
}

// The copy is row-major with 20 columns per row: image index 20 lands at (1,0), and index 359 =
// 17*20+19 lands at (17,19), truncated to a byte. Cells in column 20 and row 18 keep the 0x99
// fill, so only an 18 by 20 block is written.
TEST(ScreenImages, CopyIntoTheTopLeftOnly) {
  TileMap map;
  map.fill(0x99);
  ScreenImage image;
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i);
  copyScreenImage(map, image);
  EXPECT_EQ(map[tileIndex(0, 0)], 0);
  EXPECT_EQ(map[tileIndex(1, 0)], 20);
  EXPECT_EQ(map[tileIndex(17, 19)], static_cast<std::uint8_t>(359));
  EXPECT_EQ(map[tileIndex(0, 20)], 0x99);
  EXPECT_EQ(map[tileIndex(18, 0)], 0x99);

  // The zeroed rows overwrite the same 18 by 20 block, so (17,19) goes back to 0 while (17,20)
  // keeps 0x99.
  ScreenRows rows{};
  rows[2][5] = 7;
  copyScreenRows(map, rows);
  EXPECT_EQ(map[tileIndex(2, 5)], 7);
  EXPECT_EQ(map[tileIndex(17, 19)], 0);
  EXPECT_EQ(map[tileIndex(17, 20)], 0x99);
}

// Each flag controls one entry. The first flag sets or clears the entry at the given index, with x
// 112 and sixth field 1. The second flag controls the entry after it, with x 160 and sixth field
// 0. Row 5 gives y 56 in both. A false flag clears its entry even if it held a tile, as entry 3
// shows.
TEST(CursorEntries, ArrowsAtTheRowsPlaces) {
  std::array<OamEntry, kOamEntryCount> entries{};
  entries[3].tile = 5;
  setCursorOamEntries(entries, 2, 5, false, true);
  EXPECT_EQ(entries[2], OamEntry{});
  EXPECT_EQ(entries[3], (OamEntry{56, 160, 88, 0, 0, 0, 0}));
  setCursorOamEntries(entries, 2, 5, true, false);
  EXPECT_EQ(entries[2], (OamEntry{56, 112, 88, 0, 0, 1, 0}));
  EXPECT_EQ(entries[3], OamEntry{});
  setCursorOamEntries(entries, 39, 1, true, true);
  EXPECT_EQ(entries[39].x, 112);
  // Index 39 can only use entry 39, because 40 is past the table. Indices 40 and 255 write
  // nothing, so entry 39 keeps x 112.
  setCursorOamEntries(entries, 40, 1, true, true);  // nothing past the table
  setCursorOamEntries(entries, 255, 1, true, true);
  EXPECT_EQ(entries[39].x, 112);
}

TEST(CursorBlink, FlipsWhenTheTimerHasRunOut) {
  auto ctx = std::make_unique<GameContext>();
  ctx->delayTimer = 3;
  toggleCursorBlink(*ctx);
  EXPECT_EQ(ctx->cursorBlink, 1);
  // Once delayTimer has run out, the blink value flips and the timer is reloaded with 16. The next
  // run-out flips it back to 1.
  ctx->delayTimer = 0;
  toggleCursorBlink(*ctx);
  EXPECT_EQ(ctx->cursorBlink, 0);
  EXPECT_EQ(ctx->delayTimer, 16);
  ctx->delayTimer = 0;
  toggleCursorBlink(*ctx);
  EXPECT_EQ(ctx->cursorBlink, 1);
}

// When the candidate equals *wiring.settings, the call returns false with no callbacks and no
// effect. On a change it copies the candidate into the live settings and sets effectRequest to 1.
// It then calls applyDisplay before saveSettings, and both see the new windowScale of 5.
TEST(ApplySettings, StoresAppliesAndSavesOnlyAChange) {
  auto ctx = std::make_unique<GameContext>();
  Settings live;
  std::vector<std::string> calls;
  SettingsWiring wiring;
  wiring.settings = &live;
  wiring.applyDisplay = [&](Settings const& s) {
    calls.push_back("apply " + std::to_string(s.windowScale));
  };
  wiring.saveSettings = [&](Settings const& s) {
    calls.push_back("save " + std::to_string(s.windowScale));
  };

  EXPECT_FALSE(applySettingsIfChanged(*ctx, wiring, live));
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(ctx->effectRequest, 0);

  Settings bigger = live;
  bigger.windowScale = 5;
  EXPECT_TRUE(applySettingsIfChanged(*ctx, wiring, bigger));
  EXPECT_EQ(live.windowScale, 5);
  EXPECT_EQ(ctx->effectRequest, 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"apply 5", "save 5"}));

  // A null applyDisplay is skipped while saveSettings still runs, so only one call is added and
  // the count becomes 3.
  wiring.applyDisplay = nullptr;
  bigger.ghost = 1;
  EXPECT_TRUE(applySettingsIfChanged(*ctx, wiring, bigger));
  EXPECT_EQ(calls.size(), 3u);

  // With a default-constructed wiring, the call returns false and leaves effectRequest at 0.
  SettingsWiring empty;
  ctx->effectRequest = 0;
  EXPECT_FALSE(applySettingsIfChanged(*ctx, empty, bigger));
  EXPECT_EQ(ctx->effectRequest, 0);
}

}  // namespace
}  // namespace vastrel::systems
