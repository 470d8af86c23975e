/*
 * Uploads palette-index sheets into one shared GPU atlas store and keeps a per-sheet region table
 * beside it. Each upload widens the indices to 32 bits and appends an AtlasSheet on the CPU side.
 * The sheet is then either placed on the existing store's shelves and queued for upload, or the
 * whole store is rebuilt at a size growAtlas picks, with every sheet copied into a zero-filled
 * staging image. The region store holds one 4-word record per sheet plus spare slots, so most new
 * sheets queue a record instead of forcing a rebuild. addAtlasSheet undoes its changes when
 * placement throws.
 */
#include <algorithm>
#include <stdexcept>
#include <string>

#include "engine/asset_root.hpp"
#include "engine/baked_registry.hpp"
#include "engine/png_image.hpp"
#include "engine/render/gpu/renderer.hpp"
#include "engine/sdl_error.hpp"

namespace travune {

namespace {

// Refuses a sheet whose texels are not width x height, before anything
// reads them.
void requireSheetSize(std::size_t texels, std::int32_t width, std::int32_t height) {
  // Checked first, so the size_t product below is always of two positive sides.
  if (width <= 0 || height <= 0) throwSdlError("uploadAtlas: non-positive dimensions");
  const std::size_t expected = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  if (texels != expected) {
    throw std::invalid_argument("uploadAtlas: the sheet is " + std::to_string(width) + " x " +
                                std::to_string(height) + ", so it needs " +
                                std::to_string(expected) + " palette indices, not " +
                                std::to_string(texels));
  }
}

}  // namespace

AtlasRef Renderer::uploadAtlas(std::span<const std::uint8_t> indices, std::int32_t width,
                               std::int32_t height, IntSize cellSize, std::uint8_t layout,
                               ReadOrder order, std::int32_t cellCount,
                               std::uint64_t transparentMask, std::int32_t extra) {
  requireSheetSize(indices.size(), width, height);
  // Each 8-bit index is widened to a 32-bit texel, matching the store's R32_UINT format.
  const std::vector<std::uint32_t> texels(indices.begin(), indices.end());
  const std::uint16_t id = addAtlasSheet(texels, width, height, transparentMask);
  AtlasRef ref;
  ref.sheet = id;
  ref.cells = sliceLayout(width, height, cellSize.width, cellSize.height, layout, order, cellCount);
  ref.layout = layout;
  // `extra` is kept only for layout 4 and is 0 for every other layout.
  ref.extra = layout == 4 ? extra : 0;
  AtlasSheet& sheet = sheets_[id];
  sheet.cellWidth = cellSize.width;
  sheet.cellHeight = cellSize.height;
  sheet.layout = layout;
  sheet.order = order;
  // The sheet records the number of cells sliceLayout produced, not the requested cellCount.
  sheet.cellCount = static_cast<std::int32_t>(ref.cells.size());
  return ref;
}

AtlasRef Renderer::uploadAtlasPng(std::span<const std::uint8_t> png, IntSize cellSize,
                                  std::uint8_t layout, ReadOrder order, std::int32_t cellCount,
                                  std::uint64_t transparentMask, std::int32_t extra) {
  const PngImage image = loadPng(png.data(), png.size());
  if (image.direct) {
    throw std::runtime_error(
        "uploadAtlas: the PNG is a full-colour image; sheets must be palette or greyscale "
        "images whose samples are palette indices");
  }
  return uploadAtlas(image.indices, static_cast<std::int32_t>(image.width),
                     static_cast<std::int32_t>(image.height), cellSize, layout, order, cellCount,
                     transparentMask, extra);
}

AtlasRef Renderer::uploadAtlasAsset(std::string_view name, IntSize cellSize, std::uint8_t layout,
                                    ReadOrder order, std::int32_t cellCount,
                                    std::uint64_t transparentMask, std::int32_t extra,
                                    std::optional<std::uint8_t> policy) {
  // With the embed policy, an embedded copy is used when one exists. An empty result logs a
  // warning and falls through to the file under the asset root.
  if (policy && *policy == kAssetEmbed) {
    const std::span<const std::uint8_t> baked = embeddedAsset(name);
    if (!baked.empty()) {
      return uploadAtlasPng(baked, cellSize, layout, order, cellCount, transparentMask, extra);
    }
    warnEmbedFallback("asset", name);
  }
  const PngImage image = loadPngFile(assetRoot() / std::filesystem::path(name));
  if (image.direct) {
    throw std::runtime_error("uploadAtlas: the asset '" + std::string(name) +
                             "' is a full-colour image; sheets must be palette or greyscale "
                             "images whose samples are palette indices");
  }
  return uploadAtlas(image.indices, static_cast<std::int32_t>(image.width),
                     static_cast<std::int32_t>(image.height), cellSize, layout, order, cellCount,
                     transparentMask, extra);
}

std::uint16_t Renderer::addAtlasSheet(std::span<const std::uint32_t> texels, std::int32_t width,
                                      std::int32_t height, std::uint64_t transparentMask) {
  requireSheetSize(texels.size(), width, height);
  // Checked before the push, so the sheet count never exceeds kAtlasMaxSheets.
  if (sheets_.size() >= kAtlasMaxSheets) {
    throw std::runtime_error("uploadAtlas: the store holds at most " +
                             std::to_string(kAtlasMaxSheets) + " sheets at once");
  }
  AtlasSheet sheet;
  sheet.texels.assign(texels.begin(), texels.end());
  sheet.width = width;
  sheet.height = height;
  sheet.transparentMask = transparentMask;
  sheets_.push_back(std::move(sheet));
  // The id is the sheet's index in sheets_.
  const auto id = static_cast<std::uint16_t>(sheets_.size() - 1);
  // A failed placement leaves the store as it was, without the new sheet.
  const std::vector<AtlasSheet>::size_type before = sheets_.size() - 1;
  // Snapshots of the packer, both pending lists and every earlier sheet's placement, taken before
  // ensureAtlasStore can change them.
  const AtlasPacker packerBefore = atlasPacker_;
  const std::vector<std::uint16_t> pendingSheets = pendingSheetUploads_;
  const std::vector<std::uint16_t> pendingRegions = pendingRegionUploads_;
  std::vector<std::pair<std::int32_t, std::int32_t>> placements;
  for (std::size_t i = 0; i < before; ++i) {
    placements.emplace_back(sheets_[i].placementX, sheets_[i].placementY);
  }
  try {
    ensureAtlasStore(id);
  } catch (...) {
    sheets_.pop_back();
    // State is restored only while a store exists. With no store, the next upload goes through
    // rebuildAtlasStore, which places every sheet anew.
    if (atlasStore_) {
      atlasPacker_ = packerBefore;
      for (std::size_t i = 0; i < before; ++i) {
        sheets_[i].placementX = placements[i].first;
        sheets_[i].placementY = placements[i].second;
      }
      pendingSheetUploads_ = pendingSheets;
      pendingRegionUploads_ = pendingRegions;
    }
    // Rethrows the original error after the rollback.
    throw;
  }
  return id;
}

// Gives sheet `id`, just appended, its place in the store: either on the current shelves or
// through a full rebuild.
void Renderer::ensureAtlasStore(std::uint16_t id) {
  AtlasSheet& sheet = sheets_[id];
  if (atlasStore_) {
    // Trying the existing shelves first keeps earlier sheets where they are, so only the new sheet
    // needs uploading.
    const AtlasPosition position = atlasPacker_.place(sheet.width, sheet.height);
    if (position.placed) {
      sheet.placementX = position.x;
      sheet.placementY = position.y;
      pendingSheetUploads_.push_back(id);
      // The region record can only be queued while the region store has a slot for this id;
      // otherwise the region store is rebuilt at a larger capacity.
      if (!atlasRegionStore_ || id >= atlasRegionCapacity_) {
        rebuildAtlasRegionStore();
      } else {
        pendingRegionUploads_.push_back(id);
      }
      return;
    }
  }
  // Reached when there is no store yet, or no room left on its shelves: everything is repacked.
  rebuildAtlasStore();
}

void Renderer::rebuildAtlasStore() {
  std::vector<AtlasSize> sizes;
  std::int32_t widest = 0;
  std::int32_t tallest = 0;
  for (const AtlasSheet& sheet : sheets_) {
    sizes.push_back({sheet.width, sheet.height});
    widest = std::max(widest, sheet.width);
    tallest = std::max(tallest, sheet.height);
  }
  AtlasGrowth growth;
  const AtlasSize current = atlasStoreSize_;
  // With a store, growth starts from its current size, so the store never shrinks. Without one,
  // growth starts from the smallest square that holds the largest sheet.
  if (!growAtlas(sizes, atlasStore_ ? &current : nullptr, growth)) {
    throw std::runtime_error(
        "uploadAtlas: the sheets do not fit the atlas store at its largest size (" +
        std::to_string(kAtlasStoreMaxSide) + "\u00d7" + std::to_string(kAtlasStoreMaxSide) +
        "); the widest is " + std::to_string(widest) + " and the tallest " +
        std::to_string(tallest));
  }
  // Incremented here and again by rebuildAtlasRegionStore below, so a store rebuild advances it
  // twice.
  ++storeGeneration_;
  // Cleared because the staging copy below uploads every sheet, the queued ones included.
  pendingSheetUploads_.clear();
  for (std::size_t i = 0; i < sheets_.size(); ++i) {
    // positions[i] belongs to sheets_[i], because `sizes` was built in the same order.
    sheets_[i].placementX = growth.packing.positions[i].x;
    sheets_[i].placementY = growth.packing.positions[i].y;
  }
  atlasPacker_ = growth.packing.packer;
  atlasStoreSize_ = growth.size;
  // The old texture is released before the new one is created, so if creation throws, no store
  // remains.
  atlasStore_.reset();

  GpuTexture texture =
      createStorageTexture(SDL_GPU_TEXTUREFORMAT_R32_UINT, growth.size.width, growth.size.height,
                           "SDL_CreateGPUTexture (atlas store) failed");

  const auto storeWidth = static_cast<std::size_t>(growth.size.width);
  // Zero-filled, so store texels that lie under no sheet read as index 0.
  std::vector<std::uint32_t> staging(storeWidth * static_cast<std::size_t>(growth.size.height), 0);
  for (const AtlasSheet& sheet : sheets_) {
    for (std::int32_t row = 0; row < sheet.height; ++row) {
      // Example: in a 1024-wide store, row 2 of a sheet placed at (64, 32) starts at staging index
      // (32 + 2) x 1024 + 64 = 34880.
      const auto from = sheet.texels.begin() + static_cast<std::ptrdiff_t>(row) * sheet.width;
      std::copy(
          from, from + sheet.width,
          staging.begin() + static_cast<std::ptrdiff_t>(
                                (static_cast<std::size_t>(sheet.placementY + row)) * storeWidth +
                                static_cast<std::size_t>(sheet.placementX)));
    }
  }
  // 4 bytes per texel, for R32_UINT.
  submitCopy(texture.get(), {0, 0, growth.size.width, growth.size.height}, staging.data(), 4,
             "atlas store");
  atlasStore_ = std::move(texture);
  // Any placement may have moved, so every region record is rewritten.
  rebuildAtlasRegionStore();
}

std::array<std::uint32_t, 4> Renderer::atlasRegionRecord(std::uint16_t id) const {
  const AtlasSheet& sheet = sheets_[id];
  // Packs y into the high 16 bits and x into the low 16 bits; both fit, because a store side is at
  // most 16384. A sheet at (64, 32) gives 32 x 65536 + 64 = 2097216. The next word is the width
  // divided by 8, truncated, and the last two are the low and high halves of the transparency
  // mask.
  return {static_cast<std::uint32_t>(sheet.placementY) * 65536u +
              static_cast<std::uint32_t>(sheet.placementX),
          static_cast<std::uint32_t>(sheet.width / 8),
          static_cast<std::uint32_t>(sheet.transparentMask & 0xFFFFFFFFu),
          static_cast<std::uint32_t>(sheet.transparentMask >> 32)};
}

void Renderer::rebuildAtlasRegionStore() {
  ++storeGeneration_;
  pendingRegionUploads_.clear();
  // With no sheets, nothing is created, but the pending list is still cleared.
  if (sheets_.empty()) return;
  // Twice the sheet count, capped at kAtlasMaxSheets, leaves free slots. With 3 sheets the
  // capacity is 6: ids 3 to 5 are queued, and id 6 triggers another rebuild.
  const auto capacity =
      static_cast<std::int32_t>(std::min<std::size_t>(2 * sheets_.size(), kAtlasMaxSheets));
  atlasRegionStore_.reset();
  atlasRegionCapacity_ = 0;

  GpuTexture texture = createStorageTexture(SDL_GPU_TEXTUREFORMAT_R32G32B32A32_UINT, capacity, 1,
                                            "SDL_CreateGPUTexture (atlas region store) failed");
  // Records past the last sheet are written as zeros: a column count of 0
  // tells the shaders there is no such sheet.
  std::vector<std::array<std::uint32_t, 4>> records(static_cast<std::size_t>(capacity));
  for (std::size_t id = 0; id < sheets_.size(); ++id) {
    records[id] = atlasRegionRecord(static_cast<std::uint16_t>(id));
  }
  submitCopy(texture.get(), {0, 0, capacity, 1}, records.data(), 16, "atlas region store");
  atlasRegionStore_ = std::move(texture);
  atlasRegionCapacity_ = capacity;
}

std::int32_t Renderer::atlasSheetWidth(std::uint16_t id) const {
  // Returns 0 for an id with no sheet.
  return id < sheets_.size() ? sheets_[id].width : 0;
}

bool Renderer::isAtlasPixelOpaque(std::uint16_t id, std::int32_t x, std::int32_t y) const {
  if (id >= sheets_.size()) return false;
  const AtlasSheet& sheet = sheets_[id];
  if (x < 0 || y < 0 || x >= sheet.width || y >= sheet.height) return false;
  const std::uint32_t index =
      sheet.texels[static_cast<std::size_t>(y) * static_cast<std::size_t>(sheet.width) +
                   static_cast<std::size_t>(x)];
  // The mask has 64 bits, so indices of 64 and above are always opaque. Below that, a set bit
  // marks the index as transparent: index 3 with mask 0b1000 is transparent.
  if (index >= 64) return true;
  return ((sheet.transparentMask >> index) & 1u) == 0;
}

}  // namespace travune
