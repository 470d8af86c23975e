/*
 * Checks the piece drawing helpers against exact numbers. pieceExtent gives each of the seven
 * piece types its bounding box. pieceSprites places a piece's four 8x8 cells from the corner of
 * that box. pieceRow centres a range of pieces on one line, and pieceGallery lays all seven out in
 * two centred rows.
 */
#include "game/views/block_art.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "views_fixtures.hpp"

namespace vastrel::render {
namespace {

// Sheet index that the piece sprites are expected to draw from, for every piece type tested.
constexpr std::uint16_t kGameplaySheet = 12;

TEST(PieceArt, EachPieceMeasuresItsBoundingBox) {
  // Sizes in pixels, each a multiple of the 8-pixel cell: type 2 is four cells in a line (32 by
  // 8), type 3 two by two (16 by 16).
  const PieceExtent extents[] = {{24, 16}, {24, 16}, {32, 8}, {16, 16},
                                 {24, 16}, {24, 16}, {24, 16}};
  for (std::uint8_t type = 0; type < 7; ++type) {
    EXPECT_EQ(pieceExtent(type), extents[type]) << "type " << int(type);
  }
  // Past the table (layout id 96 and up) there is nothing to measure.
  EXPECT_EQ(pieceExtent(24), (PieceExtent{0, 0}));
  EXPECT_EQ(pieceExtent(255), (PieceExtent{0, 0}));
}

// One cell of a piece as it should be drawn.
struct Cell {
  std::int32_t x;
  std::int32_t y;
  std::uint8_t code;  // the hosted game's tile code
};

TEST(PieceArt, APieceIsPlacedByItsBoundingBoxWithItsPlayTiles) {
  const GameTextures textures = test::labelledTextures();
  struct Case {
    std::uint8_t type;
    std::int32_t x;
    std::int32_t y;
    std::vector<Cell> cells;
  };
  // Each cell is the origin plus the cell's offset inside the bounding box, so type 5 at (0, 0)
  // has no cell at (0, 0) and its first cell sits at (8, 0). Type 2 is the only type whose cells
  // use differing codes.
  const Case cases[] = {
      {0, 0, 0, {{0, 0, 132}, {8, 0, 132}, {16, 0, 132}, {0, 8, 132}}},
      {1, 10, 20, {{10, 20, 129}, {18, 20, 129}, {26, 20, 129}, {26, 28, 129}}},
      {2, 40, 50, {{40, 50, 138}, {48, 50, 139}, {56, 50, 139}, {64, 50, 143}}},
      // Offsets of 8 on the x axis do not shift the piece either.
      {3, 0, 0, {{0, 0, 131}, {8, 0, 131}, {0, 8, 131}, {8, 8, 131}}},
      {4, -4, 0, {{-4, 0, 130}, {4, 0, 130}, {4, 8, 130}, {12, 8, 130}}},
      {5, 0, 0, {{8, 0, 134}, {16, 0, 134}, {0, 8, 134}, {8, 8, 134}}},
      {6, 0, 0, {{0, 0, 133}, {8, 0, 133}, {16, 0, 133}, {8, 8, 133}}},
  };
  for (Case const& c : cases) {
    const std::vector<travune::Sprite> sprites =
        pieceSprites(c.type, c.x, c.y, -3, textures, "prefix", 5);
    ASSERT_EQ(sprites.size(), c.cells.size()) << "type " << int(c.type);
    // Capacity equal to size means exactly the four needed slots are reserved.
    EXPECT_EQ(sprites.capacity(), c.cells.size());
    for (std::size_t i = 0; i < c.cells.size(); ++i) {
      travune::Sprite const& s = sprites[i];
      const std::string what = "type " + std::to_string(c.type) + ", cell " + std::to_string(i);
      EXPECT_EQ(s.key, "prefix-" + std::to_string(i)) << what;
      EXPECT_EQ(s.x, c.cells[i].x) << what;
      EXPECT_EQ(s.y, c.cells[i].y) << what;
      EXPECT_EQ(s.z, -3) << what;
      EXPECT_EQ(s.width, 8);
      EXPECT_EQ(s.height, 8);
      EXPECT_EQ(s.sheet, kGameplaySheet) << what;
      // The tile index is the tile code less 48, so code 132 becomes tile 84.
      EXPECT_EQ(s.tile, c.cells[i].code - 48) << what;
      EXPECT_EQ(s.palette, 1054) << what << ": the sprite entry of set 5";
      EXPECT_EQ(s.flipX, 0) << what;
      EXPECT_EQ(s.flipY, 0);
      EXPECT_EQ(s.quarterTurns, 0);
      EXPECT_EQ(s.alpha, 1.0f);
      EXPECT_EQ(s.transform, travune::kIdentityMat3);
    }
  }
  // A type past the table yields an empty vector rather than failing.
  EXPECT_TRUE(pieceSprites(24, 0, 0, 0, textures, "none", 0).empty());
}

TEST(PieceArt, RowsAreCentredWithEightPixelsBetweenPieces) {
  const GameTextures textures = test::labelledTextures();
  // Seeds the vector with one piece so the test can show that pieceRow appends and leaves earlier
  // sprites in front.
  std::vector<travune::Sprite> out = pieceSprites(3, 1, 2, 3, textures, "kept", 0);
  // The third and fourth arguments bound the types drawn, first included and last excluded: 2 to 2
  // and 5 to 1 draw nothing, while 3 to 4 draws type 3 alone.
  pieceRow(out, "row", 2, 2, 40, textures, 0);
  pieceRow(out, "row", 5, 1, 40, textures, 0);
  EXPECT_EQ(out.size(), 4u) << "an empty row appends nothing";

  pieceRow(out, "row", 3, 4, 40, textures, 0);
  ASSERT_EQ(out.size(), 8u);
  EXPECT_EQ(out[0].key, "kept-0");
  EXPECT_EQ(out[4].key, "row-3-0");
  // Type 3 alone is 16 wide, centred in 160: (160 - 16) / 2 = 72.
  EXPECT_EQ(out[4].x, 72);
  EXPECT_EQ(out[4].y, 40);
  EXPECT_EQ(out[4].z, 10);

  // 32 + 8 + 16 = 56 wide: (160 - 56) / 2 = 52.
  std::vector<travune::Sprite> two;
  pieceRow(two, "two", 2, 4, 0, textures, 0);
  ASSERT_EQ(two.size(), 8u);
  EXPECT_EQ(two[0].x, 52);
  EXPECT_EQ(two[4].key, "two-3-0");
  // Type 3 follows type 2's 32 pixels and one 8-pixel gap: 52 + 32 + 8 = 92.
  EXPECT_EQ(two[4].x, 92);
}

TEST(PieceArt, TheGalleryShowsTheSevenPiecesInTwoRows) {
  const GameTextures textures = test::labelledTextures();
  const std::vector<travune::Sprite> sprites = pieceGallery("palette-piece", textures, 80);
  ASSERT_EQ(sprites.size(), 28u);
  struct Origin {
    std::int32_t x;
    std::int32_t y;
  };
  // First row, types 0 to 3: 24 + 24 + 32 + 16 plus three gaps of 8 is 120 wide, so it starts at
  // 20 and the next corners fall at 52, 84 and 124. Second row: 24 * 3 + 16 = 88 wide, starting at
  // 36, and 24 lower, which matches the first row's 16-pixel height plus one 8-pixel gap.
  const Origin origins[] = {{20, 80},  {52, 80},  {84, 80},  {124, 80},
                            {36, 104}, {68, 104}, {100, 104}};
  for (std::uint8_t type = 0; type < 7; ++type) {
    // The bounding box's corner is the smallest position of the piece's cells.
    std::int32_t minX = 1000;
    std::int32_t minY = 1000;
    for (std::size_t cell = 0; cell < 4; ++cell) {
      travune::Sprite const& s = sprites[4 * type + cell];
      EXPECT_EQ(s.key, "palette-piece-" + std::to_string(type) + "-" + std::to_string(cell));
      EXPECT_EQ(s.z, 10);
      EXPECT_EQ(s.palette, 2004) << "the custom set's sprite entry";
      minX = std::min(minX, s.x);
      minY = std::min(minY, s.y);
    }
    EXPECT_EQ(minX, origins[type].x) << "type " << int(type);
    EXPECT_EQ(minY, origins[type].y) << "type " << int(type);
  }
  EXPECT_EQ(sprites.front().x, 20);
  EXPECT_EQ(sprites.front().y, 80);
  EXPECT_EQ(sprites.back().key, "palette-piece-6-3");
  EXPECT_EQ(sprites.back().x, 108);
  // The last cell is type 6's cell at offset (8, 8) from its corner (100, 104).
  EXPECT_EQ(sprites.back().y, 112);
  // Sprites come piece by piece, four at a time, so index 11 is type 2's last cell.
  EXPECT_EQ(sprites[11].key, "palette-piece-2-3");
}

}  // namespace
}  // namespace vastrel::render
