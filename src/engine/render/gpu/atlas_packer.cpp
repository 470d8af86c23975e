/*
 * Shelf-packs sheet rectangles into an atlas store and finds a store size that holds them.
 * packAtlas sorts the sheets tallest first and places each one with a fresh AtlasPacker. That
 * packer puts a sheet on the first shelf with room, or opens a new shelf under the last. growAtlas
 * doubles one side at a time and repacks from scratch until all sheets fit. It returns the packing
 * together with its packer, so later sheets can be added to the same shelves.
 */
#include "engine/render/gpu/atlas_packer.hpp"

#include <algorithm>
#include <numeric>

namespace travune {

AtlasPosition AtlasPacker::place(std::int32_t width, std::int32_t height) {
  // A sheet wider than the store can never fit, so it is refused before any shelf is scanned.
  if (width <= 0 || height <= 0 || width > width_) return {};
  for (Shelf& shelf : shelves_) {
    // First fit: shelves are scanned top down, and any shelf at least as tall as the sheet with
    // enough width left takes it.
    if (shelf.height >= height && shelf.usedWidth + width <= width_) {
      AtlasPosition position{shelf.usedWidth, shelf.y, true};
      shelf.usedWidth += width;
      return position;
    }
  }
  const std::int32_t y = shelves_.empty() ? 0 : shelves_.back().y + shelves_.back().height;
  // The sum is taken in 64 bits, so a y near the int32 limit cannot wrap into a false fit.
  if (static_cast<std::int64_t>(y) + height > height_) return {};
  shelves_.push_back({y, height, width});
  return {0, y, true};
}

AtlasPacking packAtlas(const std::vector<AtlasSize>& sheets, AtlasSize store) {
  AtlasPacking packing;
  packing.positions.resize(sheets.size());
  packing.packer = AtlasPacker(store.width, store.height);
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    if (sheets[i].width > 0 && sheets[i].height > 0) order.push_back(i);
  }
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    // Tallest first, so the early shelves are tall and shorter sheets later fill their spare
    // width.
    return sheets[a].height > sheets[b].height;
  });
  packing.allFit = true;
  for (std::size_t i : order) {
    packing.positions[i] = packing.packer.place(sheets[i].width, sheets[i].height);
    if (!packing.positions[i].placed) packing.allFit = false;
  }
  return packing;
}

namespace {

// One growth step: the width while it is not wider than the height, else the
// height; false when both sides are at the largest size.
bool growOnce(AtlasSize& size) {
  // The width doubles while the store is square or taller: 256x256 becomes 512x256, then 512x512.
  if (size.width < kAtlasStoreMaxSide && size.height >= size.width) {
    size.width = std::min(size.width * 2, kAtlasStoreMaxSide);
    return true;
  }
  if (size.height < kAtlasStoreMaxSide) {
    size.height = std::min(size.height * 2, kAtlasStoreMaxSide);
    return true;
  }
  return false;
}

}  // namespace

bool growAtlas(const std::vector<AtlasSize>& sheets, const AtlasSize* start, AtlasGrowth& result) {
  AtlasSize size;
  if (start != nullptr) {
    size = *start;
  } else {
    std::int32_t side = 0;
    for (const AtlasSize& sheet : sheets) side = std::max({side, sheet.width, sheet.height});
    std::int32_t square = 1;
    while (square < side && square < kAtlasStoreMaxSide) square *= 2;
    size = {square, square};
  }
  AtlasPacking packing = packAtlas(sheets, size);
  // A fresh start counts as growth, so it also gets the headroom step. A store that already fits
  // at `start` keeps its size.
  bool grew = start == nullptr;
  while (!packing.allFit) {
    // Returns without touching `result`.
    if (!growOnce(size)) return false;
    grew = true;
    packing = packAtlas(sheets, size);
  }
  if (grew) {
    AtlasSize roomier = size;
    if (growOnce(roomier)) {
      AtlasPacking more = packAtlas(sheets, roomier);
      if (more.allFit) {
        size = roomier;
        packing = std::move(more);
      }
    }
  }
  result.size = size;
  result.packing = std::move(packing);
  return true;
}

}  // namespace travune
