/*
 * Lays emission fields, each padded by a blur margin, out on power-of-two sheets.
 * packLayerEmission gives the fields still unplaced to packEmissionFields, raising the size limit
 * up to four times per sheet. packEmissionFields picks a starting width and doubles it until
 * packEmissionBands, a shelf packer with one band per radius, fits everything. emissionRectRow
 * turns a placement into shader numbers, and emissionAtlasRequest decides across frames when the
 * atlas may shrink.
 */
#include "engine/render/emission_packing.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace travune {
namespace {

constexpr std::int32_t kFirstSheetWidth = 256;
constexpr std::int32_t kLargestPowerOfTwo = 1 << 29;
// Beyond any sheet; keeps padded sizes of absurd radii within range.
constexpr double kMarginCap = 1 << 30;

// The smallest power of two at least `value` (value at least 1).
std::int64_t powerOfTwoAtLeast(std::int64_t value) {
  std::int64_t power = 1;
  while (power < value) power *= 2;
  return power;
}

// A field's padded side: its side plus a margin on both ends.
std::int64_t padded(std::int32_t side, float radius) {
  // A 10-pixel side with radius 2.5, whose margin is 5, pads to 20.
  return static_cast<std::int64_t>(side) + 2 * static_cast<std::int64_t>(emissionMargin(radius));
}

}  // namespace

std::int32_t emissionMargin(float radius) {
  if (!(radius > 0.0f)) return 2;
  // The margin is the ceiling of the radius plus 2, with the ceiling held at 2^30 so the int32
  // cast stays in range. Radius 2.5 gives 5, and a radius that is not positive gives 2.
  return static_cast<std::int32_t>(std::min(std::ceil(static_cast<double>(radius)), kMarginCap)) +
         2;
}

float emissionReach(float radius) {
  if (!(radius > 0.0f)) return 1.0f;
  return radius < 8.0f ? radius + 1.0f : radius + 4.0f;
}

BandPacking packEmissionBands(std::span<const EmissionCandidate> candidates, std::int32_t width,
                              std::int32_t height, std::size_t fieldCount) {
  BandPacking result;
  result.placements.assign(fieldCount, FieldPlacement{});

  // Radius classes in the order the radii first appear.
  std::vector<float> radii;
  for (const EmissionCandidate& candidate : candidates) {
    if (std::find(radii.begin(), radii.end(), candidate.radius) == radii.end()) {
      radii.push_back(candidate.radius);
    }
  }

  std::int64_t y0 = 0;
  for (const float radius : radii) {
    std::vector<const EmissionCandidate*> members;
    for (const EmissionCandidate& candidate : candidates) {
      if (candidate.radius == radius) members.push_back(&candidate);
    }
    std::stable_sort(members.begin(), members.end(),
                     [](const EmissionCandidate* a, const EmissionCandidate* b) {
                       return a->height > b->height;
                     });
    std::int64_t x = 0;
    std::int64_t y = y0;
    std::int64_t shelf = 0;
    bool anyPlaced = false;
    const auto band = static_cast<std::int32_t>(result.bands.size());
    for (const EmissionCandidate* candidate : members) {
      const std::int64_t a = candidate->width;
      const std::int64_t b = candidate->height;
      // When a field does not fit the current row, a new shelf starts below the tallest field so
      // far. At width 256, fields of 200x40 and then 100x30 land at (0, 0) and (0, 40) of a band
      // 70 high.
      if (x > 0 && x + a > width) {
        x = 0;
        y += shelf;
        shelf = 0;
      }
      // A field wider than the sheet, or one that would pass the height limit, is counted and
      // skipped, and later shorter fields may still fit.
      if (a > width || y + b > height) {
        ++result.notPlaced;
        continue;
      }
      if (candidate->field < fieldCount) {
        result.placements[candidate->field] = {
            static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
            static_cast<std::int32_t>(a), static_cast<std::int32_t>(b), band};
      }
      anyPlaced = true;
      x += a;
      shelf = std::max(shelf, b);
    }
    y += shelf;
    if (anyPlaced) {
      result.bands.push_back(
          {radius, 0, static_cast<std::int32_t>(y0), width, static_cast<std::int32_t>(y - y0)});
    }
    y0 = y;
  }

  result.allPlaced = result.notPlaced == 0;
  if (result.bands.empty()) return result;
  result.width = width;
  // The height is the rows used, rounded up to a power of two and no more than the limit, so 70
  // rows give 128.
  const std::int64_t rows = y0 < 1 ? 0 : powerOfTwoAtLeast(y0);
  result.height = static_cast<std::int32_t>(std::min<std::int64_t>(rows, height));
  return result;
}

EmissionSheet packEmissionFields(std::span<const EmissionField> fields, std::int32_t largest) {
  EmissionSheet sheet;
  sheet.placements.assign(fields.size(), FieldPlacement{});
  std::int32_t g = 0;
  if (largest >= 1) {
    // g is the largest power of two not above largest, at most 2^29: both 256 and 300 give 256. A
    // largest below 1 leaves g at 0, so nothing fits.
    g = 1;
    while (g <= largest / 2 && g < kLargestPowerOfTwo) g *= 2;
  }

  std::vector<EmissionCandidate> candidates;
  std::int64_t widest = 0;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const EmissionField& field = fields[i];
    const std::int64_t a = padded(field.width, field.radius);
    const std::int64_t b = padded(field.height, field.radius);
    if (field.width <= 0 || field.height <= 0 || std::max(a, b) > g) {
      ++sheet.notPlaced;
      continue;
    }
    candidates.push_back(
        {i, static_cast<std::int32_t>(a), static_cast<std::int32_t>(b), field.radius});
    widest = std::max(widest, a);
  }
  if (candidates.empty()) return sheet;

  // The first width is the widest padded field rounded up to a power of two, at least 256 and
  // never more than g. The loop below doubles it while any field is left over.
  std::int64_t first = widest <= 1 ? kFirstSheetWidth : powerOfTwoAtLeast(widest);
  first = std::max<std::int64_t>(first, kFirstSheetWidth);
  auto width = static_cast<std::int32_t>(std::min<std::int64_t>(g, first));
  BandPacking packing = packEmissionBands(candidates, width, g, fields.size());
  while (!packing.allPlaced && width < g) {
    width *= 2;
    packing = packEmissionBands(candidates, width, g, fields.size());
  }
  sheet.width = packing.width;
  sheet.height = packing.height;
  sheet.bands = std::move(packing.bands);
  sheet.placements = std::move(packing.placements);
  sheet.notPlaced += packing.notPlaced;
  return sheet;
}

LayerEmissionPacking packLayerEmission(std::span<const EmissionField> fields) {
  LayerEmissionPacking result;
  result.sheetOf.assign(fields.size(), -1);
  result.placements.assign(fields.size(), FieldPlacement{});
  std::vector<std::size_t> remaining(fields.size());
  std::iota(remaining.begin(), remaining.end(), std::size_t{0});

  while (!remaining.empty()) {
    std::vector<EmissionField> subset;
    subset.reserve(remaining.size());
    for (const std::size_t i : remaining) subset.push_back(fields[i]);
    std::int32_t largest = kFirstSheetWidth;
    EmissionSheet sheet = packEmissionFields(subset, largest);
    // The limits tried are 256, 512, 1024, 2048 and 4096, and the first sheet with nothing left
    // over ends the tries.
    for (int tries = 1; sheet.notPlaced > 0 && tries < 5; ++tries) {
      largest *= 2;
      sheet = packEmissionFields(subset, largest);
    }
    // Without this stop, a sheet that places nothing would leave remaining unchanged and repeat
    // forever. The rest are counted as tooLarge and keep sheet -1.
    if (sheet.notPlaced == subset.size()) {
      result.tooLarge = subset.size();
      break;
    }
    const auto index = static_cast<std::int32_t>(result.sheets.size());
    std::vector<std::size_t> left;
    for (std::size_t j = 0; j < remaining.size(); ++j) {
      const FieldPlacement& placement = sheet.placements[j];
      if (placement.placed()) {
        result.sheetOf[remaining[j]] = index;
        result.placements[remaining[j]] = placement;
      } else {
        left.push_back(remaining[j]);
      }
    }
    result.sheets.push_back(std::move(sheet));
    remaining = std::move(left);
  }
  return result;
}

EmissionRectRow emissionRectRow(const EmissionField& field, std::int32_t slotX, std::int32_t slotY,
                                std::int32_t sheet) {
  const std::int32_t margin = emissionMargin(field.radius);
  const float ax = static_cast<float>(slotX) + static_cast<float>(margin);
  const float ay = static_cast<float>(slotY) + static_cast<float>(margin);
  // Returns eight floats: the shift from field position to atlas position, the atlas position past
  // the margin, the field size, the sheet index and 0. Slot (0, 0), radius 2.5 and field x 100
  // give ax 5 and a shift of -95.
  return {ax - static_cast<float>(field.x),
          ay - static_cast<float>(field.y),
          ax,
          ay,
          static_cast<float>(field.width),
          static_cast<float>(field.height),
          static_cast<float>(sheet),
          0.0f};
}

EmissionAtlasSize emissionAtlasRequest(const EmissionAtlasSize& need,
                                       const EmissionAtlasSize& current,
                                       std::int32_t& oversizedFrames) {
  EmissionAtlasSize request = need;
  request.width = std::max(need.width, current.width);
  request.height = std::max(need.height, current.height);
  const bool exists = current.width > 0 && current.height > 0;
  // Shrinking is considered only when an atlas exists and is at least twice the need on both
  // sides. Otherwise the request never falls below the current size, and the count restarts.
  const bool oversized = exists && current.width >= 2 * static_cast<std::int64_t>(need.width) &&
                         current.height >= 2 * static_cast<std::int64_t>(need.height);
  if (!oversized) {
    oversizedFrames = 0;
    return request;
  }
  // The request drops to exactly the need only after kEmissionAtlasShrinkFrames oversized calls in
  // a row.
  if (++oversizedFrames >= kEmissionAtlasShrinkFrames) {
    oversizedFrames = 0;
    return need;
  }
  return request;
}

}  // namespace travune
