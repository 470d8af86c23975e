// The per-turn CPU work of the frame model on a frame shaped like the game's:
// two 20 x 18 tile layers and a layer of 40 sprites.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/render/frame.hpp"
#include "engine/render/frame_hash.hpp"
#include "engine/render/interpolation.hpp"
#include "engine/render/silhouette.hpp"
#include "engine/render/sprite_instance.hpp"

namespace {

// Owns the cell and sprite vectors the frame's three layers are built from, stacked at z 0, 1 and
// 2; the background cycles tiles 0 to 255 by index (cell 300 gets tile 44), while the window keeps
// default cells.
struct GameLikeFrame {
  std::vector<travune::TileCell> background = std::vector<travune::TileCell>(360);
  std::vector<travune::TileCell> window = std::vector<travune::TileCell>(360);
  std::vector<travune::Sprite> sprites;
  travune::Frame frame;

  GameLikeFrame() {
    // Forty 8 x 8 sprites in a 10 x 4 grid with unique keys: sprite 13 lands at x 24, y 8.
    for (int i = 0; i < 40; ++i) {
      travune::Sprite sprite;
      sprite.key = "oam-" + std::to_string(i);
      sprite.x = 8 * (i % 10);
      sprite.y = 8 * (i / 10);
      sprite.width = 8;
      sprite.height = 8;
      sprite.tile = static_cast<std::uint16_t>(i);
      sprites.push_back(sprite);
    }
    for (std::size_t i = 0; i < background.size(); ++i) {
      background[i].tile = static_cast<std::uint16_t>(i % 256);
    }
    addGrid("background", 0, background);
    addGrid("window", 1, window);
    travune::Layer layer;
    layer.key = "sprites";
    layer.z = 2;
    layer.width = 160;
    layer.height = 144;
    layer.content = travune::SpriteSpan{sprites};
    frame.layers.push_back(layer);
  }

  // Twenty columns and eighteen rows of 8-pixel tiles exactly cover the 160 x 144 layer.
  void addGrid(std::string key, std::int32_t z, const std::vector<travune::TileCell>& cells) {
    travune::Layer layer;
    layer.key = std::move(key);
    layer.z = z;
    layer.width = 160;
    layer.height = 144;
    travune::TileGrid grid;
    grid.cols = 20;
    grid.rows = 18;
    grid.cells = cells;
    grid.wrapMode = 2;
    layer.content = grid;
    frame.layers.push_back(layer);
  }
};

// Hashes the same unchanged frame every iteration.
void BM_FrameHash(benchmark::State& state) {
  const GameLikeFrame game;
  for (auto _ : state) benchmark::DoNotOptimize(travune::frameHash(game.frame));
}
BENCHMARK(BM_FrameHash);

void BM_ReconcileAndBlend(benchmark::State& state) {
  GameLikeFrame game;
  travune::InterpolationStore store;
  std::int32_t step = 0;
  for (auto _ : state) {
    // Moves the first sprite through y 0 to 143, so each reconcile is given a frame that differs
    // from the one before.
    game.sprites[0].y = step++ % 144;
    store.reconcile(game.frame, 1u);
    benchmark::DoNotOptimize(store.settled());
    // Blends halfway, at 0.5, after reconciling.
    benchmark::DoNotOptimize(&store.blendFrame(game.frame, 0.5f));
  }
}
BENCHMARK(BM_ReconcileAndBlend);

// Reserving once and clearing each iteration keeps the capacity, so no push_back reallocates
// inside the timed loop.
void BM_BuildSpriteInstances(benchmark::State& state) {
  const GameLikeFrame game;
  std::vector<travune::SpriteInstance> instances;
  instances.reserve(game.sprites.size());
  for (auto _ : state) {
    instances.clear();
    for (const travune::Sprite& sprite : game.sprites) {
      instances.push_back(travune::buildSpriteInstance(
          sprite, 160, 144, travune::kIdentityMat3, static_cast<float>(sprite.x),
          static_cast<float>(sprite.y), 0.0f, 0.0f, 0));
    }
    benchmark::DoNotOptimize(instances.data());
  }
}
BENCHMARK(BM_BuildSpriteInstances);

void BM_TraceCellSilhouette(benchmark::State& state) {
  // A rounded 8 x 8 cell, as a piece block's artwork.
  travune::CoverageMask mask{8, 8, std::vector<std::uint8_t>(64, 1)};
  // In the row-major 8 x 8 mask, indices 0, 7, 56 and 63 are the four corners, (0,0), (7,0), (0,7)
  // and (7,7), which rounds the block.
  for (int corner : {0, 7, 56, 63}) mask.pixels[static_cast<std::size_t>(corner)] = 0;
  for (auto _ : state) benchmark::DoNotOptimize(travune::traceSilhouette(mask, 16, 0));
}
BENCHMARK(BM_TraceCellSilhouette);

}  // namespace
