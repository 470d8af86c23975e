/*
 * Builds the sprite lists for the widget screens, read fresh from the game context on each call,
 * with nothing kept between calls. Each arrow function hands scrollArrows a name prefix and two
 * flags: whether something lies before the shown item or window, and whether something lies after
 * it. The statistics pieces are laid out on a grid of tiles, three pieces to a row, and
 * pieceSprites supplies each piece's cells.
 */
#include "game/views/widget_arrows.hpp"

#include <fmt/format.h>

#include "game/stats_pages.hpp"
#include "game/views/block_art.hpp"
#include "game/views/view_widgets.hpp"

namespace vastrel::render {
namespace {

constexpr std::uint8_t kPieceTypes = 7;
constexpr std::size_t kCellsPerPiece = 4;
constexpr std::int32_t kPiecesPerRow = 3;
// Tile column of each position in a row, indexed by type % kPiecesPerRow, so it needs
// kPiecesPerRow entries.
constexpr std::int32_t kCountColumns[] = {1, 7, 13};
constexpr std::int32_t kRowsBetweenPieces = 3;
constexpr std::int32_t kAllTimeFirstRow = 5;
constexpr std::int32_t kModeFirstRow = 7;
constexpr std::int32_t kTile = 8;
constexpr std::int32_t kPieceInset = 2;

}  // namespace

std::vector<travune::Sprite> carouselArrows(systems::GameContext const& ctx, std::uint8_t paletteId,
                                            GameTextures const& textures, std::size_t optionCount) {
  // With optionCount 3 and index 2, 3 < 3 is false, so the last option shows only the up arrow; 0
  // or 1 options never show a down arrow.
  return scrollArrows("carousel", ctx.carouselIndex != 0, ctx.carouselIndex + 1u < optionCount,
                      textures, paletteId);
}

std::vector<travune::Sprite> listArrows(systems::GameContext const& ctx, std::uint8_t paletteId,
                                        GameTextures const& textures) {
  // Rows below exist only while the window's end falls short of the count: with listTop 0 and 11
  // rows, 11 < 11 gives no down arrow, but 12 rows shows one.
  return scrollArrows("list", ctx.listTop != 0, ctx.listTop + kListVisibleRows < ctx.listCount,
                      textures, paletteId);
}

std::vector<travune::Sprite> statsPageArrows(systems::GameContext const& ctx,
                                             std::uint8_t paletteId, GameTextures const& textures) {
  return scrollArrows("stats-page", ctx.pageIndex != 0, ctx.pageIndex + 1u < ctx.pageCount,
                      textures, paletteId);
}

bool showsStatisticsPieces(GameState state, systems::GameContext const& ctx) {
  return state == states::kStatsPagesRun &&
         systems::pageShowsPieces(systems::statsScope(ctx.statsCategory), ctx.pageIndex);
}

std::vector<travune::Sprite> buildStatisticsPieces(systems::GameContext const& ctx,
                                                   GameTextures const& textures,
                                                   std::uint8_t paletteId) {
  // A mode's pages start the piece grid two tile rows lower than the all-time page.
  const std::int32_t firstRow = systems::isModeScope(systems::statsScope(ctx.statsCategory))
                                    ? kModeFirstRow
                                    : kAllTimeFirstRow;
  std::vector<travune::Sprite> sprites;
  // Room for 7 × 4 = 28 sprites, four cells a piece; insert still grows the vector if a piece
  // gives more.
  sprites.reserve(kPieceTypes * kCellsPerPiece);
  for (std::uint8_t type = 0; type < kPieceTypes; ++type) {
    // Type 4: 4 % 3 = 1 picks column 7, so x = 8 × 7 + 2 = 58; type 6: 6 % 3 = 0 picks column 1,
    // so x = 10.
    const std::int32_t x = kTile * kCountColumns[type % kPiecesPerRow] + kPieceInset;
    // Type 4 sits in grid row 4 / 3 = 1, so y = 8 × (5 + 3) = 64 on the all-time page; type 6 in
    // row 2 gets 8 × (7 + 6) = 104 on a mode's page.
    const std::int32_t y = kTile * (firstRow + kRowsBetweenPieces * (type / kPiecesPerRow));
    const std::vector<travune::Sprite> piece = pieceSprites(
        type, x, y, kStatisticsPieceZ, textures, fmt::format("stats-piece-{}", type), paletteId);
    sprites.insert(sprites.end(), piece.begin(), piece.end());
  }
  return sprites;
}

}  // namespace vastrel::render
