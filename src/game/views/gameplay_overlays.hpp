#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/render/frame.hpp"
#include "engine/render/gpu/sprite_coverage.hpp"
#include "game/falling_block.hpp"
#include "game/game_context.hpp"
#include "game/game_state.hpp"
#include "game/views/game_textures.hpp"

namespace vastrel::render {

// What the frame composition lays over the hosted screens of the play and
// menu states: the ghost piece, the heart-mode marker and the C-type
// rise-speed selector. Each is built afresh from the game context, the
// textures and the frame's palette id, and keeps nothing between frames.

// The ghost piece: where the falling piece would land, drawn as exact-colour
// regions of the background layer under the piece's own sprites.

// The outline of a sprite's visible pixels (the signature of
// travune::spriteSilhouette, which reads the renderer's sheets; tests that
// run without a renderer hand in a stand-in).
using SilhouetteTracer =
    std::function<travune::RegionShape(travune::Sprite const& sprite, std::int32_t maxPoints,
                                       std::uint8_t projectToLayer, std::uint8_t simplifyMode)>;

// How far the ghost's outline is mixed over what lies under it.
inline constexpr float kGhostAmount = 0.4f;
// The most vertices of one cell's outline.
inline constexpr std::int32_t kGhostOutlinePoints = 16;

// The rows (0..32) the falling piece can still fall: 0 when it collides
// already, else the empty rows below it before any of its cells would meet
// a filled board cell (the board wraps after row 31).
std::uint8_t dropDistance(systems::GameContext const& ctx);

// Whether the ghost shows: in play (state 0x00) on map 0, with the piece
// shown, and only where every landing cell is clear of the piece's own
// cells (so no ghost for a piece that rests, collides or would overlap).
bool ghostVisible(systems::GameContext const& ctx);

// The four landing cells, each with its tile, in the piece's cell order; no
// cells when the ghost does not show.
systems::PieceCells ghostCells(systems::GameContext const& ctx);

// One region per sprite entry that draws the falling piece, named
// "ghost-<entry>": the outline of that entry's sprite moved 8 d pixels down,
// filled with the palette's darkest colour at 40 %. `keyNumber` is the one
// the hosted screen keys its sprites with. Empty when the ghost does not show.
std::vector<travune::Region> buildGhostRegions(
    systems::GameContext const& ctx, GameTextures const& textures, std::uint16_t keyNumber,
    std::uint8_t paletteId, SilhouetteTracer const& tracer = travune::spriteSilhouette);

// The heart at the top of the level, height and rise menus and of name
// entry while heart mode is on (states 0x10-0x15, 0x47, 0x48, 0x4D).
std::optional<travune::Sprite> heartModeMarker(GameState state, std::uint8_t heartMode,
                                               GameTextures const& textures,
                                               std::uint8_t paletteId);

// The rise-speed selector shows on the C-type level and rise menus (0x47,
// 0x48, 0x4D) and on name entry after a C-type game.
bool showsRiseSelector(GameState state, std::uint8_t gameMode);

// The depths of the selector's digits: the cursor's above the values.
inline constexpr std::int32_t kRiseValueZ = 200;
inline constexpr std::int32_t kRiseCursorZ = 201;

// One digit of the selector: in cursor form a font digit, in value form the
// gameplay sheet's digit (tile code digit + 144).
travune::Sprite riseSelectorSprite(std::string key, std::int32_t x, std::int32_t y,
                                   std::uint8_t digit, bool cursor, GameTextures const& textures,
                                   std::uint8_t paletteId);

// The speed of one rise index (0..5) in value or cursor form: a two-digit
// speed as "-tens" and "-ones" sprites, a one-digit speed as "-ones" only,
// keyed "rise-value-<index>" or "rise-cursor-<index>". Another index
// appends nothing.
void riseSelectorEntry(std::vector<travune::Sprite>& out, std::uint8_t index, bool cursor,
                       GameTextures const& textures, std::uint8_t paletteId);

// The chosen rise speed and whether its cursor is drawn now.
struct RiseSelectorState {
  std::uint8_t speedIndex = 0;
  std::uint8_t cursorShown = 0;
};

// The six speeds in value form, then the chosen one again in cursor form
// while the cursor is shown and the index names a speed (0..5).
std::vector<travune::Sprite> buildRiseSelector(RiseSelectorState selector,
                                               GameTextures const& textures,
                                               std::uint8_t paletteId);

}  // namespace vastrel::render
