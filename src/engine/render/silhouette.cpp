/*
 * Turns a pixel coverage mask into one polygon with at most a given number of vertices, and maps
 * such an outline from sprite pixels into a region shape. traceSilhouette collects the boundary
 * edges of the non-zero pixels on the pixel-corner lattice and chains them into closed loops. It
 * keeps the loops that turn the same way as the largest one. It then uses the single outer loop
 * without its straight-run vertices, or the convex hull of several outer loops. Extra vertices are
 * cut either by dropping the vertex nearest its neighbours' chord, or by filling notches and
 * merging edges so the outline only grows.
 */
#include "engine/render/silhouette.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>
#include <unordered_set>

namespace travune {
namespace {

struct Point {
  double x = 0.0;
  double y = 0.0;
  bool operator==(const Point&) const = default;
};

Point operator-(Point a, Point b) {
  return {a.x - b.x, a.y - b.y};
}
// Positive when b turns clockwise on screen from a: (1,0) then (0,1) gives 1.
double cross(Point a, Point b) {
  return a.x * b.y - a.y * b.x;
}

using Polygon = std::vector<Point>;

// A directed edge between two lattice points.
struct Edge {
  std::uint64_t from = 0;
  std::uint64_t to = 0;
  bool operator==(const Edge&) const = default;
};

struct EdgeHash {
  std::size_t operator()(const Edge& e) const {
    return std::hash<std::uint64_t>{}(e.from * 0x9E3779B97F4A7C15ull ^ e.to);
  }
};

// The boundary edges of the opaque pixels: every pixel's four edges,
// clockwise on screen, with edges shared by two opaque pixels cancelled.
std::vector<Edge> boundaryEdges(const CoverageMask& mask) {
  const std::uint64_t w = static_cast<std::uint64_t>(mask.width);
  const std::uint64_t h = static_cast<std::uint64_t>(mask.height);
  // Corners are numbered column by column, with h + 1 per column. Example: with h = 2, corner
  // (1,2) is 1*3 + 2 = 5, and traceLoops decodes 5 as 5/3 = 1 and 5%3 = 2.
  auto lattice = [&](std::uint64_t x, std::uint64_t y) { return x * (h + 1) + y; };
  std::unordered_set<Edge, EdgeHash> edges;
  auto toggle = [&](Edge edge) {
    // Two opaque neighbours walk their shared edge in opposite directions, so the second erases
    // the first and neither stays; an edge with no reverse present is inserted.
    if (edges.erase(Edge{edge.to, edge.from}) == 0) edges.insert(edge);
  };
  // Row by row; bytes the mask lacks are transparent, so the walk stops at
  // the last byte it has rather than at a size the fields merely claim.
  const std::uint64_t count = std::min<std::uint64_t>(w * h, mask.pixels.size());
  for (std::uint64_t index = 0; index < count; ++index) {
    if (mask.pixels[index] == 0) continue;
    const std::uint64_t x = index % w;
    const std::uint64_t y = index / w;
    toggle({lattice(x, y), lattice(x + 1, y)});
    toggle({lattice(x + 1, y), lattice(x + 1, y + 1)});
    toggle({lattice(x + 1, y + 1), lattice(x, y + 1)});
    toggle({lattice(x, y + 1), lattice(x, y)});
  }
  // A fixed order, so the traced loops do not depend on hashing.
  std::vector<Edge> sorted(edges.begin(), edges.end());
  std::sort(sorted.begin(), sorted.end(), [](const Edge& a, const Edge& b) {
    return a.from != b.from ? a.from < b.from : a.to < b.to;
  });
  return sorted;
}

std::vector<Polygon> traceLoops(const std::vector<Edge>& edges, std::uint64_t height) {
  std::map<std::uint64_t, std::uint64_t> successor;
  // Because the edges are sorted, a corner with two outgoing edges, as where pixels touch only
  // diagonally, follows the one with the smaller end index.
  for (const Edge& edge : edges) successor.emplace(edge.from, edge.to);  // later edges dropped

  std::vector<Polygon> loops;
  while (!successor.empty()) {
    // Each loop starts at the smallest unused corner, and edges are erased as they are walked, so
    // each edge is used once.
    const std::uint64_t start = successor.begin()->first;
    Polygon loop;
    std::uint64_t at = start;
    while (true) {
      loop.push_back(
          {static_cast<double>(at / (height + 1)), static_cast<double>(at % (height + 1))});
      const auto next = successor.find(at);
      if (next == successor.end()) break;
      const std::uint64_t to = next->second;
      successor.erase(next);
      if (to == start) break;
      at = to;
    }
    // Two or fewer vertices enclose no area.
    if (loop.size() > 2) loops.push_back(std::move(loop));
  }
  return loops;
}

// Clockwise on screen (y downward) is positive.
double signedArea(const Polygon& polygon) {
  // Shoelace sum: the single pixel (0,0), (1,0), (1,1), (0,1) gives 2, so its area is +1.
  double sum = 0.0;
  for (std::size_t k = 0; k < polygon.size(); ++k) {
    const Point& a = polygon[k];
    const Point& b = polygon[(k + 1) % polygon.size()];
    sum += a.x * b.y - b.x * a.y;
  }
  return 0.5 * sum;
}

Polygon withoutCollinearVertices(const Polygon& loop) {
  Polygon kept;
  const std::size_t n = loop.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Point& prev = loop[(i + n - 1) % n];
    const Point& p = loop[i];
    const Point& next = loop[(i + 1) % n];
    // Lattice turns are whole numbers, so only real corners pass the threshold; for (0,0), (1,0),
    // (2,0) the turn at (1,0) is 0, and that vertex is dropped.
    const float turn = static_cast<float>(cross(p - prev, next - p));
    if (std::fabs(turn) > 1e-6f) kept.push_back(p);
  }
  return kept.size() <= 2 ? loop : kept;
}

Polygon convexHull(std::vector<Point> points) {
  std::sort(points.begin(), points.end(),
            [](Point a, Point b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
  points.erase(std::unique(points.begin(), points.end()), points.end());
  if (points.size() <= 2) return points;

  auto turnsLeft = [](const Polygon& chain, Point p) {
    // The strict test pops collinear points. The lower chain runs left to right and the upper one
    // runs back, which gives an outline clockwise on screen, with positive signed area.
    return cross(chain[chain.size() - 1] - chain[chain.size() - 2], p - chain[chain.size() - 2]) >
           0.0;
  };
  Polygon lower;
  for (const Point& p : points) {
    while (lower.size() >= 2 && !turnsLeft(lower, p)) lower.pop_back();
    lower.push_back(p);
  }
  Polygon upper;
  for (auto it = points.rbegin(); it != points.rend(); ++it) {
    while (upper.size() >= 2 && !turnsLeft(upper, *it)) upper.pop_back();
    upper.push_back(*it);
  }
  lower.pop_back();
  upper.pop_back();
  lower.insert(lower.end(), upper.begin(), upper.end());
  return lower;
}

void simplifyNearest(Polygon& polygon, std::size_t limit) {
  while (polygon.size() > limit) {
    const std::size_t n = polygon.size();
    std::size_t best = 0;
    double bestDistance = std::numeric_limits<double>::infinity();
    // Each vertex is scored by its distance to the line through its neighbours, or to its previous
    // neighbour when the two coincide. The lowest score goes first, ties go to the lowest index,
    // and the result may cut into the shape.
    for (std::size_t i = 0; i < n; ++i) {
      const Point& prev = polygon[(i + n - 1) % n];
      const Point& p = polygon[i];
      const Point& next = polygon[(i + 1) % n];
      const Point base = next - prev;
      const double length = std::hypot(base.x, base.y);
      const double distance = length < 1e-9 ? std::hypot(p.x - prev.x, p.y - prev.y)
                                            : std::fabs(cross(base, p - prev)) / length;
      if (distance < bestDistance) {
        bestDistance = distance;
        best = i;
      }
    }
    polygon.erase(polygon.begin() + static_cast<std::ptrdiff_t>(best));
  }
}

// Removes reflex vertices, smallest notch first: each removal only adds area.
void fillNotches(Polygon& polygon, std::size_t limit) {
  while (polygon.size() > limit) {
    const std::size_t n = polygon.size();
    bool found = false;
    std::size_t best = 0;
    double bestArea = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < n; ++i) {
      const Point& prev = polygon[(i + n - 1) % n];
      const Point& p = polygon[i];
      const Point& next = polygon[(i + 1) % n];
      const double turn = cross(p - prev, next - p);
      // With the clockwise-on-screen orientation, convex corners turn by 0 or more. A reflex
      // vertex p is removed by adding the triangle prev, p, next, whose area is |turn| / 2.
      if (turn >= 0.0) continue;
      const double area = 0.5 * std::fabs(turn);
      if (area < bestArea) {
        bestArea = area;
        best = i;
        found = true;
      }
    }
    // A convex polygon has no notch left, so it can stay above the limit for mergeEdges.
    if (!found) return;
    polygon.erase(polygon.begin() + static_cast<std::ptrdiff_t>(best));
  }
}

Polygon boundingBox(const Polygon& polygon) {
  double minX = polygon[0].x, maxX = polygon[0].x, minY = polygon[0].y, maxY = polygon[0].y;
  for (const Point& p : polygon) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  return {{minX, minY}, {maxX, minY}, {maxX, maxY}, {minX, maxY}};
}

// Replaces an edge by the meeting point of its two neighbouring edges,
// cheapest added triangle first, until the polygon fits.
void mergeEdges(Polygon& polygon, std::size_t limit) {
  while (polygon.size() > limit) {
    const std::size_t n = polygon.size();
    bool found = false;
    std::size_t best = 0;
    Point bestPoint;
    double bestArea = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < n; ++i) {
      const Point& before = polygon[(i + n - 1) % n];
      const Point& a = polygon[i];
      const Point& b = polygon[(i + 1) % n];
      const Point& after = polygon[(i + 2) % n];
      const Point d1 = a - before;
      const Point d2 = after - b;
      // The lines before→a and b→after are extended to meet at a + d1·t. Parallel neighbours never
      // meet and are skipped, and each merge costs the triangle a, meet, b.
      const double denominator = cross(d1, d2);
      if (std::fabs(denominator) < 1e-9) continue;
      const double t = cross(b - a, d2) / denominator;
      const Point meet{a.x + d1.x * t, a.y + d1.y * t};
      const double area = 0.5 * std::fabs(cross(meet - a, b - a));
      if (area < bestArea) {
        bestArea = area;
        best = i;
        bestPoint = meet;
        found = true;
      }
    }
    if (!found) {
      // When every edge has parallel neighbours, the axis-aligned box with four corners encloses
      // everything.
      polygon = boundingBox(polygon);
      return;
    }
    // meet replaces a and b is removed; for the last index, b is polygon[0].
    polygon[best] = bestPoint;
    polygon.erase(polygon.begin() + static_cast<std::ptrdiff_t>((best + 1) % n));
  }
}

void simplifyEnclosing(Polygon& polygon, std::size_t maxPoints) {
  if (signedArea(polygon) < 0.0) std::reverse(polygon.begin(), polygon.end());
  fillNotches(polygon, maxPoints);
  // Merging edges cannot take a polygon below four corners.
  const std::size_t limit = std::max<std::size_t>(maxPoints, 4);
  // So with maxPoints 3, the enclosing result may keep four vertices.
  if (polygon.size() > limit) mergeEdges(polygon, limit);
}

}  // namespace

std::vector<Vec2> traceSilhouette(const CoverageMask& mask, std::int32_t maxPoints,
                                  std::uint8_t simplifyMode) {
  if (maxPoints < 3) throw std::invalid_argument("traceSilhouette: maxPoints must be >= 3");
  if (mask.width < 1 || mask.height < 1) return {};

  const std::vector<Edge> edges = boundaryEdges(mask);
  if (edges.empty()) return {};
  std::vector<Polygon> loops = traceLoops(edges, static_cast<std::uint64_t>(mask.height));
  if (loops.empty()) return {};

  std::vector<double> areas;
  std::size_t reference = 0;
  for (std::size_t i = 0; i < loops.size(); ++i) {
    areas.push_back(signedArea(loops[i]));
    if (std::fabs(areas[i]) > std::fabs(areas[reference])) reference = i;
  }
  // Outer contours turn the way the largest loop does; holes turn the other way.
  const bool outerPositive = areas[reference] > 0.0;
  std::vector<Polygon> outer;
  for (std::size_t i = 0; i < loops.size(); ++i) {
    if ((areas[i] > 0.0) == outerPositive) outer.push_back(std::move(loops[i]));
  }

  Polygon polygon;
  // A single outer loop keeps its concave outline. Several loops are joined only through their
  // convex hull, which loses the gaps between them and any holes.
  if (outer.size() == 1) {
    polygon = withoutCollinearVertices(outer[0]);
  } else {
    std::vector<Point> all;
    for (const Polygon& loop : outer) all.insert(all.end(), loop.begin(), loop.end());
    polygon = convexHull(std::move(all));
  }

  const auto limit = static_cast<std::size_t>(maxPoints);
  if (polygon.size() > limit) {
    if (simplifyMode == kSimplifyNearest) {
      simplifyNearest(polygon, limit);
    } else {
      simplifyEnclosing(polygon, limit);
    }
  }

  std::vector<Vec2> result;
  result.reserve(polygon.size());
  for (const Point& p : polygon) {
    // Vertices are pixel corners: a fully opaque 4 by 3 mask yields (0,0), (4,0), (4,3), (0,3).
    result.push_back({static_cast<float>(p.x), static_cast<float>(p.y)});
  }
  return result;
}

Mat3 spriteToLayerMatrix(const Sprite& sprite) {
  // With the identity transform, x = 10, pivot.x = 4 and anchor.x = 2 move sprite x 0 first to -4
  // and then to 8: the translations net to position minus anchor.
  const Mat3 toPivot = translationMat3(-sprite.pivot.x, -sprite.pivot.y);
  const Mat3 place =
      translationMat3(static_cast<float>(sprite.x) + sprite.pivot.x - sprite.anchor.x,
                      static_cast<float>(sprite.y) + sprite.pivot.y - sprite.anchor.y);
  return mulMat3(mulMat3(toPivot, sprite.transform), place);
}

RegionShape silhouetteShape(const Sprite& sprite, std::span<const Vec2> outline,
                            std::uint8_t projectToLayer) {
  const float w = static_cast<float>(sprite.width);
  const float h = static_cast<float>(sprite.height);
  const Mat3 toLayer = spriteToLayerMatrix(sprite);
  RegionShape shape;
  shape.points.reserve(outline.size());
  for (Vec2 p : outline) {
    // Example with w = 8: one quarter turn maps (0,0) to (8,0) and (1,2) to (6,1).
    switch (sprite.quarterTurns % 4) {
      case 1:
        p = {w - p.y, p.x};
        break;
      case 2:
        p = {w - p.x, h - p.y};
        break;
      case 3:
        p = {p.y, h - p.x};
        break;
      default:
        break;
    }
    if (sprite.flipX != 0) p.x = w - p.x;
    if (sprite.flipY != 0) p.y = h - p.y;
    // Only value 1 projects into layer space; any other value leaves the points in sprite pixels.
    if (projectToLayer == 1) p = transformPoint(toLayer, p);
    shape.points.push_back(p);
  }
  return shape;
}

}  // namespace travune
