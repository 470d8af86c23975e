#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/render/frame.hpp"
#include "game/game_context.hpp"
#include "game/game_state.hpp"
#include "game/views/game_textures.hpp"

namespace vastrel::render {

// What the widget screens show as sprites over the hosted screen, which
// draws their text: the arrows that say a carousel, a list or the
// statistics pages go on, and the seven pieces over the statistics piece
// counts. Fresh lists every frame, read from the game context.

// The number of rows a list shows at once.
inline constexpr std::size_t kListVisibleRows = 11;
// The depth of the pieces above the counts.
inline constexpr std::int32_t kStatisticsPieceZ = 200;

// "carousel-up" while an option lies before the shown one, "carousel-down"
// while one lies after it among `optionCount`.
std::vector<travune::Sprite> carouselArrows(systems::GameContext const& ctx, std::uint8_t paletteId,
                                            GameTextures const& textures, std::size_t optionCount);

// "list-up" while rows lie above the window, "list-down" while rows lie
// below it.
std::vector<travune::Sprite> listArrows(systems::GameContext const& ctx, std::uint8_t paletteId,
                                        GameTextures const& textures);

// "stats-page-up" past the first page, "stats-page-down" before the last.
std::vector<travune::Sprite> statsPageArrows(systems::GameContext const& ctx,
                                             std::uint8_t paletteId, GameTextures const& textures);

// On the statistics pages that count the pieces: the all-time page 4 and
// page 1 of each mode.
bool showsStatisticsPieces(GameState state, systems::GameContext const& ctx);

// The seven pieces, "stats-piece-<type>-<cell>", each two tile rows above
// its count: types 0, 1, 2 over columns 1, 7 and 13, three tile rows a row,
// from tile row 5 on the all-time page and 7 on a mode's.
std::vector<travune::Sprite> buildStatisticsPieces(systems::GameContext const& ctx,
                                                   GameTextures const& textures,
                                                   std::uint8_t paletteId);

}  // namespace vastrel::render
