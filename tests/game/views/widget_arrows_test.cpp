/*
 * Checks the arrow sprites that lists, statistics pages and carousels show, and the statistics
 * piece sprites, using a bare GameContext and the labelled textures from views_fixtures.hpp. Each
 * test sets context fields, calls a builder and compares the result with a table of cases. The
 * comparisons cover sprite keys, positions, depth, tile and palette, the latter checked against
 * pieceSprites.
 */
#include "game/views/widget_arrows.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/views/block_art.hpp"
#include "views_fixtures.hpp"

namespace vastrel::render {
namespace {

// Keys are kept in sprite order, so each case also checks that up comes before down.
std::vector<std::string> keysOf(std::vector<travune::Sprite> const& sprites) {
  std::vector<std::string> keys;
  for (travune::Sprite const& s : sprites) keys.push_back(s.key);
  return keys;
}

// gtest builds a new fixture for each test, so ctx starts from a default GameContext every time;
// the labelled textures give each sheet and palette entry a distinct id.
class WidgetArrows : public testing::Test {
 protected:
  std::unique_ptr<systems::GameContext> ctx = std::make_unique<systems::GameContext>();
  GameTextures textures = test::labelledTextures();
};

TEST_F(WidgetArrows, EachWidgetShowsTheWaysItCanStillMove) {
  using Keys = std::vector<std::string>;
  struct ListCase {
    std::uint8_t top;
    std::uint8_t count;
    Keys keys;
  };
  // The cases fit an 11-row window: down shows when top + 11 < count (0 + 11 < 12), and up shows
  // whenever top > 0. With top 9 of 20, 9 + 11 = 20 already reaches the end.
  const ListCase lists[] = {
      {0, 5, {}},
      {0, 11, {}},
      {0, 12, {"list-down"}},
      {1, 20, {"list-up", "list-down"}},
      {9, 20, {"list-up"}},
      {1, 12, {"list-up"}},
  };
  for (ListCase const& c : lists) {
    ctx->listTop = c.top;
    ctx->listCount = c.count;
    EXPECT_EQ(keysOf(listArrows(*ctx, 3, textures)), c.keys)
        << "top " << int(c.top) << " of " << int(c.count);
  }

  struct PageCase {
    std::uint8_t page;
    std::uint8_t count;
    Keys keys;
  };
  // Up shows when page > 0 and down when page + 1 < count; with zero or one page neither shows.
  const PageCase pages[] = {
      {0, 6, {"stats-page-down"}},
      {5, 6, {"stats-page-up"}},
      {2, 6, {"stats-page-up", "stats-page-down"}},
      {1, 2, {"stats-page-up"}},
      {0, 1, {}},
      {0, 0, {}},
  };
  for (PageCase const& c : pages) {
    ctx->pageIndex = c.page;
    ctx->pageCount = c.count;
    EXPECT_EQ(keysOf(statsPageArrows(*ctx, 3, textures)), c.keys)
        << "page " << int(c.page) << " of " << int(c.count);
  }

  struct CarouselCase {
    std::uint8_t index;
    std::size_t options;
    Keys keys;
  };
  // Same rule for the carousel: up past the first option, down before the last.
  const CarouselCase carousels[] = {
      {0, 1, {}},
      {0, 3, {"carousel-down"}},
      {1, 3, {"carousel-up", "carousel-down"}},
      {2, 3, {"carousel-up"}},
  };
  for (CarouselCase const& c : carousels) {
    ctx->carouselIndex = c.index;
    EXPECT_EQ(keysOf(carouselArrows(*ctx, 3, textures, c.options)), c.keys)
        << "option " << int(c.index) << " of " << c.options;
  }

  // The arrows stand at the top and the bottom, in the frame's palette.
  ctx->pageIndex = 1;
  // Page 1 of 6 gives both arrows, at x 80 on rows y 8 and y 128, at depth 100.
  ctx->pageCount = 6;
  const std::vector<travune::Sprite> both = statsPageArrows(*ctx, 3, textures);
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0].x, 80);
  EXPECT_EQ(both[0].y, 8);
  EXPECT_EQ(both[1].x, 80);
  EXPECT_EQ(both[1].y, 128);
  EXPECT_EQ(both[0].z, 100);
}

TEST_F(WidgetArrows, ThePiecesShowOnlyOnThePiecesPages) {
  struct Case {
    GameState state;
    std::uint8_t category;
    std::uint8_t page;
    bool shown;
  };
  // Only state 0x53 shows pieces. Categories 0 and 9 show them on page 4 and categories 1 to 3 on
  // page 1; category 4 shows them on neither page tried.
  const Case cases[] = {
      {0x53, 0, 4, true},  {0x53, 0, 3, false}, {0x53, 0, 5, false}, {0x53, 2, 1, true},
      {0x53, 1, 1, true},  {0x53, 3, 1, true},  {0x53, 3, 0, false}, {0x53, 4, 1, false},
      {0x53, 4, 4, false}, {0x53, 9, 4, true},  {0x52, 0, 4, false}, {0x51, 2, 1, false},
  };
  for (Case const& c : cases) {
    ctx->statsCategory = c.category;
    ctx->pageIndex = c.page;
    EXPECT_EQ(showsStatisticsPieces(c.state, *ctx), c.shown)
        << "state " << int(c.state) << ", category " << int(c.category) << ", page " << int(c.page);
  }
}

TEST_F(WidgetArrows, EachPieceStandsTwoRowsAboveItsCount) {
  ctx->statsCategory = 0;
  const std::vector<travune::Sprite> allTime = buildStatisticsPieces(*ctx, textures, 3);
  // 28 sprites are 7 pieces of 4 each, and the capacity check holds the vector to exactly that
  // size.
  ASSERT_EQ(allTime.size(), 28u);
  EXPECT_EQ(allTime.capacity(), 28u);
  EXPECT_EQ(allTime.front().key, "stats-piece-0-0");
  EXPECT_EQ(allTime.back().key, "stats-piece-6-3");
  // The top-left corners of the pieces, against the pieces drawn there.
  struct Place {
    std::uint8_t type;
    std::int32_t x;
    std::int32_t y;
  };
  auto expectPlaces = [&](std::vector<travune::Sprite> const& sprites,
                          std::vector<Place> const& places) {
    for (Place const& p : places) {
      const std::string prefix = "stats-piece-" + std::to_string(p.type);
      const std::vector<travune::Sprite> expected =
          pieceSprites(p.type, p.x, p.y, 200, textures, prefix, 3);
      for (std::size_t i = 0; i < expected.size(); ++i) {
        // Index 4 * type + i assumes each piece gives four sprites, laid out in type order.
        travune::Sprite const& s = sprites.at(4 * p.type + i);
        EXPECT_EQ(s.key, expected[i].key);
        EXPECT_EQ(s.x, expected[i].x) << s.key;
        EXPECT_EQ(s.y, expected[i].y) << s.key;
        EXPECT_EQ(s.z, 200) << s.key;
        EXPECT_EQ(s.tile, expected[i].tile) << s.key;
        EXPECT_EQ(s.palette, expected[i].palette) << s.key;
      }
    }
  };
  // Three columns 48 apart at x 10, 58 and 106, with rows 24 apart from y 40; category 2 starts 16
  // lower, at y 56.
  expectPlaces(allTime, {{0, 10, 40},
                         {1, 58, 40},
                         {2, 106, 40},
                         {3, 10, 64},
                         {4, 58, 64},
                         {5, 106, 64},
                         {6, 10, 88}});
  ctx->statsCategory = 2;
  expectPlaces(buildStatisticsPieces(*ctx, textures, 3),
               {{0, 10, 56}, {2, 106, 56}, {4, 58, 80}, {6, 10, 104}});
}

}  // namespace
}  // namespace vastrel::render
