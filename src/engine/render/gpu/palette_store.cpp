/*
 * Keeps every palette's colours in one CPU-side array of 16-bit RGBA entries and mirrors that
 * array into a GPU texture kPaletteStoreWidth entries wide. Each palette is a contiguous run of
 * entries, and the index of its first entry is its PaletteId. uploadPalette and updatePalette
 * write the array, then either queue the touched run in pendingPaletteRuns_ or call
 * rebuildPaletteStore. A rebuild recreates the whole texture with spare rows and empties that
 * queue, and both a rebuild and an update bump storeGeneration_.
 */
#include <algorithm>
#include <stdexcept>

#include "engine/render/gpu/renderer.hpp"
#include "engine/sdl_error.hpp"

namespace travune {
namespace {

constexpr std::array<std::uint16_t, 4> kOpaqueBlack{0, 0, 0, 65535};

// A byte channel v widened to 16 bits: v in the high and the low byte.
std::array<std::uint16_t, 4> widen(const Rgba8& colour) {
  // For example, 255 becomes 65535 and 0 stays 0, so the UNORM texture reads the same fraction as
  // the byte did.
  return {static_cast<std::uint16_t>(colour.r * 257), static_cast<std::uint16_t>(colour.g * 257),
          static_cast<std::uint16_t>(colour.b * 257), static_cast<std::uint16_t>(colour.a * 257)};
}

}  // namespace

std::uint64_t Renderer::allocatePalette(std::size_t count) {
  const std::uint64_t first = paletteColors_.size();
  // Records are appended with rising first values, which keeps palettes_ sorted for the binary
  // search in findUploadedPalette.
  paletteColors_.resize(paletteColors_.size() + count, kOpaqueBlack);
  palettes_.push_back({first, count});
  return first;
}

std::int32_t Renderer::paletteRowsInUse() const {
  // Ceiling division: with W entries per row, W colours take one row and W + 1 take two; an empty
  // array still counts as one row.
  const std::size_t rows = (paletteColors_.size() + kPaletteStoreWidth - 1) / kPaletteStoreWidth;
  return static_cast<std::int32_t>(std::max<std::size_t>(rows, 1));
}

bool Renderer::paletteNeedsRebuild(std::uint64_t first, std::uint64_t count) const {
  if (!paletteStore_) return true;
  if (paletteRowCapacity_ < paletteRowsInUse()) return true;
  // A pending run may cover at most the rest of its row and the next row.
  return 2 * static_cast<std::uint64_t>(kPaletteStoreWidth) - first % kPaletteStoreWidth < count;
}

void Renderer::writePaletteColors(std::uint64_t first, std::span<const Rgba8> colors) {
  for (std::size_t i = 0; i < colors.size(); ++i) paletteColors_[first + i] = widen(colors[i]);
}

PaletteId Renderer::uploadPalette(std::span<const Rgba8> colors) {
  const std::size_t count = colors.size();
  if (count == 0) {
    // An empty upload reserves nothing and records no palette; it only makes sure a large enough
    // store exists, and returns the index the next palette would get.
    if (!paletteStore_ || paletteRowCapacity_ < paletteRowsInUse()) rebuildPaletteStore();
    return static_cast<PaletteId>(paletteColors_.size());
  }
  const std::uint64_t first = allocatePalette(count);
  writePaletteColors(first, colors);
  if (paletteNeedsRebuild(first, count)) {
    rebuildPaletteStore();
  } else {
    pendingPaletteRuns_.push_back({first, count});
  }
  return static_cast<PaletteId>(first);
}

const Renderer::PaletteRecord& Renderer::findUploadedPalette(PaletteId id,
                                                             std::size_t count) const {
  const auto found = std::lower_bound(
      palettes_.begin(), palettes_.end(), std::uint64_t{id},
      [](const PaletteRecord& record, std::uint64_t first) { return record.first < first; });
  // lower_bound finds the first record that does not start before id, so an id pointing inside a
  // palette rather than at its start lands on the next record and is refused.
  if (found == palettes_.end() || found->first != id) {
    throw std::invalid_argument("updatePalette: no uploaded palette begins at this PaletteId");
  }
  if (found->count != count) {
    throw std::invalid_argument(
        "updatePalette: the colors must number the palette's entries as uploaded");
  }
  return *found;
}

void Renderer::updatePalette(PaletteId id, std::span<const Rgba8> colors) {
  const std::size_t count = colors.size();
  const PaletteRecord& palette = findUploadedPalette(id, count);
  writePaletteColors(palette.first, colors);
  if (paletteNeedsRebuild(palette.first, palette.count)) {
    rebuildPaletteStore();
  } else if (count != 0) {
    pendingPaletteRuns_.push_back({palette.first, palette.count});
  }
  // The present step must not show a picture drawn with the old colours.
  ++storeGeneration_;
}

void Renderer::rebuildPaletteStore() {
  ++storeGeneration_;
  pendingPaletteRuns_.clear();
  const std::int32_t rows = paletteRowsInUse();
  // Twice the rows in use leaves headroom, so later uploads can queue runs until the array
  // outgrows it; an empty array still gets two rows.
  const std::int32_t capacity = paletteColors_.empty() ? 2 : 2 * rows;
  // Dropping the old store and zeroing the capacity first means that if creation fails,
  // paletteNeedsRebuild next sees no store and asks for a rebuild again.
  paletteStore_.reset();
  paletteRowCapacity_ = 0;

  GpuTexture texture =
      createStorageTexture(SDL_GPU_TEXTUREFORMAT_R16G16B16A16_UNORM, kPaletteStoreWidth, capacity,
                           "SDL_CreateGPUTexture (palette store) failed");

  std::vector<std::array<std::uint16_t, 4>> staging(
      static_cast<std::size_t>(rows) * kPaletteStoreWidth, kOpaqueBlack);
  std::copy(paletteColors_.begin(), paletteColors_.end(), staging.begin());
  // Only the rows in use are copied, at 8 bytes per entry (four 16-bit channels); the spare
  // capacity rows are left unwritten.
  submitCopy(texture.get(), {0, 0, kPaletteStoreWidth, rows}, staging.data(), 8, "palette store");
  paletteStore_ = std::move(texture);
  paletteRowCapacity_ = capacity;
}

}  // namespace travune
