#pragma once

#include <cstdint>

#include "game/views/game_textures.hpp"

namespace vastrel::render {

// Which tiles the hosted game's tile codes name: the title tile set, the
// sprite tile set, or (any other value) the gameplay tile set.
inline constexpr std::uint8_t kTitleTileSet = 0;
inline constexpr std::uint8_t kGameplayTileSet = 1;
inline constexpr std::uint8_t kSpriteTileSet = 2;

// The title sheet's blank cell, where the empty tile code 47 lands and where
// every code a tile set does not cover falls back to.
inline constexpr std::uint16_t kBlankTitleCell = 8;

// A sheet, a cell of it and the palette to draw it with.
struct TileRef {
  std::uint16_t sheet = 0;
  std::uint16_t tile = 0;
  travune::PaletteId palette = 0;

  friend bool operator==(TileRef const&, TileRef const&) = default;
};

// A cell of a tile layer.
TileRef bgTileRef(std::uint8_t code, std::uint8_t tileSet, GameTextures const& textures,
                  std::uint8_t paletteId);

// A sprite; a non-zero palette select draws 2-bit tiles with object palette 1.
TileRef objTileRef(std::uint8_t code, std::uint8_t tileSet, std::uint8_t paletteSelect,
                   GameTextures const& textures, std::uint8_t paletteId);

// A sprite drawn pale (what is not reached yet).
TileRef altTileRef(std::uint8_t code, std::uint8_t tileSet, GameTextures const& textures,
                   std::uint8_t paletteId);

}  // namespace vastrel::render
