#pragma once

#include <cstdint>
#include <vector>

namespace travune {

// The largest side of the atlas store, in texels.
inline constexpr std::int32_t kAtlasStoreMaxSide = 16384;

struct AtlasPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool placed = false;

  bool operator==(const AtlasPosition&) const = default;
};

// Shelf placement of sheets in the atlas store: left-aligned rows stacked
// from the top, each as high as the sheet that opened it.
class AtlasPacker {
 public:
  struct Shelf {
    std::int32_t y = 0;
    std::int32_t height = 0;
    std::int32_t usedWidth = 0;
  };

  AtlasPacker() = default;
  AtlasPacker(std::int32_t width, std::int32_t height) : width_(width), height_(height) {}

  // Places a width x height sheet on the first shelf with room, else on a new
  // shelf below the last; not placed when neither fits.
  AtlasPosition place(std::int32_t width, std::int32_t height);

  std::int32_t width() const { return width_; }
  std::int32_t height() const { return height_; }
  const std::vector<Shelf>& shelves() const { return shelves_; }

 private:
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::vector<Shelf> shelves_;
};

struct AtlasSize {
  std::int32_t width = 0;
  std::int32_t height = 0;

  bool operator==(const AtlasSize&) const = default;
};

struct AtlasPacking {
  std::vector<AtlasPosition> positions;  // one per sheet, in sheet order
  bool allFit = false;
  AtlasPacker packer;  // the shelves this packing left, for later sheets
};

// Packs every sheet of positive size, tallest first (sheet order among equal
// heights), into a fresh store of `store` size. Sheets without a positive
// size are not placed and do not count against `allFit`.
AtlasPacking packAtlas(const std::vector<AtlasSize>& sheets, AtlasSize store);

// The store size that holds every sheet: from `start` (or, without one, the
// smallest power-of-two square that holds the largest side), doubling the
// width while it is not wider than high, else the height, up to
// kAtlasStoreMaxSide a side; after any growth one more doubling is kept as
// headroom when everything still fits there. Empty when nothing fits at the
// largest size.
struct AtlasGrowth {
  AtlasSize size;
  AtlasPacking packing;
};
bool growAtlas(const std::vector<AtlasSize>& sheets, const AtlasSize* start, AtlasGrowth& result);

}  // namespace travune
