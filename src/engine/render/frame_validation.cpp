/*
 * Checks a frame's layer and sprite keys, orders its layers for drawing, and answers size
 * questions about tile grids and rasters. Problems never stop a frame: each check finds only the
 * first problem and logs it as a warning through SDL. Even for a broken frame, layerDrawOrder
 * still returns an order covering every layer. The grid and raster helpers do their size
 * arithmetic in 64 bits and treat a non-positive side as empty.
 */
#include "engine/render/frame_validation.hpp"

#include <SDL3/SDL_log.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <unordered_set>
#include <variant>

namespace travune {
namespace {

// A broken frame is still drawn; the message names the operation that found
// the problem, so it goes out as it is.
void warnBrokenFrame(const std::string& message) {
  // The message is passed through "%s", so a percent sign inside a key is printed rather than read
  // as a format.
  SDL_LogWarn(SDL_LOG_CATEGORY_RENDER, "%s", message.c_str());
}

// The first problem with the layer keys or z values, or an empty string.
std::string firstLayerProblem(std::span<const Layer> layers) {
  // Each pair is checked once, in span order. For layer i an empty key is reported before any of
  // its pairs, and within a pair a repeated key is reported before a repeated z. So two layers
  // keyed "a" at the same z report the key.
  for (std::size_t i = 0; i < layers.size(); ++i) {
    const Layer& layer = layers[i];
    if (layer.key.empty()) {
      return "layerDrawOrder: empty layer key at z=" + std::to_string(layer.z) +
             " — every layer needs a non-empty reconciliation key";
    }
    for (std::size_t j = i + 1; j < layers.size(); ++j) {
      const Layer& later = layers[j];
      if (later.key == layer.key) {
        return "layerDrawOrder: duplicate key=" + quoteKey(layer.key) +
               " — layer key must be unique within a frame";
      }
      if (later.z == layer.z) {
        return "layerDrawOrder: duplicate z=" + std::to_string(layer.z) +
               " between layers key=" + quoteKey(layer.key) + " and key=" + quoteKey(later.key) +
               " — z must be unique within a frame";
      }
    }
  }
  return {};
}

std::string firstSpriteProblem(std::span<const Layer> layers) {
  // The set holds views into the sprites' own keys and lives only for this call. One set spans all
  // sprite layers, so a key repeated in two layers is caught.
  std::unordered_set<std::string_view> seen;
  for (const Layer& layer : layers) {
    const auto* span = std::get_if<SpriteSpan>(&layer.content);
    if (span == nullptr) continue;
    for (const Sprite& sprite : span->sprites) {
      if (sprite.key.empty()) {
        return "validateSpriteKeys: empty sprite key — every sprite needs a non-empty "
               "reconciliation key";
      }
      if (!seen.insert(sprite.key).second) {
        return "validateSpriteKeys: duplicate sprite key=" + quoteKey(sprite.key) +
               " — sprite keys must be unique within a frame (one interpolation slot per key)";
      }
    }
  }
  return {};
}

}  // namespace

std::vector<std::uint64_t> layerDrawOrder(std::span<const Layer> layers) {
  if (const std::string problem = firstLayerProblem(layers); !problem.empty()) {
    warnBrokenFrame(problem);
  }
  std::vector<std::uint64_t> order(layers.size());
  std::iota(order.begin(), order.end(), std::uint64_t{0});
  // The sort is stable, so layers sharing a z keep span order: z values 3, 1, 3 give the order 1,
  // 0, 2.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::uint64_t a, std::uint64_t b) { return layers[a].z < layers[b].z; });
  return order;
}

void validateSpriteKeys(std::span<const Layer> layers) {
  if (const std::string problem = firstSpriteProblem(layers); !problem.empty()) {
    warnBrokenFrame(problem);
  }
}

std::string quoteKey(std::string_view key) {
  std::string quoted;
  quoted.reserve(key.size() + 2);
  quoted += '"';
  quoted += key;
  quoted += '"';
  return quoted;
}

std::uint64_t tileGridCellCount(const TileGrid& grid) {
  if (grid.cols <= 0 || grid.rows <= 0) return 0;
  return static_cast<std::uint64_t>(grid.cols) * static_cast<std::uint64_t>(grid.rows);
}

TileCell tileGridCell(const TileGrid& grid, std::uint64_t position) {
  // A grid may supply fewer cells than cols x rows; the rest read as default cells.
  if (position < grid.cells.size()) return grid.cells[position];
  return TileCell{};
}

std::uint64_t rasterByteSize(const RasterImage& image) {
  if (image.width <= 0 || image.height <= 0) return 0;
  // At most (2^31 - 1)^2 x 4, below 2^64: the product cannot wrap.
  return static_cast<std::uint64_t>(image.width) * static_cast<std::uint64_t>(image.height) * 4u;
}

bool rasterImageUploadable(const RasterImage& image) {
  const std::uint64_t needed = rasterByteSize(image);
  // Bytes past the needed count are accepted.
  return needed > 0 && image.format == 0 && image.pixels.size() >= needed;
}

}  // namespace travune
