#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/platform.hpp"
#include "engine/render/frame.hpp"
#include "game/game_context.hpp"
#include "game/game_state.hpp"
#include "game/sprite_records.hpp"
#include "game/views/game_textures.hpp"

namespace vastrel::render {

// The hosted game's screens as the game core draws them, into the shown tile
// map and the hardware-style sprite table, turned into two layers:
// "background" (z 0) and "sprites" (z 1).

using OamEntries = std::array<OamEntry, systems::kOamEntryCount>;
using OamOrigins = std::array<OamOrigin, systems::kOamEntryCount>;

// Fills `cells` (kept by the caller from frame to frame) with the 20 x 18
// cells at the top left of the shown map.
void buildBackgroundCells(systems::GameContext const& ctx, GameTextures const& textures,
                          std::vector<travune::TileCell>& cells, std::uint8_t paletteId);

// The "background" layer over the caller's cells, which must stay untouched
// until the frame is presented.
travune::Layer makeBackgroundLayer(std::vector<travune::TileCell> const& cells,
                                   travune::IntSize size);

// Replaces the contents of `sprites` (kept by the caller) with one sprite per
// visible entry, a lower entry drawn above a higher one. `keyNumber` ends
// every key, so the keys change whenever it does.
void buildOamSprites(OamEntries const& entries, OamOrigins const& origins, std::uint8_t tileSet,
                     std::uint16_t keyNumber, GameTextures const& textures,
                     std::vector<travune::Sprite>& sprites, std::uint8_t paletteId);

// The "sprites" layer over the caller's sprites, which must stay untouched
// until the frame is presented.
travune::Layer makeSpritesLayer(std::vector<travune::Sprite> const& sprites, travune::IntSize size);

// The sprite of one entry: nothing for an index of 40 or more, or for an entry
// off the visible screen unless `force` is set.
std::optional<travune::Sprite> oamEntrySprite(OamEntries const& entries, OamOrigins const& origins,
                                              std::size_t index, std::uint8_t tileSet,
                                              std::uint16_t keyNumber, GameTextures const& textures,
                                              std::uint8_t paletteId, bool force);

// Keys of the scene's sprites: "s<slot>.<layout>.<cell>#<number>" for an
// entry traced from a sprite object, "oam<index>#<number>" for any other.
std::string objectSpriteKey(std::uint8_t slot, std::uint8_t layout, std::uint8_t cell,
                            std::uint16_t keyNumber);
std::string oamSpriteKey(std::size_t index, std::uint16_t keyNumber);
std::string keyNumberSuffix(std::uint16_t keyNumber);

bool isAchievementNoticeState(GameState state);

}  // namespace vastrel::render
