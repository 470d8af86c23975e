// Counts and spot values of the tables transcribed into the game.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "game/block_layouts_table.hpp"
#include "game/builtin_shade_ramps_table.hpp"
#include "game/playfield_images_table.hpp"
#include "game/rotation_presets_table.hpp"
#include "game/sprite_layouts_table.hpp"
#include "game/text_tokens_table.hpp"

namespace vastrel {
namespace {

// Every cell offset is a multiple of 8, so cells sit on an 8-pixel grid.
TEST(SpriteLayoutTable, HasNinetyFourPicturesOfOneToTwentyEightCells) {
  ASSERT_EQ(spriteLayoutTable.size(), 94u);
  std::size_t cells = 0;
  for (auto const& layout : spriteLayoutTable) {
    EXPECT_GE(layout.cellCount, 1);
    EXPECT_LE(layout.cellCount, 28);
    cells += layout.cellCount;
    for (std::size_t i = 0; i < layout.cellCount; ++i) {
      EXPECT_EQ(layout.cells[i].dy % 8, 0);
      EXPECT_EQ(layout.cells[i].dx % 8, 0);
    }
  }
  // 28 pieces of 4 cells, and the cells of ids 28..93 as listed.
  EXPECT_EQ(cells, 28u * 4 + 374u);
}

TEST(SpriteLayoutTable, SpotValues) {
  // Layout 44 uses the largest cell count allowed, 28, so its last cell is index 27.
  auto const& launchPad = spriteLayoutTable[44];
  EXPECT_EQ(launchPad.anchorY, -32);
  EXPECT_EQ(launchPad.anchorX, -16);
  EXPECT_EQ(launchPad.cellCount, 28);
  EXPECT_EQ(launchPad.cells[0].dx, 8);
  EXPECT_EQ(launchPad.cells[0].tile, 0xC0);
  EXPECT_EQ(launchPad.cells[27].dy, 56);
  EXPECT_EQ(launchPad.cells[27].tile, 0x9F);

  auto const& mirrored = spriteLayoutTable[73];
  EXPECT_EQ(mirrored.cellCount, 4);
  EXPECT_TRUE(std::all_of(mirrored.cells.begin(), mirrored.cells.begin() + 4,
                          [](auto const& c) { return c.mirror == 1; }));
  EXPECT_EQ(mirrored.cells[3].tile, 0xE7);

  auto const& label = spriteLayoutTable[31];
  EXPECT_EQ(label.anchorX, -24);
  EXPECT_EQ(label.cells[1].tile, 0x18);
  EXPECT_EQ(spriteLayoutTable[41].cells[0].tile, 0x09);
  EXPECT_EQ(spriteLayoutTable[46].cells[2].mirror, 1);
  EXPECT_EQ(spriteLayoutTable[46].cells[1].mirror, 0);
  EXPECT_EQ(spriteLayoutTable[93].cellCount, 3);
  EXPECT_EQ(spriteLayoutTable[93].cells[2].dy, 8);
  EXPECT_EQ(spriteLayoutTable[93].cells[2].tile, 0x62);
}

TEST(SpriteLayoutTable, TheFirstTwentyEightArePieces) {
  // Ids 0 to 27 are seven piece types of four rotations, indexed as type * 4 + rotation, all
  // sharing one anchor and four cells.
  for (std::size_t id = 0; id < 28; ++id) {
    auto const& layout = spriteLayoutTable[id];
    EXPECT_EQ(layout.anchorY, -17) << id;
    EXPECT_EQ(layout.anchorX, -16) << id;
    EXPECT_EQ(layout.cellCount, 4) << id;
  }
  auto const& type0 = spriteLayoutTable[0];
  EXPECT_EQ(type0.cells[3].dy, 24);
  EXPECT_EQ(type0.cells[3].dx, 0);
  EXPECT_EQ(type0.cells[3].tile, 0x84);
  auto const& longVertical = spriteLayoutTable[2 * 4 + 1];
  EXPECT_EQ(longVertical.cells[0].dy, 0);
  EXPECT_EQ(longVertical.cells[0].tile, 0x80);
  EXPECT_EQ(longVertical.cells[3].tile, 0x89);
  EXPECT_EQ(spriteLayoutTable[2 * 4 + 2].cells[3].tile, 0x8F);
  auto const& type6 = spriteLayoutTable[6 * 4 + 3];
  EXPECT_EQ(type6.cells[1].dy, 16);
  EXPECT_EQ(type6.cells[1].dx, 0);
  EXPECT_EQ(type6.cells[0].tile, 0x85);
}

TEST(PieceLayoutTable, RotationsOfTheSquareAndTheTwoStateShapesRepeat) {
  for (std::size_t r = 1; r < 4; ++r) {
    for (std::size_t c = 0; c < 4; ++c) {
      // Type 3 looks the same in all four rotations.
      EXPECT_EQ(pieceLayoutTable[3][r][c].row, pieceLayoutTable[3][0][c].row);
      EXPECT_EQ(pieceLayoutTable[3][r][c].column, pieceLayoutTable[3][0][c].column);
    }
  }
  // Types 2, 4 and 5 have two states: rotation 2 repeats rotation 0's rows and rotation 3 repeats
  // rotation 1's columns; only those coordinates are compared.
  for (std::size_t type : {2, 4, 5}) {
    for (std::size_t c = 0; c < 4; ++c) {
      EXPECT_EQ(pieceLayoutTable[type][2][c].row, pieceLayoutTable[type][0][c].row);
      EXPECT_EQ(pieceLayoutTable[type][3][c].column, pieceLayoutTable[type][1][c].column);
    }
  }
  EXPECT_EQ(pieceLayoutTable[5][1][0].row, 1);
  EXPECT_EQ(pieceLayoutTable[5][1][0].column, 0);
  EXPECT_EQ(pieceLayoutTable[4][0][3].tile, 0x82);
}

TEST(TextTokenTable, FortySevenTokens) {
  // Tiles match the index at 35 and 39 but not everywhere: token 41 uses tile 47 and token 46 tile
  // 157.
  ASSERT_EQ(textTokenTable.size(), 47u);
  EXPECT_EQ(textTokenTable[0].text, "0");
  EXPECT_EQ(textTokenTable[35].text, "z");
  EXPECT_EQ(textTokenTable[35].tile, 35);
  EXPECT_EQ(textTokenTable[39].text, "\xE2\x99\xA5");
  EXPECT_EQ(textTokenTable[39].tile, 39);
  EXPECT_EQ(textTokenTable[41].tile, 47);
  EXPECT_EQ(textTokenTable[42].text, "\xC2\xA9");
  EXPECT_EQ(textTokenTable[46].text, ".\xE2\x80\x9D");
  EXPECT_EQ(textTokenTable[46].tile, 157);
}

TEST(PlayfieldImages, WallsBoardAndLabels) {
  for (auto const* image : {&playfieldImageA, &playfieldImageB, &playfieldImageC}) {
    // Each of the 18 rows has one border byte in column 0, equal bytes in columns 1 and 12, and
    // one fill byte across the ten board columns 2 to 11.
    for (std::size_t row = 0; row < 18; ++row) {
      EXPECT_EQ((*image)[row][0], 0x2A);
      EXPECT_EQ((*image)[row][1], (*image)[row][12]);
      for (std::size_t col = 2; col < 12; ++col) EXPECT_EQ((*image)[row][col], 0x2F);
    }
    // Row 17, column 19 holds the same byte in all three images.
    EXPECT_EQ((*image)[17][19], 0x3F);
  }
  EXPECT_EQ(playfieldImageA[3][18], 0x00);  // the score's last digit
  EXPECT_EQ(playfieldImageC[2][18], 0x00);
  EXPECT_EQ(playfieldImageB[10][16], 0x02);  // 25 lines to clear
  EXPECT_EQ(playfieldImageB[10][17], 0x05);
  EXPECT_EQ(playfieldImageB[7][19], 0x8E);
  EXPECT_EQ(playfieldImageC[7][14], 0x1B);  // "rise"
  // The same object as image A, not a copy, as the address comparison shows.
  EXPECT_EQ(&playScreenImage, &playfieldImageA);
}

using Rgba = std::array<std::uint8_t, 4>;

TEST(BuiltinShadeRamps, EightyOpaqueRampsTwentyNineFlagged) {
  ASSERT_EQ(builtinShadeRamps.size(), 80u);
  std::size_t flagged = 0;
  for (auto const& ramp : builtinShadeRamps) {
    // Alpha is the fourth channel; every colour of every ramp is opaque.
    for (auto const& colour : ramp.colours) EXPECT_EQ(colour[3], 0xFF);
    // Flags are 0 or 1, so their sum counts the flagged ramps.
    EXPECT_LE(ramp.flag, 1);
    flagged += ramp.flag;
  }
  EXPECT_EQ(flagged, 29u);
  // Ramp 0 is the renderer's grey ramp.
  EXPECT_EQ(builtinShadeRamps[0].colours, render::kGreyShadeRamp.colours);
  EXPECT_EQ(builtinShadeRamps[0].flag, 1);
  EXPECT_EQ(builtinShadeRamps[1].colours[0], (Rgba{0x0F, 0x38, 0x0F, 0xFF}));
  EXPECT_EQ(builtinShadeRamps[1].colours[3], (Rgba{0x9B, 0xBC, 0x0F, 0xFF}));
  EXPECT_EQ(builtinShadeRamps[1].flag, 0);
  EXPECT_EQ(builtinShadeRamps[24].colours[1], (Rgba{0xFF, 0x00, 0x00, 0xFF}));
  EXPECT_EQ(builtinShadeRamps[27].flag, 0);
  EXPECT_EQ(builtinShadeRamps[31].flag, 1);
  EXPECT_EQ(builtinShadeRamps[32].flag, 0);
  EXPECT_EQ(builtinShadeRamps[48].colours[3], (Rgba{0x96, 0xF6, 0xFF, 0xFF}));
  EXPECT_EQ(builtinShadeRamps[79].colours[0], (Rgba{0x2E, 0x40, 0x8A, 0xFF}));
  EXPECT_EQ(builtinShadeRamps[79].colours[2], (Rgba{0x9E, 0xB0, 0xE0, 0xFF}));
}

TEST(RotationPresetTables, ThreeRotationsOfTenOpaqueRamps) {
  ASSERT_EQ(rotationPresetTables.size(), 3u);
  for (auto const& rotation : rotationPresetTables) {
    ASSERT_EQ(rotation.size(), 10u);
    for (auto const& ramp : rotation) {
      // Every preset ramp is opaque and unflagged, unlike the flagged built-in ones.
      for (auto const& colour : ramp.colours) EXPECT_EQ(colour[3], 0xFF);
      EXPECT_EQ(ramp.flag, 0);
    }
  }
  EXPECT_EQ(rotationPresetTables[0][0].colours[0], (Rgba{0x3C, 0x28, 0x14, 0xFF}));
  EXPECT_EQ(rotationPresetTables[0][9].colours[3], (Rgba{0xFF, 0xB4, 0x8C, 0xFF}));
  EXPECT_EQ(rotationPresetTables[1][3].colours[0], (Rgba{0x0E, 0x26, 0x5A, 0xFF}));
  EXPECT_EQ(rotationPresetTables[1][3].colours[3], (Rgba{0xCA, 0xE0, 0xFA, 0xFF}));
  EXPECT_EQ(rotationPresetTables[2][5].colours[2], (Rgba{0x6E, 0xD7, 0xDC, 0xFF}));
  EXPECT_EQ(rotationPresetTables[2][9].colours[1], (Rgba{0xC8, 0x28, 0x8C, 0xFF}));
}

TEST(RotationPresetTables, TwentyFiveLiveRotationStates) {
  EXPECT_EQ(liveRotationStates.size(), 25u);
  EXPECT_TRUE(std::ranges::is_sorted(liveRotationStates));
  // Sorted with no equal neighbours means strictly increasing, so each of the 25 states appears
  // once.
  EXPECT_EQ(std::ranges::adjacent_find(liveRotationStates), liveRotationStates.end());
  EXPECT_EQ(liveRotationStates.front(), states::kPlay);
  EXPECT_EQ(liveRotationStates[9], states::kGameOverBoard);
  EXPECT_EQ(liveRotationStates[10], states::kTypeBEndingLevel9);
  EXPECT_EQ(liveRotationStates.back(), states::kRocketLaunch);
}

}  // namespace
}  // namespace vastrel
