#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/frame.hpp"
#include "game/views/game_textures.hpp"

namespace vastrel::render {

// The screen every layer covers, in logical pixels, and its grid of cells.
inline constexpr std::int32_t kScreenWidth = 160;
inline constexpr std::int32_t kScreenHeight = 144;
inline constexpr std::int32_t kGridColumns = 20;
inline constexpr std::int32_t kGridRows = 18;
inline constexpr std::size_t kGridCells = kGridColumns * kGridRows;

// What a tile grid shows outside its cells: nothing.
inline constexpr std::uint8_t kGridShowsNothingOutside = 2;

// Which way an arrow sprite points.
namespace arrow {
inline constexpr std::uint8_t kRight = 0;  // as the tile is drawn
inline constexpr std::uint8_t kLeft = 1;
inline constexpr std::uint8_t kUp = 2;
inline constexpr std::uint8_t kDown = 3;
}  // namespace arrow

// The optional settings of a layer. Building the layer consumes them: its
// effects and regions move into the layer.
struct LayerOptions {
  std::int32_t x = 0;
  std::int32_t y = 0;
  float alpha = 1.0f;
  std::uint8_t blendMode = 0;
  std::vector<travune::Effect> effects;
  std::vector<travune::Region> regions;
  travune::Mat3 transform = travune::kIdentityMat3;
  std::uint8_t edgeMode = 0;
};

// A layer does not own its cells or sprites, so these builders keep them, one
// list per layer key, until the next build under the same key replaces them.
// A layer must therefore be presented before its key is built again. Main
// thread only.

// A full-screen tile layer over `cells` (20 x 18, row by row; another count is
// kept and reported as it is).
travune::Layer makeTileLayer(std::string_view key, std::int32_t z,
                             std::vector<travune::TileCell> cells, LayerOptions options);

// A sprite layer holding copies of the sprites of every list, list after
// list, each in its own order.
travune::Layer makeSpriteLayer(std::string_view key, std::int32_t z,
                               std::initializer_list<std::span<const travune::Sprite>> sprites,
                               LayerOptions options);

// 20 x 18 cells of the blank tile (code 47 of the gameplay tile set).
std::vector<travune::TileCell> makeBlankGrid(GameTextures const& textures, std::uint8_t paletteId);

// The menu arrow at (x, y) pointing the given way; any other direction points
// right.
std::vector<travune::Sprite> makeArrowSprite(std::string key, std::int32_t x, std::int32_t y,
                                             std::uint8_t direction, std::int32_t z,
                                             GameTextures const& textures, std::uint8_t paletteId);

}  // namespace vastrel::render
