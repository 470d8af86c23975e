#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/render/sprite_instance.hpp"  // PixelRect

namespace travune {

// One sprite's own Bloom or Glow that lights its surroundings: the index of
// its record among the sprite's records, whether it is a Glow (1) or a Bloom
// (0), and its blur radius after the sprite's scaling.
struct HaloSource {
  std::uint64_t record = 0;
  std::uint8_t glow = 0;
  float radius = 0.0f;
};

// Halo sources of one kind and radius whose light overlaps, drawn as one
// emission field: their union rectangle and their indices, in order.
struct EmissionGroup {
  std::uint8_t glow = 0;
  float radius = 0.0f;
  PixelRect rect;
  std::vector<std::uint64_t> members;

  bool operator==(const EmissionGroup&) const = default;
};

// Groups the sources whose rectangles (parallel to `sources`, in logical
// pixels) lie close enough for their light to meet. Sources of equal kind
// and radius within twice their blur margin of one another share a group,
// transitively; sources with an empty rectangle join none. Groups come in
// the order of their first member.
std::vector<EmissionGroup> groupEmissionFields(std::span<const HaloSource> sources,
                                               std::span<const PixelRect> rects);

// Whether two rectangles share a pixel; touching edges do not.
bool rectsOverlap(const PixelRect& a, const PixelRect& b);

// Halos cut into batches whose rectangles never overlap, so that each batch
// can read the picture as the previous batches left it: `halos` holds the
// indices of its halos, `rects` their rectangles.
struct HaloRun {
  std::vector<std::size_t> halos;
  std::vector<PixelRect> rects;
};

// Cuts halos, in order, into runs: a halo whose rectangle is empty is
// dropped; one that overlaps a rectangle of the open run starts a new run.
std::vector<HaloRun> cutHaloRuns(std::span<const PixelRect> rects);

}  // namespace travune
