#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace travune {

// A rectangle of a layer, in logical pixels, that sends out blurred light:
// the sprite light of a Bloom or Glow. `radius` is the blur radius of the
// field, which sprite layer compilation sets to the reach of the effect's
// radius (emissionReach).
struct EmissionField {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  float radius = 0.0f;
};

// Where a field's padded slot lies in its emission sheet; `band` -1 and all
// numbers 0 when it is not placed.
struct FieldPlacement {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t band = -1;

  bool placed() const { return band >= 0; }
  bool operator==(const FieldPlacement&) const = default;
};

// A full-width strip of a sheet that holds the fields of one blur radius, so
// that one blur covers all of them.
struct EmissionBand {
  float radius = 0.0f;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;

  bool operator==(const EmissionBand&) const = default;
};

// The result of packing fields into one sheet: its size (powers of two, 0
// when nothing was placed), its bands from the top down, one placement per
// field given, and how many of them found no place.
struct EmissionSheet {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<EmissionBand> bands;
  std::vector<FieldPlacement> placements;
  std::size_t notPlaced = 0;
};

// A field's padded size in a sheet, with the index of the field it pads.
struct EmissionCandidate {
  std::size_t field = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  float radius = 0.0f;
};

// Pixels kept free around a field of blur radius r, so that its blur reads
// no neighbour: ceil(r) + 2 when r is above 0, else 2.
std::int32_t emissionMargin(float radius);

// How far light of an effect's blur radius r reaches, the blur radius of its
// field: 1 when r is 0 or less, r + 1 below 8, r + 4 from 8 up.
float emissionReach(float radius);

// Shelf-packs the candidates into a sheet `width` wide and at most `height`
// high, one band per blur radius in the order the radii first appear;
// placements are indexed by field, `fieldCount` of them.
struct BandPacking {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<EmissionBand> bands;
  std::vector<FieldPlacement> placements;
  std::size_t notPlaced = 0;
  bool allPlaced = true;
};
BandPacking packEmissionBands(std::span<const EmissionCandidate> candidates, std::int32_t width,
                              std::int32_t height, std::size_t fieldCount);

// Packs fields into one sheet no larger than `largest` on a side, starting
// narrow and doubling the width while fields are left over.
EmissionSheet packEmissionFields(std::span<const EmissionField> fields, std::int32_t largest);

// The sheets of one layer: fields are packed into a sheet of up to 256, then
// 512 ... 4096 pixels a side, and what is left goes on into the next sheet,
// until every field found a sheet or none of the rest fits one on its own.
struct LayerEmissionPacking {
  std::vector<EmissionSheet> sheets;
  std::vector<std::int32_t> sheetOf;  // per field: its sheet, or -1
  std::vector<FieldPlacement> placements;
  std::size_t tooLarge = 0;  // fields that no sheet of the largest size takes
};
LayerEmissionPacking packLayerEmission(std::span<const EmissionField> fields);

// The largest side of an emission sheet.
inline constexpr std::int32_t kEmissionSheetMaxSize = 4096;

// One row of the emission rect table, two RGBA texels: the shift from the
// frame's logical pixels to the field's place in its sheet, that place, then
// the field's size and its sheet (the atlas layer), and 0.
using EmissionRectRow = std::array<float, 8>;

// The rect table row of a field whose slot lies at (slotX, slotY) of sheet
// `sheet`: the field itself sits one margin into its slot.
EmissionRectRow emissionRectRow(const EmissionField& field, std::int32_t slotX, std::int32_t slotY,
                                std::int32_t sheet);

// What the emission atlas must hold for a frame, and what is asked of it.
struct EmissionAtlasSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t sheets = 0;
  std::int32_t fields = 0;

  bool operator==(const EmissionAtlasSize&) const = default;
};

// The size to ask of the emission atlas this frame. The atlas only grows,
// except that after 120 frames in a row at more than twice the need in both
// dimensions it is asked for exactly the need. `current` is the existing
// atlas's size (width 0: none exists); `oversizedFrames` counts those frames.
EmissionAtlasSize emissionAtlasRequest(const EmissionAtlasSize& need,
                                       const EmissionAtlasSize& current,
                                       std::int32_t& oversizedFrames);

// Consecutive oversized frames after which the atlas shrinks to the need.
inline constexpr std::int32_t kEmissionAtlasShrinkFrames = 120;

}  // namespace travune
