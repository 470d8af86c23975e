/*
 * Decides which Bloom and Glow halos are drawn together. groupEmissionFields splits sources into
 * classes of equal kind and radius. It then joins the rectangles of each class that lie close
 * together with a union-find, giving one field per connected set with its bounding rectangle.
 * cutHaloRuns separately cuts an ordered list of halos into batches whose rectangles never share a
 * pixel, as rectsOverlap judges.
 */
#include "engine/render/emission_groups.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace travune {
namespace {

// How far apart two fields of a class may lie and still be linked: on each
// side, the blur margin of the class's reach.
std::int64_t groupMargin(float radius) {
  // Each side gets ceil(reach) + 2, where reach is radius + 1 below 8 and radius + 4 from 8 up.
  // Radius 5 gives 8, radius 10 gives 16, and a radius that is not positive gives 3.
  if (!(radius > 0.0f)) return 3;
  const double reach =
      radius < 8.0f ? static_cast<double>(radius) + 1.0 : static_cast<double>(radius) + 4.0;
  return static_cast<std::int64_t>(std::min(std::ceil(reach), 1.0e9)) + 2;
}

bool linked(const PixelRect& a, const PixelRect& b, std::int64_t g) {
  const std::int64_t ax = a.x;
  const std::int64_t ay = a.y;
  const std::int64_t bx = b.x;
  const std::int64_t by = b.y;
  // Both rectangles grow by g on each side and count as apart when the grown ones do not overlap,
  // so any gap under 2g links them. With g 8 and overlapping rows, a at x 0 width 10 links b at x
  // 25 but not at x 26.
  const bool apartX = ax - g >= bx + b.width + g || bx - g >= ax + a.width + g;
  const bool apartY = ay - g >= by + b.height + g || by - g >= ay + a.height + g;
  return !apartX && !apartY;
}

std::size_t findRoot(std::vector<std::size_t>& parent, std::size_t i) {
  while (parent[i] != i) {
    parent[i] = parent[parent[i]];
    i = parent[i];
  }
  return i;
}

PixelRect unite(const PixelRect& a, const PixelRect& b) {
  const std::int32_t left = std::min(a.x, b.x);
  const std::int32_t top = std::min(a.y, b.y);
  const std::int32_t right = std::max(a.x + a.width, b.x + b.width);
  const std::int32_t bottom = std::max(a.y + a.height, b.y + b.height);
  return {left, top, right - left, bottom - top};
}

}  // namespace

std::vector<EmissionGroup> groupEmissionFields(std::span<const HaloSource> sources,
                                               std::span<const PixelRect> rects) {
  // Classes of equal kind and radius, in the order they first appear.
  std::vector<std::vector<std::size_t>> classes;
  std::vector<const HaloSource*> firstOfClass;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    std::size_t c = 0;
    // Radii compare with ==, so a radius that is not a number matches no class and starts a class
    // of its own.
    while (c < classes.size() && !(firstOfClass[c]->glow == sources[i].glow &&
                                   firstOfClass[c]->radius == sources[i].radius)) {
      ++c;
    }
    if (c == classes.size()) {
      classes.emplace_back();
      firstOfClass.push_back(&sources[i]);
    }
    classes[c].push_back(i);
  }

  std::vector<EmissionGroup> groups;
  for (std::size_t c = 0; c < classes.size(); ++c) {
    std::vector<std::size_t> members;
    for (const std::size_t i : classes[c]) {
      // A source past the end of rects, or with an empty rectangle, is left out of every group.
      if (i < rects.size() && rects[i].width > 0 && rects[i].height > 0) members.push_back(i);
    }
    const std::int64_t g = groupMargin(firstOfClass[c]->radius);
    std::vector<std::size_t> parent(members.size());
    for (std::size_t a = 0; a < members.size(); ++a) parent[a] = a;
    for (std::size_t a = 0; a < members.size(); ++a) {
      for (std::size_t b = a + 1; b < members.size(); ++b) {
        if (!linked(rects[members[a]], rects[members[b]], g)) continue;
        const std::size_t ra = findRoot(parent, a);
        const std::size_t rb = findRoot(parent, b);
        // The smaller index becomes the root, so each set's root is its earliest member, and the
        // loop below meets it first.
        if (ra != rb) parent[std::max(ra, rb)] = std::min(ra, rb);
      }
    }
    // One group per root, in the order of the members' first appearance.
    std::vector<std::size_t> groupOfRoot(members.size(), SIZE_MAX);
    for (std::size_t a = 0; a < members.size(); ++a) {
      const std::size_t root = findRoot(parent, a);
      const std::size_t i = members[a];
      if (groupOfRoot[root] == SIZE_MAX) {
        groupOfRoot[root] = groups.size();
        groups.push_back({firstOfClass[c]->glow, firstOfClass[c]->radius, rects[i], {}});
      }
      EmissionGroup& group = groups[groupOfRoot[root]];
      // The first member set rect when the group was pushed, and each later member widens it to
      // the bounding box.
      if (!group.members.empty()) group.rect = unite(group.rect, rects[i]);
      group.members.push_back(i);
    }
  }
  // Within a class, groups already follow their first member; the stable sort interleaves the
  // classes by that same source index.
  std::stable_sort(groups.begin(), groups.end(),
                   [](const EmissionGroup& a, const EmissionGroup& b) {
                     return a.members.front() < b.members.front();
                   });
  return groups;
}

bool rectsOverlap(const PixelRect& a, const PixelRect& b) {
  const std::int64_t ax = a.x;
  const std::int64_t ay = a.y;
  const std::int64_t bx = b.x;
  const std::int64_t by = b.y;
  return ax < bx + b.width && bx < ax + a.width && ay < by + b.height && by < ay + a.height;
}

std::vector<HaloRun> cutHaloRuns(std::span<const PixelRect> rects) {
  std::vector<HaloRun> runs;
  HaloRun open;
  for (std::size_t i = 0; i < rects.size(); ++i) {
    const PixelRect& rect = rects[i];
    if (rect.width <= 0 || rect.height <= 0) continue;
    const bool overlaps = std::any_of(open.rects.begin(), open.rects.end(),
                                      [&](const PixelRect& r) { return rectsOverlap(r, rect); });
    // A new run starts only on an overlap with the open run. Given rects A, B, C where only C
    // overlaps A, the runs are {A, B} and {C}.
    if (overlaps) runs.push_back(std::exchange(open, {}));
    open.halos.push_back(i);
    open.rects.push_back(rect);
  }
  if (!open.halos.empty()) runs.push_back(std::move(open));
  return runs;
}

}  // namespace travune
